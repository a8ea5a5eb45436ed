// The effect "Painting 1 (watercolor)".
#include "effects/painting/painting.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "effects/captions.h"
#include "effects/chains.h"
#include "effects/painting/brush_strokes.h"
#include "effects/painting/edge_strokes.h"
#include "imaging/blocks.h"
#include "imaging/finish.h"
#include "imaging/local_contrast.h"
#include "imaging/parallel.h"
#include "imaging/paper_textures.h"
#include "imaging/prefetch.h"
#include "imaging/progress.h"
#include "imaging/rotate.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/cpu_features.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/hls.h"

namespace {

inline uint8_t ClampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The underpainting: brush strokes in the greys of the picture's edge
// strokes, on white.
void Underpaint(RenderContext& ctx, const TBitmap& src, TBitmap& under) {
  const int edge = Slider(ctx, Painting1Slot::EdgeIntensity);
  TBitmap edges(src.Width(), src.Height());
  DrawEdgeStrokes(ctx, src, edges, 15, edge / 20 + 180, edge / 20 + 15);
  ctx.ProcessMessages();
  EnhanceLocalContrast(ctx, edges, 35);
  ShowProgress(ctx, 100, 100, 2, 4);
  ctx.ProcessMessages();
  PaintBrushStrokes(ctx, edges, under, 10, 100, 100, 2);
  ctx.ProcessMessages();
  EnhanceLocalContrast(ctx, under, 35);
  ctx.ProcessMessages();
}

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The walker: strokes that start at random places and step to the
// neighbour of least colour difference, carrying and blending the colour.
// State carries over from pass to pass as the walk defines it.
//
// The walk works on a copy of the picture with four bytes a pixel (B, G, R
// and a zero), in large pages where the system offers them: the walk reads
// at random places all over the picture, and with small pages nearly every
// new stroke would miss the address cache. A pixel is then one 32-bit load
// or store: a step reads the pixels the step before it has just written,
// and a load the processor can take whole from one pending store does not
// wait for it to reach the cache.
class WalkPixels {
 public:
  explicit WalkPixels(TBitmap& picture)
      : picture_(picture), w_(picture.Width()), h_(picture.Height()), pitch_(PitchOf(w_)) {
    try {
      memory_ = AllocateInLargePages(pitch_ * h_);
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory("RenderPainting: no memory for the walk's copy of the picture");
    }
    ParallelRows(h_, BandRows(w_, 16), [&](int first, int end) {
      for (int y = first; y < end; ++y) {
        const uint8_t* p = picture_.ScanLine(y);
        uint32_t* q = Row(y);
        int x = 0;
        // Four pixels from three 32-bit loads.
        for (; x + 4 <= w_; x += 4, p += 12) {
          const uint32_t u = Load32(p), v = Load32(p + 4), t = Load32(p + 8);
          q[x] = u & 0xFFFFFF;
          q[x + 1] = (u >> 24 | v << 8) & 0xFFFFFF;
          q[x + 2] = (v >> 16 | t << 16) & 0xFFFFFF;
          q[x + 3] = t >> 8;
        }
        for (; x < w_; ++x, p += 3) q[x] = p[0] | p[1] << 8 | p[2] << 16;
      }
    });
  }
  ~WalkPixels() { std::free(memory_); }
  WalkPixels(const WalkPixels&) = delete;
  WalkPixels& operator=(const WalkPixels&) = delete;

  uint8_t* Bits() const { return memory_; }
  // The bytes from a row to the next.
  size_t Pitch() const { return pitch_; }
  // Back into the picture, which others show.
  void Store() const {
    ParallelRows(h_, BandRows(w_, 16), [&](int first, int end) {
      for (int y = first; y < end; ++y) {
        uint8_t* p = picture_.ScanLine(y);
        const uint32_t* q = Row(y);
        int x = 0;
        // Four pixels as three 32-bit stores rather than twelve of a byte.
        for (; x + 4 <= w_; x += 4, p += 12) {
          const uint32_t a = q[x] & 0xFFFFFF, b = q[x + 1] & 0xFFFFFF, c = q[x + 2] & 0xFFFFFF, d = q[x + 3] & 0xFFFFFF;
          Store32(p, a | b << 24);
          Store32(p + 4, b >> 8 | c << 16);
          Store32(p + 8, c >> 16 | d << 8);
        }
        for (; x < w_; ++x, p += 3) {
          p[0] = static_cast<uint8_t>(q[x]);
          p[1] = static_cast<uint8_t>(q[x] >> 8);
          p[2] = static_cast<uint8_t>(q[x] >> 16);
        }
      }
    });
  }

 private:
  // Rows a whole number of 4 KiB apart fall in one set of the first-level
  // cache, and the rows around a stroke evict each other from its few ways:
  // such rows get a line more between them.
  static size_t PitchOf(int w) {
    const size_t bytes = static_cast<size_t>(w) * 4;
    return bytes % 4096 == 0 ? bytes + 64 : bytes;
  }
  uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(memory_ + static_cast<size_t>(y) * pitch_); }
  TBitmap& picture_;
  const int w_, h_;
  const size_t pitch_;
  uint8_t* memory_ = nullptr;
};

// A step's eight neighbours in the order of their draws: (dx, dy) =
// (-1, -1), (-1, 0), (-1, 1), (0, -1), (0, 1), (1, -1), (1, 0), (1, 1).
constexpr int StepXOf[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr int StepYOf[8] = {-1, 0, 1, -1, 1, -1, 0, 1};

// A step's neighbour search as two numbers a neighbour, so that the search
// itself is a compare and a move each. With e = d - 4 (d the colour
// difference) and r its draw, neighbour i's bar is e + r and its key e; the
// search's key starts at 500 - 4 and takes a neighbour's key when the bar
// is at most it: that is d + r <= best, and the key then holds best - 4. A
// neighbour with d <= 3, or the one a step skips, has a bar above every
// key: it is never taken. Both stand in the low halves of 64-bit numbers,
// which alone are compared; the key's high half holds the neighbour's
// address offset x 8 + i, so that the step after it finds its place
// without a table.
struct StepKeys {
  alignas(16) uint64_t bar[8];
  alignas(16) uint64_t key[8];
};

// What the wide search adds to each neighbour's colour difference d in
// its 64-bit lane, for each neighbour a step may skip (8: none): 2^16 - 4
// in the low 16 bits, which wrap, so that u = d - 4 for d >= 4 and at
// least 2^16 - 4 below it; 2^16 in the lane of the skipped one; and the
// key's high half, so that the sum is the key.
struct StepAddends {
  alignas(16) uint64_t lane[9][8];
};

// A step's eight neighbours: the high halves of their keys, the generator's
// eight states of their draws as multipliers and addends of the step's
// starting state (in the low halves of 64-bit numbers), and the wide
// search's addends.
struct StepTables {
  alignas(16) uint64_t place[8];
  alignas(16) uint64_t a[8];
  alignas(16) uint64_t c[8];
  StepAddends addend;
  void SetPlaces(const uint64_t (&high)[8]) {
    for (int i = 0; i < 8; ++i) {
      place[i] = high[i];
      for (int skipped = 0; skipped <= 8; ++skipped)
        addend.lane[skipped][i] = high[i] | 0xFFFCu | (i == skipped ? 0x10000u : 0u);
    }
  }
};

// The keys one neighbour at a time: the plain form.
struct PlainSteps {
  static void Keys(const uint8_t* here, uint32_t h, int skipped, const ptrdiff_t offset[8], uint32_t seed,
                   const StepTables& tables, StepKeys& out) {
    for (int i = 0; i < 8; ++i) {
      const uint32_t n = Load32(here + offset[i]);
      int d = 0;
      for (int c = 0; c < 24; c += 8)
        d += std::abs(static_cast<int>((n >> c) & 255) - static_cast<int>((h >> c) & 255));
      const int r = RandomValue(static_cast<uint32_t>(tables.a[i]) * seed + static_cast<uint32_t>(tables.c[i]), 3);
      const int e = d - 4;
      out.bar[i] = e < 0 || i == skipped ? ~0u : static_cast<uint32_t>(e + r);
      out.key[i] = tables.place[i] | static_cast<uint32_t>(e);
    }
  }
};

#if defined(__x86_64__)
// The keys two neighbours at a time (SSE4.1): each pixel one 32-bit load
// into its own 64-bit lane, where the sum of absolute byte differences to
// the step's pixel is its colour difference, and the key and bar are made
// in that lane: key u with its high half (one addition), bar key + r.
// The draws are made in the same lanes from the step's state alone, each a
// multiply-add and Random(3)'s multiplication by 3, whose high half is r.
struct WideSteps {
  AM_SSE41 static __m128i Pair(const uint8_t* here, ptrdiff_t first, ptrdiff_t second) {
    return _mm_unpacklo_epi64(_mm_cvtsi32_si128(static_cast<int>(Load32(here + first))),
                              _mm_cvtsi32_si128(static_cast<int>(Load32(here + second))));
  }
  AM_SSE41 static void Keys(const uint8_t* here, uint32_t centre, int skipped, const ptrdiff_t offset[8], uint32_t seed,
                            const StepTables& tables, StepKeys& out) {
    const __m128i h = _mm_set1_epi64x(centre);
    const __m128i state = _mm_set1_epi64x(seed), three = _mm_set1_epi64x(3);
    const uint64_t* addend = tables.addend.lane[skipped];
    for (int i = 0; i < 8; i += 2) {
      const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.a + i));
      const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.c + i));
      // The low halves hold the draws' states; the multiplication by 3
      // reads only those.
      const __m128i s = _mm_add_epi32(_mm_mul_epu32(a, state), c);
      const __m128i r = _mm_srli_epi64(_mm_mul_epu32(s, three), 32);
      const __m128i d = _mm_sad_epu8(Pair(here, offset[i], offset[i + 1]), h);
      const __m128i key = _mm_add_epi16(d, _mm_load_si128(reinterpret_cast<const __m128i*>(addend + i)));
      _mm_store_si128(reinterpret_cast<__m128i*>(out.bar + i), _mm_add_epi64(key, r));
      _mm_store_si128(reinterpret_cast<__m128i*>(out.key + i), key);
    }
  }
};
#endif

// Tests set it to check the wide search against the plain one.
bool forcePlainSteps = false;

// key = k when bar <= key in their low halves (unsigned), without a
// branch. Both are read where the search stored them: the compiler would
// otherwise move each out of a vector register, sixteen moves a step on
// the ports the sums and draws need, where loads have ports of their own.
inline void TakeIfAtMost(const uint64_t& bar, const uint64_t& k, uint64_t& key) {
#if defined(__x86_64__)
  // Written out: the compiler turns the choice into branches, and they
  // mispredict about half the time.
  asm("cmp %[bar], %k[key]\n\t"
      "cmovae %[k], %[key]"
      : [key] "+r"(key)
      : [bar] "m"(bar), [k] "m"(k)
      : "cc");
#else
  key = static_cast<uint32_t>(bar) <= static_cast<uint32_t>(key) ? k : key;
#endif
}

class Walker {
 public:
  Walker(RenderContext& ctx, TBitmap& dst) : ctx_(ctx), dst_(dst), pixels_(dst), w_(dst.Width()), h_(dst.Height()) {
    // The generator's update is affine, so k updates are one: a k s + c k.
    uint32_t fromZero = 0, fromOne = 1;
    for (int k = 0; k < 8 * StrokeSteps; ++k) {
      fromZero = NextRandSeed(fromZero);
      fromOne = NextRandSeed(fromOne);
      if (k < 8) {
        jump_[k] = {fromOne - fromZero, fromZero};
        tables_.a[k] = fromOne - fromZero;
        tables_.c[k] = fromZero;
      }
    }
    strokeJump_ = {fromOne - fromZero, fromZero};
  }

  // Returns false when a stop was seen.
  bool Run() {
    const int passes = Slider(ctx_, Painting1Slot::Strength);
    for (int i = 0; i <= passes; ++i) {
      if (ctx_.PanelVisible() && passes > 0) {
        ShowEffectPreview(ctx_, dst_);
        TCanvas& preview = ctx_.PreviewPicture().Canvas();
        const int end = 200 / passes * i;
        preview.MoveTo(0, 198);
        preview.LineTo(end, 198);
        preview.MoveTo(0, 199);
        preview.LineTo(end, 199);
        ctx_.RefreshPreview();
      } else {
        ShowProgress(ctx_, (passes + i) / 2, passes, 4, 4);
      }
      ctx_.ProcessMessages();
      const bool going = Pass();
      pixels_.Store();
      if (!going) return false;
      if (i >= 3 && !ctx_.ManualBrushActive()) {
        if (ctx_.PanelVisible() && !ctx_.Busy()) {
          ShowEffectPreview(ctx_, dst_);
          ctx_.RefreshPreview();
        } else {
          if (ctx_.Busy() && w_ != 200 && h_ != 200) ctx_.ResultPane().Canvas().Draw(0, 0, dst_);
          ctx_.RefreshResultPane();
        }
        ctx_.ProcessMessages();
      }
    }
    return true;
  }

  // W x H + 1 steps, the neighbour search in the form `Steps` gives;
  // with `Fetch` the memory of the places to come is asked for ahead.
  template <class Steps, bool Fetch>
  bool PassWith();

 private:
  bool Pass();

  uint8_t* At(int x, int y) const {
    return pixels_.Bits() + static_cast<size_t>(y) * pixels_.Pitch() + static_cast<size_t>(x) * 4;
  }

  // Where a stroke drawn from `state` on starts.
  void StartOf(uint32_t state, int& x, int& y) const {
    state = NextRandSeed(state);
    x = RandomValue(state, w_ - 2) + 1;
    y = RandomValue(NextRandSeed(state), h_ - 2) + 1;
  }

  // The generator's state one short stroke on from `state`: its start's
  // two draws and its one step's eight.
  uint32_t AfterShortStroke(uint32_t state) const { return jump_[7].Apply(jump_[1].Apply(state)); }

  // A new stroke's three rows around its start. This and the stroke's reach
  // are asked for many steps before they are read, so into the second-level
  // cache only.
  void FetchStart(uint32_t state) const {
    int x, y;
    StartOf(state, x, y);
    FetchStart(x, y);
  }
  void FetchStart(int x, int y) const {
    const uint8_t* q = At(x, y);
    const ptrdiff_t row = static_cast<ptrdiff_t>(pixels_.Pitch());
    for (int k = -1; k <= 1; ++k) {
      PrefetchToSecondCache(q + k * row - 4);
      PrefetchToSecondCache(q + k * row + 7);
    }
  }

  // The rows a stroke's later steps mostly stay within, seven pixels
  // either side of its place `q` on row y.
  void FetchStroke(const uint8_t* q, int y) const {
    const ptrdiff_t row = static_cast<ptrdiff_t>(pixels_.Pitch());
    for (int k = std::max(-StrokeReach, -y); k <= std::min(StrokeReach, h_ - 1 - y); ++k) {
      PrefetchToSecondCache(q + k * row - 28);
      PrefetchToSecondCache(q + k * row + 31);
    }
  }

  // A stroke that goes on steps to a neighbour, and the rows beyond its
  // next neighbours (of `q` on row y) are asked for now, so that they arrive while the next
  // steps run rather than when a step needs them.
  void FetchAhead(const uint8_t* q, int y) const {
    const ptrdiff_t row = static_cast<ptrdiff_t>(pixels_.Pitch());
    for (int k = 2; k <= 3; ++k) {
      if (y >= k) Prefetch(q - k * row);
      if (y + k < h_) Prefetch(q + k * row);
    }
  }

  RenderContext& ctx_;
  TBitmap& dst_;
  WalkPixels pixels_;
  const int w_, h_;
  int x_ = 0, y_ = 0, stepY_ = 0;
  // The generator's state k + 1 updates on.
  struct Jump {
    uint32_t a, c;
    uint32_t Apply(uint32_t state) const { return a * state + c; }
  };
  Jump jump_[8];
  StepTables tables_;
  // The longest stroke's steps, and the generator's state a whole such
  // stroke on.
  static constexpr int StrokeSteps = 11;
  // The rows either side of a stroke's second place that its later steps
  // mostly stay within.
  static constexpr int StrokeReach = 6;
  Jump strokeJump_;
  int best_ = 10000;
};

// The walker's state lives in locals for the pass, so that the picture's
// stores do not force it through memory.
template <class Steps, bool Fetch>
bool Walker::PassWith() {
  int x = x_, y = y_, best = best_, stepX = -100, stepY = stepY_, k = 0;
  int afterX = 1, afterY = 1;
  uint32_t afterShort = 0;
  // The start whose rows the last stroke asked for, and whether the
  // current stroke starts there.
  const uint8_t* nextReach = nullptr;
  bool reachAsked = false;
  // The generator's state in a local for the pass (the picture's stores
  // would otherwise send it through memory at every draw); it goes back to
  // RandSeed before anything else can draw.
  uint32_t seed = RandSeed;
  auto draw = [&seed](int n) {
    seed = NextRandSeed(seed);
    return RandomValue(seed, n);
  };
  const int64_t steps = static_cast<int64_t>(w_) * h_;
  int blending = Slider(ctx_, Painting1Slot::ColorBlending), strength = Slider(ctx_, Painting1Slot::Strength);
  // j mod the boost's period, and j mod 100, kept by counting.
  int period = (strength / 2 + 210) - blending / 2;
  int sinceBoost = 0, sinceEvents = 0;
  bool stop = ctx_.StopRequested();
  const ptrdiff_t row = static_cast<ptrdiff_t>(pixels_.Pitch());
  ptrdiff_t offset[8];
  uint64_t places[8];
  for (int i = 0; i < 8; ++i) {
    offset[i] = StepYOf[i] * row + StepXOf[i] * 4;
    places[i] = static_cast<uint64_t>(static_cast<uint32_t>(static_cast<int32_t>(offset[i]) * 8 + i)) << 32;
  }
  tables_.SetPlaces(places);
  StepKeys keys;
  uint8_t* here = nullptr;
  // The place a move goes to, set by each step for the next; the first
  // step of a pass may go on from the last pass with its direction of -100
  // columns.
  const int firstX = x + stepX, firstY = y + stepY;
  uint8_t* next = firstX >= 1 && firstX <= w_ - 2 && firstY >= 1 && firstY <= h_ - 2 ? At(firstX, firstY) : nullptr;
  // A step that goes on from the one before takes its own pixel from the
  // paint that step left there, not from memory, where the store may still
  // be on its way; and the blend the step before laid back on its own place
  // is stored after this step has read its neighbours, so that none of
  // them waits for it. That neighbour (the way back) would read the blend
  // against itself, a difference of 0, which is never taken: the search
  // skips it.
  uint32_t carried = next ? Load32(next) : 0, pendingValue = 0, scratch = 0;
  uint8_t* pendingAt = reinterpret_cast<uint8_t*>(&scratch);
  int pendingLane = 8;
  for (int64_t j = 0; j <= steps; ++j) {
    bool placed = false;
    if (blending > best && best > 3 && k <= 10) {
      x += stepX;
      y += stepY;
      here = next;
      placed = true;
    } else {
      k = 0;
      x = draw(w_ - 2) + 1;
      y = draw(h_ - 2) + 1;
      if constexpr (Fetch) {
        // Strokes nearly always end after their first step or their last
        // one, and either way where the next one starts is known now, from
        // the draws in between: both places are asked for, so that the
        // next start does not wait for memory on its own.
        const uint32_t afterOneStep = jump_[7].Apply(seed), afterFull = strokeJump_.Apply(seed);
        reachAsked = At(x, y) == nextReach;
        FetchStart(afterOneStep);
        FetchStart(AfterShortStroke(afterOneStep));
        StartOf(afterFull, afterX, afterY);
        FetchStart(afterX, afterY);
        afterShort = AfterShortStroke(afterFull);
      }
    }
    if (x < 1 || x > w_ - 2 || y < 1 || y > h_ - 2) {
      x = draw(w_ - 2) + 1;
      y = draw(h_ - 2) + 1;
      placed = false;
    }
    // A move finds its place from the step before it, without waiting on
    // the multiplication.
    uint32_t own = carried;
    int skipped = pendingLane;
    if (!placed) {
      Store32(pendingAt, pendingValue);
      here = At(x, y);
      own = Load32(here);
      skipped = 8;
    }
    if constexpr (Fetch) {
      FetchAhead(here, y);
      // A stroke that takes its second step nearly always goes on to its
      // last: the rows it can reach in them are asked for at once, and so
      // are those of the stroke after it, whose start is known already.
      // Where this stroke starts as the one before foresaw, its rows were
      // asked for then: asking again would only fill the queue of requests
      // that this step's own reads wait behind.
      if (k == 1) {
        if (!reachAsked) FetchStroke(here, y);
        nextReach = At(afterX, afterY);
        FetchStroke(nextReach, afterY);
        FetchStart(afterShort);
        FetchStart(AfterShortStroke(afterShort));
      }
    }
    uint32_t colour = own;
    if (sinceBoost == 0) {
      int hue, light, sat;
      ColorRGBToHLS(RGB(colour >> 16 & 255, colour >> 8 & 255, colour & 255), hue, light, sat);
      sat = std::min(sat * 102 / 100, 240);
      const TColor c = ColorHLSToRGB(hue, light, sat);
      colour = GetBValue(c) | GetGValue(c) << 8 | GetRValue(c) << 16;
    }
    // The eight states of the draws come each straight from the step's
    // state rather than one from another, so they need not wait in turn.
    Steps::Keys(here, own, skipped, offset, seed, tables_, keys);
    Store32(pendingAt, pendingValue);
    pendingAt = reinterpret_cast<uint8_t*>(&scratch);
    pendingLane = 8;
    seed = jump_[7].Apply(seed);
    // The outcome is a coin toss, so it must not be a branch.
    uint64_t key = 500 - 4;
    for (int i = 0; i < 8; ++i) TakeIfAtMost(keys.bar[i], keys.key[i], key);
    best = static_cast<int>(static_cast<uint32_t>(key)) + 4;
    const int chosen = static_cast<int>(key >> 32 & 7);
    // With no neighbour taken (best 500) the step neither paints nor
    // moves, so the direction does not matter.
    stepX = StepXOf[chosen];
    stepY = StepYOf[chosen];
    next = here + (static_cast<int64_t>(key) >> 35);
    ++k;
    if (best <= blending + 15) {
      if (best <= blending / 5 + 5) {
        Store32(next, colour);
        carried = colour;
      } else {
        const uint32_t to = Load32(next);
        const int lift = static_cast<int>(j % 8) / 5;
        uint32_t mixed = 0;
        for (int c = 0; c < 24; c += 8)
          mixed |= static_cast<uint32_t>(
                       std::min(lift + static_cast<int>(((to >> c) & 255) + ((colour >> c) & 255)) / 2, 255))
                   << c;
        pendingAt = here;
        pendingValue = mixed;
        pendingLane = 7 - chosen;
        Store32(next, mixed);
        carried = mixed;
      }
    }
    // The flag changes only while the event loop runs.
    if (stop) break;
    if (++sinceBoost == period) sinceBoost = 0;
    if (++sinceEvents == 100) {
      sinceEvents = 0;
      RandSeed = seed;
      ctx_.ProcessMessages();
      seed = RandSeed;
      stop = ctx_.StopRequested();
      blending = Slider(ctx_, Painting1Slot::ColorBlending);
      strength = Slider(ctx_, Painting1Slot::Strength);
      const int now = (strength / 2 + 210) - blending / 2;
      if (now != period) {
        period = now;
        sinceBoost = static_cast<int>((j + 1) % period);
      }
    }
  }
  Store32(pendingAt, pendingValue);
  RandSeed = seed;
  x_ = x;
  y_ = y;
  best_ = best;
  stepY_ = stepY;
  return !stop;
}

#if defined(__x86_64__)
template <bool Fetch>
AM_SSE41 [[gnu::flatten]] bool WidePass(Walker& walker) {
  return walker.PassWith<WideSteps, Fetch>();
}
#endif

// The size of the walk's copy from which it asks for memory ahead: the
// processor's second cache, as the system reports it (512 KB where it does
// not), kept between 256 KB and 2 MB.
size_t FetchFrom() {
  long bytes = 0;
#if defined(_SC_LEVEL2_CACHE_SIZE)
  bytes = sysconf(_SC_LEVEL2_CACHE_SIZE);
#endif
  return bytes > 0 ? std::clamp<size_t>(static_cast<size_t>(bytes), size_t{256} << 10, size_t{2} << 20)
                   : size_t{512} << 10;
}

bool Walker::Pass() {
  // A picture whose copy fits the processor's second cache (the previews'
  // windows up to 400 pixels square where it holds 1 MB) is walked without
  // asking for memory ahead: its pixels are at hand, and the requests would
  // only cost their instructions.
  static const size_t fetchFrom = FetchFrom();
  const bool fetch = static_cast<size_t>(w_) * h_ * 4 > fetchFrom;
#if defined(__x86_64__)
  if (Sse41Available() && !forcePlainSteps) return fetch ? WidePass<true>(*this) : WidePass<false>(*this);
#endif
  return fetch ? PassWith<PlainSteps, true>() : PassWith<PlainSteps, false>();
}

// Each channel pushed 12 % away from the pixel's grey; each pixel on its
// own, so the rows go to all threads.
void LiftSaturation(TBitmap& bmp) {
  const int w = bmp.Width();
  ParallelRows(bmp.Height(), BandRows(w, 16), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      uint8_t* p = bmp.ScanLine(y);
      for (int x = 0; x < w; ++x, p += 3) {
        const int m = (p[0] + p[1] + p[2]) / 3;
        for (int c = 0; c < 3; ++c) p[c] = ClampByte(p[c] + (p[c] - m) * 12 / 100);
      }
    }
  });
}

// The underpainting multiplied in with weight `edge` of 255, where it has
// paint.
void Overlay(const TBitmap& under, TBitmap& dst, int edge) {
  const int w = dst.Width();
  ParallelRows(dst.Height(), BandRows(w, 16), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const uint8_t* u = under.ScanLine(y);
      uint8_t* d = dst.ScanLine(y);
      for (int x = 0; x < w; ++x, u += 3, d += 3) {
        if (u[2] >= 254) continue;
        for (int c = 0; c < 3; ++c) {
          const int multiplied = d[c] * u[c] / 255;
          d[c] = static_cast<uint8_t>((d[c] * (255 - edge) + edge * multiplied) / 255);
        }
      }
    }
  });
}

// The watercolour paper pressed in with strength `strength` of 255, the
// table repeating every 1023 columns and 767 rows. The walk of the paper
// draws six numbers a pixel, all from Random(1): none changes a value, but
// the generator's state moves on as it always has.
void PressPaper(TBitmap& dst, int strength) {
  const int mean = WatercolorTextureTable[PaperTableColumns - 1][PaperTableRows - 1];
  const int w = dst.Width(), h = dst.Height();
  // Each pixel's change depends on its place alone: the rows go to all
  // threads.
  ParallelRows(h, BandRows(w, 16), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      uint8_t* p = dst.ScanLine(y);
      for (int x = 0; x < w; ++x, p += 3) {
        const int shift = (mean - WatercolorTextureTable[x % 1023][y % 767]) * strength / 255;
        for (int c = 0; c < 3; ++c) p[c] = ClampByte(p[c] + shift);
      }
    }
  });
  RandSeed = RandSeedAfter(RandSeed, 6 * static_cast<uint64_t>(w) * h);
}

}  // namespace

bool painting1::Walk(RenderContext& ctx, TBitmap& dst) { return Walker(ctx, dst).Run(); }

void painting1::ForcePlainSteps(bool plain) { forcePlainSteps = plain; }

void RenderPainting(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  static const char* const routine = "RenderPainting";
  RequireWorkBitmap(src, routine);
  RequireWorkBitmap(dst, routine);
  if (src.Width() != dst.Width() || src.Height() != dst.Height())
    throw ERangeError(std::string(routine) + ": the picture to paint is not of the source's size");

  TCanvas& preview = ctx.PreviewPicture().Canvas();
  preview.MoveTo(0, 200);
  preview.Pen.Color = PreviewProgressColour;
  try {
    ShowProgress(ctx, 0, 100, 1, 4);
    TBitmap under(src.Width(), src.Height());
    if (Slider(ctx, Painting1Slot::EdgeIntensity) > 10) Underpaint(ctx, src, under);
    dst.Canvas().Draw(0, 0, src);
    // A stop during the underpainting ends the run here: the walk would
    // only copy the picture into its own layout and back to stop at once.
    if (ctx.StopRequested()) {
      ShowProgress(ctx, 101, 100, 4, 4);
      return;
    }

    // No inner position on a picture under 3 x 3: no walk.
    if (src.Width() >= 3 && src.Height() >= 3 && !painting1::Walk(ctx, dst)) {
      ShowProgress(ctx, 101, 100, 4, 4);
      return;
    }
    ChangeBrightness(dst, (Slider(ctx, Painting1Slot::DarkenLighten) - 127) / 3);
    LiftSaturation(dst);
    EnhanceLocalContrast(ctx, dst, 25);
    const int edge = Slider(ctx, Painting1Slot::EdgeIntensity);
    if (edge > 10) Overlay(under, dst, edge);
    EnsurePaperTextures(ctx);
    PressPaper(dst, Slider(ctx, Painting1Slot::BrushstrokesIntensity));
    ShowProgress(ctx, 101, 100, 4, 4);
    ctx.SetBusy(false);
  } catch (...) {
    ShowProgress(ctx, 101, 100, 4, 4);
    ctx.ProcessMessages();
    ctx.ShowMessage(NotEnoughMemoryNotice);
  }
}

extern const EffectDescriptor Painting1Effect = {
    .Number = 4,
    .ListText = "Painting 1 (watercolor)",
    .ListEntry = {.Entry = 89},
    .Defaults = {90, 110, 25, 140, 50},
    .Captions = {caption::ColorBlending, caption::EdgeIntensity, caption::StrengthOfEffect, caption::DarkenLighten,
                 caption::BrushstrokesIntensity},
    .FullSize = FinishedFromWorkingCopy<RenderPainting>,
    .Preview = FinishedInPlace<RenderPainting>,
    .Brush = FinishedInPlace<RenderPainting>,
};
