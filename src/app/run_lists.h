#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What a run writes of its frames: the frame pictures (--shots), the world
// hashes (--world-hash) and the facts of play (--play-facts); the lists
// themselves and the run's limits are in app.h.

struct PlayerOptions;
// A step of the start, taken before any dialog: the folder of the frame
// pictures made (its path made absolute) and the lists of world hashes and
// play facts opened, all against the folder the program was started in.
// kGoOn (start_end.h) or the exit status, with a line that names the path
// and why.
int OpenRunOutputs(PlayerOptions& options);
void CloseRunLists();

// The game thread counts its shown frames from 0 again.
void RestartFrameCount();
// A frame is on the screen: its picture, world hash and play facts are
// written as the run asks.
void FrameShown();

// FNV-1a over a presented picture: its width and height, then every byte
// of every pixel, the fourth byte too (the present leaves it clear, and a
// picture whose fourth bytes are clear hashes as it always has).
uint64_t PictureHash(const std::vector<uint32_t>& pixels, int width, int height);

// The world's check of its kept hashes begins a run with no fault.
void ClearWorldHashFault();
// The first fault that check found in the run, with its frame; "" for none.
const std::string& WorldHashFault();
