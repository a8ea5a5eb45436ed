// The patch stage of Cartoon 1, arranged so a seed costs about what it
// paints rather than the area of its growth box. Late seeds grow rings over
// most of the picture (painted pixels neither match nor break a run), and a
// literal run writes a mark at every matching pixel of every ring, fills,
// scans and clears the whole box. Here:
// - a ring is decided from a short scan where the previous ring's longest
//   run lay; only when that is not enough is the ring scanned whole; the
//   lines of those short scans are asked for a few rings ahead, and where
//   the tolerance exceeds every colour's distance from the seed (late
//   seeds) the unpainted flags alone decide; elsewhere a word of 64 pixels
//   all near the seed colour, or all far, is told by its channels' ranges;
// - growth ends early once its region lies whole within the rings so far
//   and the square past them holds every leftover: on a dark, even ground
//   a seed's rings can go on to the picture's edge while what it paints
//   lies within a few dozen of them, and the rings beyond change nothing;
// - a ring's marks are not written: whether a pixel was marked is a pure
//   function of its ring, its colour and the painted state, so the region is
//   found by a search over that predicate, and the scratch picture keeps
//   only the marks that outlive their seed (dropped seeds, fill marks beyond
//   the cleared square), indexed by area;
// - the box scans walk the region and those leftovers; the hole fill counts
//   over the region's bounds; the result pane copy covers the small cells
//   that changed.
// The pixels, the painted count and the draws are those of the literal form
// (tests/effects/cartoon_reference.h).
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "imaging/prefetch.h"
#include "effects/sketch/cartoon.h"
#include "imaging/changed_cells.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

namespace cartoon {

namespace {

constexpr uint8_t MarkBlue = 0, MarkGreen = 127, MarkRed = 255;

inline bool IsWhite(const uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

// Flags per pixel.
class PixelBits {
 public:
  PixelBits(int w, int h) : w_(w), bits_((static_cast<size_t>(w) * h + 63) / 64) {}
  bool Test(int x, int y) const { return Test(Index(x, y)); }
  bool Test(size_t i) const { return (bits_[i >> 6] >> (i & 63)) & 1; }
  void Set(size_t i) { bits_[i >> 6] |= uint64_t{1} << (i & 63); }
  void Clear(size_t i) { bits_[i >> 6] &= ~(uint64_t{1} << (i & 63)); }
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * w_ + x; }
  const uint64_t* WordOf(int x, int y) const { return &bits_[Index(x, y) >> 6]; }

 private:
  int w_;
  std::vector<uint64_t> bits_;
};

// The non-white pixels of the scratch picture, by 64 x 64 cell.
class Leftovers {
 public:
  Leftovers(int w, int h)
      : cols_((w + 63) / 64),
        cells_(static_cast<size_t>(cols_) * ((h + 63) / 64)),
        inCellRow_((h + 63) / 64),
        at_(w, h) {}
  // (x, y) has just turned non-white.
  void Add(int x, int y) {
    cells_[Cell(x, y)].push_back(TPoint{x, y});
    ++inCellRow_[y >> 6];
    at_.Set(at_.Index(x, y));
  }
  // Whether (x, y) is an entry: the flags are read where the fill looks at
  // every neighbour, far fewer bytes than the scratch picture's.
  bool Holds(int x, int y) const { return at_.Test(x, y); }
  const uint64_t* WordOf(int x, int y) const { return at_.WordOf(x, y); }
  // The rectangle holding every entry; false when there are none. Rows of
  // cells without entries are passed over: a run keeps only a few.
  bool Bounds(int& x0, int& y0, int& x1, int& y1) const {
    bool any = false;
    for (size_t cy = 0; cy < inCellRow_.size(); ++cy) {
      if (inCellRow_[cy] == 0) continue;
      for (int cx = 0; cx < cols_; ++cx)
        for (const Pos& p : cells_[cy * cols_ + cx]) {
          if (!any) {
            x0 = x1 = p.X;
            y0 = y1 = p.Y;
            any = true;
          }
          x0 = std::min(x0, p.X);
          x1 = std::max(x1, p.X);
          y0 = std::min(y0, p.Y);
          y1 = std::max(y1, p.Y);
        }
    }
    return any;
  }
  // Calls f(x, y) for each entry inside columns x0..x1, rows y0..y1.
  template <class F>
  void ForEachIn(int x0, int y0, int x1, int y1, F f) const {
    for (int cy = y0 >> 6; cy <= y1 >> 6; ++cy)
      if (inCellRow_[cy] != 0)
        for (int cx = x0 >> 6; cx <= x1 >> 6; ++cx)
          for (const Pos& p : cells_[static_cast<size_t>(cy) * cols_ + cx])
            if (p.X >= x0 && p.X <= x1 && p.Y >= y0 && p.Y <= y1) f(p.X, p.Y);
  }
  // Drops the entries inside the rectangle, calling f(x, y) for each.
  template <class F>
  void RemoveIn(int x0, int y0, int x1, int y1, F f) {
    for (int cy = y0 >> 6; cy <= y1 >> 6; ++cy)
      for (int cx = x0 >> 6; cx <= x1 >> 6 && inCellRow_[cy] != 0; ++cx) {
        std::vector<Pos>& cell = cells_[static_cast<size_t>(cy) * cols_ + cx];
        size_t kept = 0;
        for (const Pos& p : cell) {
          if (p.X >= x0 && p.X <= x1 && p.Y >= y0 && p.Y <= y1) {
            f(p.X, p.Y);
            --inCellRow_[cy];
            at_.Clear(at_.Index(p.X, p.Y));
          } else
            cell[kept++] = p;
        }
        cell.resize(kept);
      }
  }

 private:
  using Pos = TPoint;
  size_t Cell(int x, int y) const { return static_cast<size_t>(y >> 6) * cols_ + (x >> 6); }
  int cols_;
  std::vector<std::vector<Pos>> cells_;
  std::vector<int> inCellRow_;  // entries in each row of cells
  PixelBits at_;
};

// The least and greatest of each channel over a word's 64 pixels of a row
// or a column (B, G, R): a colour's distance from every pixel of the word
// lies between two bounds worked out from them.
struct WordRange {
  uint8_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  void Take(const uint8_t* c) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
  // No pixel lies nearer than this, none farther than the second.
  int Nearest(const int v[3]) const {
    int d = 0;
    for (int k = 0; k < 3; ++k) d += v[k] < lo[k] ? lo[k] - v[k] : (v[k] > hi[k] ? v[k] - hi[k] : 0);
    return d;
  }
  int Farthest(const int v[3]) const {
    int d = 0;
    for (int k = 0; k < 3; ++k) d += std::max(hi[k] - v[k], v[k] - lo[k]);
    return d;
  }
};

class PatchStage {
 public:
  PatchStage(RenderContext& ctx, const TBitmap& source, TBitmap& destination, TBitmap& scratch)
      : ctx_(ctx),
        destination_(destination),
        w_(source.Width()),
        h_(source.Height()),
        src_(h_),
        dst_(h_),
        scr_(h_),
        region_(w_, h_),
        green_(w_, h_),
        leftovers_(w_, h_),
        changed_(w_, h_),
        rowWords_((w_ + 63) / 64),
        columnWords_((h_ + 63) / 64),
        unpaintedInRow_(static_cast<size_t>(rowWords_) * h_),
        unpaintedInColumn_(static_cast<size_t>(columnWords_) * w_),
        rowRanges_(static_cast<size_t>(rowWords_) * h_),
        columnRanges_(static_cast<size_t>(columnWords_) * w_),
        byColumn_(new uint32_t[static_cast<size_t>(w_) * h_]) {  // every pixel written below
    for (int y = 0; y < h_; ++y) {
      src_[y] = source.ScanLine(y);
      dst_[y] = destination.ScanLine(y);
      scr_[y] = scratch.ScanLine(y);
    }
    // Blocks of 64 rows on all threads: a block alone writes its rows' words
    // of the row flags and ranges, its word of each column's flags and
    // ranges and its stretch of each column, which it writes column by
    // column.
    ParallelRows((h_ + 63) / 64, std::max(1, (1 << 16) / (64 * std::max(w_, 1))), [&](int b0, int b1) {
      for (int b = b0; b < b1; ++b) {
        const int y0 = 64 * b, y1 = std::min(h_, y0 + 64);
        for (int x = 0; x < w_; ++x) {
          uint32_t* column = &byColumn_[static_cast<size_t>(x) * h_];
          WordRange& range = columnRanges_[static_cast<size_t>(x) * columnWords_ + b];
          for (int y = y0; y < y1; ++y) {
            const uint8_t* c = src_[y] + 3 * x;
            column[y] = c[0] | c[1] << 8 | c[2] << 16;
            range.Take(c);
            rowRanges_[static_cast<size_t>(y) * rowWords_ + (x >> 6)].Take(c);
            if (IsWhite(dst_[y] + 3 * x)) {
              unpaintedInRow_[static_cast<size_t>(y) * rowWords_ + (x >> 6)] |= uint64_t{1} << (x & 63);
              unpaintedInColumn_[static_cast<size_t>(x) * columnWords_ + b] |= uint64_t{1} << (y & 63);
            }
          }
        }
      }
    });
    // Marks left by earlier work on the scratch picture (none in a run):
    // looked for on all threads, then filed in order.
    std::atomic<bool> marked{false};
    ParallelRows(h_, BandRows(w_, 16), [&](int first, int end) {
      for (int y = first; y < end && !marked.load(std::memory_order_relaxed); ++y)
        for (int x = 0; x < w_; ++x)
          if (!IsWhite(scr_[y] + 3 * x)) {
            marked = true;
            break;
          }
    });
    if (marked)
      for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
          if (!IsWhite(scr_[y] + 3 * x)) leftovers_.Add(x, y);
  }

  bool Run(int64_t& painted) {
    painted_ = 0;
    const int64_t pixels = static_cast<int64_t>(w_) * h_;
    const int64_t coverageStep = PixelsPer(pixels, 140), progressStep = PixelsPer(pixels, 100);
    const int64_t lastSeed = static_cast<int64_t>(w_ + h_) * 100;
    changed_.All();
    for (int64_t l = 0; l <= lastSeed; ++l) {
      if (!FindSeed()) break;
      if (painted_ / coverageStep > Slider(ctx_, Cartoon1Slot::Strength) / 2) break;
      const int simplification = Slider(ctx_, Cartoon1Slot::Simplification);
      loose_ = std::max(0, simplification / 8);
      strict_ = simplification;
      term_ = 1 + ((simplification + 1) * l) / (ctx_.Busy() ? 512 : 32);
      const uint8_t* c = src_[y_] + 3 * x_;
      b0_ = c[0];
      g0_ = c[1];
      r0_ = c[2];
      farthest_ = std::max(b0_, 255 - b0_) + std::max(g0_, 255 - g0_) + std::max(r0_, 255 - r0_);
      lastRing_ = std::max(std::max(x_, w_ - x_), std::max(y_, h_ - y_));
      FetchAround();
      n_ = Grow();
      marksTo_ = std::min(n_, lastRing_);

      if (!ctx_.PanelVisible()) ctx_.ProcessMessages();
      if (ctx_.StopRequested()) {
        painted = painted_;
        return false;
      }
      if (n_ < 4)
        KeepRingMarks();
      else
        PaintRegion();

      if (l % 150 == 0 && ResultPaneShown(ctx_))
        changed_.Flush([&](const TRect& r) { ctx_.ResultPane().Canvas().CopyRect(r, destination_.Canvas(), r); });
      if (l % 33 == 0 && !ctx_.PanelVisible()) ShowProgress(ctx_, static_cast<int>(painted_ / progressStep), 85, 1, 3);
    }
    painted = painted_;
    return true;
  }

 private:
  bool Unpainted(int x, int y) const {
    return (unpaintedInRow_[static_cast<size_t>(y) * rowWords_ + (x >> 6)] >> (x & 63)) & 1;
  }
  void Paint(int x, int y, const uint8_t* colour) {
    std::copy(colour, colour + 3, dst_[y] + 3 * x);
    unpaintedInRow_[static_cast<size_t>(y) * rowWords_ + (x >> 6)] &= ~(uint64_t{1} << (x & 63));
    unpaintedInColumn_[static_cast<size_t>(x) * columnWords_ + (y >> 6)] &= ~(uint64_t{1} << (y & 63));
  }
  int Distance(const uint8_t* s) const { return std::abs(s[0] - b0_) + std::abs(s[1] - g0_) + std::abs(s[2] - r0_); }
  int64_t Tolerance(int ring) const { return std::max(strict_ - ring, loose_) + term_; }
  bool IsSeed(int x, int y) const { return x == x_ && y == y_; }
  bool SeedIsMarkColour() const { return r0_ == MarkRed && g0_ == MarkGreen && b0_ == MarkBlue; }

  // Whether the seed's rings wrote its colour at (x, y).
  bool Matched(int x, int y) const {
    const int ring = std::max(std::abs(x - x_), std::abs(y - y_));
    if (ring < 1 || ring > marksTo_ || !Unpainted(x, y)) return false;
    const int64_t tolerance = Tolerance(ring);
    return tolerance > farthest_ || Distance(src_[y] + 3 * x) < tolerance;
  }
  // The seed's colour stands at (x, y) of the scratch picture before the fill.
  bool HoldsSeedColour(int x, int y) const {
    if (IsSeed(x, y) || Matched(x, y)) return true;
    if (!leftovers_.Holds(x, y)) return false;  // white there
    const uint8_t* m = scr_[y] + 3 * x;
    return m[0] == b0_ && m[1] == g0_ && m[2] == r0_;
  }

  // A seed lies anywhere, far from the last one, so the lines its first
  // rings and its fill read are all cold: asked for together, they arrive
  // at once rather than one after another as the rings reach them.
  void FetchAround() const {
    constexpr int Reach = 6;
    const int x0 = std::max(0, x_ - Reach), x1 = std::min(w_ - 1, x_ + Reach);
    const int y0 = std::max(0, y_ - Reach), y1 = std::min(h_ - 1, y_ + Reach);
    for (int y = y0; y <= y1; ++y) {
      Prefetch(src_[y] + 3 * x0);
      Prefetch(src_[y] + 3 * x1 + 2);
      Prefetch(&unpaintedInRow_[static_cast<size_t>(y) * rowWords_ + (x0 >> 6)]);
      Prefetch(region_.WordOf(x0, y));
      Prefetch(leftovers_.WordOf(x0, y));
    }
    for (int x = x0; x <= x1; ++x) {
      Prefetch(&unpaintedInColumn_[static_cast<size_t>(x) * columnWords_ + (y0 >> 6)]);
      Prefetch(&byColumn_[static_cast<size_t>(x) * h_ + y0]);
      Prefetch(&byColumn_[static_cast<size_t>(x) * h_ + y1]);
    }
  }

  bool FindSeed() {
    for (int miss = 0; miss < 151; ++miss) {
      x_ = Random(w_ - 1);
      y_ = Random(h_ - 1);
      const uint8_t* s = src_[y_] + 3 * x_;
      if (Unpainted(x_, y_) && (s[0] < 250 || s[1] < 250 || s[2] < 250)) return true;
    }
    return false;
  }

  // Longest run of matching pixels along one side of a ring, over
  // positions from..to; painted pixels are passed over. Stops once the run
  // reaches `enough`. Gives the run's first and last position.
  template <bool Row>
  int ScanSide(int fixed, int from, int to, int64_t tolerance, int enough, int& first, int& last) const {
    int run = 0, best = 0, start = from;
    first = last = from;
    if (tolerance > farthest_) return CountSide<Row>(fixed, from, to, enough, first, last);
    // Painted pixels are passed over a word of flags at a time; the colours
    // of a column side lie next to each other in the column copy.
    const uint64_t* unpainted = Row ? &unpaintedInRow_[static_cast<size_t>(fixed) * rowWords_]
                                    : &unpaintedInColumn_[static_cast<size_t>(fixed) * columnWords_];
    const WordRange* ranges = Row ? &rowRanges_[static_cast<size_t>(fixed) * rowWords_]
                                  : &columnRanges_[static_cast<size_t>(fixed) * columnWords_];
    const int seed[3] = {b0_, g0_, r0_};
    for (int word = from >> 6; word <= to >> 6; ++word) {
      uint64_t bits = unpainted[word];
      if (word == from >> 6) bits &= ~uint64_t{0} << (from & 63);
      if (word == to >> 6 && (to & 63) != 63) bits &= (uint64_t{1} << ((to & 63) + 1)) - 1;
      if (bits == 0) continue;
      // A word whose every pixel matches, or none, is told by its ranges:
      // on an even ground most are.
      if (ranges[word].Farthest(seed) < tolerance) {
        if (run == 0) start = word * 64 + std::countr_zero(bits);
        run += std::popcount(bits);
        if (run > best) {
          best = std::min(run, enough);
          first = start;
          last = word * 64 + 63 - std::countl_zero(bits);
          if (best >= enough) return best;
        }
        continue;
      }
      if (ranges[word].Nearest(seed) >= tolerance) {
        run = 0;
        continue;
      }
      for (; bits; bits &= bits - 1) {
        const int i = word * 64 + std::countr_zero(bits);
        int d;
        if (Row) {
          d = Distance(src_[fixed] + 3 * i);
        } else {
          const uint32_t v = byColumn_[static_cast<size_t>(fixed) * h_ + i];
          d = std::abs(static_cast<int>(v & 255) - b0_) + std::abs(static_cast<int>((v >> 8) & 255) - g0_) +
              std::abs(static_cast<int>(v >> 16) - r0_);
        }
        if (d < tolerance) {
          if (run++ == 0) start = i;
          if (run > best) {
            best = run;
            first = start;
            last = i;
            if (best >= enough) return best;
          }
        } else {
          run = 0;
        }
      }
    }
    return best;
  }
  // ScanSide when every colour matches: the run is the side's unpainted
  // pixels, counted a word at a time without reading the source.
  template <bool Row>
  int CountSide(int fixed, int from, int to, int enough, int& first, int& last) const {
    const uint64_t* unpainted = Row ? &unpaintedInRow_[static_cast<size_t>(fixed) * rowWords_]
                                    : &unpaintedInColumn_[static_cast<size_t>(fixed) * columnWords_];
    int run = 0;
    for (int word = from >> 6; word <= to >> 6; ++word) {
      uint64_t bits = unpainted[word];
      if (word == from >> 6) bits &= ~uint64_t{0} << (from & 63);
      if (word == to >> 6 && (to & 63) != 63) bits &= (uint64_t{1} << ((to & 63) + 1)) - 1;
      if (bits == 0) continue;
      if (run == 0) first = word * 64 + std::countr_zero(bits);
      const int count = std::popcount(bits);
      if (run + count < enough) {
        run += count;
        last = word * 64 + 63 - std::countl_zero(bits);
        continue;
      }
      for (int k = enough - run; k > 1; --k) bits &= bits - 1;
      last = word * 64 + std::countr_zero(bits);
      return enough;
    }
    return run;
  }
  int ScanSide(int side, int fixed, int from, int to, int64_t tolerance, int enough, int& first, int& last) const {
    return side < 2 ? ScanSide<true>(fixed, from, to, tolerance, enough, first, last)
                    : ScanSide<false>(fixed, from, to, tolerance, enough, first, last);
  }

  // Where a side's longest run lay in the last ring, and its length.
  struct Hint {
    bool valid;
    int first, last, best;
  };

  // Each ring's sides lie in other rows and columns of memory, so a ring
  // would wait for its reads: the lines where ring n's sides will be
  // scanned first, near the runs the last ring found, are asked for a few
  // rings ahead, for as many sides as those runs took to reach `need`.
  static constexpr int RingsAhead = 6;
  void FetchAhead(int n, const Hint hints[4], int need) const {
    const int fixed[4] = {y_ - n, y_ + n, x_ - n, x_ + n};
    for (int s = 0, found = 0; s < 4 && found < need; ++s) {
      if (!hints[s].valid) continue;
      found += hints[s].best;
      const bool row = s < 2;
      if (fixed[s] < 0 || fixed[s] >= (row ? h_ : w_)) continue;
      const int a = hints[s].first, b = hints[s].last;
      if (row) {
        const uint64_t* unpainted = &unpaintedInRow_[static_cast<size_t>(fixed[s]) * rowWords_];
        Prefetch(unpainted + (a >> 6));
        Prefetch(unpainted + (b >> 6));
        Prefetch(src_[fixed[s]] + 3 * a);
        Prefetch(src_[fixed[s]] + 3 * b + 2);
      } else {
        const uint64_t* unpainted = &unpaintedInColumn_[static_cast<size_t>(fixed[s]) * columnWords_];
        Prefetch(unpainted + (a >> 6));
        Prefetch(unpainted + (b >> 6));
        const uint32_t* column = &byColumn_[static_cast<size_t>(fixed[s]) * h_];
        Prefetch(column + a);
        Prefetch(column + b);
      }
    }
  }

  // The ring at which growth stops, or the last ring plus one. A ring goes
  // on when its four sides' longest runs add up to 4 (rings below 20) or 11;
  // runs found near the previous ring's longest runs are a lower bound of
  // the sum, and the ring is scanned whole only when they fall short.
  // Growth may also end early at a ring that paints as the true end would
  // (see Settled); the ring returned then is one past it.
  int Grow() {
    Hint hints[4] = {};
    regionStarted_ = regionFound_ = false;
    int check = SeedIsMarkColour() ? -1 : 8;
    for (int n = 1; n <= lastRing_; ++n) {
      if (n - 1 == check) {
        if (Settled(n - 1)) return n;
        check = regionFound_ ? stopAt_ : 2 * check;
      }
      const int64_t tolerance = Tolerance(n);
      const int need = n < 20 ? 4 : 11;
      FetchAhead(n + RingsAhead, hints, need);
      const int fixed[4] = {y_ - n, y_ + n, x_ - n, x_ + n};
      int from[4], to[4];
      bool inside[4];
      for (int s = 0; s < 4; ++s) {
        const bool row = s < 2;
        inside[s] = fixed[s] >= 0 && fixed[s] < (row ? h_ : w_);
        const int centre = row ? x_ : y_, limit = row ? w_ : h_;
        from[s] = std::max(0, centre - n);
        to[s] = std::min(limit - 1, centre + n);
      }
      int found = 0;
      for (int s = 0; s < 4 && found < need; ++s) {
        if (!inside[s] || !hints[s].valid) continue;
        const int a = std::max(from[s], hints[s].first - 2), b = std::min(to[s], hints[s].last + 2);
        int first = a, last = a;
        const int best = a <= b ? ScanSide(s, fixed[s], a, b, tolerance, need - found, first, last) : 0;
        hints[s] = {best > 0, first, last, best};
        found += best;
      }
      if (found >= need) continue;
      found = 0;
      for (int s = 0; s < 4 && found < need; ++s) {
        if (!inside[s]) {
          hints[s].valid = false;
          continue;
        }
        int first, last;
        const int best = ScanSide(s, fixed[s], from[s], to[s], tolerance, need - found, first, last);
        hints[s] = {best > 0, first, last, best};
        found += best;
      }
      if (found < need) return n;
    }
    return lastRing_ + 1;
  }

  // Whether rings 1..m having gone on settles what the seed paints. A
  // seed's rings often go on far beyond its region (painted pixels are
  // passed over, so a dark ground with unpainted pixels scattered over it
  // keeps them going to the picture's edge), yet the end ring only matters
  // through the marks it adds to the region, the leftovers its box counts
  // and the leftovers its square clears. A region that stays within the
  // rings below m cannot take in marks of a later ring, since any 4-path out
  // to them passes ring m; then once the square past ring m covers every
  // leftover, ending there paints, counts and clears as the true end does.
  // The region is widened as the rings go on and kept for the paint.
  bool Settled(int m) {
    if (!regionFound_) {
      if (!regionStarted_) StartRegion();
      marksTo_ = m;
      if (!WidenRegion(m)) return false;
      regionFound_ = true;
      int farthest = 0, x0, y0, x1, y1;
      // The ring whose square (one wider to the left and top) first holds
      // each side of the leftovers' bounds.
      if (leftovers_.Bounds(x0, y0, x1, y1))
        farthest = std::max(std::max(x_ - x0 - 1, x1 - x_), std::max(y_ - y0 - 1, y1 - y_));
      stopAt_ = std::max(m, farthest - 1);
    }
    return m >= stopAt_;
  }

  // A dropped seed: its ring marks stay in the scratch picture.
  void KeepRingMarks() {
    for (int y = std::max(0, y_ - marksTo_); y <= std::min(h_ - 1, y_ + marksTo_); ++y)
      for (int x = std::max(0, x_ - marksTo_); x <= std::min(w_ - 1, x_ + marksTo_); ++x) {
        if (!Matched(x, y)) continue;
        uint8_t* m = scr_[y] + 3 * x;
        if (IsWhite(m)) leftovers_.Add(x, y);
        m[0] = static_cast<uint8_t>(b0_);
        m[1] = static_cast<uint8_t>(g0_);
        m[2] = static_cast<uint8_t>(r0_);
      }
  }

  // The 4-connected area of the seed's colour around the seed, as the
  // surface fill would recolour it. A fill in the mark colour itself
  // changes nothing.
  void StartRegion() {
    regionStarted_ = true;
    region_list_.clear();
    floodAt_ = floodSide_ = floodRing_ = 0;
    if (SeedIsMarkColour()) return;
    region_.Set(region_.Index(x_, y_));
    region_list_.push_back({x_, y_});
  }
  // Widens the area until it is whole (true), or until it takes in a pixel
  // of ring `below` or beyond. It then waits, to go on with a later ring:
  // all it looked at lay within the rings below, whose marks are settled.
  bool WidenRegion(int below) {
    if (floodRing_ >= below) return false;
    for (; floodAt_ < region_list_.size(); ++floodAt_, floodSide_ = 0) {
      const auto [x, y] = region_list_[floodAt_];
      const int nx[4] = {x + 1, x - 1, x, x};
      const int ny[4] = {y, y, y + 1, y - 1};
      for (; floodSide_ < 4; ++floodSide_) {
        const int k = floodSide_;
        if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w_ || ny[k] >= h_) continue;
        const size_t at = region_.Index(nx[k], ny[k]);
        if (region_.Test(at) || !HoldsSeedColour(nx[k], ny[k])) continue;
        region_.Set(at);
        region_list_.push_back({nx[k], ny[k]});
        const int ring = std::max(std::abs(nx[k] - x_), std::abs(ny[k] - y_));
        if (ring >= below) {
          floodRing_ = ring;
          ++floodSide_;
          return false;
        }
      }
    }
    return true;
  }

  void PaintRegion() {
    if (!regionStarted_) StartRegion();
    WidenRegion(std::numeric_limits<int>::max());
    const int bx0 = std::max(0, x_ - n_), bx1 = std::min(w_ - 1, x_ + n_);
    const int by0 = std::max(0, y_ - n_), by1 = std::min(h_ - 1, y_ + n_);
    auto inBox = [&](int x, int y) { return x >= bx0 && x <= bx1 && y >= by0 && y <= by1; };

    // The marked pixels of the box.
    marked_.clear();
    for (const TPoint& p : region_list_)
      if (inBox(p.X, p.Y)) marked_.push_back(p);
    if (SeedIsMarkColour()) {
      // Every ring mark is a mark: walk the box.
      for (int y = by0; y <= by1; ++y)
        for (int x = bx0; x <= bx1; ++x)
          if (IsSeed(x, y) || Matched(x, y)) marked_.push_back({x, y});
    }
    leftovers_.ForEachIn(bx0, by0, bx1, by1, [&](int x, int y) {
      if (IsSeed(x, y) || Matched(x, y) || region_.Test(x, y)) return;
      const uint8_t* m = scr_[y] + 3 * x;
      if (m[0] == MarkBlue && m[1] == MarkGreen && m[2] == MarkRed) marked_.push_back({x, y});
    });

    int64_t sums[3] = {0, 0, 0};
    for (const TPoint& p : marked_) {
      const uint8_t* s = src_[p.Y] + 3 * p.X;
      for (int c = 0; c < 3; ++c) sums[c] += s[c];
    }
    const int64_t count = 1 + static_cast<int64_t>(marked_.size());
    uint8_t mean[3];
    for (int c = 0; c < 3; ++c) mean[c] = static_cast<uint8_t>(std::min<int64_t>(254, sums[c] / count));
    const ScanBounds bounds = MarkedScanBounds(marked_, w_, h_);
    const int minX = bounds.MinX, maxX = bounds.MaxX, minY = bounds.MinY, maxY = bounds.MaxY;

    // Decide the hole fill before any paint: it reads the painted state.
    holes_.clear();
    if (minX + 2 <= maxX - 2 && minY + 2 <= maxY - 2) FindHoles(minX, maxX, minY, maxY);

    for (const TPoint& p : marked_)
      if (p.X >= minX && p.X <= maxX && p.Y >= minY && p.Y <= maxY) {
        Paint(p.X, p.Y, mean);
        ++painted_;
      }
    for (const TPoint& p : holes_) Paint(p.X, p.Y, mean);
    if (minX <= maxX && minY <= maxY) changed_.Touch(minX, minY, maxX, maxY);

    // The white square over the grown area; fill marks beyond it stay.
    const int cx0 = std::max(0, x_ - n_ - 1), cx1 = std::min(w_ - 1, x_ + n_);
    const int cy0 = std::max(0, y_ - n_ - 1), cy1 = std::min(h_ - 1, y_ + n_);
    for (const TPoint& p : region_list_) {
      if (p.X < cx0 || p.X > cx1 || p.Y < cy0 || p.Y > cy1) {
        uint8_t* m = scr_[p.Y] + 3 * p.X;
        m[0] = MarkBlue;
        m[1] = MarkGreen;
        m[2] = MarkRed;
      }
      region_.Clear(region_.Index(p.X, p.Y));
    }
    if (cx0 <= cx1 && cy0 <= cy1)
      leftovers_.RemoveIn(cx0, cy0, cx1, cy1, [&](int x, int y) { std::fill_n(scr_[y] + 3 * x, 3, uint8_t{255}); });
  }

  // The hole fill's pixels: white after the fill, inside the bounds less 2,
  // with 8 or more pixels of green 127 in their 5 x 5 neighbourhood.
  void FindHoles(int minX, int maxX, int minY, int maxY) {
    greenList_.clear();
    auto setGreen = [&](int x, int y) {
      const size_t at = green_.Index(x, y);
      if (green_.Test(at)) return;
      green_.Set(at);
      greenList_.push_back(at);
    };
    auto inBounds = [&](int x, int y) { return x >= minX && x <= maxX && y >= minY && y <= maxY; };
    for (const TPoint& p : region_list_)
      if (inBounds(p.X, p.Y)) setGreen(p.X, p.Y);
    if (g0_ == MarkGreen) {
      // The seed's own colour counts: every ring mark in the bounds.
      for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x)
          if (IsSeed(x, y) || Matched(x, y)) setGreen(x, y);
    }
    leftovers_.ForEachIn(minX, minY, maxX, maxY, [&](int x, int y) {
      if (IsSeed(x, y) || Matched(x, y)) return;
      if (scr_[y][3 * x + 1] == MarkGreen) setGreen(x, y);
    });

    // 5 x 5 counts: column sums over the five rows, slid down the rows.
    const int width = maxX - minX + 1;
    colSums_.assign(width, 0);
    for (int y = minY; y <= minY + 4; ++y)
      for (int x = minX; x <= maxX; ++x) colSums_[x - minX] += green_.Test(x, y);
    for (int y = minY + 2; y <= maxY - 2; ++y) {
      if (y > minY + 2)
        for (int x = minX; x <= maxX; ++x) colSums_[x - minX] += green_.Test(x, y + 2) - green_.Test(x, y - 3);
      int count = 0;
      for (int i = 0; i < 5; ++i) count += colSums_[i];
      for (int x = minX + 2; x <= maxX - 2; ++x) {
        if (x > minX + 2) count += colSums_[x + 2 - minX] - colSums_[x - 3 - minX];
        if (count < 8 || region_.Test(x, y) || IsSeed(x, y) || Matched(x, y) || !IsWhite(scr_[y] + 3 * x)) continue;
        holes_.push_back({x, y});
      }
    }
    for (size_t at : greenList_) green_.Clear(at);
  }

  RenderContext& ctx_;
  TBitmap& destination_;
  const int w_, h_;
  std::vector<const uint8_t*> src_;
  std::vector<uint8_t*> dst_, scr_;
  PixelBits region_, green_;
  Leftovers leftovers_;
  ChangedCells changed_;
  std::vector<TPoint> region_list_, marked_, holes_;
  std::vector<size_t> greenList_;
  std::vector<int> colSums_;
  // Flags of the pixels still unpainted, by row and by column, and the
  // source colours column by column, for the ring scans.
  int rowWords_, columnWords_;
  std::vector<uint64_t> unpaintedInRow_, unpaintedInColumn_;
  std::vector<WordRange> rowRanges_, columnRanges_;  // of each word of the row and column flags
  std::unique_ptr<uint32_t[]> byColumn_;             // the source's pixels, column after column
  int64_t painted_ = 0;

  // The current seed.
  int x_ = 0, y_ = 0, b0_ = 0, g0_ = 0, r0_ = 0;
  // The largest distance any colour lies from the seed's: every colour
  // matches at a tolerance above it, as late seeds' tolerances are.
  int farthest_ = 0;
  int strict_ = 0, loose_ = 0, lastRing_ = 0;
  int64_t term_ = 0;
  int n_ = 0, marksTo_ = 0;
  // The region as far as growth has widened it, whether it is whole, and
  // the ring growth may end at then.
  bool regionStarted_ = false, regionFound_ = false;
  int stopAt_ = 0;
  // Where the widening goes on: the pixel whose neighbours it was looking
  // at, the next of them, and the farthest ring taken in.
  size_t floodAt_ = 0;
  int floodSide_ = 0, floodRing_ = 0;
};

}  // namespace

ScanBounds MarkedScanBounds(std::vector<TPoint>& marked, int w, int h) {
  ScanBounds b{w, 1, h, 1};
  if (marked.empty()) return b;
  int minCol = w, maxCol = 0, minRow = h, maxRow = -1;
  for (const TPoint& p : marked) {
    minCol = std::min(minCol, p.X);
    maxCol = std::max(maxCol, p.X);
    minRow = std::min(minRow, p.Y);
    maxRow = std::max(maxRow, p.Y);
  }
  // The first pixel of the scan: the leftmost column's top one.
  int firstRow = h, atMaxRow = 0;
  for (const TPoint& p : marked) {
    if (p.X == minCol) firstRow = std::min(firstRow, p.Y);
    atMaxRow += p.Y == maxRow;
  }
  b.MinX = minCol;
  if (marked.size() >= 2) b.MaxX = std::max(1, maxCol);
  b.MinY = minRow;
  if (atMaxRow >= 2 || firstRow != maxRow) {
    b.MaxY = std::max(1, maxRow);
    return b;
  }
  std::sort(marked.begin(), marked.end(),
            [](const TPoint& a, const TPoint& c) { return a.X != c.X ? a.X < c.X : a.Y < c.Y; });
  b.MinY = h;
  for (const TPoint& p : marked) {
    if (p.Y < b.MinY)
      b.MinY = p.Y;
    else if (p.Y > b.MaxY)
      b.MaxY = p.Y;
  }
  return b;
}

bool PaintPatches(RenderContext& ctx, const TBitmap& source, TBitmap& destination, TBitmap& scratch, int64_t& painted) {
  painted = 0;
  if (source.Width() == 0 || source.Height() == 0) return true;
  PatchStage stage(ctx, source, destination, scratch);
  return stage.Run(painted);
}

}  // namespace cartoon
