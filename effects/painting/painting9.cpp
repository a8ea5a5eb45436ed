#include "effects/painting/painting9.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/captions.h"
#include "effects/chains.h"
#include "effects/painting/edge_strokes.h"
#include "effects/painting/preview_start.h"
#include "imaging/blocks.h"
#include "imaging/finish.h"
#include "imaging/parallel.h"
#include "imaging/paper_textures.h"
#include "imaging/progress.h"
#include "imaging/work_bitmap.h"
#include "platform/core/arith.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/hls.h"

namespace {

constexpr int kDirections = 150;
constexpr int kPaperColumns = 1023, kPaperRows = 767;

inline int FloorInt(double v) {
  const int t = static_cast<int>(v);
  return v < t ? t - 1 : t;
}

// Floor of the square root of n.
inline int SquareRootFloor(int64_t n) {
  int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return static_cast<int>(r);
}

// The generator state at any index of a stretch of draws laid out column by
// column (`height` draws a column), from the state before the stretch.
class DrawGrid {
 public:
  // A column's `height` updates, to step from column to column.
  DrawGrid(uint32_t start, int height) : start_(start), column_(RandStepsOf(static_cast<uint64_t>(height))) {}
  // State before the first draw of column `column` (columns in ascending order).
  uint32_t ColumnStart(int column) {
    while (at_ < column) {
      current_ = column_.From(current_);
      ++at_;
    }
    return current_;
  }

 private:
  uint32_t start_;
  RandSteps column_;
  uint32_t current_ = start_;
  int at_ = 0;
};

// Which colours each 32 x 32 tile of the canvas holds, as a filter that may
// answer yes wrongly but never no wrongly: each colour the blobs lay is
// added to its tile, and a tile is looked at afresh when next asked once
// so many were added that the old colours would answer yes too often.
class ColourTiles {
 public:
  static constexpr int kShift = 5, kWords = 64;  // 4096 bits a tile

  ColourTiles(const TBitmap& canvas) : canvas_(canvas) {
    columns_ = (canvas.Width() + 31) >> kShift;
    rows_ = (canvas.Height() + 31) >> kShift;
    bits_.assign(static_cast<size_t>(columns_) * rows_ * kWords, 0);
    dirty_.assign(static_cast<size_t>(columns_) * rows_, 1);
    added_.assign(static_cast<size_t>(columns_) * rows_, 0);
  }
  // The pixel at (x, y) now has colour `p`.
  void Add(int x, int y, const uint8_t* p) {
    const size_t t = static_cast<size_t>(y >> kShift) * columns_ + (x >> kShift);
    if (dirty_[t]) return;
    const uint32_t h = Hash(Key(p));
    bits_[t * kWords + (h >> 6)] |= uint64_t{1} << (h & 63);
    if (++added_[t] == kAddedMost) dirty_[t] = 1;
  }
  bool MayHold(int tx, int ty, uint32_t colour) {
    const size_t t = static_cast<size_t>(ty) * columns_ + tx;
    if (dirty_[t]) Rebuild(tx, ty);
    const uint32_t h = Hash(colour);
    return (bits_[t * kWords + (h >> 6)] >> (h & 63)) & 1;
  }
  static uint32_t Key(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16); }

 private:
  static uint32_t Hash(uint32_t colour) { return (colour * 2654435761u) >> 20; }
  void Rebuild(int tx, int ty) {
    const size_t t = static_cast<size_t>(ty) * columns_ + tx;
    uint64_t* bits = &bits_[t * kWords];
    std::fill(bits, bits + kWords, 0);
    const int x0 = tx << kShift, x1 = std::min(x0 + 32, canvas_.Width());
    const int y0 = ty << kShift, y1 = std::min(y0 + 32, canvas_.Height());
    for (int y = y0; y < y1; ++y) {
      const uint8_t* p = canvas_.ScanLine(y) + x0 * 3;
      for (int x = x0; x < x1; ++x, p += 3) {
        const uint32_t h = Hash(Key(p));
        bits[h >> 6] |= uint64_t{1} << (h & 63);
      }
    }
    dirty_[t] = 0;
    added_[t] = 0;
  }

  const TBitmap& canvas_;
  int columns_, rows_;
  std::vector<uint64_t> bits_;
  std::vector<uint8_t> dirty_;
  std::vector<uint16_t> added_;  // colours added since the tile was last looked at
  static constexpr int kAddedMost = 1024;
};

// A blob worked out and waiting to be drawn on the mask and blended: its
// seed, box, polygon, the columns the polygon drew and the generator's
// state for its draws.
struct BlobPlan {
  explicit BlobPlan(int w) : points(kDirections), colLo(w, 0), colHi(w, -1) {}

  int cx = 0, cy = 0;
  uint8_t seed[3] = {0, 0, 0};  // B, G, R
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
  std::vector<TPoint> points;
  // Rows colLo[x] .. colHi[x] of column x hold every pixel the polygon
  // drew there, for x in polyX0 .. polyX1; all within rows polyY0 .. polyY1.
  std::vector<int> colLo, colHi;
  int polyX0 = 0, polyX1 = -1, polyY0 = 0, polyY1 = -1;
  bool columns = false;  // whether the ranges are worked out
  bool relief = false;
  bool inBands = false;  // blended on all threads, the pipeline drained
  int base = 0;
  uint32_t start = 0;  // the generator before the box's draws
};

class BlobPainter {
 public:
  // With `alongside`, polygons are drawn and blobs blended on other threads
  // while the caller works out the next blobs.
  BlobPainter(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int brushSize, int brushPrecision, bool alongside)
      : ctx_(ctx),
        src_(src),
        dst_(dst),
        w_(src.Width()),
        h_(src.Height()),
        k_((255 - brushSize) / 20 + 1),
        precision_(105 - brushPrecision),
        tiles_(dst),
        mask_(w_, h_),
        alongside_(alongside) {
    for (int i = 0; i < kDirections; ++i) {
      cos_[i] = static_cast<float>(std::cos(i * 0.0419L));
      sin_[i] = static_cast<float>(std::sin(i * 0.0419L));
      cosSteps_[i] = static_cast<int64_t>(std::ldexp(static_cast<double>(cos_[i]), kStepBits));
      sinSteps_[i] = static_cast<int64_t>(std::ldexp(static_cast<double>(sin_[i]), kStepBits));
    }
    for (int y = 0; y < h_; ++y) {
      srcRows_.push_back(src.ScanLine(y));
      dstRows_.push_back(dst.ScanLine(y));
      maskRows_.push_back(mask_.ScanLine(y));
    }
    paperMean_ = WatercolorTextureTable[PaperTableColumns - 1][PaperTableRows - 1];
    for (int t = 0; t < 256; ++t) reliefShift_[t] = (paperMean_ - t) * 64 / 255;
    mask_.Canvas().Pen.Color = clBlack;
    mask_.Canvas().Brush.Color = clBlack;
    for (int i = 0; i < kQueued; ++i) plans_.emplace_back(w_);
  }
  ~BlobPainter() {
    closing_.store(true, std::memory_order_release);
    changes_.Changed();
  }

  // One blob of iteration `it`; `early` while seeds prefer white canvas.
  void Blob(int it, bool early);

  // Every blob so far on the canvas, before anything else reads it.
  void Settle() { WaitBlended(static_cast<int64_t>(queued_.load(std::memory_order_relaxed)) - 1); }
  // The same, and the other threads let go for other work.
  void Close() {
    Settle();
    closing_.store(true, std::memory_order_release);
    changes_.Changed();
    helpers_.Stop();
    closing_.store(false, std::memory_order_relaxed);
  }

  // Brings `pane` to the canvas's pixels: the whole canvas the first time,
  // then only the boxes of the blobs since.
  void ShowOn(TBitmap& pane);

 private:
  static constexpr int kQueued = 4;  // blobs worked out ahead of the blending
  // The box, in pixels, from which a blob is blended on all threads.
  static constexpr int64_t kBandedBlend = int64_t{1} << 16;

  bool FindSeed(bool early);
  // Casts the blob's rays: each one's reach and the box of what they read,
  // then the polygon's corners.
  void CastRays(int it);
  struct RayBox {
    int minX, minY, maxX, maxY;
  };
  // Rays v0 .. v1 - 1 into reach_, and the box of the places they read.
  RayBox CastRange(int it, int v0, int v1);
  // Casts the posted half of the rays if no one has taken it; whether it did.
  bool CastPostedRays();
  void PolygonColumns(BlobPlan& p) const;
  void Blend(const BlobPlan& p);
  void BlendTileColumns(const BlobPlan& p, int tx0, int tx1, std::vector<int>& rows);
  // Draws the next queued polygon, or blends the next drawn blob, where
  // that stage can go on; false when neither could.
  bool Help();
  // The blob whose blend this thread may begin, or -1; and its end.
  int64_t TakeBlend();
  void EndBlend(uint64_t blob);
  // Whether the tiles two drawn blobs' blends reach meet.
  static bool TilesMeet(const BlobPlan& p, const BlobPlan& q) {
    auto tiles = [](const BlobPlan& b) {
      const int s = ColourTiles::kShift;
      return Rect(std::min(b.polyX0, b.minX) >> s, std::min(b.polyY0, b.minY) >> s, std::max(b.polyX1, b.maxX) >> s,
                  std::max(b.polyY1, b.maxY) >> s);
    };
    const TRect a = tiles(p), b = tiles(q);
    return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
  }
  // Helps while there is work, and waits for the next until told to close.
  void Helper();
  // The last queued blob from `from` on that `meets` holds for, or -1.
  template <class Meets>
  int64_t LastQueued(uint64_t from, Meets meets) const {
    for (uint64_t i = queued_.load(std::memory_order_relaxed); i > from; --i)
      if (meets(plans_[(i - 1) % kQueued])) return static_cast<int64_t>(i - 1);
    return -1;
  }
  // Helps until blob `blob` is on the canvas.
  void WaitBlended(int64_t blob) {
    while (static_cast<int64_t>(blended_.load(std::memory_order_acquire)) <= blob) {
      const uint32_t seen = changes_.Seen();
      if (!Help() && static_cast<int64_t>(blended_.load(std::memory_order_acquire)) <= blob) changes_.WaitPast(seen);
    }
  }
  // The canvas at (x, y) for finding a seed, once every queued blob that
  // may change it is blended.
  const uint8_t* Canvas(int x, int y) {
    WaitBlended(LastQueued(blended_.load(std::memory_order_acquire), [&](const BlobPlan& p) {
      return x >= p.minX && x <= p.maxX && y >= p.minY && y <= p.maxY;
    }));
    return dstRows_[y] + x * 3;
  }
  // What the paper relief adds to each of the blob's colour channels at
  // (x, y).
  int ReliefShift(const BlobPlan& p, int x, int y) const {
    return reliefShift_[WatercolorTextureTable[(x + p.seed[2]) % kPaperColumns][y % kPaperRows]];
  }
  static uint8_t Relief(int value, int shift) { return static_cast<uint8_t>(std::clamp(value + shift, 0, 255)); }

  RenderContext& ctx_;
  const TBitmap& src_;
  TBitmap& dst_;
  const int w_, h_, k_, precision_;
  float cos_[kDirections], sin_[kDirections];
  // The directions in units of 2^-40: every one of them is a whole number
  // of those (the smallest, near pi, has its last bit at 2^-34), so a
  // ray's places are the same sums in whole numbers, exact below 2^63.
  static constexpr int kStepBits = 40;
  int64_t cosSteps_[kDirections], sinSteps_[kDirections];
  std::vector<const uint8_t*> srcRows_;
  std::vector<uint8_t*> dstRows_, maskRows_;
  ColourTiles tiles_;
  int paperMean_ = 0;
  int reliefShift_[256];  // what the relief adds for each paper value
  // White, with the polygons of the blobs drawn and not yet blended in
  // black; a polygon waits to be drawn while its rows meet one of theirs.
  TBitmap mask_;

  // The current blob.
  int cx_ = 0, cy_ = 0, d_ = 0;
  uint8_t seed_[3] = {0, 0, 0};  // B, G, R
  int minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
  std::vector<TPoint> points_ = std::vector<TPoint>(kDirections);
  int reach_[kDirections];
  // The second half of the current blob's rays, for a helper to take.
  std::atomic<uint64_t> rayPosted_{0}, rayTaken_{0}, rayDone_{0};
  int rayIteration_ = 0;
  RayBox postedBox_ = {0, 0, 0, 0};
  // What the blobs may have changed since the pane was last brought up to date.
  bool paneSynced_ = false;
  TRect changed_ = Rect(0, 0, 0, 0);

  // Blobs queued_ so far, drawn_ of them on the mask, the blends of
  // blendsTaken_ begun and of blended_ ended, each stage in order; the
  // mask is drawn by one thread at a time. A blend changes the canvas only
  // inside its box: a seed read there waits for it, and rays that read
  // there while it was queued are cast again. A blend reads and writes the
  // canvas, the mask and the colour tiles only within the tiles its box and
  // polygon reach, so blends whose tiles meet none of the blends before
  // them still under way run at once, on different threads, and each tile
  // still sees the blobs' changes in order.
  std::vector<BlobPlan> plans_;
  const bool alongside_;
  std::atomic<uint64_t> queued_{0}, drawn_{0}, blendsTaken_{0}, blended_{0};
  std::atomic<bool> blendDone_[kQueued] = {};  // of the blobs from blended_ on
  std::atomic<bool> drawing_{false}, blendBook_{false}, closing_{false};
  // Moves on whenever a stage may go on: rays posted, a blob queued, drawn
  // or blended, the helpers told to close.
  ChangeSignal changes_;
  RowsBehind helpers_;  // last: stopped before the plans go
};

int64_t BlobPainter::TakeBlend() {
  if (blendBook_.exchange(true, std::memory_order_acquire)) return -1;
  const uint64_t b = blendsTaken_.load(std::memory_order_relaxed);
  bool take = b < drawn_.load(std::memory_order_acquire);
  if (take) {
    const BlobPlan& p = plans_[b % kQueued];
    for (uint64_t a = blended_.load(std::memory_order_relaxed); a < b && take; ++a)
      take = blendDone_[a % kQueued].load(std::memory_order_relaxed) || !TilesMeet(p, plans_[a % kQueued]);
  }
  if (take) blendsTaken_.store(b + 1, std::memory_order_relaxed);
  blendBook_.store(false, std::memory_order_release);
  if (!take) return -1;
  changes_.Changed();  // the next blend may go on beside it
  return static_cast<int64_t>(b);
}

void BlobPainter::EndBlend(uint64_t b) {
  while (blendBook_.exchange(true, std::memory_order_acquire)) SpinPause();
  blendDone_[b % kQueued].store(true, std::memory_order_relaxed);
  uint64_t done = blended_.load(std::memory_order_relaxed);
  for (; done < blendsTaken_.load(std::memory_order_relaxed) &&
         blendDone_[done % kQueued].load(std::memory_order_relaxed);
       ++done)
    blendDone_[done % kQueued].store(false, std::memory_order_relaxed);
  blended_.store(done, std::memory_order_release);
  blendBook_.store(false, std::memory_order_release);
  changes_.Changed();
}

void BlobPainter::Helper() {
  for (;;) {
    // Noted before looking, so a change while it looks is not slept through.
    const uint32_t seen = changes_.Seen();
    if (Help()) continue;
    if (closing_.load(std::memory_order_acquire)) return;
    changes_.WaitPast(seen);
  }
}

bool BlobPainter::Help() {
  if (CastPostedRays()) return true;
  bool moved = false;
  if (const int64_t b = TakeBlend(); b >= 0) {
    Blend(plans_[b % kQueued]);
    EndBlend(b);
    moved = true;
  }
  if (!drawing_.exchange(true, std::memory_order_acquire)) {
    const uint64_t next = drawn_.load(std::memory_order_relaxed);
    if (next < queued_.load(std::memory_order_acquire)) {
      BlobPlan& p = plans_[next % kQueued];
      if (!p.columns) {
        PolygonColumns(p);
        p.columns = true;
      }
      bool meets = false;
      for (uint64_t i = blended_.load(std::memory_order_acquire); i < next && !meets; ++i) {
        const BlobPlan& q = plans_[i % kQueued];
        meets = p.polyX0 <= q.polyX1 && q.polyX0 <= p.polyX1 && p.polyY0 <= q.polyY1 && q.polyY0 <= p.polyY1;
      }
      if (!meets) {
        mask_.Canvas().Polygon(p.points);
        drawn_.store(next + 1, std::memory_order_release);
        changes_.Changed();
        moved = true;
      }
    }
    drawing_.store(false, std::memory_order_release);
  }
  return moved;
}

void BlobPainter::ShowOn(TBitmap& pane) {
  const bool same = pane.Width() == w_ && pane.Height() == h_ && pane.PixelFormat() == pf24bit;
  if (!paneSynced_ || !same) {
    pane.Canvas().Draw(0, 0, dst_);
    paneSynced_ = same;
  } else if (changed_.Left < changed_.Right && changed_.Top < changed_.Bottom) {
    const size_t bytes = static_cast<size_t>(changed_.Right - changed_.Left) * 3;
    for (int y = changed_.Top; y < changed_.Bottom; ++y)
      std::copy(dstRows_[y] + changed_.Left * 3, dstRows_[y] + changed_.Left * 3 + bytes,
                pane.ScanLine(y) + changed_.Left * 3);
  }
  changed_ = Rect(0, 0, 0, 0);
}

bool BlobPainter::FindSeed(bool early) {
  int tries = 0;
  const int tol = Random(precision_ * 6) + precision_ * 2;
  int d = 0;
  while (d <= tol) {
    int cx = Random(w_ - 1), cy = Random(h_ - 1);
    if (early) {
      for (int i = 0; i < 4; ++i) {
        const uint8_t* c = Canvas(cx, cy);
        if (c[0] + c[1] + c[2] >= 765) break;
        cx = Random(w_ - 1);
        cy = Random(h_ - 1);
      }
    }
    const uint8_t* s = srcRows_[cy] + cx * 3;
    const uint8_t* c = Canvas(cx, cy);
    d = std::abs(c[0] - s[0]) + std::abs(c[1] - s[1]) + std::abs(c[2] - s[2]);
    cx_ = cx;
    cy_ = cy;
    seed_[0] = s[0];
    seed_[1] = s[1];
    seed_[2] = s[2];
    d_ = d;
    if (c[0] + c[1] + c[2] == 765 && s[0] + s[1] + s[2] < 700) return true;
    if (++tries == 10) return false;
  }
  return true;
}

BlobPainter::RayBox BlobPainter::CastRange(int it, int v0, int v1) {
  RayBox box = {w_, h_, 0, 0};
  const int sB = seed_[0], sG = seed_[1], sR = seed_[2];
  for (int v = v0; v < v1; ++v) {
    // A single-precision direction times a radius below 2^15 needs 39 bits:
    // the product is exact in double as in extended precision, and so is
    // each sum of the direction's steps, whose floor the shift gives.
    const int64_t cv = cosSteps_[v], sv = sinSteps_[v];
    int r = 1;
    int budget = (185000 - 2 * it) / 100;
    int64_t ax = cv, ay = sv;
    int lastX = 0, lastY = 0;
    while (budget > 0) {
      const int px = static_cast<int>(ax >> kStepBits) + cx_, py = static_cast<int>(ay >> kStepBits) + cy_;
      if (px < 0 || px >= w_ || py < 0 || py >= h_) break;
      lastX = px;
      lastY = py;
      const uint8_t* s = srcRows_[py] + px * 3;
      const uint8_t* c = dstRows_[py] + px * 3;
      const int e1 = std::abs(s[0] - sB) + std::abs(s[1] - sG) + std::abs(s[2] - sR);
      const int e2 = std::abs(c[0] - sB) + std::abs(c[1] - sG) + std::abs(c[2] - sR);
      int cost = e1 - e2 / 19;
      if (cost > 300)
        cost *= 4;
      else if (cost > 120)
        cost *= 2;
      budget -= cost * k_;
      ++r;
      ax += cv;
      ay += sv;
    }
    // A ray's places run one way in each axis, so its first and last place
    // bound them.
    if (r > 1) {
      const int firstX = static_cast<int>(cv >> kStepBits) + cx_, firstY = static_cast<int>(sv >> kStepBits) + cy_;
      box.minX = std::min({box.minX, firstX, lastX});
      box.maxX = std::max({box.maxX, firstX, lastX});
      box.minY = std::min({box.minY, firstY, lastY});
      box.maxY = std::max({box.maxY, firstY, lastY});
    }
    reach_[v] = r;
  }
  return box;
}

bool BlobPainter::CastPostedRays() {
  const uint64_t posted = rayPosted_.load(std::memory_order_acquire);
  uint64_t expected = posted - 1;
  if (rayTaken_.load(std::memory_order_relaxed) != expected ||
      !rayTaken_.compare_exchange_strong(expected, posted, std::memory_order_acq_rel))
    return false;
  postedBox_ = CastRange(rayIteration_, kDirections / 2, kDirections);
  rayDone_.store(posted, std::memory_order_release);
  changes_.Changed();
  return true;
}

void BlobPainter::CastRays(int it) {
  RayBox box;
  if (alongside_) {
    // The second half of the rays is posted for a helper; whoever takes it
    // first casts it, so the calling thread casts it when none is free.
    rayIteration_ = it;
    const uint64_t job = rayPosted_.load(std::memory_order_relaxed) + 1;
    rayPosted_.store(job, std::memory_order_release);
    changes_.Changed();
    box = CastRange(it, 0, kDirections / 2);
    if (!CastPostedRays())
      for (uint32_t seen = changes_.Seen(); rayDone_.load(std::memory_order_acquire) != job; seen = changes_.Seen())
        changes_.WaitPast(seen);
    box.minX = std::min(box.minX, postedBox_.minX);
    box.minY = std::min(box.minY, postedBox_.minY);
    box.maxX = std::max(box.maxX, postedBox_.maxX);
    box.maxY = std::max(box.maxY, postedBox_.maxY);
  } else {
    box = CastRange(it, 0, kDirections);
  }
  minX_ = box.minX;
  minY_ = box.minY;
  maxX_ = box.maxX;
  maxY_ = box.maxY;
  int prevR = 0;
  for (int v = 0; v < kDirections; ++v) {
    int r = reach_[v];
    if (prevR > 0) r = (4 * r + 7 * prevR) / 11;
    r = r * (100 - Random(6)) / 100;
    prevR = r;
    const double cv = cos_[v], sv = sin_[v];
    points_[v] = {FloorInt(r * cv) + cx_, FloorInt(r * sv) + cy_};
  }
}

// For every column the polygon reaches, a row range that holds all it drew
// there: each edge's rows over the column and its two neighbours, one more
// each way for the outline's steps. The fill only covers pixel centres
// between two crossings of their column, so it lies inside these ranges.
void BlobPainter::PolygonColumns(BlobPlan& p) const {
  const std::vector<TPoint>& points = p.points;
  int x0 = w_, x1 = -1;
  for (const TPoint& q : points) {
    x0 = std::min(x0, q.X);
    x1 = std::max(x1, q.X);
  }
  int y0 = h_, y1 = -1;
  for (const TPoint& q : points) {
    y0 = std::min(y0, q.Y);
    y1 = std::max(y1, q.Y);
  }
  p.polyX0 = std::max(x0 - 1, 0);
  p.polyX1 = std::min(x1 + 1, w_ - 1);
  p.polyY0 = std::max(y0 - 1, 0);
  p.polyY1 = std::min(y1 + 1, h_ - 1);
  for (int x = p.polyX0; x <= p.polyX1; ++x) {
    p.colLo[x] = INT32_MAX;
    p.colHi[x] = INT32_MIN;
  }
  for (int i = 0; i < kDirections; ++i) {
    const TPoint a = points[i], b = points[(i + 1) % kDirections];
    const int ex0 = std::min(a.X, b.X), ex1 = std::max(a.X, b.X);
    const int ey0 = std::min(a.Y, b.Y), ey1 = std::max(a.Y, b.Y);
    for (int x = std::max(ex0 - 1, p.polyX0); x <= std::min(ex1 + 1, p.polyX1); ++x) {
      int lo = ey0, hi = ey1;
      if (a.X != b.X) {
        // The edge over columns x - 1 .. x + 1 of its own span.
        const double slope = static_cast<double>(b.Y - a.Y) / (b.X - a.X);
        const double xa = std::max<double>(x - 1, ex0), xb = std::min<double>(x + 1, ex1);
        const double ya = a.Y + (xa - a.X) * slope, yb = a.Y + (xb - a.X) * slope;
        lo = std::max(lo, static_cast<int>(std::floor(std::min(ya, yb))));
        hi = std::min(hi, static_cast<int>(std::ceil(std::max(ya, yb))));
      }
      p.colLo[x] = std::min(p.colLo[x], lo - 1);
      p.colHi[x] = std::max(p.colHi[x], hi + 1);
    }
  }
  for (int x = p.polyX0; x <= p.polyX1; ++x) {
    p.colLo[x] = std::max(p.colLo[x], 0);
    p.colHi[x] = std::min(p.colHi[x], h_ - 1);
  }
}

// The relief and the blend over the box, made only where they can change
// the canvas: where the polygon drew, and, with the relief, where the
// canvas has the blob's colour. Elsewhere the layer the blend mixes in is
// the canvas itself, so the blend gives it back unchanged and its draws
// are skipped. The mask is cleared after.
void BlobPainter::Blend(const BlobPlan& p) {
  const int tx0 = std::min(p.polyX0, p.minX) >> ColourTiles::kShift;
  const int tx1 = std::max(p.polyX1, p.maxX) >> ColourTiles::kShift;
  if (!p.inBands) {
    thread_local std::vector<int> rows;
    BlendTileColumns(p, tx0, tx1, rows);
    return;
  }
  // Each tile column's pixels, draws and colour tiles are its own, so the
  // tile columns go to bands on all threads.
  const int tileColumns = tx1 - tx0 + 1, height = p.maxY - p.minY + 1;
  ParallelRowsQuick(WorkerThreads(), tileColumns, BandRows(height << ColourTiles::kShift, 1), [&](int first, int end) {
    std::vector<int> rows;
    BlendTileColumns(p, tx0 + first, tx0 + end - 1, rows);
  });
}

// Blend's work over tile columns tx0 .. tx1: the polygon's columns there,
// the relief's pixels outside them, and the mask cleared where the polygon
// drew. The relief reads no mask, so each column is cleared once blended.
void BlobPainter::BlendTileColumns(const BlobPlan& p, int tx0, int tx1, std::vector<int>& rows) {
  const int bh = p.maxY - p.minY + 1;
  const uint8_t sB = p.seed[0], sG = p.seed[1], sR = p.seed[2];
  const bool relief = p.relief;
  const int base = p.base, cx = p.cx, cy = p.cy;
  const int left = tx0 << ColourTiles::kShift, right = (tx1 << ColourTiles::kShift) + 31;

  // `distance` is the floor of the pixel's distance from the seed.
  auto blendPixel = [&](int x, int y, int distance, uint32_t state, const uint8_t* layer) {
    uint8_t* d = dstRows_[y] + x * 3;
    const int a = std::min(distance / 6 + base + RandomValue(state, 5), 90);
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((d[c] * a + layer[c] * (100 - a)) / 100);
  };

  DrawGrid grid(p.start, bh);
  const int px0 = std::max(p.polyX0, p.minX), px1 = std::min(p.polyX1, p.maxX);
  for (int x = std::max(px0, left); x <= std::min(px1, right); ++x) {
    const int y0 = std::max(p.colLo[x], p.minY), y1 = std::min(p.colHi[x], p.maxY);
    if (y0 > y1) continue;
    uint32_t state = RandSeedAfter(grid.ColumnStart(x - p.minX), static_cast<uint64_t>(y0 - p.minY));
    // The distance down the column, its floor kept by stepping.
    const int64_t dx2 = static_cast<int64_t>(x - cx) * (x - cx);
    int distance = SquareRootFloor(dx2 + static_cast<int64_t>(y0 - cy) * (y0 - cy));
    // The paper's column, and its row stepped down with the pixels.
    const uint8_t* paper = WatercolorTextureTable[(x + sR) % kPaperColumns];
    for (int y = y0, paperRow = y0 % kPaperRows; y <= y1;
         ++y, paperRow = paperRow == kPaperRows - 1 ? 0 : paperRow + 1) {
      state = NextRandSeed(state);
      const int64_t d2 = dx2 + static_cast<int64_t>(y - cy) * (y - cy);
      while (static_cast<int64_t>(distance) * distance > d2) --distance;
      while (static_cast<int64_t>(distance + 1) * (distance + 1) <= d2) ++distance;
      const uint8_t* d = dstRows_[y] + x * 3;
      // The layer has the blob's colour where the polygon drew, the canvas
      // elsewhere; the relief goes on where it has the blob's colour.
      const bool drawn = maskRows_[y][x * 3] == 0;
      if (!drawn && !(relief && d[0] == sB && d[1] == sG && d[2] == sR)) continue;
      uint8_t l[3] = {sB, sG, sR};
      if (relief) {
        const int shift = reliefShift_[paper[paperRow]];
        l[0] = Relief(sB, shift);
        l[1] = Relief(sG, shift);
        l[2] = Relief(sR, shift);
      }
      if (l[0] != d[0] || l[1] != d[1] || l[2] != d[2]) {
        blendPixel(x, y, distance, state, l);
        tiles_.Add(x, y, d);
      }
    }
  }
  for (int x = std::max(p.polyX0, left); x <= std::min(p.polyX1, right); ++x)
    for (int y = p.colLo[x]; y <= p.colHi[x]; ++y) {
      uint8_t* m = maskRows_[y] + x * 3;
      m[0] = m[1] = m[2] = 255;
    }

  if (relief) {
    // Canvas pixels of the blob's colour outside the polygon's ranges.
    const uint32_t key = sB | (sG << 8) | (sR << 16);
    DrawGrid columns(p.start, bh);
    const int ty0 = p.minY >> ColourTiles::kShift, ty1 = p.maxY >> ColourTiles::kShift;
    for (int tx = std::max(tx0, p.minX >> ColourTiles::kShift); tx <= std::min(tx1, p.maxX >> ColourTiles::kShift);
         ++tx) {
      rows.clear();
      for (int ty = ty0; ty <= ty1; ++ty)
        if (tiles_.MayHold(tx, ty, key)) rows.push_back(ty);
      if (rows.empty()) continue;
      const int x0 = std::max(p.minX, tx << ColourTiles::kShift);
      const int x1 = std::min(p.maxX, (tx << ColourTiles::kShift) + 31);
      for (int x = x0; x <= x1; ++x) {
        const bool inPolygon = x >= px0 && x <= px1;
        const uint32_t column = columns.ColumnStart(x - p.minX);
        for (int ty : rows) {
          const int y0 = std::max(p.minY, ty << ColourTiles::kShift);
          const int y1 = std::min(p.maxY, (ty << ColourTiles::kShift) + 31);
          for (int y = y0; y <= y1; ++y) {
            if (inPolygon && y >= p.colLo[x] && y <= p.colHi[x]) continue;
            uint8_t* d = dstRows_[y] + x * 3;
            if (d[0] != sB || d[1] != sG || d[2] != sR) continue;
            const int shift = ReliefShift(p, x, y);
            const uint8_t l[3] = {Relief(sB, shift), Relief(sG, shift), Relief(sR, shift)};
            if (l[0] == d[0] && l[1] == d[1] && l[2] == d[2]) continue;
            const int64_t dx = x - cx, dy = y - cy;
            blendPixel(x, y, SquareRootFloor(dx * dx + dy * dy),
                       RandSeedAfter(column, static_cast<uint64_t>(y - p.minY) + 1), l);
            tiles_.Add(x, y, d);
          }
        }
      }
    }
  }
}

void BlobPainter::Blob(int it, bool early) {
  if (!FindSeed(early)) return;
  // The rays read the canvas only inside the box they bound. A blend still
  // queued may be writing there as they read: what they found is then
  // thrown away and they are cast again once it is done.
  const uint32_t afterSeed = RandSeed;
  for (;;) {
    const uint64_t from = blended_.load(std::memory_order_acquire);
    CastRays(it);
    const int64_t clash = LastQueued(from, [&](const BlobPlan& p) {
      return minX_ <= p.maxX && p.minX <= maxX_ && minY_ <= p.maxY && p.minY <= maxY_;
    });
    if (clash < 0) break;
    WaitBlended(clash);
    RandSeed = afterSeed;
  }
  const int base = Random(30 - d_ * 30 / 765) + 5;
  if (minX_ > maxX_ || minY_ > maxY_) return;  // nothing to blend
  if (changed_.Left >= changed_.Right) {
    changed_ = Rect(minX_, minY_, maxX_ + 1, maxY_ + 1);
  } else {
    changed_.Left = std::min(changed_.Left, minX_);
    changed_.Top = std::min(changed_.Top, minY_);
    changed_.Right = std::max(changed_.Right, maxX_ + 1);
    changed_.Bottom = std::max(changed_.Bottom, maxY_ + 1);
  }
  // A blob across a wide flat area (a night sky, a backdrop) would hold up
  // the one thread that blends for as long as hundreds of others: it is
  // blended on all threads, here, once the blobs before it are done and the
  // helpers have ended: its bands go to the quick rounds' threads, which
  // the helpers hold while they run.
  const bool inBands = static_cast<int64_t>(maxX_ - minX_ + 1) * (maxY_ - minY_ + 1) >= kBandedBlend;
  if (inBands) Close();
  const uint64_t queued = queued_.load(std::memory_order_relaxed);
  WaitBlended(static_cast<int64_t>(queued) - kQueued);
  BlobPlan& p = plans_[queued % kQueued];
  p.cx = cx_;
  p.cy = cy_;
  std::copy(seed_, seed_ + 3, p.seed);
  p.minX = minX_;
  p.minY = minY_;
  p.maxX = maxX_;
  p.maxY = maxY_;
  p.points = points_;
  p.columns = false;
  p.relief = std::abs(minX_ - maxX_) + std::abs(minY_ - maxY_) >= 20;
  p.base = base;
  p.start = RandSeed;
  RandSeed = RandSeedAfter(p.start, static_cast<uint64_t>(maxX_ - minX_ + 1) * (maxY_ - minY_ + 1));
  p.inBands = inBands;
  queued_.store(queued + 1);
  changes_.Changed();
  if (!alongside_ || inBands) {
    WaitBlended(static_cast<int64_t>(queued));
  } else if (!helpers_.Running()) {
    // Two helpers, on the quick rounds' threads, until the painter closes:
    // between blobs they wait without yielding the processor or ending.
    helpers_.Start(3, 2, 1, [this](int, int) { Helper(); });
  }
}

void DrawFrameOutlines(RenderContext& ctx) {
  TCanvas& c = ctx.PreviewPicture().Canvas();
  c.Pen.Color = clBlack;
  c.Polyline({{0, 0}, {199, 0}, {199, 199}, {0, 199}, {0, 0}});
  c.Polyline({{1, 1}, {198, 1}, {198, 198}, {1, 198}, {1, 1}});
}

// Lifts luminance by the lightness setting and adds a fifth of it; every
// pixel goes through the colour model, also at lightness 0. Each pixel on
// its own, so in bands on all threads.
void Lighten(TBitmap& dst, int lightness) {
  const int divisor = (255 - lightness) * 16 + 2;
  const int add = lightness / 5;
  ParallelRows(dst.Height(), BandRows(dst.Width(), 16), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      uint8_t* p = dst.ScanLine(y);
      for (int x = 0; x < dst.Width(); ++x, p += 3) {
        int hue, lum, sat;
        ColorRGBToHLS(RGB(p[2], p[1], p[0]), hue, lum, sat);
        if (lightness > 0) {
          const int inc = std::max(((lum - 128) / 3 + (240 - sat) * 2) * 255 / divisor, 0);
          lum = std::min(lum + inc, 240);
        }
        const TColor c = ColorHLSToRGB(hue, lum, sat);
        p[2] = static_cast<uint8_t>(std::min(GetRValue(c) + add, 255));
        p[1] = static_cast<uint8_t>(std::min(GetGValue(c) + add, 255));
        p[0] = static_cast<uint8_t>(std::min(GetBValue(c) + add, 255));
      }
    }
  });
}

// All but the last row and column, in bands on all threads.
void DarkenAlongEdges(TBitmap& dst, const TBitmap& edges, int intensity) {
  ParallelRows(std::max(dst.Height() - 1, 0), BandRows(dst.Width(), 16), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      uint8_t* p = dst.ScanLine(y);
      const uint8_t* e = edges.ScanLine(y);
      for (int x = 0; x <= dst.Width() - 2; ++x, p += 3, e += 3) {
        const int m = (std::max<int>(e[2], 20) + std::max<int>(e[1], 20) + std::max<int>(e[0], 20)) / 3;
        for (int c = 0; c < 3; ++c)
          p[c] = static_cast<uint8_t>(((p[c] * m / 255) * intensity + p[c] * (255 - intensity)) / 255);
      }
    }
  });
}

}  // namespace

void RenderPainting9(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int iterations, int brushSize,
                     int brushPrecision, int edgeIntensity, int lightness) {
  RequireWorkBitmap(src, "RenderPainting9");
  RequireWorkBitmap(dst, "RenderPainting9");
  if (&src == &dst) throw EInvalidGraphic("RenderPainting9: source and destination must be two bitmaps");
  if (src.Width() != dst.Width() || src.Height() != dst.Height())
    throw EInvalidGraphic("RenderPainting9: source of " + std::to_string(src.Width()) + " x " +
                          std::to_string(src.Height()) + " and destination of " + std::to_string(dst.Width()) + " x " +
                          std::to_string(dst.Height()) + " differ in size");
  if (src.Empty()) throw EInvalidGraphic("RenderPainting9: the picture is empty");
  const int w = src.Width(), h = src.Height();
  ctx.SetCurrentEffect(Painting9Effect.Number);
  dst.Fill(clWhite);

  StartPreview(ctx);
  RandSeed = 1969;
  EnsurePaperTextures(ctx);

  BlobPainter painter(ctx, src, dst, brushSize, brushPrecision, WorkerThreads() > 1);
  ShowProgress(ctx, 0, 100, 1, 2);
  TBitmap edges(w, h);
  if (edgeIntensity > 0) DrawEdgeStrokes(ctx, src, edges, 50 - edgeIntensity / 8, 210, 15);
  ctx.ProcessMessages();

  // The blobs of one iteration would each show the work on the panel.
  PreviewPace previewPace;
  const int blobs = std::clamp(static_cast<int>(static_cast<int64_t>(w) * h / 40000), 1, 100) + 1;
  for (int it = 0; it <= 75 * iterations; ++it) {
    const bool early = it < 12 * iterations;
    for (int b = 0; b < blobs; ++b) {
      painter.Blob(it, early);
      if (it % 25 == 0) {
        ShowProgress(ctx, it, iterations * 100, 2, 2);
        ctx.ProcessMessages();
        if (it % 50 == 0 && !ctx.ManualBrushActive()) {
          if (ctx.PanelVisible()) {
            if (previewPace.Due()) {
              painter.Settle();
              ShowEffectPreview(ctx, dst);
              DrawFrameOutlines(ctx);
              ctx.RefreshPreview();
            }
          } else if (ctx.Busy()) {
            painter.Settle();
            painter.ShowOn(ctx.ResultPane());
          }
          ctx.RefreshResultPane();
        }
      }
      if (ctx.StopRequested()) {
        painter.Close();
        ShowProgress(ctx, 101, 100, 2, 2);
        return;
      }
    }
  }

  painter.Close();
  Lighten(dst, lightness);
  DarkenAlongEdges(dst, edges, edgeIntensity);
  ShowProgress(ctx, 101, 100, 2, 2);
  ctx.RefreshResultPane();
}

namespace {

// The run, the brush and the preview all draw with the panel's sliders.
void RenderPainting9WithSliders(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  RenderPainting9(ctx, src, dst, Slider(ctx, Painting9Slot::Iterations), Slider(ctx, Painting9Slot::BrushSize),
                  Slider(ctx, Painting9Slot::Precision), Slider(ctx, Painting9Slot::EdgeIntensity),
                  Slider(ctx, Painting9Slot::DarkenLighten));
}

FullSizeOutcome Painting9FullSize(RenderContext& ctx) {
  ctx.ResultPane().Assign(ctx.SourcePane());
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap drawing(work);
  ShowProgress(ctx, 0, 100, 1, 1);
  RenderPainting9WithSliders(ctx, work, drawing);
  ApplyFinishOptions(ctx, drawing, work);
  ctx.ResultPane().Assign(work);
  ShowProgress(ctx, 101, 100, 1, 1);
  return {};
}

}  // namespace

extern const EffectDescriptor Painting9Effect = {
    .Number = 27,
    .ListText = "Painting 9 (watercolor)",
    .ListEntry = {.Entry = 89, .How = ListEntryText::EveryCharacter, .Character = '1', .Text = "9"},
    .Defaults = {7, 170, 90, 127, 10},
    .Captions = {caption::NumberOfIterations, caption::SizeOfPaintbrush, caption::PrecisionOfPaintbrush,
                 caption::EdgeIntensity, caption::DarkenLighten},
    .FullSize = Painting9FullSize,
    .Preview = FinishedFromCopies<RenderPainting9WithSliders>,
    .Brush = FinishedOverSource<RenderPainting9WithSliders>,
};
