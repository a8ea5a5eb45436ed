#pragma once
// Unsigned bytes side by side in one register: a byte at a time, sixteen
// (SSE2, every x86-64 processor), thirty-two (AVX2) or sixty-four (AVX-512,
// where the processor has them). Kernels are templates over these, so one source serves all
// widths; the wide ones exist only inside functions built for AVX2, which
// take the whole kernel in so no wide vector crosses a call.
#include <cstdint>

#include "platform/core/cpu_features.h"

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#define AM_BYTE_LANES_X86 1
#endif

struct ByteLane {
  using V = uint8_t;
  static constexpr int N = 1;
  static V Load(const uint8_t* p) { return *p; }
  static void Store(uint8_t* p, V v) { *p = v; }
  static V Min(V a, V b) { return a < b ? a : b; }
  static V Max(V a, V b) { return a < b ? b : a; }
};

#if AM_BYTE_LANES_X86
struct Sse2Bytes {
  using V = __m128i;
  static constexpr int N = 16;
  static V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static V Min(V a, V b) { return _mm_min_epu8(a, b); }
  static V Max(V a, V b) { return _mm_max_epu8(a, b); }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
struct Avx2Bytes {
  using V = __m256i;
  static constexpr int N = 32;
  AM_AVX2 static V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  AM_AVX2 static void Store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  AM_AVX2 static V Min(V a, V b) { return _mm256_min_epu8(a, b); }
  AM_AVX2 static V Max(V a, V b) { return _mm256_max_epu8(a, b); }
};
struct Avx512Bytes {
  using V = __m512i;
  static constexpr int N = 64;
  AM_AVX512BW static V Load(const uint8_t* p) { return _mm512_loadu_si512(p); }
  AM_AVX512BW static void Store(uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
  AM_AVX512BW static V Min(V a, V b) { return _mm512_min_epu8(a, b); }
  AM_AVX512BW static V Max(V a, V b) { return _mm512_max_epu8(a, b); }
};
#pragma GCC diagnostic pop
#endif
