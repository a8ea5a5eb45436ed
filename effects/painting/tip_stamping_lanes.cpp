#include "effects/painting/tip_stamping_lanes.h"

#include <array>

#include "imaging/prefetch.h"
#include "platform/core/cpu_features.h"
#include "platform/core/random.h"

#if defined(AM_CPU_FEATURES_X86)
// GCC 12's own vector headers leave the unused half of some conversions
// undefined on purpose and then warn about it where they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace tip_stamping_lanes {

namespace {

constexpr int Pairs = 16;  // draw pairs a block

// The generator's update as s -> a s + c, taken k times: pair i of a block
// that starts at state s draws its x at step 2 i + 1 and its y at 2 i + 2,
// and the next block starts at step 32.
struct Steps {
  alignas(64) uint32_t ax[Pairs], cx[Pairs], ay[Pairs], cy[Pairs];
  uint32_t aBlock, cBlock;
};

const Steps& BlockSteps() {
  static const Steps steps = [] {
    Steps t{};
    for (int i = 0; i < Pairs; ++i) {
      const RandSteps x = RandStepsOf(2 * i + 1), y = RandStepsOf(2 * i + 2);
      t.ax[i] = x.a;
      t.cx[i] = x.c;
      t.ay[i] = y.a;
      t.cy[i] = y.c;
    }
    const RandSteps block = RandStepsOf(2 * Pairs);
    t.aBlock = block.a;
    t.cBlock = block.c;
    return t;
  }();
  return steps;
}

#if defined(AM_CPU_FEATURES_X86)

// A block's pairs worked out ahead of its test: their mask words' places,
// asked for as soon as known, and what a place found keeps.
struct Block {
  alignas(64) int64_t word[Pairs];
  alignas(64) uint32_t x[Pairs], y[Pairs], to[Pairs];
};

// Blocks worked out ahead of the one tested: the mask's lines take about
// this long to come from the shared cache.
constexpr int BlocksAhead = 12;

AM_AVX512BW inline void Work(Block& b, uint32_t start, const Steps& t, const uint64_t* words, size_t stride, int width,
                             int height) {
  const __m512i s = _mm512_set1_epi32(static_cast<int>(start));
  const __m512i sx = _mm512_add_epi32(_mm512_mullo_epi32(s, _mm512_load_si512(t.ax)), _mm512_load_si512(t.cx));
  const __m512i sy = _mm512_add_epi32(_mm512_mullo_epi32(s, _mm512_load_si512(t.ay)), _mm512_load_si512(t.cy));
  _mm512_store_si512(b.to, sy);
  const __m512i w = _mm512_set1_epi64(width), h = _mm512_set1_epi64(height);
  const __m512i rowWords = _mm512_set1_epi64(static_cast<int64_t>(stride));
  for (int half = 0; half < 2; ++half) {
    const __m256i hx = half == 0 ? _mm512_castsi512_si256(sx) : _mm512_extracti64x4_epi64(sx, 1);
    const __m256i hy = half == 0 ? _mm512_castsi512_si256(sy) : _mm512_extracti64x4_epi64(sy, 1);
    // Random(n): the high half of n times the state.
    const __m512i x = _mm512_srli_epi64(_mm512_mul_epu32(_mm512_cvtepu32_epi64(hx), w), 32);
    const __m512i y = _mm512_srli_epi64(_mm512_mul_epu32(_mm512_cvtepu32_epi64(hy), h), 32);
    _mm512_store_si512(b.word + 8 * half, _mm512_add_epi64(_mm512_mul_epu32(y, rowWords), _mm512_srli_epi64(x, 6)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(b.x + 8 * half), _mm512_cvtepi64_epi32(x));
    _mm256_store_si256(reinterpret_cast<__m256i*>(b.y + 8 * half), _mm512_cvtepi64_epi32(y));
  }
  for (int i = 0; i < Pairs; ++i) PrefetchToSecondCache(words + b.word[i]);
}

// The pairs of the block whose bit is set, pair i at bit i.
AM_AVX512BW inline unsigned Hits(const Block& b, const uint64_t* words) {
  const __m512i one = _mm512_set1_epi64(1), low = _mm512_set1_epi64(63);
  unsigned hits = 0;
  for (int half = 0; half < 2; ++half) {
    const __m512i at = _mm512_load_si512(b.word + 8 * half);
    const __m512i bits = _mm512_i64gather_epi64(at, reinterpret_cast<const long long*>(words), 8);
    const __m512i x = _mm512_cvtepu32_epi64(_mm256_load_si256(reinterpret_cast<const __m256i*>(b.x + 8 * half)));
    const __m512i bit = _mm512_srlv_epi64(bits, _mm512_and_si512(x, low));
    hits |= static_cast<unsigned>(_mm512_test_epi64_mask(bit, one)) << (8 * half);
  }
  return hits;
}

AM_AVX512BW int FindPlacesWide(const uint64_t* words, size_t stride, int width, int height, int tries, uint32_t& state,
                               int most, FoundPlace* out) {
  const Steps& t = BlockSteps();
  std::array<Block, BlocksAhead> ring;
  uint32_t next = state;
  for (Block& b : ring) {
    Work(b, next, t, words, stride, width, height);
    next = t.aBlock * next + t.cBlock;
  }
  int found = 0;
  // Pairs drawn since the last place, and the state its attempt starts at.
  int run = 0;
  uint32_t from = state;
  // Each block's bits are asked for before the block before it is walked:
  // the walk's branches, when mispredicted, then leave the gather running.
  unsigned coming = Hits(ring[0], words);
  for (int k = 0;; k = k + 1 == BlocksAhead ? 0 : k + 1) {
    Block& b = ring[k];
    unsigned hits = coming;
    coming = Hits(ring[k + 1 == BlocksAhead ? 0 : k + 1], words);
    int pos = 0;
    while (hits != 0) {
      const int i = __builtin_ctz(hits);
      hits &= hits - 1;
      const int pairs = run + i - pos + 1;
      if (pairs > tries) {
        state = from;
        return found;
      }
      out[found] = {static_cast<int>(b.x[i]), static_cast<int>(b.y[i]), from, b.to[i], pairs};
      from = b.to[i];
      run = 0;
      pos = i + 1;
      if (++found == most) {
        state = from;
        return found;
      }
    }
    run += Pairs - pos;
    if (run >= tries) {
      state = from;
      return found;
    }
    Work(b, next, t, words, stride, width, height);
    next = t.aBlock * next + t.cBlock;
  }
}

#endif

}  // namespace

bool Available() {
#if defined(AM_CPU_FEATURES_X86)
  return WidestBytesAvailable();
#else
  return false;
#endif
}

int FindPlaces(const uint64_t* words, size_t stride, int width, int height, int tries, uint32_t& state, int most,
               FoundPlace* out) {
  if (most <= 0) return 0;
#if defined(AM_CPU_FEATURES_X86)
  return FindPlacesWide(words, stride, width, height, tries, state, most, out);
#else
  (void)words, (void)stride, (void)width, (void)height, (void)tries, (void)state, (void)out;
  return 0;
#endif
}

}  // namespace tip_stamping_lanes
