// The effects "Pixelation" and "Colored dots".
#include "effects/painting/pixelation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/captions.h"
#include "effects/chains.h"
#include "effects/painting/byte_sums.h"
#include "effects/painting/pixelation_internal.h"
#include "imaging/blocks.h"
#include "imaging/finish.h"
#include "imaging/parallel.h"
#include "imaging/prefetch.h"
#include "imaging/progress.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {

bool roundsAlways = false;

// The threads of the rounds of places: a round lasts a fraction of a
// millisecond, and beyond eight threads their wake-ups cost more processor
// time than they save.
int RoundThreads() { return std::min(WorkerThreads(), 8); }

// The result pane shows the work of a full-size run; the preview and the
// manual brush leave it alone.
bool ResultShown(const RenderContext& ctx) { return ctx.Busy() && !ctx.ManualBrushActive(); }

// The window test's first figures, over `count` pixels. A place can only be
// blank when the drawing's bytes there average above 250, each channel sum
// at 251 * count or more.
bool MaybeBlank(int64_t drawn, int64_t count) { return drawn >= 3 * 251 * count; }
// The shape is painted when the detail div count stays below this.
int64_t Room(int64_t err, int64_t count, int level) { return err / count - level - 15; }
// Whether the window is still open after its first figures: maybe blank, or
// Room above 0, which without the division is err >= (level + 16) * count.
bool Open(int64_t err, int64_t drawn, int64_t count, int level) {
  return MaybeBlank(drawn, count) || err >= (level + 16) * count;
}

// A table's bytes, not cleared (each build writes every entry it reads),
// from the pictures' own store: freed, the blocks are kept for the next run
// or preview of the same size, which takes them back instead of fresh pages
// the system must clear first (a 12-megapixel picture's tables take about
// 200 MB).
using TableStore = PixelStore;

// The error (source against drawing) and the drawing's bytes summed over
// every top-left rectangle of each 64 x 64 tile of the picture, kept up to
// date as shapes are painted: a window's first figures take four reads in
// each tile it meets (windows are at most 55 pixels across, so at most four
// tiles), and a painted box rewrites only the sums of the tiles it meets, at
// and below and right of it within each. A tile's sums stay under 2^32.
class TileSums {
 public:
  static constexpr int Side = 64;
  struct Pair {
    uint32_t err, drawn;
  };
  // All tiles, on all threads.
  explicit TileSums(const ShapeRows& rows)
      : rows_(rows),
        tw_((rows.w + Side - 1) / Side),
        th_((rows.h + Side - 1) / Side),
        memory_(static_cast<size_t>(tw_) * th_ * Entries * sizeof(Pair)),
        marks_(static_cast<size_t>(tw_) * th_) {
    tiles_ = reinterpret_cast<Pair*>(memory_.data());
    ParallelRows(th_, 1, [&](int ty0, int ty1) {
      for (int ty = ty0; ty < ty1; ++ty)
        for (int tx = 0; tx < tw_; ++tx) {
          Pair* tile = Tile(tx, ty);
          std::fill(tile, tile + Stride, Pair{0, 0});
          Rows(tx, ty, 0, 0);
        }
    });
  }
  // Pixels [x0, x1] x [y0, y1], inside the picture.
  Pair Window(int x0, int y0, int x1, int y1) const {
    Pair sum{0, 0};
    ForCorners(x0, y0, x1, y1, [&](const Pair& e, bool plus) {
      sum = plus ? Pair{sum.err + e.err, sum.drawn + e.drawn} : Pair{sum.err - e.err, sum.drawn - e.drawn};
    });
    return sum;
  }
  // The entries Window reads.
  void Fetch(int x0, int y0, int x1, int y1) const {
    ForCorners(x0, y0, x1, y1, [](const Pair& e, bool) { Prefetch(&e); });
  }
  // The drawing changed within pixels [x0, x1] x [y0, y1] (clipped here to
  // the picture): the change is kept until Settle takes it into the sums.
  void Repaint(int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, rows_.w - 1), y1 = std::min(y1, rows_.h - 1);
    if (x0 > x1 || y0 > y1) return;
    changes_.push_back({x0, y0, x1, y1});
    for (int ty = y0 / Side; ty <= y1 / Side; ++ty)
      for (int tx = x0 / Side; tx <= x1 / Side; ++tx) {
        const Box part{std::max(x0 - tx * Side, 0), std::max(y0 - ty * Side, 0), std::min(x1 - tx * Side, Side - 1),
                       std::min(y1 - ty * Side, Side - 1)};
        Box& mark = marks_[static_cast<size_t>(ty) * tw_ + tx];
        if (!Marked(mark)) {
          mark = part;
          marked_.push_back(ty * tw_ + tx);
        } else {
          mark = {std::min(mark.x0, part.x0), std::min(mark.y0, part.y0), std::max(mark.x1, part.x1),
                  std::max(mark.y1, part.y1)};
        }
      }
  }
  // Whether pixels [x0, x1] x [y0, y1] (inside the picture) meet a change
  // that Settle has not yet taken in: the tiles' marks first, as most
  // windows meet none, then the changes themselves.
  bool Stale(int x0, int y0, int x1, int y1) const {
    if (changes_.empty()) return false;
    bool marked = false;
    for (int ty = y0 / Side; ty <= y1 / Side; ++ty)
      for (int tx = x0 / Side; tx <= x1 / Side; ++tx) marked |= Marked(marks_[static_cast<size_t>(ty) * tw_ + tx]);
    if (!marked) return false;
    for (const Box& c : changes_)
      if (c.x0 <= x1 && x0 <= c.x1 && c.y0 <= y1 && y0 <= c.y1) return true;
    return false;
  }
  // Takes the changes since the last time into the sums, each tile they
  // met once, the tiles on the round threads.
  void Settle() {
    ParallelRowsQuick(RoundThreads(), static_cast<int>(marked_.size()), 4, [&](int first, int end) {
      for (int i = first; i < end; ++i) {
        const int at = marked_[i];
        const Box& m = marks_[at];
        if (i + 1 < end) FetchRows(marked_[i + 1]);
        Rows(at % tw_, at / tw_, m.x0, m.y0, m.x1, m.y1);
      }
    });
    for (const int at : marked_) marks_[at] = Box{};
    marked_.clear();
    changes_.clear();
  }

 private:
  struct Box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // empty: no change
  };
  static bool Marked(const Box& b) { return b.x0 <= b.x1; }
  // Asks into the second-level cache for what Rows reads of marked tile
  // `at`: its entries at and below the change, right of its left edge, and
  // the changed pixels. Each tile lies far from the last one rewritten, so
  // the next one's arrive while this one is rewritten.
  void FetchRows(int at) const {
    const Box& m = marks_[at];
    const int tx = at % tw_, ty = at / tw_;
    const Pair* tile = Tile(tx, ty);
    const int height = std::min(Side, rows_.h - ty * Side);
    constexpr int PairsPerLine = 64 / sizeof(Pair);
    for (int ly = m.y0; ly <= height; ++ly)
      for (int lx = m.x0; lx < Stride + PairsPerLine; lx += PairsPerLine)
        PrefetchToSecondCache(tile + ly * Stride + std::min(lx, Stride - 1));
    const int x0 = 3 * (tx * Side + m.x0), x1 = 3 * (tx * Side + m.x1) + 2;  // marks lie inside the picture
    for (int y = ty * Side + m.y0; y <= ty * Side + m.y1; ++y)
      for (int x = x0; x < x1 + 64; x += 64) {
        PrefetchToSecondCache(rows_.src[y] + std::min(x, x1));
        PrefetchToSecondCache(rows_.dst[y] + std::min(x, x1));
      }
  }
  static constexpr int Stride = Side + 1;  // entry (lx, ly): the tile's pixels [0, lx) x [0, ly)
  static constexpr int Entries = Stride * Stride;
  Pair* Tile(int tx, int ty) { return tiles_ + (static_cast<size_t>(ty) * tw_ + tx) * Entries; }
  const Pair* Tile(int tx, int ty) const { return tiles_ + (static_cast<size_t>(ty) * tw_ + tx) * Entries; }
  // f(entry, added) for the entries whose sum with signs gives pixels [x0,
  // x1] x [y0, y1]: in each tile the window meets, the corners of its part
  // but those on the tile's zero row and column.
  template <class F>
  void ForCorners(int x0, int y0, int x1, int y1, F f) const {
    const int tx0 = x0 / Side, ty0 = y0 / Side, tx1 = x1 / Side, ty1 = y1 / Side;
    const auto part = [&](int tx, int ty, int lx0, int ly0, int lx1, int ly1) {
      const Pair *tile = Tile(tx, ty), *top = tile + ly0 * Stride, *bottom = tile + ly1 * Stride;
      f(bottom[lx1], true);
      if (ly0 > 0) f(top[lx1], false);
      if (lx0 > 0) {
        f(bottom[lx0], false);
        if (ly0 > 0) f(top[lx0], true);
      }
    };
    if (tx0 == tx1 && ty0 == ty1)  // most windows lie in one tile
      return part(tx0, ty0, x0 - tx0 * Side, y0 - ty0 * Side, x1 - tx0 * Side + 1, y1 - ty0 * Side + 1);
    for (int ty = ty0; ty <= ty1; ++ty)
      for (int tx = tx0; tx <= tx1; ++tx)
        part(tx, ty, std::max(x0 - tx * Side, 0), std::max(y0 - ty * Side, 0), std::min(x1 - tx * Side, Side - 1) + 1,
             std::min(y1 - ty * Side, Side - 1) + 1);
  }
  // Rewrites tile (tx, ty)'s entries after its pixels [lx0, lx1] x [ly0,
  // ly1] changed: within those rows, the entries over the changed pixels from
  // the pixels and the ones right of them by the change the last of those
  // saw; the rows below by the change the last rewritten row saw in each
  // column. Entries left of lx0 or above ly0 hold. The build writes column 0.
  __attribute__((noinline)) void Rows(int tx, int ty, int lx0, int ly0, int lx1 = Side - 1, int ly1 = Side - 1) {
    Pair* tile = Tile(tx, ty);
    const int x0 = tx * Side, y0 = ty * Side;
    const int width = std::min(Side, rows_.w - x0), height = std::min(Side, rows_.h - y0);
    lx1 = std::min(lx1, width - 1), ly1 = std::min(ly1, height - 1);
    const bool below = ly1 + 1 < height;
    const int n = width - lx0;  // entries lx0 + 1 .. width of a row change
    // Entry row ly1 + 1 as it was.
    Pair before[Side] = {};
    if (below) std::copy_n(tile + (ly1 + 1) * Stride + lx0 + 1, n, before);
    for (int ly = ly0; ly <= ly1; ++ly) {
      Pair* out = tile + (ly + 1) * Stride;
      const Pair* above = out - Stride;
      if (lx0 == 0) out[0] = {0, 0};
      const uint8_t* s = rows_.src[y0 + ly] + 3 * x0;
      const uint8_t* d = rows_.dst[y0 + ly] + 3 * x0;
      // The entries after pixels [p0, p1) are rewritten from the pixels and
      // the entry before them (which holds left of lx0), those right of p1
      // by the change entry p1 saw.
      int p0 = lx0, p1 = lx1 + 1;
      // Sixteen pixels at a time where SSE2 is there, the last sixteen taken
      // again from the entries before them where the span is not a whole
      // number of them.
      const bool sixteens = Sixteens && width >= 16;
      if (sixteens && p1 - p0 < 16) p1 = std::min(width, p0 + 16), p0 = p1 - 16;
      const Pair right = p1 < width ? out[p1] : Pair{0, 0};  // as it was
      if (sixteens) {
        int c = p0;
        for (; c + 16 <= p1; c += 16) Sixteen(s, d, above, out, c);
        if (c < p1) Sixteen(s, d, above, out, p1 - 16);
      } else {
        uint32_t err = out[p0].err - above[p0].err, drawn = out[p0].drawn - above[p0].drawn;
        for (int lx = p0; lx < p1; ++lx) {
          const uint8_t *sp = s + 3 * lx, *dp = d + 3 * lx;
          err += std::abs(sp[0] - dp[0]) + std::abs(sp[1] - dp[1]) + std::abs(sp[2] - dp[2]);
          drawn += dp[0] + dp[1] + dp[2];
          out[lx + 1] = {above[lx + 1].err + err, above[lx + 1].drawn + drawn};
        }
      }
      const Pair moved{out[p1].err - right.err, out[p1].drawn - right.drawn};
      AddToEntries(out + p1 + 1, width - p1, &moved, 0);
    }
    if (!below) return;
    Pair change[Side];
    const Pair* last = tile + (ly1 + 1) * Stride + lx0 + 1;
    for (int i = 0; i < n; ++i) change[i] = {last[i].err - before[i].err, last[i].drawn - before[i].drawn};
    for (int ly = ly1 + 1; ly < height; ++ly) AddToEntries(tile + (ly + 1) * Stride + lx0 + 1, n, change);
  }
#if defined(__SSE2__)
  static constexpr bool Sixteens = true;
  // Entries c + 1 .. c + 16 of entry row `out` from the tile row's pixels c
  // .. c + 15 (s, d: the row's first pixel in the tile), the entry before
  // them and the row above. The sums within the sixteen stay under 2^16.
  static void Sixteen(const uint8_t* s, const uint8_t* d, const Pair* above, Pair* out, int c) {
    using namespace byte_sums;
    __m128i diff[3], drawn[3];
    for (int k = 0; k < 3; ++k) {
      const __m128i dv = Load(d + 3 * c + 16 * k);
      diff[k] = AbsDiffBytes(Load(s + 3 * c + 16 * k), dv);
      drawn[k] = dv;
    }
    __m128i err[2], dr[2];
    PixelSums(diff, err[0], err[1]);
    PixelSums(drawn, dr[0], dr[1]);
    // Running sums along the sixteen, in 16-bit lanes.
    const auto run = [](__m128i v) {
      v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
      v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
      return _mm_add_epi16(v, _mm_slli_si128(v, 8));
    };
    const auto last = [](__m128i v) {  // lane 7 in every lane
      v = _mm_shufflehi_epi16(v, 0xFF);
      return _mm_unpackhi_epi64(v, v);
    };
    err[0] = run(err[0]), dr[0] = run(dr[0]);
    err[1] = _mm_add_epi16(run(err[1]), last(err[0])), dr[1] = _mm_add_epi16(run(dr[1]), last(dr[0]));
    const Pair start{out[c].err - above[c].err, out[c].drawn - above[c].drawn};
    const __m128i base = _mm_set_epi32(static_cast<int>(start.drawn), static_cast<int>(start.err),
                                       static_cast<int>(start.drawn), static_cast<int>(start.err));
    const __m128i zero = _mm_setzero_si128();
    for (int half = 0; half < 2; ++half) {
      // Pixel i's (err, drawn) as neighbouring 16-bit lanes, then 32-bit.
      const __m128i pairs[2] = {_mm_unpacklo_epi16(err[half], dr[half]), _mm_unpackhi_epi16(err[half], dr[half])};
      for (int q = 0; q < 4; ++q) {
        const __m128i v = q & 1 ? _mm_unpackhi_epi16(pairs[q >> 1], zero) : _mm_unpacklo_epi16(pairs[q >> 1], zero);
        const int at = c + 1 + 8 * half + 2 * q;
        const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_add_epi32(_mm_add_epi32(up, base), v));
      }
    }
  }
#else
  static constexpr bool Sixteens = false;
  static void Sixteen(const uint8_t*, const uint8_t*, const Pair*, Pair*, int) {}
#endif
  // out[i] += change[i] for i < n, two entries at a time where SSE2 is
  // there; `step` 0 adds change[0] to every entry.
  static void AddToEntries(Pair* out, int n, const Pair* change, int step = 1) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i same = _mm_set_epi32(static_cast<int>(change[0].drawn), static_cast<int>(change[0].err),
                                       static_cast<int>(change[0].drawn), static_cast<int>(change[0].err));
    for (; i + 2 <= n; i += 2) {
      __m128i* at = reinterpret_cast<__m128i*>(out + i);
      const __m128i c = step ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(change + i)) : same;
      _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), c));
    }
#endif
    for (; i < n; ++i) out[i] = {out[i].err + change[i * step].err, out[i].drawn + change[i * step].drawn};
  }

  const ShapeRows& rows_;
  int tw_, th_;
  TableStore memory_;
  Pair* tiles_ = nullptr;
  // The changes not yet settled, in pixels; each tile's bounds of them in
  // its own pixels, and the tiles so marked.
  std::vector<Box> changes_, marks_;
  std::vector<int> marked_;
};

// The source's channel sums over every top-left rectangle of the picture,
// the three packed 21 bits apart in one 64-bit word: the words wrap, but a
// window's sums (55 x 55 pixels at most, under 2^20 each) come out whole
// from the four reads, as the arithmetic is exact modulo 2^64.
class SourceSums {
 public:
  explicit SourceSums(const ShapeRows& rows)
      : stride_(rows.w + 1), memory_(static_cast<size_t>(stride_) * (rows.h + 1) * sizeof(uint64_t)) {
    const int w = rows.w, h = rows.h;
    table_ = reinterpret_cast<uint64_t*>(memory_.data());
    std::fill(table_, table_ + stride_, 0);
    // The rows' own running sums, then each column's down the rows.
    ParallelRows(h, BandRows(w, 1), [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        uint64_t* out = table_ + static_cast<size_t>(y + 1) * stride_;
        const uint8_t* s = rows.src[y];
        uint64_t sum = 0;
        out[0] = 0;
        for (int x = 0; x < w; ++x, s += 3) out[x + 1] = sum += Pack(s[0], s[1], s[2]);
      }
    });
    constexpr int Columns = 256;
    ParallelRows((stride_ + Columns - 1) / Columns, 1, [&](int b0, int b1) {
      const int x0 = b0 * Columns, x1 = std::min(stride_, b1 * Columns);
      for (int y = 1; y <= h; ++y) {
        uint64_t* out = table_ + static_cast<size_t>(y) * stride_;
        const uint64_t* above = out - stride_;
        for (int x = x0; x < x1; ++x) out[x] += above[x];
      }
    });
  }
  // The channel sums over pixels [x0, x1] x [y0, y1].
  void Window(int x0, int y0, int x1, int y1, int64_t sum[3]) const {
    const uint64_t v = At(x1 + 1, y1 + 1) - At(x1 + 1, y0) - At(x0, y1 + 1) + At(x0, y0);
    sum[0] = static_cast<int64_t>(v & Field), sum[1] = static_cast<int64_t>((v >> 21) & Field),
    sum[2] = static_cast<int64_t>(v >> 42);
  }
  void Fetch(int x0, int y0, int x1, int y1) const {
    Prefetch(&At(x0, y0)), Prefetch(&At(x1 + 1, y0)), Prefetch(&At(x0, y1 + 1)), Prefetch(&At(x1 + 1, y1 + 1));
  }

 private:
  static constexpr uint64_t Field = (uint64_t{1} << 21) - 1;
  static uint64_t Pack(uint64_t b, uint64_t g, uint64_t r) { return b | g << 21 | r << 42; }
  const uint64_t& At(int x, int y) const { return table_[static_cast<size_t>(y) * stride_ + x]; }
  int stride_;
  TableStore memory_;
  uint64_t* table_ = nullptr;
};

}  // namespace

namespace {

// The window of a shape of size s at (x, y): pixels [x0, x1] x [y0, y1].
struct ShapeWindow {
  int x0, y0, x1, y1;
  ShapeWindow(const ShapeRows& rows, int x, int y, int s)
      : x0(std::max(1, x - s / 2)),
        y0(std::max(1, y - s / 2)),
        x1(std::min(rows.w - 1, x + s / 2)),
        y1(std::min(rows.h - 1, y + s / 2)) {}
  bool Empty() const { return x0 > x1 || y0 > y1; }
  int64_t Count() const { return static_cast<int64_t>(x1 - x0 + 1) * (y1 - y0 + 1); }
};

// Asks for the source's lines under the window (and the drawing's, with
// `drawing`) all at once, so that a window read row by row waits for its
// rows together rather than one after another: they lie far from the last
// window's.
void FetchWindowRows(const ShapeRows& rows, const ShapeWindow& win, bool drawing) {
  constexpr int Line = 64;
  const int from = win.x0 * 3, to = win.x1 * 3 + 2;
  for (int yy = win.y0; yy <= win.y1; ++yy)
    for (int at = from; at < to + Line; at += Line) {
      const int b = std::min(at, to);
      Prefetch(rows.src[yy] + b);
      if (drawing) Prefetch(rows.dst[yy] + b);
    }
}

// The verdict once the window's error and drawing total are known: the
// source's channel means, the drawing's channel means and the detail follow
// only when the outcome still depends on them, and the detail pass ends as
// soon as the detail alone rules painting out. The integer results are
// those of the full sums.
ShapeDecision DecideFromTotals(const ShapeRows& rows, const ShapeWindow& win, int64_t err, int64_t drawn, int level,
                               const SourceSums* source) {
  using namespace byte_sums;
  ShapeDecision out;
  const int64_t count = win.Count();
  if (!Open(err, drawn, count, level)) return out;
  const bool maybeBlank = MaybeBlank(drawn, count);
  const int64_t room = Room(err, count, level);
  const int n = (win.x1 - win.x0 + 1) * 3, at = win.x0 * 3;

  int64_t sum[3] = {0, 0, 0};
  if (source)
    source->Window(win.x0, win.y0, win.x1, win.y1, sum);
  else
    for (int yy = win.y0; yy <= win.y1; ++yy) {
      uint32_t row[3];
      ChannelSums(rows.src[yy] + at, n, row);
      for (int c = 0; c < 3; ++c) sum[c] += row[c];
    }
  out.b = static_cast<int>(sum[0] / count);
  out.g = static_cast<int>(sum[1] / count);
  out.r = static_cast<int>(sum[2] / count);

  if (maybeBlank) {
    int64_t d[3] = {0, 0, 0};
    for (int yy = win.y0; yy <= win.y1; ++yy) {
      uint32_t row[3];
      ChannelSums(rows.dst[yy] + at, n, row);
      for (int c = 0; c < 3; ++c) d[c] += row[c];
    }
    if (d[0] / count > 250 && d[1] / count > 250 && d[2] / count > 250) {  // still blank
      out.paint = true;
      return out;
    }
  }
  if (room <= 0) return out;

  const int64_t limit = room * count;  // painted while the detail sum stays below this
  const uint8_t mean[3] = {static_cast<uint8_t>(out.b), static_cast<uint8_t>(out.g), static_cast<uint8_t>(out.r)};
  const Pattern pattern(mean[0], mean[1], mean[2]);
  int64_t detail = 0;
  for (int yy = win.y0; yy <= win.y1; ++yy) {
    detail += AbsDiffFrom(rows.src[yy] + at, n, mean, pattern);
    if (detail >= limit) return out;
  }
  out.paint = true;
  return out;
}

}  // namespace

void ForceRounds(bool always) { roundsAlways = always; }

// Most windows are settled by the error alone: the detail term is at least
// 15, so an error up to level + 15 never paints, and a place can only be
// blank when the drawing's bytes there average above 250.
ShapeDecision DecideShape(const ShapeRows& rows, int x, int y, int s, int level) {
  using namespace byte_sums;
  const ShapeWindow win(rows, x, y, s);
  if (win.Empty()) return {};  // every figure stays 0
  const int n = (win.x1 - win.x0 + 1) * 3, at = win.x0 * 3;
  int64_t err = 0, drawn = 0;
  for (int yy = win.y0; yy <= win.y1; ++yy) {
    err += AbsDiff(rows.src[yy] + at, rows.dst[yy] + at, n);
    drawn += Sum(rows.dst[yy] + at, n);
  }
  return DecideFromTotals(rows, win, err, drawn, level, nullptr);
}

void RenderColouredShapes(RenderContext& ctx, const TBitmap& src, TBitmap& dst, ShapeKind kind, const char* routine,
                          ShapeDecider plain) {
  RequireWorkBitmap(src, routine);
  if (&src == &dst) throw EInvalidGraphic(std::string(routine) + ": source and destination must be two bitmaps");
  const int w = src.Width(), h = src.Height();

  if (ResultShown(ctx)) {
    ctx.ResultPane().Assign(ctx.SourcePane());
    ctx.CenterImages();
  }
  ctx.RefreshResultPane();

  MakeWhiteDestination(dst, w, h);
  TCanvas& canvas = dst.Canvas();
  ShapeRows rows;
  rows.w = w;
  rows.h = h;
  rows.src.resize(h);
  rows.dst.resize(h);
  for (int y = 0; y < h; ++y) {
    rows.src[y] = src.ScanLine(y);
    rows.dst[y] = dst.ScanLine(y);
  }

  ShowProgress(ctx, 0, 50, 1, 1);
  if (Slider(ctx, PixelationSlot::MinimumSize) > Slider(ctx, PixelationSlot::MaximumSize))
    CorrectSlider(ctx, PixelationSlot::MinimumSize, Slider(ctx, PixelationSlot::MaximumSize));
  const int smin = Slider(ctx, PixelationSlot::MinimumSize) / 5 + 2;
  const int smax = Slider(ctx, PixelationSlot::MaximumSize) / 5 + 3;

  // Paints the shape and returns how far beyond its box [x - s, x + s)
  // it may have reached: the fill stays inside, the dot's outline may reach
  // one pixel past.
  const auto paint = [&](const ShapeDecision& d, int x, int y, int s) {
    canvas.Pen.Color = RGB(std::max(d.r - 10, 0), std::max(d.g - 10, 0), std::max(d.b - 10, 0));
    canvas.Brush.Color = RGB(d.r, d.g, d.b);
    if (kind == ShapeKind::Square) {
      canvas.FillRect(Rect(x - s, y - s, x + s, y + s));
      return 0;
    }
    canvas.Ellipse(x - s, y - s, x + s, y + s);
    return 1;
  };
  const auto stop = [&] {
    if (!ctx.PanelVisible() && !ctx.ManualBrushActive()) ctx.ResultPane().Assign(dst);
  };
  std::optional<TileSums> sums;
  std::optional<SourceSums> source;
  if (!plain) sums.emplace(rows);
  // The source table for the preview's windows (up to about a megapixel),
  // whose blocks come back from the store preview after preview; a large
  // picture's would cost more in fresh pages than it saves.
  const bool large = static_cast<int64_t>(w) * h > int64_t{1} << 20;
  if (!plain && !large) source.emplace(rows);
  int s = smax;
  const auto decide = [&](int x, int y, int level) {
    const ShapeWindow win(rows, x, y, s);
    if (win.Empty()) return ShapeDecision{};
    const TileSums::Pair first = sums->Window(win.x0, win.y0, win.x1, win.y1);
    if (!Open(first.err, first.drawn, win.Count(), level)) return ShapeDecision{};
    return DecideFromTotals(rows, win, first.err, first.drawn, level, source ? &*source : nullptr);
  };
  // The places of a round of shapes are known from the generator before
  // they are drawn, and most shapes are not painted: on a large picture
  // their verdicts are judged ahead on all threads against the drawing as it
  // stands. The walk then keeps a place's verdict unless a shape painted in
  // the round met its window or the threshold moved, and judges it again
  // from the pixels otherwise; the sums take the round's shapes in at its
  // end. Rounds shrink while many verdicts are judged again (on a blank
  // drawing) and grow while few are. The preview's windows, judged from the
  // source table, are too quick to share out: there each place is judged as
  // it comes, its tiles' entries fetched a few places ahead.
  const bool rounds = sums && (large || roundsAlways);
  struct Guess {
    int x, y;
    bool open;
    TileSums::Pair first;
    ShapeDecision d;
  };
  std::vector<Guess> guesses;
  int round = 64;
  // The tiles' entries for the windows a few places ahead are fetched while
  // this one is judged.
  const auto fetch = [&](int x, int y) {
    const ShapeWindow win(rows, x, y, s);
    if (!win.Empty()) sums->Fetch(win.x0, win.y0, win.x1, win.y1);
  };
  PlacesAhead<16, decltype(fetch)> ahead(w - 1, h - 1, fetch);
  const auto guess = [&](int count, int level) {
    guesses.resize(count);
    uint32_t state = RandSeed;
    for (Guess& g : guesses) {
      state = NextRandSeed(state);
      g.x = RandomValue(state, w - 1);
      state = NextRandSeed(state);
      g.y = RandomValue(state, h - 1);
    }
    // A place's tile entries are asked for `Ahead` places before it is
    // judged; `Near` places before, its first figures are read and, when they
    // leave the window open, the rows the verdict reads are asked for.
    ParallelRowsQuick(RoundThreads(), count, 32, [&](int first, int end) {
      constexpr int Ahead = 8, Near = 3;
      const auto probe = [&](Guess& g) {
        const ShapeWindow win(rows, g.x, g.y, s);
        g.open = false;
        if (win.Empty()) return;
        g.first = sums->Window(win.x0, win.y0, win.x1, win.y1);
        if (!Open(g.first.err, g.first.drawn, win.Count(), level)) return;
        g.open = true;
        FetchWindowRows(rows, win, MaybeBlank(g.first.drawn, win.Count()));
      };
      for (int k = first; k < std::min(end, first + Ahead); ++k) fetch(guesses[k].x, guesses[k].y);
      for (int k = first; k < std::min(end, first + Near); ++k) probe(guesses[k]);
      for (int k = first; k < end; ++k) {
        if (k + Ahead < end) fetch(guesses[k + Ahead].x, guesses[k + Ahead].y);
        if (k + Near < end) probe(guesses[k + Near]);
        Guess& g = guesses[k];
        g.d = g.open ? DecideFromTotals(rows, ShapeWindow(rows, g.x, g.y, s), g.first.err, g.first.drawn, level,
                                        source ? &*source : nullptr)
                     : ShapeDecision{};
      }
    });
  };

  for (; s >= smin; --s) {
    ProgressPoint(ctx, dst, smax - s, smax - smin);

    // 64-bit: slot 1 times the count passes 32 bits on large pictures.
    int64_t n = static_cast<int64_t>(w) * h / (static_cast<int64_t>(s) * s);
    n /= smax - smin + 1;
    n = Slider(ctx, PixelationSlot::Count) * n / 255 * 300 + 1;
    if (!ctx.Busy() && n < 5000) n *= 3;
    n = std::min<int64_t>(n, 100000);

    if (sums && !rounds) ahead.Start();
    for (int64_t i = 0; i <= n;) {
      const int64_t count = rounds ? std::min<int64_t>(round, n + 1 - i) : n + 1 - i;
      const int guessed = Slider(ctx, PixelationSlot::Abstraction);
      if (rounds) guess(static_cast<int>(count), guessed);
      int again = 0;
      for (int64_t k = 0; k < count; ++k, ++i) {
        if (ctx.StopRequested()) return stop();
        const int x = Random(w - 1);
        const int y = Random(h - 1);
        if (sums && !rounds) ahead.Next();
        if (ctx.Busy()) ctx.ProcessMessages();
        const int level = Slider(ctx, PixelationSlot::Abstraction);
        ShapeDecision d;
        if (plain) {
          d = plain(rows, x, y, s, level);
        } else if (!rounds) {
          d = decide(x, y, level);
        } else {
          const ShapeWindow win(rows, x, y, s);
          if (level == guessed && (win.Empty() || !sums->Stale(win.x0, win.y0, win.x1, win.y1))) {
            d = guesses[k].d;
          } else {
            FetchWindowRows(rows, win, true);
            d = DecideShape(rows, x, y, s, level);
            ++again;
          }
        }
        if (!d.paint) continue;
        const int past = paint(d, x, y, s);
        if (!sums) continue;
        sums->Repaint(x - s - past, y - s - past, x + s - 1 + past, y + s - 1 + past);
        if (!rounds) sums->Settle();
      }
      if (!rounds) continue;
      sums->Settle();
      if (again * 8 > count)
        round = std::max(round / 2, 16);
      else if (again * 32 < count)
        round = std::min(round * 2, 4096);
    }

    if (ResultShown(ctx) && !ctx.PanelVisible()) {
      const TRect all = Rect(0, 0, w, h);
      ctx.ResultPane().Canvas().CopyRect(all, canvas, all);
      ctx.RefreshResultPane();
    }
  }

  ChangeSaturation(ctx, dst, (Slider(ctx, PixelationSlot::ColorIntensity) - 50) * 2);
  ShowProgress(ctx, 100, 100, 1, 1);
  if (ResultShown(ctx)) ctx.ResultPane().Canvas().Draw(0, 0, dst);
  ctx.ResetCursor();
  ctx.SetBusy(false);
}

void RenderColouredSquares(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  RenderColouredShapes(ctx, src, dst, ShapeKind::Square, "RenderColouredSquares");
}

void RenderColouredCircles(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  RenderColouredShapes(ctx, src, dst, ShapeKind::Dot, "RenderColouredCircles");
}

namespace {

// The renderer starts the result pane from the source itself.
void ColouredShapesFullSize(RenderContext& ctx, bool dots) {
  const TBitmap& source = ctx.SourcePane();
  TBitmap work = WorkingCopy(source);
  TBitmap drawing(source.Width(), source.Height());
  drawing.Fill(clBlack);
  if (dots)
    RenderColouredCircles(ctx, work, drawing);
  else
    RenderColouredSquares(ctx, work, drawing);
  ApplyFinishOptions(ctx, drawing, ctx.ResultPane());
}

FullSizeOutcome PixelationFullSize(RenderContext& ctx) {
  ColouredShapesFullSize(ctx, false);
  return {};
}

FullSizeOutcome ColouredDotsFullSize(RenderContext& ctx) {
  ColouredShapesFullSize(ctx, true);
  return {};
}

}  // namespace

extern const EffectDescriptor PixelationEffect = {
    .Number = 10,
    .ListText = "Pixelation",
    .ListEntry = {.Entry = 97},
    .Defaults = {65, 100, 55, 15, 180},
    .Captions = {caption::LevelOfAbstraction, caption::NumberOfSquares, caption::ColorIntensity,
                 caption::MinimumSquareSize, caption::MaximumSquareSize},
    .MinOfPair = 3,
    .MaxOfPair = 4,
    .FullSize = PixelationFullSize,
    .Run = {.Recentres = false},
    .Preview = FinishedInPlace<RenderColouredSquares>,
    .Brush = FinishedOverSource<RenderColouredSquares>,
};

extern const EffectDescriptor ColouredDotsEffect = {
    .Number = 11,
    .ListText = "Colored dots",
    .ListEntry = {.Entry = 98},
    .Defaults = {65, 100, 55, 15, 180},
    .Captions = {caption::LevelOfAbstraction, caption::NumberOfCircles, caption::ColorIntensity, caption::MinimumRadius,
                 caption::MaximumRadius},
    .MinOfPair = 3,
    .MaxOfPair = 4,
    .FullSize = ColouredDotsFullSize,
    .Run = {.Recentres = false},
    .Preview = FinishedInPlace<RenderColouredCircles>,
    .Brush = FinishedOverSource<RenderColouredCircles>,
};
