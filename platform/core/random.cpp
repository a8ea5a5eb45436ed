/*
 * Both draws advance the shared RandSeed before reading it, so the same seed and order of calls
 * repeat the same values.
 */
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
