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
