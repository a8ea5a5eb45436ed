#pragma once
// The process-wide generator. Renderers seed it with fixed values and their
// look depends on the exact order of draws, so this must stay a linear
// congruential generator with exactly this update and scaling.
#include <cstdint>

// state := state * 134775813 + 1 (mod 2^32)
extern uint32_t RandSeed;

// High 32 bits of the unsigned product N * state, after the update. N is
// taken as an unsigned 32-bit number; Random(0) gives 0 and still advances.
int Random(int n);
// state / 2^32 after the update: a real in [0, 1).
long double Random();
// Seeds from the clock's milliseconds.
void Randomize();
