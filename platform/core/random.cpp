#include "platform/core/random.h"

#include <chrono>

uint32_t RandSeed = 0;

int Random(int n) {
  RandSeed = NextRandSeed(RandSeed);
  return RandomValue(RandSeed, n);
}

long double Random() {
  RandSeed = NextRandSeed(RandSeed);
  return static_cast<long double>(RandSeed) / 4294967296.0L;
}

void Randomize() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  RandSeed = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

uint32_t RandSeedAfter(uint32_t state, uint64_t steps) {
  // The update is the affine map s -> a s + c; squaring it composes it with
  // itself, so the bits of `steps` pick which powers to apply.
  uint32_t a = 134775813u, c = 1u;
  while (steps != 0) {
    if (steps & 1) state = a * state + c;
    c = a * c + c;
    a = a * a;
    steps >>= 1;
  }
  return state;
}
