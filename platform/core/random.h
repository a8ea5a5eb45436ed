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

// The generator's steps as values, for routines that must know the draws of
// a long sequence without making them one by one (skipping draws whose value
// is not used, or interleaving several stretches of one sequence).
inline uint32_t NextRandSeed(uint32_t state) { return state * 134775813u + 1u; }
// What Random(n) gives when the updated state is `state`.
inline int RandomValue(uint32_t state, int n) {
  return static_cast<int>(static_cast<uint32_t>((static_cast<uint64_t>(static_cast<uint32_t>(n)) * state) >> 32));
}
// The update taken `steps` times, as the map s -> a s + c, in about 64
// multiplications: squaring the map composes it with itself, so the bits
// of `steps` pick which powers to apply. For tables of states a known
// number of draws apart.
struct RandSteps {
  uint32_t a = 1u, c = 0u;
  constexpr uint32_t From(uint32_t state) const { return a * state + c; }
};
constexpr RandSteps RandStepsOf(uint64_t steps) {
  RandSteps map, power{134775813u, 1u};
  for (; steps != 0; steps >>= 1) {
    if (steps & 1) map = {power.a * map.a, power.a * map.c + power.c};
    power = {power.a * power.a, power.a * power.c + power.c};
  }
  return map;
}
// The state `steps` updates after `state`.
inline uint32_t RandSeedAfter(uint32_t state, uint64_t steps) { return RandStepsOf(steps).From(state); }
