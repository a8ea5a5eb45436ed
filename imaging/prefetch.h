#pragma once
// Asking memory early for a line a renderer is about to read.

// Asks for the line holding `p` (any address: the request never faults).
// The compiler may drop its own prefetch as code without effect, so on x86
// the instruction is written out.
inline void Prefetch(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}

// The same into the second-level cache only, for a line read many steps
// later: asked into the first-level cache, such requests hold its few miss
// buffers all the while, and the near lines and each step's own reads wait
// behind them.
inline void PrefetchToSecondCache(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht2 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p, 0, 1);
#endif
}

#include <cstdint>

#include "platform/core/random.h"

// The places a renderer will draw next as (Random(nx), Random(ny)) pairs,
// known before it draws them: `fetch(x, y)` is called for each place
// `Ahead` draws on, so its memory arrives while the current place is judged.
// The look-ahead runs on a copy of the generator's state, so the real draws
// stay as they are.
template <int Ahead, class Fetch>
class PlacesAhead {
 public:
  PlacesAhead(int nx, int ny, Fetch fetch) : nx_(nx), ny_(ny), fetch_(fetch) {}
  // Before the first draw of a sequence: the first `Ahead` places.
  void Start() {
    state_ = RandSeed;
    for (int k = 0; k < Ahead; ++k) Peek();
  }
  // After one place is drawn: the one `Ahead` places on.
  void Next() { Peek(); }

 private:
  void Peek() {
    state_ = NextRandSeed(state_);
    const int x = RandomValue(state_, nx_);
    state_ = NextRandSeed(state_);
    const int y = RandomValue(state_, ny_);
    fetch_(x, y);
  }
  const int nx_, ny_;
  Fetch fetch_;
  uint32_t state_ = 0;
};
