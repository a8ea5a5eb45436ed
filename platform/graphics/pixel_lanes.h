#pragma once
// Sixteen pixels side by side, one in each 32-bit lane of an AVX-512
// register, for the routines that fetch scattered pixels with one gather.
// The functions are built for AVX-512 alone; callers test
// PixelLanesAvailable() first and keep a plain form beside them.
#include <cstdint>

#include "platform/core/cpu_features.h"

#if defined(__x86_64__)
// GCC 12's own vector headers leave the unused half of some conversions
// undefined on purpose and then warn about it where they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#define AM_PIXEL_LANES 1

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// Writes bytes 0, 1 and 2 of the first `count` (1..16) lanes end to end at d.
AM_AVX512 inline void StorePixels24(uint8_t* d, __m512i lanes, int count) {
  alignas(64) static constexpr uint8_t Order[64] = {0,  1,  2,  4,  5,  6,  8,  9,  10, 12, 13, 14, 16, 17, 18, 20,
                                                    21, 22, 24, 25, 26, 28, 29, 30, 32, 33, 34, 36, 37, 38, 40, 41,
                                                    42, 44, 45, 46, 48, 49, 50, 52, 53, 54, 56, 57, 58, 60, 61, 62};
  const __mmask64 bytes = ~__mmask64{0} >> (64 - 3 * count);
  _mm512_mask_storeu_epi8(d, bytes, _mm512_permutexvar_epi8(_mm512_load_si512(Order), lanes));
}
#pragma GCC diagnostic pop
#endif
