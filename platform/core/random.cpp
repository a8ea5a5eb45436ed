#include "platform/core/random.h"

#include <chrono>

uint32_t RandSeed = 0;

static inline uint32_t NextState() {
  RandSeed = RandSeed * 134775813u + 1u;
  return RandSeed;
}

int Random(int n) {
  const uint64_t product = static_cast<uint64_t>(static_cast<uint32_t>(n)) * NextState();
  return static_cast<int>(static_cast<uint32_t>(product >> 32));
}

long double Random() { return static_cast<long double>(NextState()) / 4294967296.0L; }

void Randomize() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  RandSeed = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
