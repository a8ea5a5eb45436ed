#pragma once
// 16-bit words side by side in one register: eight (SSE2, every x86-64
// processor) or sixteen (AVX2, where the processor has it). Kernels are
// templates over these, so one source serves both widths; the wide ones
// exist only inside functions built for AVX2, which take the whole kernel
// in so no wide vector crosses a call. Bytes load widened to a word each.
#include <cstdint>

#include "platform/core/cpu_features.h"

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#define AM_WORD_LANES_X86 1
#endif

#if AM_WORD_LANES_X86
struct Sse2Words {
  using V = __m128i;
  static constexpr int N = 8;
  static V Load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static V Load(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
  }
  static void Store(uint16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static V Set(int v) { return _mm_set1_epi16(static_cast<int16_t>(v)); }
  static V Index() { return _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7); }
  static V Add(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
  static V Max(V a, V b) { return _mm_max_epi16(a, b); }
  static V Min(V a, V b) { return _mm_min_epi16(a, b); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
  static V Greater(V a, V b) { return _mm_cmpgt_epi16(a, b); }
  static V MulLow(V a, V b) { return _mm_mullo_epi16(a, b); }
  static V MulHigh(V a, V b) { return _mm_mulhi_epu16(a, b); }
  static V Shift(V a, int n) { return _mm_srl_epi16(a, _mm_cvtsi32_si128(n)); }
  static V Shift8(V a) { return _mm_srli_epi16(a, 8); }
  static unsigned Bits(V a) { return static_cast<unsigned>(_mm_movemask_epi8(a)); }  // two a lane
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
struct Avx2Words {
  using V = __m256i;
  static constexpr int N = 16;
  AM_AVX2 static V Load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  AM_AVX2 static V Load(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  AM_AVX2 static void Store(uint16_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  AM_AVX2 static V Set(int v) { return _mm256_set1_epi16(static_cast<int16_t>(v)); }
  AM_AVX2 static V Index() { return _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
  AM_AVX2 static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
  AM_AVX2 static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
  AM_AVX2 static V Max(V a, V b) { return _mm256_max_epi16(a, b); }
  AM_AVX2 static V Min(V a, V b) { return _mm256_min_epi16(a, b); }
  AM_AVX2 static V And(V a, V b) { return _mm256_and_si256(a, b); }
  AM_AVX2 static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  AM_AVX2 static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
  AM_AVX2 static V Greater(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
  AM_AVX2 static V MulLow(V a, V b) { return _mm256_mullo_epi16(a, b); }
  AM_AVX2 static V MulHigh(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  AM_AVX2 static V Shift(V a, int n) { return _mm256_srl_epi16(a, _mm_cvtsi32_si128(n)); }
  AM_AVX2 static V Shift8(V a) { return _mm256_srli_epi16(a, 8); }
  AM_AVX2 static unsigned Bits(V a) { return static_cast<unsigned>(_mm256_movemask_epi8(a)); }
};
#pragma GCC diagnostic pop
#endif
