#pragma once

// One player at a time: the lock the running player holds.

// Takes the lock; when another player holds it, asks whether to end that
// one and goes on in its place. False when this start must end.
bool TakeInstance();
// Lets the lock go (at the end of the run, or of a start that failed).
void ReleaseInstance();
