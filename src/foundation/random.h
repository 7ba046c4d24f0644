#pragma once
#include <cstdint>

// The game's random numbers: a linear congruential generator per thread
// (state * 214013 + 2531011 modulo 2^32, the value being bits 16-30 of the
// new state). Every thread starts with state 1. Replays depend on this
// sequence being exact.

void SeedRandom(uint32_t seed);  // sets the calling thread's state
int NextRandom();                // 0 to 32767
uint32_t RandomState();          // the calling thread's state (the world hash reads it)
// lo + NextRandom() mod (hi - lo + 1), with lo and hi the smaller and larger
// of a and b.
int RandRange(int a, int b);
