#include "effects/painting/emergence.h"

#include <algorithm>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "effects/captions.h"
#include "effects/chains.h"
#include "effects/painting/byte_sums.h"
#include "effects/painting/emergence_machine.h"
#include "effects/painting/quadrilateral_rows.h"
#include "imaging/blocks.h"
#include "imaging/finish.h"
#include "platform/graphics/pixel_lanes.h"

namespace {

bool narrowJudging = false;

// Quadrilaterals through the platform canvas's polygon fill with a one-pixel
// outline in the fill colour.
//
// A trial changes only the shape's own pixels, so it is judged by them
// alone: their error against the shape's colour less their error against
// the drawing, over the part inside the neighbourhood. The shape's pixels
// come as runs of columns row by row (QuadrilateralRows, the canvas's own
// rules), so it is neither drawn on a patch nor scanned in a box.
class QuadrilateralPlacer {
 public:
  QuadrilateralPlacer(TBitmap& src, TBitmap& dst) : src_(src), dst_(dst), w_(dst.Width()), h_(dst.Height()) {}

  void Bind() {
    srcRows_ = std::make_unique<EmergenceRows>(src_);
    dstRows_ = std::make_unique<EmergenceRows>(dst_);
  }

  void ResetPatch() {}

  EmergencePlacement Place(int x, int y, int q, int half) {
    const int x1 = ClampTo(Random(q) + x - half, w_ - 1);
    const int x2 = ClampTo(Random(q) + x - half, w_ - 1);
    const int x3 = ClampTo(Random(q) + x - half, w_ - 1);
    const int y1 = ClampTo(Random(q - 7) + y - half, h_ - 1);
    const int y2 = ClampTo(Random(q) + y - half, h_ - 1);
    const int y3 = ClampTo(Random(q) + y - half, h_ - 1);

    int sum[3];
    for (int c = 0; c < 3; ++c)
      sum[c] = ((*srcRows_)[y][x * 3 + c] + (*srcRows_)[y1][x1 * 3 + c] + (*srcRows_)[y2][x2 * 3 + c] +
                (*srcRows_)[y3][x3 * 3 + c]) /
               4;
    const uint8_t b = static_cast<uint8_t>(sum[0]), g = static_cast<uint8_t>(sum[1]), r = static_cast<uint8_t>(sum[2]);

    const TPoint corners[4] = {{x, y}, {x1, y1}, {x2, y2}, {x3, y3}};
    const uint8_t colour[3] = {b, g, r};
    if (q > 500) {
      shape_.Build(corners, Wide());
      DrawShape(colour);
      return EmergencePlacement::Drawn;
    }

    // The source and the drawing under the shape are read once its rows
    // are worked out; ask for them now.
#if defined(__SSE2__)
    {
      const int left = std::min({x, x1, x2, x3}), rightmost = std::max({x, x1, x2, x3});
      const int top = std::min({y, y1, y2, y3}), lowest = std::max({y, y1, y2, y3});
      for (int py = top; py <= lowest; ++py)
        for (int b0 = left * 3; b0 < (rightmost + 1) * 3; b0 += 64) {
          _mm_prefetch(reinterpret_cast<const char*>((*srcRows_)[py] + b0), _MM_HINT_T0);
          _mm_prefetch(reinterpret_cast<const char*>((*dstRows_)[py] + b0), _MM_HINT_T0);
        }
    }
#endif
    shape_.Build(corners, Wide());
    // The neighbourhood ends before column x + half and row y + half.
    const int right = std::min(w_, x + half), bottom = std::min(h_, y + half);
    if (Wide() ? GainLanes(right, bottom, colour) >= 0 : Gain(right, bottom, colour) >= 0)
      return EmergencePlacement::Rejected;
    DrawShape(colour);
    return EmergencePlacement::Kept;
  }

 private:
  // new - old over the shape's pixels inside the neighbourhood.
  int64_t Gain(int right, int bottom, const uint8_t colour[3]) const {
    const byte_sums::Pattern pattern(colour[0], colour[1], colour[2]);
    int64_t gain = 0;
    const int rows = std::min(shape_.Rows(), bottom - shape_.Top());
    for (int i = 0; i < rows; ++i) {
      const uint8_t* s = (*srcRows_)[shape_.Top() + i];
      const uint8_t* d = (*dstRows_)[shape_.Top() + i];
      const QuadrilateralRows::Run* runs = shape_.Runs(i);
      for (int k = 0; k < shape_.Count(i) && runs[k].Left < right; ++k) {
        const int from = runs[k].Left * 3, bytes = (std::min(runs[k].Right, right) - runs[k].Left) * 3;
        gain += static_cast<int64_t>(byte_sums::AbsDiffFrom(s + from, bytes, colour, pattern)) -
                byte_sums::AbsDiff(s + from, d + from, bytes);
      }
    }
    return gain;
  }

  static bool Wide() {
#if AM_PIXEL_LANES
    return !narrowJudging && PixelLanesAvailable();
#else
    return false;
#endif
  }

  void DrawShape(const uint8_t colour[3]) const {
#if AM_PIXEL_LANES
    if (Wide()) return DrawLanes(colour);
#endif
    Draw(colour);
  }

  void Draw(const uint8_t colour[3]) const {
    for (int i = 0; i < shape_.Rows(); ++i) {
      uint8_t* d = (*dstRows_)[shape_.Top() + i];
      const QuadrilateralRows::Run* runs = shape_.Runs(i);
      for (int k = 0; k < shape_.Count(i); ++k)
        for (uint8_t* p = d + runs[k].Left * 3; p < d + runs[k].Right * 3; p += 3) std::copy_n(colour, 3, p);
    }
  }

#if AM_PIXEL_LANES
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
  // The colour over 64 bytes from a pixel's first (phase 0), second or
  // third byte: a run's blocks of 64 take the phases in turn.
  AM_AVX512 static void ColourLanes(const uint8_t colour[3], __m512i (&lanes)[3]) {
    alignas(64) static constexpr uint8_t Thirds[66] = {
        0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2,
        0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    const __m512i bgr = _mm512_set1_epi32(colour[0] | colour[1] << 8 | colour[2] << 16);
    for (int phase = 0; phase < 3; ++phase)
      lanes[phase] = _mm512_permutexvar_epi8(_mm512_loadu_si512(Thirds + phase), bgr);
  }
  AM_AVX512 static __mmask64 FirstBytes(int n) { return n >= 64 ? ~__mmask64{0} : ~__mmask64{0} >> (64 - n); }

  // As Gain, 64 bytes at a time; the bytes past a run's end are masked
  // off and never read.
  AM_AVX512 int64_t GainLanes(int right, int bottom, const uint8_t colour[3]) const {
    __m512i lanes[3];
    ColourLanes(colour, lanes);
    __m512i toColour = _mm512_setzero_si512(), toDrawing = _mm512_setzero_si512();
    const int rows = std::min(shape_.Rows(), bottom - shape_.Top());
    for (int i = 0; i < rows; ++i) {
      const uint8_t* s = (*srcRows_)[shape_.Top() + i];
      const uint8_t* d = (*dstRows_)[shape_.Top() + i];
      const QuadrilateralRows::Run* runs = shape_.Runs(i);
      for (int k = 0; k < shape_.Count(i) && runs[k].Left < right; ++k) {
        const int from = runs[k].Left * 3, bytes = (std::min(runs[k].Right, right) - runs[k].Left) * 3;
        for (int at = 0, phase = 0; at < bytes; at += 64, phase = phase == 2 ? 0 : phase + 1) {
          const __mmask64 m = FirstBytes(bytes - at);
          const __m512i sv = _mm512_maskz_loadu_epi8(m, s + from + at);
          const __m512i dv = _mm512_maskz_loadu_epi8(m, d + from + at);
          toColour = _mm512_add_epi64(toColour, _mm512_sad_epu8(sv, _mm512_maskz_mov_epi8(m, lanes[phase])));
          toDrawing = _mm512_add_epi64(toDrawing, _mm512_sad_epu8(sv, dv));
        }
      }
    }
    return _mm512_reduce_add_epi64(toColour) - _mm512_reduce_add_epi64(toDrawing);
  }

  AM_AVX512 void DrawLanes(const uint8_t colour[3]) const {
    __m512i lanes[3];
    ColourLanes(colour, lanes);
    for (int i = 0; i < shape_.Rows(); ++i) {
      uint8_t* d = (*dstRows_)[shape_.Top() + i];
      const QuadrilateralRows::Run* runs = shape_.Runs(i);
      for (int k = 0; k < shape_.Count(i); ++k) {
        const int from = runs[k].Left * 3, bytes = (runs[k].Right - runs[k].Left) * 3;
        for (int at = 0, phase = 0; at < bytes; at += 64, phase = phase == 2 ? 0 : phase + 1)
          _mm512_mask_storeu_epi8(d + from + at, FirstBytes(bytes - at), lanes[phase]);
      }
    }
  }
#pragma GCC diagnostic pop
#endif

  TBitmap& src_;
  TBitmap& dst_;
  const int w_, h_;
  std::unique_ptr<EmergenceRows> srcRows_, dstRows_;
  QuadrilateralRows shape_;
};

}  // namespace

void EmergenceNarrowLanes(bool narrow) { narrowJudging = narrow; }

void RenderRandomPolygons(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  RequireEmergencePair(src, dst, "RenderRandomPolygons");
  QuadrilateralPlacer placer(src, dst);
  RunEmergence(ctx, src, dst, EmergenceRun{"RenderRandomPolygons", EmergenceEffect.Number, 4000, false}, placer);
}

extern const EffectDescriptor EmergenceEffect = {
    .Number = 22,
    .ListText = "Emergence",
    .ListEntry = {.Entry = 206},
    .Defaults = {100, 80, 30, 25, 130},
    .Captions = {caption::LevelOfAbstraction, caption::NumberOfIterations, caption::LevelOfContrast,
                 caption::MinimumRadius, caption::MaximumRadius},
    .MaxSlot = 1,
    .StopsWhenPanelCloses = true,
    // The drawing starts as a copy of the source (the renderer blackens it).
    .FullSize = FinishedFromWorkingCopy<RenderRandomPolygons, FullSizeCanvas::SourceCopy>,
    .Preview = FinishedFromCopies<RenderRandomPolygons>,
    .PreviewExtras = {.WhitePen = true},
    .Brush = FinishedFromCopies<RenderRandomPolygons>,
};
