#include "effects/painting/painting10.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "effects/captions.h"
#include "effects/chains.h"
#include "effects/painting/painting10_lanes.h"
#include "effects/painting/preview_start.h"
#include "imaging/blocks.h"
#include "imaging/filters.h"
#include "imaging/finish.h"
#include "imaging/large_buffer.h"
#include "imaging/parallel.h"
#include "imaging/prefetch.h"
#include "imaging/progress.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/arith.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

namespace {

namespace lanes = painting10_lanes;

bool noDeferring = false;
painting10::JudgeAhead judgeAhead = painting10::JudgeAhead::BySize;

int StrokeMultiplier(int level, int minSize, int current) {
  if (level > 1570) return current;
  int m = (1600 - level) / 40;
  if (level <= 4 * minSize + 500) m *= 3;
  return m;
}

int BatchesPerLevel(int w, int h) { return std::max((w / 20) * (h / 20) / 100, 1); }

class StrokePainter {
 public:
  StrokePainter(RenderContext& ctx, const TBitmap& src, TBitmap& dst, const TBitmap& tip, int minSize, int abstraction,
                int alphaScale)
      : ctx_(ctx),
        src_(src),
        dst_(dst),
        w_(src.Width()),
        h_(src.Height()),
        tipW_(tip.Width()),
        tipH_(tip.Height()),
        halfW_(tip.Width() / 2),
        halfH_(tip.Height() / 2),
        minSize_(minSize),
        abstraction_(abstraction),
        s3_(alphaScale / 3),
        // On a small picture a level's attempts draw a few strokes, too few
        // to pay for waking the threads.
        judgesAhead_(judgeAhead == painting10::JudgeAhead::Always ||
                     (judgeAhead == painting10::JudgeAhead::BySize &&
                      static_cast<int64_t>(src.Width()) * src.Height() >= kLeastPixelsAhead)) {
    for (std::vector<uint16_t>& field : tipFields_) field.assign(static_cast<size_t>(tipW_) * tipH_, 0);
    for (int y = 0; y < tipH_; ++y) {
      const uint8_t* p = tip.ScanLine(y);
      for (int x = 0; x < tipW_; ++x, p += 4) {
        const size_t i = static_cast<size_t>(y) * tipW_ + x;
        const int a = p[3];
        tipFields_[kTipAlpha][i] = static_cast<uint16_t>(a);
        if (a < 15) continue;
        tipFields_[kTipValid][i] = 0xFFFF;
        tipFields_[kTipShade][i] = static_cast<uint16_t>(255 - p[2]);
        tipFields_[kTipLaid][i] = static_cast<uint16_t>(a * 10 / 15);
        for (int divisor = 1; divisor <= kMostDivisor; ++divisor)
          tipFields_[kTipLaid + divisor][i] = static_cast<uint16_t>(a / divisor);
      }
    }
    for (int y = 0; y < h_; ++y) {
      srcRows_.push_back(src.ScanLine(y));
      dstRows_.push_back(dst.ScanLine(y));
    }
    MakePlanes();
    MakeGate();
    MakeTiles();
  }

  // One attempt at level `level`, `left` attempts at most left at that
  // level counting this one; false when the stroke ended over its budget,
  // which ends the batch.
  bool Attempt(int level, int64_t left);
  // Lays the strokes kept back, on all threads; the canvas is then as the
  // one-stroke-at-a-time loop leaves it.
  void Flush();
  // Whether strokes may be laid on the other threads while this one goes on
  // drawing: only where nothing else reads the canvas meanwhile.
  void LayAlongside(bool alongside) { alongside_ = alongside; }

 private:
  static constexpr int kTriesAhead = 8, kAttemptsAhead = 5, kFarAhead = 24;
  // Asks for what the attempt at the seed whose first draw updates the
  // generator to `state` reads first: its gate byte, or with `gateFirst`
  // false (or no gate) the source rows around it.
  void PrefetchSeed(uint32_t state, bool gateFirst = true) const {
    const int x = RandomValue(state, w_ - 2) + 1, y = RandomValue(NextRandSeed(state), h_ - 2) + 1;
    if (!gate_.Empty() && gateFirst) {
      Prefetch(&gate_[static_cast<size_t>(y) * w_ + x]);
      return;
    }
    for (int r = y - 1; r <= y + 1; ++r) {
      const uint8_t* first = srcRows_[r] + (x - 1) * 3;
      Prefetch(first);
      if ((reinterpret_cast<uintptr_t>(first) ^ reinterpret_cast<uintptr_t>(first + 8)) >= 64) Prefetch(first + 8);
    }
  }
  // The gate byte (or the source) of that seed, into the second-level cache.
  void PrefetchFarSeed(uint32_t state) const {
    const int x = RandomValue(state, w_ - 2) + 1, y = RandomValue(NextRandSeed(state), h_ - 2) + 1;
    PrefetchToSecondCache(gate_.Empty() ? S(x, y) : &gate_[static_cast<size_t>(y) * w_ + x]);
  }
  // Below level 1700 a stroke is drawn where mag >= 10 abstraction - t,
  // t = 0 .. abstraction - 1. The gate holds each seed's mag - 9
  // abstraction, limited to 0 .. abstraction + 1, which decides that
  // exactly from one byte a pixel; most attempts need no more. Empty when
  // abstraction is out of 1..200 (0 draws every stroke).
  LargeBuffer gate_;

  const uint8_t* S(int x, int y) const { return srcRows_[y] + x * 3; }
  // The largest of the three channels' vertical and horizontal gradients
  // at (x, y), weights 3, 10, 3.
  void Gradient(int x, int y, int& gx, int& gy) const {
    const uint8_t* up = S(x - 1, y - 1);
    const uint8_t* mid = S(x - 1, y);
    const uint8_t* down = S(x - 1, y + 1);
    for (int c = 0; c < 3; ++c) {
      const int vy = 3 * up[c] + 10 * up[c + 3] + 3 * up[c + 6] - 3 * down[c] - 10 * down[c + 3] - 3 * down[c + 6];
      const int vx = 3 * up[c] + 10 * mid[c] + 3 * down[c] - 3 * up[c + 6] - 10 * mid[c + 6] - 3 * down[c + 6];
      if (c == 0 || vy > gy) gy = vy;
      if (c == 0 || vx > gx) gx = vx;
    }
  }
  void MakeGate();
  // Each channel's least and greatest source value in each tile of
  // kTile x kTile pixels, B, G, R in turn.
  static constexpr int kTileShift = 3, kTile = 1 << kTileShift;
  std::vector<uint8_t> tileLow_, tileHigh_;
  int tileColumns_ = 0;
  void MakeTiles();

  RenderContext& ctx_;
  const TBitmap& src_;
  TBitmap& dst_;
  const int w_, h_, tipW_, tipH_, halfW_, halfH_, minSize_, abstraction_, s3_;
  static constexpr int64_t kLeastPixelsAhead = 1 << 20;
  const bool judgesAhead_;
  // The stamp's fields over the whole tip, to copy a row's span from: the
  // tip's alpha; and where it is at least 15 (else 0) whether the pixel
  // counts, its shade, and the alpha laid, above level 1700 and then for
  // each divisor.
  static constexpr int kMostDivisor = 5;
  enum { kTipAlpha, kTipValid, kTipShade, kTipLaid, kTipFields = kTipLaid + kMostDivisor + 1 };
  std::vector<uint16_t> tipFields_[kTipFields];
  std::vector<const uint8_t*> srcRows_;
  std::vector<uint8_t*> dstRows_;
  using StampRow = lanes::StampRow;
  // What laying a stroke works in; one for each thread laying.
  struct Scratch {
    std::vector<uint16_t> kernel, box;
    std::vector<StampRow> rows;       // window rows -ry .. ry - 1
    std::vector<int> spanLo, spanHi;  // the columns of each box row the stamps reach
    std::vector<int> runs;            // Judge's runs of columns to search
  };
  // A stroke whose draws are done: everything laying it needs. It reads and
  // writes the canvas only inside its box. A stroke that ends over its
  // budget stops within row cutRow of stamp cutStep, `cutOver` pixels
  // counted before that row.
  struct Plan {
    int level, width, rx, ry, divisor, steps;
    int x1, y1, x2, y2;
    int bx0, bx1, by0, by1;
    int base[3], rich[3];
    lanes::Stroke stroke;
    int cutStep = INT_MAX, cutRow = 0;
    int64_t cutOver = 0;
  };
  // Whether some pixel whose channels lie within low .. high lies far
  // enough from both the stroke's base and its rich colour to count
  // against its budget.
  static bool Reaches(const Plan& plan, const uint8_t* low, const uint8_t* high) {
    int reach = 0;
    for (int c = 0; c < 3; ++c) reach += std::max(plan.rich[c] - low[c], high[c] - plan.base[c]);
    return reach >= 499;
  }
  // Lays the stroke over rows r0 .. r1 of its box. Rows are laid apart from
  // each other: each pixel sees the stamps in the same order all the same.
  void Lay(const Plan& plan, Scratch& scratch, int r0, int r1) const;
  // Whether the stroke stays within its budget; where not, sets its cut.
  bool Judge(Plan& plan, Scratch& scratch) const;
  // The stamp's rows oy0 .. oy1 (of -ry .. ry - 1); the others are empty.
  void BuildStamp(const Plan& plan, Scratch& scratch, int oy0, int oy1) const;
  // What an attempt's draws give once its seed passed, which its stroke
  // follows from with the source: the gradient, its size (mag shr 7 + 1),
  // the alpha divisor, the angle drawn where the gradient gives none, and
  // the stroke's size.
  struct Draws {
    int level, x, y, gx, gy, mag, divisor, angle, length, width;
  };
  // The seed of an attempt below level 1500.
  void DrawSeed(int& x, int& y);
  // The draws of the attempt at the seed (x, y), with the previous stroke's
  // size, which a stroke drawn updates; false when it draws no stroke.
  bool Draw(int level, int x, int y, int& lastWidth, int& lastLength, Draws& draws) const;
  // The stroke of those draws; false when it has no steps or no box.
  bool Shape(const Draws& draws, Plan& plan) const;
  // After a stroke went to the strokes kept back.
  void Kept(int level);

  bool InPendingBox(int x, int y) const {
    for (const Plan& p : pending_)
      if (x >= p.bx0 && x <= p.bx1 && y >= p.by0 && y <= p.by1) return true;
    return false;
  }

  // Room beside the box for lanes that run past it.
  const int margin_ = 2 * halfW_ + 2 * lanes::kWidest;
  const bool wide_ = lanes::WideAvailable();
  // The source once more, channel by channel (B, G, R planes), each row with
  // margin_ columns of zeros before and after it for lanes that run past the
  // picture: the lanes read it where they stand, so no stroke copies it.
  const size_t planeStride_ = static_cast<size_t>(w_) + 2 * margin_, planeSize_ = planeStride_ * h_;
  LargeBuffer planes_;
  const uint8_t* SourcePlane(int c, int y) const { return &planes_[c * planeSize_ + y * planeStride_ + margin_]; }
  void MakePlanes();
  // What the drawing changes stroke by stroke lies on cache lines of its
  // own, away from the members that the bands laying alongside read.
  alignas(64) Scratch scratch_;
  // The x draw of the next seed if this attempt draws none, and of the
  // farthest seeds asked for into the first-level and the second-level
  // cache.
  uint32_t chainNext_ = 0, chainLast_ = 0, chainFar_ = 0;
  // The previous stroke's size; none before the first, which draws its
  // alpha divisor from 0 and so gets 1.
  int width_ = 0, length_ = 0;
  // A stroke reads the canvas only in its box and at the tries of its seed,
  // and whether it ends over its budget follows from the source alone: the
  // strokes are kept back here until a white try falls in one of their
  // boxes or the canvas is shown, and then laid in bands of rows.
  static constexpr size_t kMostPending = 2048;
  static constexpr int kBandRows = 16;
  std::vector<Plan> pending_;
  // Below level 1500 the attempts read only the source, so a full list of
  // strokes kept back can be laid on the other threads while the next one
  // fills; `laying_` is the list they lay.
  bool alongside_ = false;
  std::vector<Plan> laying_;
  // A round of laying: the strokes' rows in bands, each band laying each of
  // its pixels' stamps in their order whatever the others do, taken in turn
  // by whichever thread comes, on `lanes` threads.
  struct LayRound {
    const std::vector<Plan>* plans = nullptr;
    int top = 0, lanes = 1;
    std::vector<int> cut;  // the bands' first rows from top, and the end
    std::atomic<int> next{0};
  };
  void Prepare(const std::vector<Plan>& plans, LayRound& round) const;
  // Lays the bands not taken yet, one after another.
  void TakeBands(LayRound& round) const;
  void Run(LayRound& round) const {
    ParallelRowsOn(round.lanes, round.lanes, 1, [&](int, int) { TakeBands(round); });
  }
  void LayTogether(const std::vector<Plan>& plans) const {
    LayRound round;
    Prepare(plans, round);
    Run(round);
  }
  // The round laid while a stretch is drawn ahead; the jobs, declared
  // after it, end before it goes.
  LayRound aheadRound_;
  BackgroundJobs layer_;

  // Below level 1500 an attempt reads only the source, so what it lays and
  // whether it ends its batch follow from its draws alone, and only the
  // level's end depends on the verdicts before. This thread makes the
  // draws of a stretch of the level's attempts ahead, and the other
  // threads shape and judge their strokes as they are found, while it
  // takes the verdicts in order. The generator and the previous stroke's
  // size stay as the attempts taken left them; a stretch is given up where
  // the level ends or something else drew from the generator.
  struct Ahead {
    int skipped;    // attempts before this one that draw no stroke
    bool stroke;    // else the attempts after the stretch's last stroke
    uint32_t seed;  // the generator after its draws
    Draws draws;
    // Worked out by the threads: whether the stroke has steps and a box,
    // and its plan, judged.
    bool shaped;
    Plan plan;
    std::atomic<bool> ready;
  };
  static constexpr int kMostAhead = 2048, kJudgedTogether = 4, kJudgingThreads = 3, kLateSpins = 500;
  static constexpr int64_t kMostAttemptsAhead = 1 << 16;
  // Where nothing shows the canvas meanwhile, the strokes kept back are
  // laid while a stretch is drawn, once there are this many; the stretch's
  // strokes then wait for the next.
  static constexpr size_t kLaidAhead = 256;
  bool LaidAhead(int level) const { return level < 1500 && judgesAhead_ && !alongside_ && !noDeferring; }
  bool AttemptAhead(int level, int64_t left);
  void DrawAhead(int level, int64_t left);
  // Shapes and judges the stretch's strokes [first, end) as the drawing
  // finds them.
  void JudgeFound(int first, int end);
  // The verdict of `a` as Attempt gives it, its plan in `plan`; false when
  // it has no stroke.
  bool VerdictOf(const Ahead& a, Plan& plan);
  // Ends the threads' judging; the verdicts reached are kept.
  void Quiesce();
  std::unique_ptr<Ahead[]> ahead_;  // made with the first stretch
  int drawn_ = 0, next_ = 0, aheadLevel_ = -1;
  uint32_t expected_ = 0;  // the generator where the attempts taken left it
  alignas(64) std::atomic<int> found_{0};
  std::atomic<bool> searched_{true};
  // Last, so that it ends first: its bands read the members above.
  RowsBehind behind_;
};

void StrokePainter::MakeTiles() {
  tileColumns_ = (w_ + kTile - 1) >> kTileShift;
  const int tileRows = (h_ + kTile - 1) >> kTileShift;
  tileLow_.assign(static_cast<size_t>(tileColumns_) * tileRows * 3, 255);
  tileHigh_.assign(tileLow_.size(), 0);
  ParallelRows(tileRows, BandRows(w_ * kTile, 1), [&](int first, int end) {
    for (int ty = first; ty < end; ++ty)
      for (int y = ty << kTileShift; y < std::min((ty + 1) << kTileShift, h_); ++y) {
        const uint8_t* p = srcRows_[y];
        for (int x = 0; x < w_; ++x, p += 3) {
          const size_t t = (static_cast<size_t>(ty) * tileColumns_ + (x >> kTileShift)) * 3;
          for (int c = 0; c < 3; ++c) {
            tileLow_[t + c] = std::min(tileLow_[t + c], p[c]);
            tileHigh_[t + c] = std::max(tileHigh_[t + c], p[c]);
          }
        }
      }
  });
}

void StrokePainter::MakePlanes() {
  planes_.Allocate(3 * planeSize_, "RenderPainting10");
  ParallelRows(h_, BandRows(w_, 1), [&](int first, int end) {
    for (int y = first; y < end; ++y)
      for (int c = 0; c < 3; ++c) {
        uint8_t* row = &planes_[c * planeSize_ + y * planeStride_];
        std::fill_n(row, margin_, 0);
        std::fill_n(row + margin_ + w_, margin_, 0);
        const uint8_t* p = srcRows_[y] + c;
        for (int x = 0; x < w_; ++x) row[margin_ + x] = p[3 * x];
      }
  });
}

void StrokePainter::MakeGate() {
  if (abstraction_ < 1 || abstraction_ > 200) return;
  gate_.Allocate(static_cast<size_t>(w_) * h_, "RenderPainting10");
  const int low = 9 * abstraction_, high = abstraction_ + 1;
  // Each byte follows from the source alone, so the rows go to bands.
  ParallelRows(h_ - 2, BandRows(w_, 1), [&](int first, int end) {
    for (int y = first + 1; y < end + 1; ++y) {
      uint8_t* row = &gate_[static_cast<size_t>(y) * w_];
      for (int x = 1; x < w_ - 1; ++x) {
        int gx, gy;
        Gradient(x, y, gx, gy);
        row[x] = static_cast<uint8_t>(std::clamp(std::abs(gx) + std::abs(gy) - low, 0, high));
      }
    }
  });
}

bool StrokePainter::Attempt(int level, int64_t left) {
  if (level < 1500 && judgesAhead_) return AttemptAhead(level, left);
  int x, y;
  if (level >= 1500) {
    x = Random(w_ - 2) + 1;
    y = Random(h_ - 2) + 1;
    // The tries' positions follow from the generator; asking for their
    // canvas pixels a few tries early lets memory fetch several at once.
    uint32_t ahead = RandSeed;
    int asked = 1;
    for (int tries = 1; tries < 250; ++tries) {
      for (; asked < std::min(tries + kTriesAhead, 250); ++asked) {
        ahead = NextRandSeed(ahead);
        const int ax = RandomValue(ahead, w_ - 2) + 1;
        ahead = NextRandSeed(ahead);
        Prefetch(dstRows_[RandomValue(ahead, h_ - 2) + 1] + ax * 3);
      }
      const uint8_t* d = dstRows_[y] + x * 3;
      // A stamp lays only alpha 5 or more, which leaves every channel at
      // most 254: a stroke kept back can change only a white try.
      if (d[0] + d[1] + d[2] >= 765 && !pending_.empty() && InPendingBox(x, y)) Flush();
      if (d[0] + d[1] + d[2] >= 765) break;
      x = Random(w_ - 2) + 1;
      y = Random(h_ - 2) + 1;
    }
  } else {
    DrawSeed(x, y);
  }
  Draws draws;
  if (!Draw(level, x, y, width_, length_, draws)) return true;
  Plan& kept = pending_.emplace_back();
  if (!Shape(draws, kept)) {
    pending_.pop_back();
    return true;
  }
  const bool inBudget = !kept.stroke.budgeted || Judge(kept, scratch_);
  Kept(level);
  return inBudget;
}

void StrokePainter::DrawSeed(int& x, int& y) {
  x = Random(w_ - 2) + 1;
  y = Random(h_ - 2) + 1;
  // Most attempts draw no stroke, and then the next seed follows one
  // draw after this one's. Asking for the source around the seeds of the
  // next few attempts that draw none lets memory fetch them side by side;
  // after an attempt that drew none, only the farthest of them is new.
  // The gate bytes of the farther ones are asked for into the second-level
  // cache, as a stretch drawn ahead takes each in a few nanoseconds.
  const auto step = [](uint32_t state) { return NextRandSeed(NextRandSeed(NextRandSeed(state))); };
  const uint32_t next = NextRandSeed(NextRandSeed(RandSeed));  // the next seed's x draw, one draw on
  if (next == chainNext_) {
    chainLast_ = step(chainLast_);
    PrefetchSeed(chainLast_);
    chainFar_ = step(chainFar_);
    PrefetchFarSeed(chainFar_);
  } else {
    uint32_t state = next;
    PrefetchSeed(state);
    for (int ahead = 2; ahead <= kAttemptsAhead; ++ahead) PrefetchSeed(state = step(state));
    chainLast_ = state;
    for (int ahead = kAttemptsAhead + 1; ahead <= kFarAhead; ++ahead) PrefetchFarSeed(state = step(state));
    chainFar_ = state;
  }
  chainNext_ = step(next);
}

bool StrokePainter::Draw(int level, int x, int y, int& lastWidth, int& lastLength, Draws& d) const {
  const int t = Random(abstraction_);
  if (level < 1700 && !gate_.Empty() &&
      gate_[static_cast<size_t>(y) * w_ + x] < abstraction_ - t)  // mag < 10 abstraction - t
    return false;
  int gx, gy;
  Gradient(x, y, gx, gy);
  int mag = std::abs(gx) + std::abs(gy);
  if (!(mag >= abstraction_ * 10 - t || level >= 1700)) return false;

  mag = (mag >> 7) + 1;
  const int divisor = std::min(Random(std::max((lastWidth + lastLength) / 6 - mag / 4, 0)) + 1, kMostDivisor);
  const int angle = mag > 1 ? 0 : Random(628);
  int length = Random(level / 80 + mag / 2) + 2;
  int width = Random(level / 65) + 1;
  if (level >= 1700) {
    length = std::max(std::min<int>(tipW_, static_cast<int>(Floor(length * 180.0L)) / 100), 20);
    width = std::max(std::min<int>(tipH_, static_cast<int>(Floor(width * 220.0L)) / 100), 20);
  }
  if (width >= tipH_) width = tipH_ - 1;
  lastWidth = width;
  lastLength = length;
  d = {level, x, y, gx, gy, mag, divisor, angle, length, width};
  // The draws are done: the next seed is known and has this stroke's time
  // to arrive.
  PrefetchSeed(NextRandSeed(RandSeed));
  PrefetchSeed(NextRandSeed(RandSeed), false);
  if (level >= 1500) {
    const uint32_t next = NextRandSeed(RandSeed);
    Prefetch(dstRows_[RandomValue(NextRandSeed(next), h_ - 2) + 1] + (RandomValue(next, w_ - 2) + 1) * 3);
  }
  return true;
}

bool StrokePainter::Shape(const Draws& d, Plan& plan) const {
  const int level = d.level, x = d.x, y = d.y, width = d.width, length = d.length, mag = d.mag;
  const uint8_t* seed = S(x, y);
  const int base[3] = {seed[0], seed[1], seed[2]};  // B, G, R
  long double theta;
  if (mag > 1)
    theta = std::atan2(static_cast<long double>(static_cast<float>(d.gy)),
                       static_cast<long double>(static_cast<float>(d.gx))) +
            1.5707L;
  else
    theta = d.angle / 100.0L;
  const int dx = static_cast<int>(Floor(std::cos(theta) * length));
  const int dy = static_cast<int>(Floor(std::sin(theta) * length));
  const int x1 = x - dx, y1 = y - dy, x2 = x + dx, y2 = y + dy;
  const int rx = std::min(halfW_, width * 143 / 100), ry = std::min(halfH_, width * 143 / 100);
  const int64_t budget = static_cast<int64_t>(width) * length * (level > 1700 ? 3 : 1);

  const int64_t dd = static_cast<int64_t>(x2 - x1) * (x2 - x1) + static_cast<int64_t>(y2 - y1) * (y2 - y1);
  const int steps = static_cast<int>(Floor(std::sqrt(static_cast<long double>(dd))));
  if (steps <= 0) return false;

  // The box the stamps' windows cover within the picture; every stamp
  // works on a copy of it, channel by channel.
  const int bx0 = std::max(std::min(x1, x2) - rx, 0), bx1 = std::min(std::max(x1, x2) + rx - 1, w_ - 1);
  const int by0 = std::max(std::min(y1, y2) - ry, 0), by1 = std::min(std::max(y1, y2) + ry - 1, h_ - 1);
  if (bx0 > bx1 || by0 > by1) return false;

  // Which of the three weakenings applies depends on the stroke alone,
  // apart from the small-difference case.
  const bool gentle = s3_ + 4 * minSize_ + 50 >= level && width <= 25 && length <= 25 && mag >= 10;
  const bool tiny = width < 5 && length < 5 && mag > 16;
  plan = {level,
          width,
          rx,
          ry,
          d.divisor,
          steps,
          x1,
          y1,
          x2,
          y2,
          bx0,
          bx1,
          by0,
          by1,
          {base[0], base[1], base[2]},
          {std::min(2 * base[0], 255), std::min(2 * base[1], 255), std::min(2 * base[2], 255)},
          {gentle ? lanes::Weakening::Gentle : (tiny ? lanes::Weakening::Small : lanes::Weakening::Normal),
           level < 1700, budget, s3_}};
  return true;
}

void StrokePainter::Kept(int level) {
  if (pending_.size() == kMostPending && alongside_ && level < 1500 && !noDeferring) {
    layer_.Wait();
    laying_.swap(pending_);
    pending_.clear();
    layer_.Start([this] { LayTogether(laying_); });
  } else if ((pending_.size() >= kMostPending && !LaidAhead(level)) || noDeferring) {
    Flush();
  }
}

bool StrokePainter::AttemptAhead(int level, int64_t left) {
  for (;;) {
    if (next_ >= drawn_ || level != aheadLevel_ || RandSeed != expected_) DrawAhead(level, left);
    Ahead& a = ahead_[next_];
    if (a.skipped > 0) {
      // An attempt that drew no stroke made three draws.
      --a.skipped;
      RandSeed = expected_ = NextRandSeed(NextRandSeed(NextRandSeed(RandSeed)));
      return true;
    }
    ++next_;
    if (!a.stroke) continue;
    RandSeed = expected_ = a.seed;
    width_ = a.draws.width;
    length_ = a.draws.length;
    Plan& kept = pending_.emplace_back();
    if (!VerdictOf(a, kept)) {
      pending_.pop_back();
      return true;
    }
    const bool inBudget = kept.cutStep == INT_MAX;
    Kept(level);
    return inBudget;
  }
}

void StrokePainter::DrawAhead(int level, int64_t left) {
  Quiesce();
  // What is kept back is laid on the other threads while this one draws,
  // done before the event loop runs again.
  if (!ahead_) ahead_.reset(new Ahead[kMostAhead]);
  const bool laying = LaidAhead(level) && pending_.size() >= kLaidAhead;
  if (laying) {
    layer_.Wait();
    laying_.swap(pending_);
    pending_.clear();
    Prepare(laying_, aheadRound_);
    layer_.Start([this] { Run(aheadRound_); });
  }
  const uint32_t from = RandSeed;
  int width = width_, length = length_, skipped = 0;
  drawn_ = next_ = 0;
  found_.store(0, std::memory_order_relaxed);
  // The threads start with the first stroke found: on most photographs
  // nearly every attempt below this level draws none.
  const int64_t most = std::min<int64_t>(left, kMostAttemptsAhead);
  for (int64_t k = 0; k < most && drawn_ < kMostAhead - 1; ++k) {
    int x, y;
    DrawSeed(x, y);
    Ahead& a = ahead_[drawn_];
    if (!Draw(level, x, y, width, length, a.draws)) {
      ++skipped;
      continue;
    }
    a.skipped = skipped;
    a.stroke = true;
    a.seed = RandSeed;
    a.ready.store(false, std::memory_order_relaxed);
    skipped = 0;
    ++drawn_;
    if (!behind_.Running()) {
      searched_.store(false, std::memory_order_relaxed);
      behind_.Start(kJudgingThreads, kMostAhead, kJudgedTogether,
                    [this](int first, int end) { JudgeFound(first, end); });
    }
    // Told now and then: the threads that wait for it read the line.
    if (drawn_ % kJudgedTogether == 0) found_.store(drawn_, std::memory_order_release);
  }
  // The attempts after the last stroke, which draw none.
  Ahead& tail = ahead_[drawn_++];
  tail.skipped = skipped;
  tail.stroke = false;
  found_.store(drawn_, std::memory_order_release);
  searched_.store(true, std::memory_order_release);
  RandSeed = expected_ = from;
  aheadLevel_ = level;
  // The bands left are this thread's while it waits.
  if (laying) {
    TakeBands(aheadRound_);
    layer_.Wait();
  }
}

void StrokePainter::JudgeFound(int first, int end) {
  thread_local Scratch scratch;
  for (SpinWait wait;; wait.Once()) {
    const bool searched = searched_.load(std::memory_order_acquire);
    const int found = found_.load(std::memory_order_acquire);
    if (found >= end || searched) {
      end = std::min(found, end);
      break;
    }
  }
  for (int k = first; k < end; ++k) {
    Ahead& a = ahead_[k];
    if (a.stroke) {
      a.shaped = Shape(a.draws, a.plan);
      if (a.shaped && a.plan.stroke.budgeted) Judge(a.plan, scratch);
    }
    a.ready.store(true, std::memory_order_release);
  }
}

bool StrokePainter::VerdictOf(const Ahead& a, Plan& plan) {
  for (int spins = 0; !a.ready.load(std::memory_order_acquire);) {
    if (behind_.Help()) continue;
    // The thread that took it may be one the machine lent elsewhere: after
    // a moment this one works it out too, from the same draws and source.
    if (++spins > kLateSpins) {
      if (!Shape(a.draws, plan)) return false;
      if (plan.stroke.budgeted) Judge(plan, scratch_);
      return true;
    }
    SpinPause();
  }
  if (!a.shaped) return false;
  plan = a.plan;
  return true;
}

void StrokePainter::Quiesce() {
  if (!behind_.Running()) return;
  searched_.store(true, std::memory_order_release);
  behind_.Stop();
}

void StrokePainter::Flush() {
  layer_.Wait();
  LayTogether(pending_);
  pending_.clear();
}

void StrokePainter::Prepare(const std::vector<Plan>& plans, LayRound& round) const {
  round.plans = &plans;
  round.next.store(0);
  round.cut.assign(2, 0);
  round.lanes = 1;
  if (plans.empty()) return;
  int top = h_, bottom = -1;
  int64_t work = 0;
  for (const Plan& p : plans) {
    top = std::min(top, p.by0);
    bottom = std::max(bottom, p.by1);
    work += static_cast<int64_t>(p.steps) * p.width * p.width;
  }
  round.top = top;
  const int rows = bottom - top + 1;
  round.cut[1] = rows;
  // A thread for about every 64 K stamp pixels, which outweighs waking it.
  const int threads = static_cast<int>(std::min<int64_t>(work / 65536 + 1, rows / kBandRows + 1));
  if (threads == 1) return;
  round.lanes = std::min(threads, WorkerThreads());
  // About eight bands a thread, cut where they hold about as much of the
  // strokes' work each, counted as spread evenly over each stroke's rows:
  // bands of as many rows each waited for the one that a few large strokes
  // fell in.
  const int bands = std::min(8 * round.lanes, rows / kBandRows + 1);
  std::vector<int64_t> change(rows + 1, 0);
  for (const Plan& p : plans) {
    const int64_t perRow = static_cast<int64_t>(p.steps) * p.width * p.width / (p.by1 - p.by0 + 1) + 1;
    change[p.by0 - top] += perRow;
    change[p.by1 - top + 1] -= perRow;
  }
  int64_t total = 0, perRow = 0;
  for (int r = 0; r < rows; ++r) total += perRow += change[r];
  round.cut.assign(bands + 1, rows);
  round.cut[0] = 0;
  int64_t done = 0;
  perRow = 0;
  for (int r = 0, b = 1; r < rows && b < bands; ++r) {
    done += perRow += change[r];
    while (b < bands && done * bands >= total * b) round.cut[b++] = r + 1;
  }
}

void StrokePainter::TakeBands(LayRound& round) const {
  thread_local Scratch scratch;
  const int bands = static_cast<int>(round.cut.size()) - 1;
  for (int b; (b = round.next.fetch_add(1)) < bands;) {
    const int r0 = round.top + round.cut[b], r1 = round.top + round.cut[b + 1] - 1;
    for (const Plan& p : *round.plans)
      if (p.by0 <= r1 && r0 <= p.by1) Lay(p, scratch, std::max(r0, p.by0), std::min(r1, p.by1));
  }
}

void StrokePainter::Lay(const Plan& plan, Scratch& scratch, int r0, int r1) const {
  const int x1 = plan.x1, y1 = plan.y1, x2 = plan.x2, y2 = plan.y2, rx = plan.rx, ry = plan.ry, steps = plan.steps;
  const int bx0 = plan.bx0, bx1 = plan.bx1, by0 = r0, by1 = r1;
  // The box's rows lie anywhere in the picture: the lines of the canvas and
  // of the source planes that the copies and the lanes read are asked for
  // together before the stamp is built, so they have arrived when read.
  for (int yy = by0; yy <= by1; ++yy) {
    for (int i = bx0 * 3; i <= bx1 * 3 + 2; i += 64) Prefetch(dstRows_[yy] + i);
    for (int c = 0; c < 3; ++c)
      for (int i = bx0; i <= bx1; i += 64) Prefetch(SourcePlane(c, yy) + i);
  }
  // Only the stamp rows that reach rows by0 .. by1 from some centre.
  BuildStamp(plan, scratch, std::max(by0 - std::max(y1, y2), -ry), std::min(by1 - std::min(y1, y2), ry - 1));
  const std::vector<StampRow>& rows = scratch.rows;
  const int boxW = bx1 - bx0 + 1, boxH = by1 - by0 + 1;
  // Each box row is copied only over the columns a stamp's pixels reach.
  scratch.spanLo.assign(boxH, boxW);
  scratch.spanHi.assign(boxH, -1);
  for (int s = 1; s <= steps; ++s) {
    const int px = (x2 * s + (steps - s) * x1) / steps - bx0;
    const int py = (y2 * s + (steps - s) * y1) / steps;
    for (int yy = std::max(py - ry, by0); yy <= std::min(py + ry - 1, by1); ++yy) {
      const StampRow& row = rows[yy - py + ry];
      if (row.lanes == 0) continue;
      int& lo = scratch.spanLo[yy - by0];
      int& hi = scratch.spanHi[yy - by0];
      lo = std::min(lo, std::max(px + row.dx, 0));
      hi = std::max(hi, std::min(px + row.last, boxW - 1));
    }
  }
  const int stride = boxW + 2 * margin_;
  const size_t plane = static_cast<size_t>(stride) * boxH;
  // The copy keeps its size from stroke to stroke: lanes outside the spans
  // change nothing and are not copied back.
  if (scratch.box.size() < 3 * plane) scratch.box.resize(3 * plane);
  uint16_t* const dstBox = scratch.box.data();  // the canvas's B, G, R planes
  for (int yy = by0; yy <= by1; ++yy) {
    const int lo = scratch.spanLo[yy - by0], n = scratch.spanHi[yy - by0] - lo + 1;
    const size_t at = static_cast<size_t>(yy - by0) * stride + margin_ + lo;
    const uint8_t* dp = dstRows_[yy] + (bx0 + lo) * 3;
    uint16_t *d0 = dstBox + at, *d1 = d0 + plane, *d2 = d1 + plane;
    for (int i = 0; i < n; ++i) {
      d0[i] = dp[3 * i];
      d1[i] = dp[3 * i + 1];
      d2[i] = dp[3 * i + 2];
    }
  }

  // The rows before the cut lay every lane, so they count nothing; the cut
  // row counts from where the stroke's count stood before it.
  lanes::Stroke whole = plan.stroke;
  whole.budgeted = false;
  for (int s = 1; s <= std::min(steps, plan.cutStep); ++s) {
    const int px = (x2 * s + (steps - s) * x1) / steps;
    const int py = (y2 * s + (steps - s) * y1) / steps;
    const int yy0 = std::max(py - ry, by0);
    const int yy1 = std::min(py + ry - 1, s == plan.cutStep ? std::min(by1, plan.cutRow) : by1);
    // Lanes beyond the side edges lie in the copy's margins; only stamps
    // near an edge need to mask them.
    const bool edge = px - rx < 0 || px + rx - 1 > w_ - 1;
    if (yy0 > yy1) continue;
    const uint8_t* sp = SourcePlane(0, yy0);
    uint16_t* dp = dstBox + static_cast<size_t>(yy0 - by0) * stride + margin_;
    lanes::Stamp stamp{rows.data() + ry,
                       scratch.kernel.data(),
                       yy0 - py,
                       yy1 - py,
                       {sp, sp + planeSize_, sp + 2 * planeSize_},
                       static_cast<ptrdiff_t>(planeStride_),
                       {dp, dp + plane, dp + 2 * plane},
                       stride,
                       px - bx0,
                       bx0,
                       boxW,
                       edge};
    const auto layStamp = wide_ ? lanes::LayWide : lanes::LayNarrow;
    // The cut row apart, as only it counts against the budget.
    const bool cut = s == plan.cutStep && yy1 == plan.cutRow;
    if (cut) --stamp.oy1;
    layStamp(stamp, whole, 0);
    if (cut) {
      const ptrdiff_t rowsOn = yy1 - yy0;
      stamp.oy0 = stamp.oy1 = yy1 - py;
      for (int c = 0; c < 3; ++c) {
        stamp.src[c] += rowsOn * stamp.srcStride;
        stamp.dst[c] += rowsOn * stamp.dstStride;
      }
      layStamp(stamp, plan.stroke, plan.cutOver);
    }
  }

  for (int yy = by0; yy <= by1; ++yy) {
    const int lo = scratch.spanLo[yy - by0], n = scratch.spanHi[yy - by0] - lo + 1;
    const size_t at = static_cast<size_t>(yy - by0) * stride + margin_ + lo;
    uint8_t* dp = dstRows_[yy] + (bx0 + lo) * 3;
    const uint16_t *d0 = dstBox + at, *d1 = d0 + plane, *d2 = d1 + plane;
    for (int i = 0; i < n; ++i) {
      dp[3 * i] = static_cast<uint8_t>(d0[i]);
      dp[3 * i + 1] = static_cast<uint8_t>(d1[i]);
      dp[3 * i + 2] = static_cast<uint8_t>(d2[i]);
    }
  }
}

// Whether laying stays within the budget, found without the canvas: the
// pixels that count against it are source pixels far from the stamp's
// colour there, stamp by stamp and row by row, and that colour lies
// between the stroke's base and rich colours channel by channel. So only
// pixels far enough from both ends can count, and the stamps are judged
// only over the columns of each box row that hold such pixels.
bool StrokePainter::Judge(Plan& plan, Scratch& scratch) const {
  const int bx0 = plan.bx0, bx1 = plan.bx1, by0 = plan.by0, by1 = plan.by1;
  const int boxW = bx1 - bx0 + 1, boxH = by1 - by0 + 1;
  // Pixels that can count, looked for only in the tiles whose values reach
  // that far: each box row needs only its first and its last, so it is
  // searched from both ends of those tiles' runs of columns.
  scratch.spanLo.assign(boxH, boxW);
  scratch.spanHi.assign(boxH, -1);
  std::vector<int>& runs = scratch.runs;  // first and last column of each run
  // The rows and columns of the box that hold pixels that can count.
  int top = boxH, bottom = -1, left = boxW, right = -1;
  for (int ty = by0 >> kTileShift; ty <= by1 >> kTileShift; ++ty) {
    runs.clear();
    for (int tx = bx0 >> kTileShift; tx <= bx1 >> kTileShift; ++tx) {
      const size_t t = (static_cast<size_t>(ty) * tileColumns_ + tx) * 3;
      if (!Reaches(plan, &tileLow_[t], &tileHigh_[t])) continue;
      const int x0 = std::max(tx << kTileShift, bx0), x1 = std::min(((tx + 1) << kTileShift) - 1, bx1);
      if (!runs.empty() && runs.back() == x0 - 1)
        runs.back() = x1;
      else
        runs.insert(runs.end(), {x0, x1});
    }
    if (runs.empty()) continue;
    for (int yy = std::max(ty << kTileShift, by0); yy <= std::min(((ty + 1) << kTileShift) - 1, by1); ++yy) {
      const uint8_t* row = srcRows_[yy];
      int lo = -1, hi = -1;
      for (size_t r = 0; r < runs.size() && lo < 0; r += 2)
        for (int x = runs[r]; x <= runs[r + 1]; ++x)
          if (Reaches(plan, row + 3 * x, row + 3 * x)) {
            lo = x;
            break;
          }
      if (lo < 0) continue;
      for (size_t r = runs.size(); hi < 0; r -= 2)
        for (int x = runs[r - 1]; x >= std::max(runs[r - 2], lo); --x)
          if (Reaches(plan, row + 3 * x, row + 3 * x)) {
            hi = x;
            break;
          }
      scratch.spanLo[yy - by0] = lo - bx0;
      scratch.spanHi[yy - by0] = hi - bx0;
      top = std::min(top, yy - by0);
      bottom = yy - by0;
      left = std::min(left, lo - bx0);
      right = std::max(right, hi - bx0);
    }
  }
  if (bottom < 0) return true;

  // Only the stamps' rows that reach those rows, and only the stamps whose
  // window meets them: the others count nothing.
  const int ry = plan.ry, rx = plan.rx;
  BuildStamp(plan, scratch, std::max(by0 + top - std::max(plan.y1, plan.y2), -ry),
             std::min(by0 + bottom - std::min(plan.y1, plan.y2), ry - 1));
  const std::vector<StampRow>& rows = scratch.rows;
  int64_t over = 0;
  for (int s = 1; s <= plan.steps; ++s) {
    const int px = (plan.x2 * s + (plan.steps - s) * plan.x1) / plan.steps;
    const int py = (plan.y2 * s + (plan.steps - s) * plan.y1) / plan.steps;
    const int yy0 = std::max(py - ry, by0 + top), yy1 = std::min(by0 + bottom, py + ry - 1);
    if (yy0 > yy1 || px + rx - 1 < bx0 + left || px - rx > bx0 + right) continue;
    const uint8_t* sp = SourcePlane(0, yy0);
    const lanes::Stamp stamp{rows.data() + ry,
                             scratch.kernel.data(),
                             yy0 - py,
                             yy1 - py,
                             {sp, sp + planeSize_, sp + 2 * planeSize_},
                             static_cast<ptrdiff_t>(planeStride_),
                             {},
                             0,
                             px - bx0,
                             bx0,
                             boxW,
                             true};
    const int* lo = &scratch.spanLo[yy0 - by0];
    const int* hi = &scratch.spanHi[yy0 - by0];
    const int cut = (wide_ ? lanes::CountWide : lanes::CountNarrow)(stamp, lo, hi, plan.stroke.budget, over);
    if (cut <= stamp.oy1) {
      plan.cutStep = s;
      plan.cutRow = py + cut;
      plan.cutOver = over;
      return false;
    }
  }
  return true;
}

// The stamp's window row by row, from the first to the last pixel within
// `width` of the centre whose tip alpha is at least 15.
void StrokePainter::BuildStamp(const Plan& plan, Scratch& scratch, int oy0, int oy1) const {
  const int level = plan.level, rx = plan.rx, ry = plan.ry, divisor = plan.divisor;
  const int* base = plan.base;
  const int* rich = plan.rich;
  const int64_t radius2 = static_cast<int64_t>(plan.width) * plan.width;
  // The kernel keeps its size from stamp to stamp: only the lanes past a
  // row's span in the alpha and the valid field must be 0, as the other
  // fields of such lanes change nothing.
  std::vector<uint16_t>& kernel = scratch.kernel;
  size_t used = 0;
  scratch.rows.assign(2 * ry, StampRow{});
  for (int oy = oy0; oy <= oy1; ++oy) {
    const int64_t rest = radius2 - static_cast<int64_t>(oy) * oy;
    if (rest < 0) continue;
    int hw = static_cast<int>(std::sqrt(static_cast<double>(rest)));
    while (static_cast<int64_t>(hw) * hw > rest) --hw;
    while (static_cast<int64_t>(hw + 1) * (hw + 1) <= rest) ++hw;
    const uint16_t* tipAlpha = &tipFields_[kTipAlpha][static_cast<size_t>(halfH_ + oy) * tipW_ + halfW_];
    int lo = std::max(-rx, -hw), hi = std::min(rx - 1, hw);
    while (lo <= hi && tipAlpha[lo] < 15) ++lo;
    while (hi >= lo && tipAlpha[hi] < 15) --hi;
    if (lo > hi) continue;
    StampRow& row = scratch.rows[oy + ry];
    row.dx = lo;
    row.last = hi;
    row.first = static_cast<int>(used);
    row.lanes = (hi - lo + lanes::kNarrowest) / lanes::kNarrowest * lanes::kNarrowest;
    row.stride = (hi - lo + lanes::kWidest) / lanes::kWidest * lanes::kWidest;
    used += static_cast<size_t>(row.stride) * lanes::kFields;
    if (kernel.size() < used) kernel.resize(used);
    uint16_t* k = &kernel[row.first];
    const size_t at = static_cast<size_t>(halfH_ + oy) * tipW_ + halfW_ + lo;
    const size_t n = static_cast<size_t>(hi - lo + 1);
    uint16_t* alpha = k + lanes::kAlpha * row.stride;
    uint16_t* valid = k + lanes::kValid * row.stride;
    std::fill(std::copy_n(&tipFields_[level > 1700 ? kTipLaid : kTipLaid + divisor][at], n, alpha), alpha + row.stride,
              0);
    std::fill(std::copy_n(&tipFields_[kTipValid][at], n, valid), valid + row.stride, 0);
    std::copy_n(&tipFields_[kTipShade][at], n, k + lanes::kShade * row.stride);
    // (rich (256 - a) + base a) shr 8, rich being base or more. Lanes that
    // do not count get a colour too, which nothing reads.
    const uint16_t* a = &tipFields_[kTipAlpha][at];
    for (int c = 0; c < 3; ++c) {
      uint16_t* colour = k + (lanes::kColour + c) * row.stride;
      // span a + 255 stays within 16 bits, so the lanes work in 16 bits.
      const uint16_t top = static_cast<uint16_t>(rich[c]), span = static_cast<uint16_t>(rich[c] - base[c]);
      for (size_t i = 0; i < n; ++i)
        colour[i] = static_cast<uint16_t>(top - (static_cast<uint16_t>(static_cast<uint16_t>(span * a[i]) + 255) >> 8));
    }
  }
}

}  // namespace

namespace painting10 {

void LayEachStrokeAtOnce(bool atOnce) { noDeferring = atOnce; }

void UseJudgeAhead(JudgeAhead mode) { judgeAhead = mode; }

int64_t PlannedAttempts(int width, int height, int minSize, int iterations) {
  const int n = BatchesPerLevel(width, height);
  int64_t total = 0;
  int m = 0;
  for (int level = 1800 + std::min(iterations / 2, 50); level >= 4 * minSize; --level) {
    m = StrokeMultiplier(level, minSize, m);
    if (level % 2 == 0) total += static_cast<int64_t>(n) * (m * iterations / 40 + 1);
  }
  return total;
}

}  // namespace painting10

void RenderPainting10(RenderContext& ctx, TBitmap& src, TBitmap& dst, int minSize, int iterations, int abstraction,
                      int strength, int saturation) {
  RequireWorkBitmap(src, "RenderPainting10");
  if (&src == &dst) throw EInvalidGraphic("RenderPainting10: source and destination must be two bitmaps");
  RandSeed = 69006;
  const int w = src.Width(), h = src.Height();
  dst.Assign(src);
  dst.Fill(clWhite);

  StartPreview(ctx);
  ShowProgress(ctx, 0, 100, 1, 1);
  ChangeSaturation(ctx, src, (saturation - 128) * 100 / 128);

  const TBitmap& picture = ctx.Picture(Artwork::PaintBrush3D);
  if (picture.PixelFormat() != pf32bit || picture.Width() < 2 || picture.Height() < 2)
    throw EInvalidGraphic("RenderPainting10: the brush tip must be a 32-bit picture with alpha of at least 2 x 2");
  TBitmap tip;
  tip.Assign(picture);
  tip.SetAlphaFormat(afDefined);
  const int alphaScale = strength / 2 + 128;
  for (int y = 0; y < tip.Height(); ++y) {
    uint8_t* row = tip.ScanLine(y);
    for (int x = 0; x < tip.Width(); ++x)
      row[x * 4 + 3] = static_cast<uint8_t>(std::min(row[x * 4 + 3] * alphaScale / 255, 255));
  }

  // A stroke needs the 3 x 3 neighbourhood of its seed, and its seed lies
  // one pixel in from every edge.
  if (w >= 3 && h >= 3) {
    StrokePainter painter(ctx, src, dst, tip, minSize, abstraction, alphaScale);
    // The panel's preview paints a copy that nothing else reads meanwhile.
    painter.LayAlongside(ctx.PanelVisible());
    PreviewPace previewPace, resultPace;
    const int n = BatchesPerLevel(w, h);
    int m = 0, completed = 0;
    for (int level = 1800 + std::min(iterations / 2, 50); level >= 4 * minSize; --level) {
      m = StrokeMultiplier(level, minSize, m);
      for (int batch = 0; batch < n; ++batch) {
        if (level % 2 == 0) {
          if (ctx.StopRequested()) {
            painter.Flush();
            ShowProgress(ctx, 101, 100, 1, 1);
            return;
          }
          const int attempts = m * iterations / 40 + 1;
          completed = 0;
          for (int k = 0; k < attempts; ++k) {
            const bool inBudget = painter.Attempt(level, static_cast<int64_t>(n - batch - 1) * attempts + attempts - k);
            ctx.ProcessMessages();
            if (!inBudget) break;
            ++completed;
          }
        }
        if ((level + completed) % (35 - level / 120) == 0) {
          if (ctx.PanelVisible()) {
            if (previewPace.Due()) {
              painter.Flush();
              ShowEffectPreview(ctx, dst);
              DrawPreviewProgressLine(ctx, 1850 - level, 1850);
            }
          } else {
            // Laying what is kept back, to show it, costs a round of the
            // threads: a night sky came to some fourteen thousand rounds
            // of a few small strokes each. The event loop and the progress
            // still come at every point.
            if (resultPace.Due()) {
              painter.Flush();
              ctx.RefreshResultPane();
            }
            ctx.ProcessMessages();
            ShowProgress(ctx, 1850 - level, 1850 - 4 * minSize, 1, 1);
          }
        }
      }
    }
    painter.Flush();
  }
  for (int i = 0; i < 3; ++i) SharpenBitmap(dst);
  ShowProgress(ctx, 101, 100, 1, 1);
}

namespace {

// The run, the brush and the preview all draw with the panel's sliders.
void RenderPainting10WithSliders(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  RenderPainting10(ctx, src, dst, Slider(ctx, Painting10Slot::MinimumBrushSize),
                   Slider(ctx, Painting10Slot::Iterations), Slider(ctx, Painting10Slot::Abstraction),
                   Slider(ctx, Painting10Slot::Strength), Slider(ctx, Painting10Slot::Saturation));
}

// Painted straight into the result pane.
FullSizeOutcome Painting10FullSize(RenderContext& ctx) {
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap& result = ctx.ResultPane();
  result.Assign(ctx.SourcePane());
  ShowProgress(ctx, 0, 100, 1, 1);
  RenderPainting10WithSliders(ctx, work, result);
  ApplyFinishOptions(ctx, result, result);
  ShowProgress(ctx, 101, 100, 1, 1);
  return {};
}

}  // namespace

extern const EffectDescriptor Painting10Effect = {
    .Number = 28,
    .ListText = "Painting 10 (brushstrokes)",
    .ListEntry = {.Entry = 95, .How = ListEntryText::EveryCharacter, .Character = '7', .Text = "10"},
    .Defaults = {50, 50, 50, 130, 130},
    .Captions = {caption::MinimumBrushSize, caption::NumberOfIterations, caption::LevelOfAbstraction,
                 caption::StrengthOfEffect, caption::Saturation},
    .FullSize = Painting10FullSize,
    .Preview = FinishedFromCopies<RenderPainting10WithSliders>,
    .Brush = FinishedOverSource<RenderPainting10WithSliders>,
};
