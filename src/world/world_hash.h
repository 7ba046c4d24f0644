#pragma once
#include <cstdint>

// A 64-bit hash of the simulation state: the generator's state, the
// world's counters, clocks, scroll and variables, the play progress's
// score, lives and common variables, and of every hero, computer chara,
// item and shot in list order its position, velocities, statuses, flags,
// links (by serial) and flow states. Two builds that play the same input
// alike give the same hash every frame; the first frame where the hashes
// of two runs differ is where their worlds parted, whether or not a pixel
// shows it. Without a play scene only the generator and the progress are
// hashed. Read on the game thread (the generator is the calling thread's).
uint64_t WorldHash();
