#include "effects/painting/shaded_triangles.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "effects/painting/emergence_machine.h"
#include "platform/core/arith.h"

namespace {

// Steps of column and colour per row along the edge from `from` to `to` over
// `rows` rows. Each quotient is worked out in extended precision and stored
// in single precision.
struct Edge {
  float x;
  float c[3];
  float dx;
  float dc[3];
  void Start(const ShadedVertex& from, const ShadedVertex& to, float rows) {
    x = static_cast<float>(from.X);
    c[0] = from.R, c[1] = from.G, c[2] = from.B;
    dx = static_cast<float>(static_cast<long double>(to.X - from.X) / rows);
    dc[0] = static_cast<float>((static_cast<long double>(to.R) - from.R) / rows);
    dc[1] = static_cast<float>((static_cast<long double>(to.G) - from.G) / rows);
    dc[2] = static_cast<float>((static_cast<long double>(to.B) - from.B) / rows);
  }
  void Advance() {
    x += dx;
    for (int i = 0; i < 3; ++i) c[i] += dc[i];
  }
};

float NonZero(float v) { return v == 0.0f ? 0.001f : v; }

// A position as a 32-bit column, nearest with halves to even; false beyond.
bool NearestColumn(float v, int& column) {
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return false;
  const int64_t r = Round(v);
  if (r < INT32_MIN || r > INT32_MAX) return false;
  column = static_cast<int>(r);
  return true;
}

enum class RowResult { Done, Below, Failed };

// One row between the two edges. The sink takes (x, y, channels, bgr) with
// channels 3 for a whole pixel and fewer when the fill failed inside it
// after writing blue (and green).
template <class Sink>
RowResult ShadeRow(int width, int height, int y, const Edge& left, const Edge& right, Sink& sink) {
  if (y > height - 1) return RowResult::Below;
  if (y < 0) return RowResult::Done;
  float w = static_cast<float>(static_cast<long double>(right.x) - left.x + 1);
  if (w == 0.0f) w = 0.001f;
  float d[3], run[3];
  for (int i = 0; i < 3; ++i) d[i] = static_cast<float>((static_cast<long double>(right.c[i]) - left.c[i]) / w);
  int start;
  if (left.x < 0) {
    start = 0;
    for (int i = 0; i < 3; ++i)
      run[i] = static_cast<float>(left.c[i] + std::fabs(static_cast<long double>(left.x)) * d[i]);
  } else {
    if (!NearestColumn(left.x, start)) return RowResult::Failed;
    for (int i = 0; i < 3; ++i) run[i] = left.c[i];
  }
  int end;
  if (static_cast<long double>(right.x) - 1 > width - 1) {
    end = width - 1;
  } else {
    if (!NearestColumn(right.x, end)) return RowResult::Failed;
    end -= 1;
  }
  // run holds R, G, B; a pixel is written blue first.
  for (int x = start; x <= end; ++x) {
    uint8_t bgr[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      const float v = run[2 - k];
      if (!(v > -1.0f && v < 256.0f)) {
        if (k > 0) sink(x, y, k, bgr);
        return RowResult::Failed;
      }
      bgr[k] = static_cast<uint8_t>(static_cast<int>(v));
    }
    sink(x, y, 3, bgr);
    for (int i = 0; i < 3; ++i) run[i] += d[i];
  }
  return RowResult::Done;
}

// The scanline fill over a width x height target; false when it failed.
template <class Sink>
bool ShadeTriangle(int width, int height, ShadedTriangle tri, Sink& sink) {
  ShadedVertex* v = tri.V;
  int k = 0;
  if (v[1].Y > v[0].Y) k = 1;
  if (v[k].Y < v[2].Y) k = 2;
  if (k != 2) std::swap(v[k], v[2]);
  if (!(v[1].Y > v[0].Y)) std::swap(v[0], v[1]);
  const ShadedVertex &a = v[0], &b = v[1], &c = v[2];

  const float hAC = NonZero(static_cast<float>(c.Y - a.Y));
  const float hAB = NonZero(static_cast<float>(b.Y - a.Y));
  const float xm = static_cast<float>(static_cast<long double>(c.X - a.X) * hAB / hAC + a.X);
  const bool middleRight = static_cast<long double>(b.X) > xm;

  Edge left, right;
  if (middleRight) {
    left.Start(a, c, hAC);
    right.Start(a, b, hAB);
  } else {
    left.Start(a, b, hAB);
    right.Start(a, c, hAC);
  }
  // Rows first .. last - 1; false when the fill is over (failed or below).
  bool failed = false;
  auto rows = [&](int first, int last) {
    for (int64_t y = first; y < last; ++y) {
      const RowResult r = ShadeRow(width, height, static_cast<int>(y), left, right, sink);
      if (r != RowResult::Done) {
        failed = r == RowResult::Failed;
        return false;
      }
      left.Advance();
      right.Advance();
    }
    return true;
  };
  if (rows(a.Y, b.Y)) {
    (middleRight ? right : left).Start(b, c, NonZero(static_cast<float>(c.Y - b.Y)));
    rows(b.Y, c.Y);
  }
  return !failed;
}

// Triangles placed directly on the drawing, or judged in the patch: the
// patch is the drawing's neighbourhood with the triangle filled in, and
// outside the triangle it equals the drawing, so only the triangle's own
// pixels can change the error. Those are filled in the patch's coordinates
// (the fill's arithmetic depends on where the corners lie), their gain
// summed over the neighbourhood and, when the trial is kept, written onto
// the drawing.
class TrianglePlacer {
 public:
  TrianglePlacer(RenderContext& ctx, TBitmap& src, TBitmap& dst)
      : ctx_(ctx), src_(src), dst_(dst), w_(dst.Width()), h_(dst.Height()) {}

  void Bind() {
    srcRows_ = std::make_unique<EmergenceRows>(src_);
    dstRows_ = std::make_unique<EmergenceRows>(dst_);
  }
  void ResetPatch() {}

  EmergencePlacement Place(int x, int y, int q, int half) {
    const int o = q / 16;
    const int x1 = ClampTo(o + Random(q - o) + x - half, w_ - 1);
    const int x2 = ClampTo(o + Random(q - o) + x - half, w_ - 1);
    const int y1 = ClampTo(o + Random(q - o) + y - half, h_ - 1);
    const int y2 = ClampTo(o + Random(q - o) + y - half, h_ - 1);
    ShadedTriangle tri{{Corner(x, y), Corner(x1, y1), Corner(x2, y2)}};

    if (q > 500) {
      FillShadedTriangle(ctx_, dst_, tri);
      return EmergencePlacement::Drawn;
    }

    const int n = std::max(0, x - half), m = std::max(0, y - half);
    const int right = std::min(w_, x + half), bottom = std::min(h_, y + half);
    const int64_t allowance = static_cast<int64_t>(ctx_.Slider(0) / 8) * q;
    for (ShadedVertex& corner : tri.V) corner.X -= n, corner.Y -= m;

    written_.clear();
    int64_t gain = 0;  // new - old over the neighbourhood
    auto judge = [&](int px, int py, int channels, const uint8_t* bgr) {
      const int dx = n + px, dy = m + py;
      if (dx >= w_ || dy >= h_) return;  // clipped when the patch goes back
      uint8_t* d = (*dstRows_)[dy] + dx * 3;
      if (dx < right && dy < bottom) {
        const uint8_t* s = (*srcRows_)[dy] + dx * 3;
        for (int k = 0; k < channels; ++k) gain += std::abs(s[k] - bgr[k]) - std::abs(s[k] - d[k]);
      }
      written_.push_back({d, static_cast<uint8_t>(channels), {bgr[0], bgr[1], bgr[2]}});
    };
    if (!ShadeTriangle(q, q, tri, judge)) ctx_.ShowMessage(TriangleShadingErrorNotice);
    if (gain >= -allowance) return EmergencePlacement::Rejected;
    for (const Written& p : written_)
      for (int k = 0; k < p.channels; ++k) p.at[k] = p.bgr[k];
    return EmergencePlacement::Kept;
  }

 private:
  ShadedVertex Corner(int x, int y) const {
    const uint8_t* s = (*srcRows_)[y] + x * 3;
    return ShadedVertex{x, y, static_cast<float>(s[2]), static_cast<float>(s[1]), static_cast<float>(s[0])};
  }

  struct Written {
    uint8_t* at;
    uint8_t channels;
    uint8_t bgr[3] = {0, 0, 0};
  };

  RenderContext& ctx_;
  TBitmap& src_;
  TBitmap& dst_;
  const int w_, h_;
  std::unique_ptr<EmergenceRows> srcRows_, dstRows_;
  std::vector<Written> written_;
};

}  // namespace

void FillShadedTriangle(RenderContext& ctx, TBitmap& bmp, ShadedTriangle tri) {
  RequireWorkBitmap(bmp, "FillShadedTriangle");
  auto put = [&bmp](int x, int y, int channels, const uint8_t* bgr) {
    uint8_t* p = bmp.ScanLine(y) + x * 3;
    for (int k = 0; k < channels; ++k) p[k] = bgr[k];
  };
  if (!ShadeTriangle(bmp.Width(), bmp.Height(), tri, put)) ctx.ShowMessage(TriangleShadingErrorNotice);
}

void RenderShadedTriangles(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  RequireEmergencePair(src, dst, "RenderShadedTriangles");
  TrianglePlacer placer(ctx, src, dst);
  RunEmergence(ctx, src, dst, EmergenceRun{"RenderShadedTriangles", 25, 5000, true}, placer);
}
