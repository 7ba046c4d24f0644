#pragma once

// Timers on the millisecond clock of the platform layer (64 bits: the gates
// never freeze when a 32-bit count would wrap), the frame-rate counter, the
// two frame gates and the shared every-n-th counter.

void StartTimer();
int GetTimerElapsed(int restart);
int GetLapTime(int measure);
int CountFramesPerSecond(int count);

// The DirectDraw frame gate: true when the next frame is due (rate 0: always).
bool IsFrameTime(int rate);
// The frame limiter of the Direct3D present without vertical sync; only
// that present calls it. The two extra arguments are always 0.
bool LimitFrameRate(int rate, int unused1 = 0, int unused2 = 0);

int CountEvery(int mode, int n);

// Forgets every timer (tests, and a fresh start of the clock).
void ResetTimers();
