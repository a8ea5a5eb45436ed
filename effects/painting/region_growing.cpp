// The effects "Painting 5 (watercolor)" and "Painting 6 (oil painting)".
#include "effects/painting/region_growing.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effects/captions.h"
#include "effects/chains.h"
#include "imaging/blocks.h"
#include "imaging/changed_cells.h"
#include "imaging/finish.h"
#include "imaging/large_buffer.h"
#include "imaging/parallel.h"
#include "imaging/paper_textures.h"
#include "imaging/prefetch.h"
#include "imaging/progress.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The paper repeats every 1023 columns and 767 rows of its table.
constexpr int kPaperColumns = 1023, kPaperRows = 767;

// Region pixels in the region map after the fill.
constexpr TColor kMarker = 0x007FFF;  // red 255, green 127, blue 0
// A seed of the marker's own colour would leave the fill nothing to do; its
// region takes this neighbouring colour instead (green 127 as well, so the
// gap filling counts it the same).
constexpr TColor kMarkerAlternative = 0x017FFF;

inline bool Unpainted(const uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

// The painted bits and the witnesses' counts, which a growth read ahead on
// another thread reads while the painting writes them: the growth uses none
// that the painting changes (see RegionPainter::Reconcile), but a word it
// reads may hold a bit the painting sets, so both go through relaxed atomic
// accesses, plain moves on the processor.
template <class T>
inline T ReadShared(const T& v) {
  return __atomic_load_n(&v, __ATOMIC_RELAXED);
}
template <class T>
inline void WriteShared(T& v, T value) {
  __atomic_store_n(&v, value, __ATOMIC_RELAXED);
}
inline uint8_t Clamp254(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 254 ? 254 : v)); }
inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The source's three channels (blue, green, red) for reading along its
// lines, rows or columns: each word of 64 pixels of a line holds its blue,
// green and red bytes one after another, so a word a ring reads is three
// cache lines.
class LinePlanes {
 public:
  // Lines of `length` pixels, read in whole words.
  void Allocate(int lines, int length, const char* routine) {
    words_ = static_cast<size_t>((length + 63) / 64);
    groups_ = (lines + 7) / 8;
    data_.Allocate(static_cast<size_t>(groups_) * 8 * words_ * 192, routine);
  }
  void Free() { data_.Free(); }
  int Groups() const { return groups_; }
  // The lines of groups [first, end) of eight zeroed, so the places past
  // the picture read as something.
  void ClearGroups(int first, int end) {
    std::memset(&data_[static_cast<size_t>(first) * 8 * words_ * 192], 0,
                static_cast<size_t>(end - first) * 8 * words_ * 192);
  }
  size_t Offset(int c, int line, int pos) const {
    return ((static_cast<size_t>(line) * words_ + static_cast<size_t>(pos >> 6)) * 3 + c) * 64 + (pos & 63);
  }
  uint8_t& At(int c, int line, int pos) { return data_[Offset(c, line, pos)]; }
  uint8_t At(int c, int line, int pos) const { return data_[Offset(c, line, pos)]; }
  // The 64 bytes of channel c of the word from `pos` (a multiple of 64).
  const uint8_t* Word(int c, int line, int pos) const { return &data_[Offset(c, line, pos)]; }

 private:
  LargeBuffer data_;
  size_t words_ = 0;
  int groups_ = 0;
};

// Eight lines' bit words are interleaved, a word of each in turn, as the
// rings after one read the lines beside its own.
constexpr size_t kLineStride = 8;

// The least and the greatest of each channel (blue, green, red) over a
// word's 64 pixels of a line.
struct WordRange {
  uint8_t lo[3], hi[3];
};

// A stretch of a line whose unpainted pixels, `count` of them, all had
// source colours within the box lo..hi when a ring found them a run: for a
// later seed that finds the whole box close, they are a run of at least
// `count` still, as painted pixels leave a run as it is and painting is
// never undone. Painting a pixel of the stretch takes it from the count.
struct RunWitness {
  uint16_t from = 1, to = 0;  // lines are at most 32768 pixels long
  int16_t count = 0;
  uint8_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
};

// A seed's colour: blue, green, red.
struct SeedColour {
  int b, g, r;
};

// The run a side of from..to is sure to hold by its line's witness: its
// count when the witness lies within the side and all its colours are close
// to the seed, else 0.
inline int WitnessBound(const RunWitness& w, int from, int to, const SeedColour& seed, int tol) {
  const int count = ReadShared(w.count);
  if (count <= 0 || w.from < from || w.to > to) return 0;
  const int farthest = std::max(w.hi[0] - seed.b, seed.b - w.lo[0]) + std::max(w.hi[1] - seed.g, seed.g - w.lo[1]) +
                       std::max(w.hi[2] - seed.r, seed.r - w.lo[2]);
  return farthest < tol ? count : 0;
}

// The witnesses of a set of lines, one for each stretch of 256 pixels that
// a run starts in; a run reaching past the next stretch is not kept.
class WitnessLines {
 public:
  static constexpr int kChunkShift = 8;
  void Reset(int lines, int length) {
    lines_ = lines;
    witness_.assign(static_cast<size_t>((length >> kChunkShift) + 1) * lines, RunWitness{});
  }
  // Where the run from..to of `line` is kept, or nullptr.
  RunWitness* Place(int line, int from, int to) {
    if ((to >> kChunkShift) - (from >> kChunkShift) > 1) return nullptr;
    return &At(line, from >> kChunkShift);
  }
  void Painted(int line, int pos) {
    const int chunk = pos >> kChunkShift;
    for (int c = chunk; c >= std::max(chunk - 1, 0); --c) {
      RunWitness& w = At(line, c);
      if (pos >= w.from && pos <= w.to) WriteShared(w.count, static_cast<int16_t>(w.count - 1));
    }
  }
  // The stretch of `hint` in the side from..to, or else the one `from`
  // lies in.
  static int Chunk(int hint, int from, int to) {
    return hint >= from >> kChunkShift && hint <= to >> kChunkShift ? hint : from >> kChunkShift;
  }
  void Prefetch(int line, int chunk) const { ::Prefetch(&witness_[static_cast<size_t>(chunk) * lines_ + line]); }
  // The run the side from..to of `line` is sure to hold by the witnesses of
  // stretch `hint` and its first stretches, looked at until one shows
  // `need`: the longest of theirs, as a side counts only its longest run. A
  // growth's rings find their runs in much the same stretches ring after
  // ring, so `hint` becomes the stretch that showed the longest.
  int Bound(int line, int from, int to, const SeedColour& seed, int tol, int need, int& hint) const {
    const int first = from >> kChunkShift, last = std::min(to >> kChunkShift, first + 3);
    const int tried = Chunk(hint, from, to);
    int best = WitnessBound(witness_[static_cast<size_t>(tried) * lines_ + line], from, to, seed, tol);
    if (best > 0) hint = tried;
    for (int c = first; c <= last && best < need; ++c) {
      if (c == tried) continue;
      const int bound = WitnessBound(witness_[static_cast<size_t>(c) * lines_ + line], from, to, seed, tol);
      if (bound > best) {
        best = bound;
        hint = c;
      }
    }
    return best;
  }

 private:
  // A stretch's witnesses of neighbouring lines lie side by side, as the
  // rings after one look at the lines beside its own.
  RunWitness& At(int line, int chunk) { return witness_[static_cast<size_t>(chunk) * lines_ + line]; }
  int lines_ = 0;
  std::vector<RunWitness> witness_;
};

// Where a growth's rings leave their witnesses: straight in their lines, or,
// for a growth read ahead while a region is painted, kept with their ring
// until the painting is done, as the painting takes pixels from the counts
// of those in its lines.
class WitnessNotes {
 public:
  explicit WitnessNotes(bool kept = false) : kept_(kept) {}
  void Note(RunWitness* place, const RunWitness& witness, int ring) {
    if (kept_)
      notes_.push_back({place, witness, ring});
    else
      *place = witness;
  }
  // The notes kept go to their lines, but those of rings first..last,
  // which read what the painting changed; then they are forgotten.
  void Apply(int first, int last) {
    for (const Kept& n : notes_)
      if (n.ring < first || n.ring > last) *n.place = n.witness;
    notes_.clear();
  }
  void Forget() { notes_.clear(); }

 private:
  struct Kept {
    RunWitness* place;
    RunWitness witness;
    int ring;
  };
  bool kept_;
  std::vector<Kept> notes_;
};

// A side's witness goes to `lines` by way of `notes`, as ring `ring`'s.
struct NoteTarget {
  WitnessLines& lines;
  WitnessNotes* notes;
  int ring;
};

// A growth: the seed and its colour, the slider and the iteration's drift,
// the farthest ring the picture allows and, once grown, the final ring.
struct Growth {
  int x = 0, y = 0, r = 0, t = 0, rmax = 0;
  int64_t drift = 0;
  SeedColour colour{0, 0, 0};
  // No difference reaches 766: a larger tolerance takes every pixel.
  int Tolerance(int ring) const {
    return static_cast<int>(std::min<int64_t>(std::max(t / 8, t - ring) + 1 + drift, 766));
  }
  // Whether the rings come out as `other`'s (the colour and rmax follow
  // from the seed).
  bool SameAs(const Growth& other) const {
    return x == other.x && y == other.y && t == other.t && drift == other.drift;
  }
};

// The result pane shows the work of a full-size run.
bool ResultShown(const RenderContext& ctx) { return ctx.Busy() && !ctx.ManualBrushActive(); }

}  // namespace

namespace region_growing {

RegionStats MeasureRegionPlain(const TBitmap& src, const TBitmap& map, const TRect& square, TColor colour) {
  const uint8_t rB = static_cast<uint8_t>(GetBValue(colour)), rG = static_cast<uint8_t>(GetGValue(colour)),
                rR = static_cast<uint8_t>(GetRValue(colour));
  RegionStats st;
  st.minX = map.Width();
  st.minY = map.Height();
  for (int i = square.Left; i < square.Right; ++i)
    for (int j = square.Top; j < square.Bottom; ++j) {
      const uint8_t* p = map.ScanLine(j) + i * 3;
      if (p[0] != rB || p[1] != rG || p[2] != rR) continue;
      const uint8_t* s = src.ScanLine(j) + i * 3;
      st.sumB += s[0];
      st.sumG += s[1];
      st.sumR += s[2];
      ++st.count;
      if (i < st.minX)
        st.minX = i;
      else if (i > st.maxX)
        st.maxX = i;
      if (j < st.minY)
        st.minY = j;
      else if (j > st.maxY)
        st.maxY = j;
    }
  return st;
}

RegionStats MeasureRegion(const TBitmap& src, const TBitmap& map, const TRect& square, TColor colour) {
  const uint8_t rB = static_cast<uint8_t>(GetBValue(colour)), rG = static_cast<uint8_t>(GetGValue(colour)),
                rR = static_cast<uint8_t>(GetRValue(colour));
  // Read along the rows. In column order the columns never fall, so the
  // first pixel (the lowest row of the leftmost column) sets the left edge
  // and every later one may raise the right; rows fall and rise, but the
  // bottom is the last row unless the first pixel alone holds it.
  RegionStats st;
  int lowCol = INT32_MAX, highCol = INT32_MIN, lowRow = INT32_MAX, highRow = INT32_MIN, atHighRow = 0;
  thread_local std::vector<int> firstRow;
  firstRow.assign(std::max(square.Right - square.Left, 0), INT32_MAX);
  for (int j = square.Top; j < square.Bottom; ++j) {
    const uint8_t* p = map.ScanLine(j) + square.Left * 3;
    const uint8_t* s = src.ScanLine(j) + square.Left * 3;
    for (int i = square.Left; i < square.Right; ++i, p += 3, s += 3) {
      if (p[0] != rB || p[1] != rG || p[2] != rR) continue;
      st.sumB += s[0];
      st.sumG += s[1];
      st.sumR += s[2];
      ++st.count;
      lowCol = std::min(lowCol, i);
      highCol = std::max(highCol, i);
      lowRow = std::min(lowRow, j);
      if (j > highRow) {
        highRow = j;
        atHighRow = 0;
      }
      ++atHighRow;
      int& first = firstRow[i - square.Left];
      if (first == INT32_MAX) first = j;
    }
  }
  st.minX = map.Width();
  st.minY = map.Height();
  if (st.count == 0) return st;
  st.minX = lowCol;
  st.minY = lowRow;
  if (st.count == 1) return st;  // the one pixel lowers both minima and raises neither maximum
  st.maxX = std::max(highCol, 1);
  const bool firstAloneAtBottom = atHighRow == 1 && firstRow[lowCol - square.Left] == highRow;
  if (!firstAloneAtBottom) {
    st.maxY = std::max(highRow, 1);
    return st;
  }
  return MeasureRegionPlain(src, map, square, colour);
}

}  // namespace region_growing

namespace {

class RegionPainter {
 public:
  RegionPainter(RenderContext& ctx, const TBitmap& src, TBitmap& dst, const std::string& kind)
      : ctx_(ctx),
        src_(src),
        dst_(dst),
        w_(src.Width()),
        h_(src.Height()),
        watercolor_(kind == "Watercolor"),
        unshown_(src.Width(), src.Height()) {}

  void Run();

 private:
  const uint8_t* S(int x, int y) const { return srcRows_[y] + x * 3; }
  uint8_t* D(int x, int y) const { return dstRows_[y] + x * 3; }
  uint8_t* M(int x, int y) const { return mapRows_[y] + x * 3; }

  void MakePaper();
  // The seed search from generator state `state`, from try `draw` on: the
  // first try that falls on an unpainted pixel not near white. `state` and
  // `draw` are left at that try (151 when none).
  bool FindSeed(uint32_t& state, int& draw, int& x, int& y) const;
  // The growth from (x, y) at this iteration, before its rings are read.
  Growth StartGrowth(int x, int y, int64_t iteration) const;
  // The first of g's rings first..last whose runs do not add up to what
  // growth needs, or 0 when all of them do, or when `ended` fell below
  // `first` (a ring before them ended the growth).
  int Rings(const Growth& g, int first, int last, WitnessNotes& notes, const std::atomic<int>* ended = nullptr);
  // A growth's rings in blocks: the first up to kSplit - 1, then kBlock
  // each; how many g has, and block b's first and last ring.
  static int Blocks(const Growth& g) { return g.rmax < kSplit ? 1 : 2 + (g.rmax - kSplit) / kBlock; }
  static int BlockFirst(int b) { return b == 0 ? 1 : kSplit + (b - 1) * kBlock; }
  static int BlockLast(const Growth& g, int b) {
    return std::min(b == 0 ? kSplit - 1 : BlockFirst(b) + kBlock - 1, g.rmax);
  }
  // Block b of g's rings, a growth ended at `ended` (INT32_MAX while none
  // has) when a ring of it does not go on.
  void RingBlock(const Growth& g, int b, WitnessNotes& notes, std::atomic<int>& ended) {
    if (ended.load(std::memory_order_relaxed) < BlockFirst(b)) return;
    if (const int end = Rings(g, BlockFirst(b), BlockLast(g, b), notes, &ended); end != 0)
      for (int seen = ended.load(); end < seen && !ended.compare_exchange_weak(seen, end);) {
      }
  }
  // The final ring of g: rmax + 1 when every ring goes on. The marks the
  // rings leave in the map follow from the final ring alone (see RingMark),
  // so they are made only where they are read.
  int Grow(const Growth& g);
  // Whether ring r of g goes on, read alone.
  bool RingGoesOn(const Growth& g, int r, int hints[5], WitnessNotes& notes);
  // The final ring of g, from `ahead`, the final ring its rings gave when
  // read while the box `painted` was painted, and `notes`, the witnesses
  // they kept.
  int Reconcile(const Growth& g, int ahead, std::vector<WitnessNotes>& notes, const TRect& painted);
  // Ring r's four sides with g's tolerance for it, the close pixels passed
  // to accept(x, y); returns the sum of the sides' longest runs, or as soon
  // as it reaches `enough`, that sum. With `lead` (a growth's reading), the
  // sides are read from side *lead on (top, bottom, left, right) and the
  // first to show a run becomes *lead; with `notes`, each side that reaches
  // its share of `enough` leaves its run as its line's witness.
  template <class F>
  int ScanRing(const Growth& g, int r, int enough, F accept, int* lead = nullptr, WitnessNotes* notes = nullptr);
  // Whether the lines' witnesses alone show that ring r's runs add up to
  // `enough`; `hints` hold a stretch for each side (top, bottom, left,
  // right) and the side to look at first.
  bool WitnessesGoOn(const Growth& g, int r, int enough, int hints[5]) const;
  // Asks for the witnesses of ring r's sides.
  void PrefetchWitnesses(const Growth& g, int r, const int hints[4]) const {
    const int cx0 = std::max(g.x - r, 0), cx1 = std::min(g.x + r, w_ - 1);
    const int ry0 = std::max(g.y - r, 0), ry1 = std::min(g.y + r, h_ - 1);
    for (int side = 0; side < 2; ++side)
      if (const int py = g.y + (side ? r : -r); py >= 0 && py <= h_ - 1)
        rowWitness_.Prefetch(py, WitnessLines::Chunk(hints[side], cx0, cx1));
    for (int side = 0; side < 2; ++side)
      if (const int px = g.x + (side ? r : -r); px >= 0 && px <= w_ - 1)
        columnWitness_.Prefetch(px, WitnessLines::Chunk(hints[2 + side], ry0, ry1));
  }
  // Asks for the first words of ring r's sides.
  void PrefetchRing(const Growth& g, int r) const;
  // The runs ring r must add up to for growth to go on.
  static int RingEnough(int r) { return (r < 20 ? 3 : 10) + 1; }
  // The rings nearer the seed are read without witnesses. A growth that
  // goes on past kSplit most likely reaches across the picture, ring by
  // ring, so its rings from there are read kBlock at a time on up to
  // kGrowthThreads threads.
  static constexpr int kNear = 32, kSplit = 128, kBlock = 256, kGrowthThreads = 4;
  // The marks of every ring of the last growth, in the map.
  void MarkRings();
  // Whether the last growth's rings marked (i, j): an unpainted pixel of a
  // ring up to the final one, close to the seed colour by that ring's
  // tolerance.
  bool RingMark(int i, int j) const;
  // The final ring's square, within the picture.
  TRect RingSquare() const {
    return Rect(std::max(grow_.x - grow_.r, 0), std::max(grow_.y - grow_.r, 0), std::min(grow_.x + grow_.r + 1, w_),
                std::min(grow_.y + grow_.r + 1, h_));
  }
  // The map at (i, j), or over `rect`, as the rings left it: the mark
  // written the first time a pixel of the square is looked at.
  void Materialize(int i, int j) {
    uint64_t& word = seen_[static_cast<size_t>(j) * rowWords_ + (i >> 6)];
    if (!(word >> (i & 63) & 1)) MaterializeWord(i >> 6, j, word);
  }
  // The same for the square's pixels of word k of row j that are not yet
  // seen, all at once: the rings' marks are there whether looked at or not,
  // and the fill looks at a row's pixels side by side.
  void MaterializeWord(int k, int j, uint64_t& seen);
  void MaterializeRect(const TRect& rect);
  // The same over the flagged tiles' part of `rect`.
  void MaterializeStale(const TRect& rect);
  void ForgetSeen();
  void PaintRegion(int x, int y, int r);
  // Fills the 4-connected area of `from` around (x, y) in the map with `to`;
  // returns the box of the pixels it filled.
  TRect FillRegion(int x, int y, TColor from, TColor to);
  void MarkPainted(int i, int j) {
    uint64_t& row = paintedByRow_[LineWords(j, rowWords_) + (i >> 6) * kLineStride];
    const uint64_t bit = uint64_t{1} << (i & 63);
    if (row & bit) return;
    WriteShared(row, row | bit);
    uint64_t& column = paintedByColumn_[LineWords(i, columnWords_) + (j >> 6) * kLineStride];
    WriteShared(column, column | uint64_t{1} << (j & 63));
    rowWitness_.Painted(j, i);
    columnWitness_.Painted(i, j);
  }
  // Flags the map tiles that `box` meets as holding marks that outlive
  // their iteration; `marker` when some may be in a marker colour.
  void FlagStale(const TRect& box, bool marker);
  void WhitenSquare(const TRect& rect);
  // The result pane shows the drawing so far: whole the first time, then
  // what was painted since.
  void ShowDrawing();
  void Finish();

  RenderContext& ctx_;
  const TBitmap& src_;
  TBitmap& dst_;
  const int w_, h_;
  const bool watercolor_;
  TBitmap map_;
  std::vector<const uint8_t*> srcRows_;
  std::vector<uint8_t*> dstRows_, mapRows_;
  std::vector<int16_t> paper_;  // d(i, j), row j, column i
  int64_t painted_ = 0;
  uint8_t seed_[3] = {0, 0, 0};  // B, G, R

  // Which canvas pixels are painted, a bit each, along the rows and down
  // the columns: the rings step over painted pixels a word at a time.
  int rowWords_ = 0, columnWords_ = 0;
  static size_t LineWords(int line, int words) {
    return static_cast<size_t>(line >> 3) * words * kLineStride + (line & 7);
  }
  std::vector<uint64_t> paintedByRow_, paintedByColumn_;
  // Each of those words' source range, so a word of pixels all close to the
  // seed (or all far) is told without reading its pixels.
  std::vector<WordRange> rangeByRow_, rangeByColumn_;
  // A run each stretch of a row or column held when a ring last found one
  // there: most rings of a wide growth go on by them without reading their
  // lines.
  WitnessLines rowWitness_, columnWitness_;
  // The source along its rows and along its columns: the rings' sides read
  // them 64 pixels at a time.
  LinePlanes rows_, columns_;
  // The map pixels this iteration's rings marked (a corner may come twice).
  struct Mark {
    int x, y;
  };
  std::vector<Mark> marks_;
  // The map is white but for this iteration's marks and, in the flagged
  // tiles, marks that outlived theirs: those of regions too small to paint
  // and fills that ran out of their square along them. Tiles flagged
  // `staleMarker_` may hold pixels in a marker colour.
  static constexpr int kTileShift = 6;
  int tilesX_ = 0, tilesY_ = 0;
  std::vector<uint8_t> staleAny_, staleMarker_;
  // What the drawing has painted since the result pane last took it: on a
  // night sky some ten thousand regions of a few hundred pixels each, and
  // the pane took the whole picture every 150 of them.
  ChangedCells unshown_;
  std::vector<Mark> fillStack_;
  std::vector<int> sums_;  // the gap filling's running counts, kept between regions

  // The last growth, whose region is painted.
  Growth grow_;
  // The box the last region was painted in.
  TRect paintedBox_{};
  // The square's pixels whose marks are in the map this iteration, a bit
  // each along the rows, and their box.
  std::vector<uint64_t> seen_;
  TRect seenBox_{};
};

void RegionPainter::MakePaper() {
  EnsurePaperTextures(ctx_);
  const PaperTable& table = watercolor_ ? WatercolorTextureTable : ImpastoTextureTable;
  const int mean = table[PaperTableColumns - 1][PaperTableRows - 1];
  const int strength = 2 * Slider(ctx_, RegionGrowingSlot::BrushstrokesIntensity);
  paper_.resize(static_cast<size_t>(kPaperColumns) * kPaperRows);
  for (int j = 0; j < kPaperRows; ++j)
    for (int i = 0; i < kPaperColumns; ++i)
      paper_[static_cast<size_t>(j) * kPaperColumns + i] = static_cast<int16_t>((mean - table[i][j]) * strength / 255);
}

bool RegionPainter::FindSeed(uint32_t& state, int& draw, int& x, int& y) const {
  for (; draw < 151; ++draw) {
    state = NextRandSeed(state);
    x = RandomValue(state, w_ - 1);
    state = NextRandSeed(state);
    y = RandomValue(state, h_ - 1);
    const uint8_t* s = S(x, y);
    if (Unpainted(D(x, y)) && (s[0] < 250 || s[1] < 250 || s[2] < 250)) return true;
  }
  return false;
}

Growth RegionPainter::StartGrowth(int x, int y, int64_t iteration) const {
  const int t = Slider(ctx_, RegionGrowingSlot::Simplification);
  const int64_t divisor = ctx_.Busy() ? 512 : 32;
  const uint8_t* s = S(x, y);
  return {.x = x,
          .y = y,
          .t = t,
          .rmax = std::max({x, w_ - x, y, h_ - y}),
          .drift = (static_cast<int64_t>(t) + 1) * static_cast<int>(iteration) / divisor,
          .colour = {s[0], s[1], s[2]}};
}

namespace {

// The bits of a word's 64 pixels whose source colour is within `tol` of the
// seed: |B - sB| + |G - sG| + |R - sR| < tol, each channel's 64 bytes in
// turn.
inline uint64_t CloseBits(const uint8_t* const words[3], const SeedColour& seed, int tol) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), limit = _mm_set1_epi16(static_cast<int16_t>(tol));
  const __m128i sb = _mm_set1_epi8(static_cast<char>(seed.b)), sg = _mm_set1_epi8(static_cast<char>(seed.g)),
                sr = _mm_set1_epi8(static_cast<char>(seed.r));
  auto distance = [](__m128i v, __m128i s) { return _mm_or_si128(_mm_subs_epu8(v, s), _mm_subs_epu8(s, v)); };
  auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  uint64_t bits = 0;
  for (int k = 0; k < 64; k += 16) {
    const __m128i db = distance(load(words[0] + k), sb);
    const __m128i dg = distance(load(words[1] + k), sg);
    const __m128i dr = distance(load(words[2] + k), sr);
    const __m128i low = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(db, zero), _mm_unpacklo_epi8(dg, zero)),
                                      _mm_unpacklo_epi8(dr, zero));
    const __m128i high = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(db, zero), _mm_unpackhi_epi8(dg, zero)),
                                       _mm_unpackhi_epi8(dr, zero));
    const __m128i close = _mm_packs_epi16(_mm_cmpgt_epi16(limit, low), _mm_cmpgt_epi16(limit, high));
    bits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(close))) << k;
  }
  return bits;
#else
  uint64_t bits = 0;
  for (int k = 0; k < 64; ++k) {
    const int diff = std::abs(words[0][k] - seed.b) + std::abs(words[1][k] - seed.g) + std::abs(words[2][k] - seed.r);
    bits |= static_cast<uint64_t>(diff < tol) << k;
  }
  return bits;
#endif
}

// The close bits of a word whose range shows them all alike without reading
// the pixels: all far when even its nearest colour is too far from the
// seed, all close when even its farthest is close enough. Otherwise false.
inline bool AllAlike(const WordRange& range, const SeedColour& seed, int tol, uint64_t& bits) {
  const int s[3] = {seed.b, seed.g, seed.r};
  int nearest = 0, farthest = 0;
  for (int c = 0; c < 3; ++c) {
    nearest += std::max(range.lo[c] - s[c], 0) + std::max(s[c] - range.hi[c], 0);
    farthest += std::max(range.hi[c] - s[c], s[c] - range.lo[c]);
  }
  if (nearest >= tol) {
    bits = 0;
    return true;
  }
  if (farthest < tol) {
    bits = ~uint64_t{0};
    return true;
  }
  return false;
}

// The witness of a run found from `start` to `at`, with the close pixels of
// its last word (from `base`) that follow before the next far one: `taken`
// and `far` hold that word's bits above `at`.
inline void NoteWitness(const LinePlanes& lines, int line, const uint64_t* painted, int start, int at, int base,
                        uint64_t taken, uint64_t far, int run, const NoteTarget& target) {
  if (far != 0) taken &= (far & (~far + 1)) - 1;
  if (taken != 0) {
    run += std::popcount(taken);
    at = base + 63 - std::countl_zero(taken);
  }
  RunWitness* place = target.lines.Place(line, start, at);
  if (!place) return;
  RunWitness note;
  note.from = static_cast<uint16_t>(start);
  note.to = static_cast<uint16_t>(at);
  note.count = static_cast<int16_t>(run);
  for (int c = 0; c < 3; ++c) {
    note.lo[c] = 255;
    note.hi[c] = 0;
  }
  for (int word = start >> 6; word <= at >> 6; ++word) {
    const int wordBase = word << 6;
    uint64_t open = ~ReadShared(painted[word * kLineStride]);
    if (wordBase < start) open &= ~uint64_t{0} << (start - wordBase);
    if (at - wordBase < 63) open &= ~(~uint64_t{0} << (at - wordBase + 1));
    for (; open != 0; open &= open - 1) {
      const int pos = wordBase + std::countr_zero(open);
      for (int c = 0; c < 3; ++c) {
        const uint8_t v = lines.At(c, line, pos);
        note.lo[c] = std::min(note.lo[c], v);
        note.hi[c] = std::max(note.hi[c], v);
      }
    }
  }
  target.notes->Note(place, note, target.ring);
}

// One side of a ring: pixels from..to of a line (the source's lines, painted
// bits and word ranges, a line's words kLineStride apart), 64 at a time. Painted pixels leave the run
// as it is, a pixel too far from the seed colour ends it, a close one
// lengthens it and is passed to `accept`, in order. Returns the longest run,
// or as soon as a run reaches `enough`, that run; then `note` (when given)
// takes the run, with the close pixels after it in its last word, as the
// line's witness.
template <class F>
inline int ScanSide(const LinePlanes& lines, int line, const uint64_t* painted, const WordRange* ranges, int from,
                    int to, const SeedColour& seed, int tol, int enough, F accept, const NoteTarget* note = nullptr) {
  int run = 0, best = 0, start = from;
  for (int word = from >> 6; word <= to >> 6; ++word) {
    // Two words on, asked for now: a side read this far likely goes on.
    if (word + 2 <= to >> 6) {
      Prefetch(&painted[(word + 2) * kLineStride]);
      Prefetch(&ranges[(word + 2) * kLineStride]);
      for (int c = 0; c < 3; ++c) Prefetch(lines.Word(c, line, (word + 2) << 6));
    }
    uint64_t open = ~ReadShared(painted[word * kLineStride]);
    const int base = word << 6;
    if (base < from) open &= ~uint64_t{0} << (from - base);
    if (to - base < 63) open &= ~(~uint64_t{0} << (to - base + 1));
    if (open == 0) continue;
    uint64_t close;
    if (!AllAlike(ranges[word * kLineStride], seed, tol, close)) {
      const uint8_t* const words[3] = {lines.Word(0, line, base), lines.Word(1, line, base), lines.Word(2, line, base)};
      close = CloseBits(words, seed, tol);
    }
    uint64_t taken = close & open, far = open & ~close;
    while (taken != 0) {
      const uint64_t below = (taken & (~taken + 1)) - 1;  // the bits under the lowest taken pixel
      if (far & below) run = 0;
      far &= ~below;
      const int at = base + std::countr_zero(taken);
      accept(at);
      if (run == 0) start = at;
      best = std::max(best, ++run);
      taken &= taken - 1;
      if (best >= enough) {
        if (note) NoteWitness(lines, line, painted, start, at, base, taken, far, run, *note);
        return best;
      }
    }
    if (far != 0) run = 0;
  }
  return best;
}

}  // namespace

// The rings around the seed: growth ends when the rings' runs of pixels
// close to the seed colour die out. A ring goes on as soon as its runs add
// up to more than the end allows, so in a wide area of near colours a ring
// is read only until then, not around. Each ring's verdict follows from its
// own lines alone, the witnesses in them only sparing their reading, and no
// other ring of the growth reads those lines or notes witnesses in them:
// the rings can be read in any order, on any thread, and the growth ends at
// the first that does not go on.
int RegionPainter::Rings(const Growth& g, int first, int last, WitnessNotes& notes, const std::atomic<int>* ended) {
  // The rings near the seed, a few words each, are read: most growths end
  // among them, and witnesses would only cost them time.
  int hints[5] = {-1, -1, -1, -1, 0};
  const auto nothing = [](int, int) {};
  for (int r = first; r <= std::min(kNear - 1, last); ++r)
    if (ScanRing(g, r, RingEnough(r), nothing, &hints[4]) < RingEnough(r)) return r;
  // Farther out, the witnesses' verdict on each ring is known kAhead rings
  // early: the rings between read other lines, so their witnesses cannot
  // change it, and a ring that must be read has its first words asked for
  // meanwhile.
  constexpr int kAhead = 8;
  bool goesOn[kAhead];
  auto judge = [&](int r) {
    if (r > last) return;
    if (r + kAhead <= last) PrefetchWitnesses(g, r + kAhead, hints);
    const bool on = WitnessesGoOn(g, r, RingEnough(r), hints);
    goesOn[r % kAhead] = on;
    if (!on) PrefetchRing(g, r);
  };
  const int far = std::max(first, kNear);
  for (int r = far; r < far + kAhead; ++r) judge(r);
  for (int r = far; r <= last; ++r) {
    // A ring before these ended the growth: they are not wanted.
    if (ended && ended->load(std::memory_order_relaxed) < first) return 0;
    const int enough = RingEnough(r);
    const bool on = goesOn[r % kAhead];
    judge(r + kAhead);
    if (on) continue;
    if (ScanRing(g, r, enough, nothing, &hints[4], &notes) < enough) return r;
  }
  return 0;
}

int RegionPainter::Grow(const Growth& g) {
  WitnessNotes notes;
  if (const int end = Rings(g, 1, BlockLast(g, 0), notes); end != 0 || Blocks(g) == 1)
    return end != 0 ? end : g.rmax + 1;
  std::atomic<int> ended{INT32_MAX};
  ParallelRowsQuick(kGrowthThreads, Blocks(g) - 1, 1, [&](int first, int end) {
    WitnessNotes direct;
    for (int b = first; b < end; ++b) RingBlock(g, b + 1, direct, ended);
  });
  return ended.load() != INT32_MAX ? ended.load() : g.rmax + 1;
}

bool RegionPainter::RingGoesOn(const Growth& g, int r, int hints[5], WitnessNotes& notes) {
  const int enough = RingEnough(r);
  const auto nothing = [](int, int) {};
  if (r < kNear) return ScanRing(g, r, enough, nothing, &hints[4]) >= enough;
  return WitnessesGoOn(g, r, enough, hints) || ScanRing(g, r, enough, nothing, &hints[4], &notes) >= enough;
}

// A ring reads the painted bits of its own pixels and the witnesses within
// its sides, and the painting changed only those of pixels in its box:
// rings that miss the box read what they would have read after it, and
// their verdicts and witnesses stand. The rings that meet it are read again.
int RegionPainter::Reconcile(const Growth& g, int ahead, std::vector<WitnessNotes>& notes, const TRect& painted) {
  // The rings that meet the box: those from its nearest pixel to its
  // farthest, by the larger of the distances across and down.
  const bool none = painted.Left >= painted.Right || painted.Top >= painted.Bottom;
  const int nearest =
      std::max({painted.Left - g.x, g.x - (painted.Right - 1), painted.Top - g.y, g.y - (painted.Bottom - 1), 1});
  const int farthest =
      none ? 0 : std::max({g.x - painted.Left, painted.Right - 1 - g.x, g.y - painted.Top, painted.Bottom - 1 - g.y});
  for (WitnessNotes& n : notes) n.Apply(nearest, farthest);
  if (none || ahead < nearest) return ahead;
  WitnessNotes direct;
  int hints[5] = {-1, -1, -1, -1, 0};
  const int last = std::min({farthest, ahead, g.rmax});
  for (int r = nearest; r <= last; ++r)
    if (!RingGoesOn(g, r, hints, direct)) return r;
  if (ahead > farthest) return ahead;
  // The ring that ended the growth read ahead goes on.
  const int end = ahead + 1 <= g.rmax ? Rings(g, ahead + 1, g.rmax, direct) : 0;
  return end != 0 ? end : g.rmax + 1;
}

void RegionPainter::PrefetchRing(const Growth& g, int r) const {
  const int x = g.x, y = g.y;
  const int cx0 = std::max(x - r, 0), ry0 = std::max(y - r, 0);
  for (const int py : {y - r, y + r})
    if (py >= 0 && py <= h_ - 1) {
      const size_t at = LineWords(py, rowWords_) + (cx0 >> 6) * kLineStride;
      Prefetch(&paintedByRow_[at]);
      Prefetch(&rangeByRow_[at]);
      for (int c = 0; c < 3; ++c) Prefetch(rows_.Word(c, py, cx0 & ~63));
    }
  for (const int px : {x - r, x + r})
    if (px >= 0 && px <= w_ - 1) {
      const size_t at = LineWords(px, columnWords_) + (ry0 >> 6) * kLineStride;
      Prefetch(&paintedByColumn_[at]);
      Prefetch(&rangeByColumn_[at]);
      for (int c = 0; c < 3; ++c) Prefetch(columns_.Word(c, px, ry0 & ~63));
    }
}

bool RegionPainter::WitnessesGoOn(const Growth& g, int r, int enough, int hints[5]) const {
  const int x = g.x, y = g.y;
  const int tol = g.Tolerance(r);
  const SeedColour& seed = g.colour;
  const int cx0 = std::max(x - r, 0), cx1 = std::min(x + r, w_ - 1);
  const int ry0 = std::max(y - r, 0), ry1 = std::min(y + r, h_ - 1);
  // The side whose witness showed a run last comes first: the others are
  // likely to show none again, and each is a look into fresh memory.
  int sum = 0;
  for (int k = 0; k < 4 && sum < enough; ++k) {
    const int side = (hints[4] + k) & 3;
    int bound = 0;
    if (side < 2) {
      if (const int py = y + (side ? r : -r); py >= 0 && py <= h_ - 1)
        bound = rowWitness_.Bound(py, cx0, cx1, seed, tol, enough - sum, hints[side]);
    } else if (const int px = x + (side == 3 ? r : -r); px >= 0 && px <= w_ - 1) {
      bound = columnWitness_.Bound(px, ry0, ry1, seed, tol, enough - sum, hints[side]);
    }
    if (bound > 0 && sum == 0) hints[4] = side;
    sum += bound;
  }
  return sum >= enough;
}

template <class F>
int RegionPainter::ScanRing(const Growth& g, int r, int enough, F accept, int* lead, WitnessNotes* notes) {
  const int x = g.x, y = g.y;
  const int tol = g.Tolerance(r);
  const SeedColour& seed = g.colour;
  const int cx0 = std::max(x - r, 0), cx1 = std::min(x + r, w_ - 1);
  const int ry0 = std::max(y - r, 0), ry1 = std::min(y + r, h_ - 1);
  // The next ring's bits start in fresh memory: asked for while this one
  // is read.
  {
    const int nx0 = std::max(x - r - 1, 0), ny0 = std::max(y - r - 1, 0);
    for (const int py : {y - r - 1, y + r + 1})
      if (py >= 0 && py <= h_ - 1) {
        Prefetch(&paintedByRow_[LineWords(py, rowWords_) + (nx0 >> 6) * kLineStride]);
        Prefetch(&rangeByRow_[LineWords(py, rowWords_) + (nx0 >> 6) * kLineStride]);
      }
    for (const int px : {x - r - 1, x + r + 1})
      if (px >= 0 && px <= w_ - 1) {
        Prefetch(&paintedByColumn_[LineWords(px, columnWords_) + (ny0 >> 6) * kLineStride]);
        Prefetch(&rangeByColumn_[LineWords(px, columnWords_) + (ny0 >> 6) * kLineStride]);
      }
  }
  // The sides in any order add up to `enough` or not alike; a growth's
  // reading starts with the side that showed a run last, as a side without
  // one is read to its end.
  const int first = lead ? *lead : 0;
  int sum = 0;
  for (int k = 0; k < 4; ++k) {
    const int side = (first + k) & 3;
    int run = 0;
    if (side < 2) {
      const int py = y + (side ? r : -r);
      if (py < 0 || py > h_ - 1) continue;
      const size_t words = LineWords(py, rowWords_);
      const NoteTarget note{rowWitness_, notes, r};
      run = ScanSide(
          rows_, py, &paintedByRow_[words], &rangeByRow_[words], cx0, cx1, seed, tol, enough - sum,
          [&](int px) { accept(px, py); }, notes ? &note : nullptr);
    } else {
      const int px = x + (side == 3 ? r : -r);
      if (px < 0 || px > w_ - 1) continue;
      const size_t words = LineWords(px, columnWords_);
      const NoteTarget note{columnWitness_, notes, r};
      run = ScanSide(
          columns_, px, &paintedByColumn_[words], &rangeByColumn_[words], ry0, ry1, seed, tol, enough - sum,
          [&](int py) { accept(px, py); }, notes ? &note : nullptr);
    }
    if (lead && run > 0 && sum == 0) *lead = side;
    sum += run;
    if (sum >= enough) return sum;
  }
  return sum;
}

void RegionPainter::MarkRings() {
  for (int r = 1; r <= grow_.r; ++r)
    ScanRing(grow_, r, INT32_MAX, [&](int px, int py) {
      uint8_t* m = M(px, py);
      m[0] = seed_[0];
      m[1] = seed_[1];
      m[2] = seed_[2];
      marks_.push_back({px, py});
    });
}

bool RegionPainter::RingMark(int i, int j) const {
  const int d = std::max(std::abs(i - grow_.x), std::abs(j - grow_.y));
  if (d == 0 || d > grow_.r) return false;
  if (paintedByRow_[LineWords(j, rowWords_) + (i >> 6) * kLineStride] >> (i & 63) & 1) return false;
  const uint8_t* s = S(i, j);
  return std::abs(s[0] - seed_[0]) + std::abs(s[1] - seed_[1]) + std::abs(s[2] - seed_[2]) < grow_.Tolerance(d);
}

void RegionPainter::MaterializeWord(int k, int j, uint64_t& seen) {
  const int base = k << 6;
  const int from = std::max(base, grow_.x - grow_.r), to = std::min({base + 63, grow_.x + grow_.r, w_ - 1});
  const uint64_t square = (~uint64_t{0} << (from - base)) & (~uint64_t{0} >> (63 - (to - base)));
  const uint64_t fresh = square & ~seen;
  if (fresh == 0) return;
  seen |= fresh;
  seenBox_.Left = std::min(seenBox_.Left, from);
  seenBox_.Right = std::max(seenBox_.Right, to + 1);
  seenBox_.Top = std::min(seenBox_.Top, j);
  seenBox_.Bottom = std::max(seenBox_.Bottom, j + 1);
  // Past the rings nearest the seed every ring has the same tolerance;
  // the pixels of those nearer are judged one by one.
  const int near = std::max(grow_.t - grow_.t / 8, 0);
  const uint8_t* const words[3] = {rows_.Word(0, j, base), rows_.Word(1, j, base), rows_.Word(2, j, base)};
  uint64_t marks = CloseBits(words, grow_.colour, grow_.Tolerance(near)) &
                   ~paintedByRow_[LineWords(j, rowWords_) + k * kLineStride] & fresh;
  if (std::abs(j - grow_.y) <= near)
    for (int i = std::max(from, grow_.x - near); i <= std::min(to, grow_.x + near); ++i) {
      const uint64_t bit = uint64_t{1} << (i - base);
      if (fresh & bit) marks = RingMark(i, j) ? marks | bit : marks & ~bit;
    }
  for (; marks != 0; marks &= marks - 1) {
    const int i = base + std::countr_zero(marks);
    uint8_t* m = M(i, j);
    m[0] = seed_[0];
    m[1] = seed_[1];
    m[2] = seed_[2];
    marks_.push_back({i, j});
  }
}

void RegionPainter::MaterializeRect(const TRect& rect) {
  const TRect square = RingSquare();
  const int x0 = std::max(rect.Left, square.Left), x1 = std::min(rect.Right, square.Right);
  const int y0 = std::max(rect.Top, square.Top), y1 = std::min(rect.Bottom, square.Bottom);
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i) Materialize(i, j);
}

void RegionPainter::MaterializeStale(const TRect& rect) {
  if (rect.Left >= rect.Right || rect.Top >= rect.Bottom) return;
  for (int ty = rect.Top >> kTileShift; ty <= (rect.Bottom - 1) >> kTileShift; ++ty)
    for (int tx = rect.Left >> kTileShift; tx <= (rect.Right - 1) >> kTileShift; ++tx)
      if (staleAny_[static_cast<size_t>(ty) * tilesX_ + tx])
        MaterializeRect(Rect(std::max(rect.Left, tx << kTileShift), std::max(rect.Top, ty << kTileShift),
                             std::min(rect.Right, (tx + 1) << kTileShift),
                             std::min(rect.Bottom, (ty + 1) << kTileShift)));
}

void RegionPainter::ForgetSeen() {
  if (seenBox_.Left >= seenBox_.Right) return;
  for (int j = seenBox_.Top; j < seenBox_.Bottom; ++j)
    for (int word = seenBox_.Left >> 6; word <= (seenBox_.Right - 1) >> 6; ++word)
      seen_[static_cast<size_t>(j) * rowWords_ + word] = 0;
  seenBox_ = Rect(w_, h_, 0, 0);
}

TRect RegionPainter::FillRegion(int x, int y, TColor from, TColor to) {
  const uint8_t fB = static_cast<uint8_t>(GetBValue(from)), fG = static_cast<uint8_t>(GetGValue(from)),
                fR = static_cast<uint8_t>(GetRValue(from));
  const uint8_t tB = static_cast<uint8_t>(GetBValue(to)), tG = static_cast<uint8_t>(GetGValue(to)),
                tR = static_cast<uint8_t>(GetRValue(to));
  const TRect square = RingSquare();
  auto matches = [&](int i, int j) {
    if (i >= square.Left && i < square.Right && j >= square.Top && j < square.Bottom) Materialize(i, j);
    const uint8_t* p = M(i, j);
    return p[0] == fB && p[1] == fG && p[2] == fR;
  };
  TRect box = Rect(x, y, x + 1, y + 1);
  fillStack_.clear();
  fillStack_.push_back({x, y});
  while (!fillStack_.empty()) {
    const Mark at = fillStack_.back();
    fillStack_.pop_back();
    if (!matches(at.x, at.y)) continue;
    int left = at.x, right = at.x;
    while (left > 0 && matches(left - 1, at.y)) --left;
    while (right < w_ - 1 && matches(right + 1, at.y)) ++right;
    for (int i = left; i <= right; ++i) {
      uint8_t* p = M(i, at.y);
      p[0] = tB;
      p[1] = tG;
      p[2] = tR;
    }
    box.Left = std::min(box.Left, left);
    box.Right = std::max(box.Right, right + 1);
    box.Top = std::min(box.Top, at.y);
    box.Bottom = std::max(box.Bottom, at.y + 1);
    // A run of matching pixels beside the span is pushed once, at its
    // start; the row beside does not change meanwhile, so each pixel's
    // match is asked once.
    for (const int j : {at.y - 1, at.y + 1}) {
      if (j < 0 || j > h_ - 1) continue;
      bool before = false;
      for (int i = left; i <= right; ++i) {
        const bool here = matches(i, j);
        if (here && !before) fillStack_.push_back({i, j});
        before = here;
      }
    }
  }
  return box;
}

void RegionPainter::FlagStale(const TRect& box, bool marker) {
  for (int ty = box.Top >> kTileShift; ty <= (box.Bottom - 1) >> kTileShift; ++ty)
    for (int tx = box.Left >> kTileShift; tx <= (box.Right - 1) >> kTileShift; ++tx) {
      staleAny_[static_cast<size_t>(ty) * tilesX_ + tx] = 1;
      if (marker) staleMarker_[static_cast<size_t>(ty) * tilesX_ + tx] = 1;
    }
}

// The map white over `rect` (within the picture): this iteration's marks
// one by one, the flagged tiles' part whole; tiles the rect covers are
// clean after it.
void RegionPainter::WhitenSquare(const TRect& rect) {
  for (const Mark& m : marks_) {
    uint8_t* p = M(m.x, m.y);
    p[0] = p[1] = p[2] = 255;
  }
  for (int ty = rect.Top >> kTileShift; ty <= (rect.Bottom - 1) >> kTileShift; ++ty)
    for (int tx = rect.Left >> kTileShift; tx <= (rect.Right - 1) >> kTileShift; ++tx) {
      const size_t tile = static_cast<size_t>(ty) * tilesX_ + tx;
      if (!staleAny_[tile]) continue;
      const TRect t = Rect(tx << kTileShift, ty << kTileShift, std::min((tx + 1) << kTileShift, w_),
                           std::min((ty + 1) << kTileShift, h_));
      const int x0 = std::max(t.Left, rect.Left), x1 = std::min(t.Right, rect.Right);
      const int y0 = std::max(t.Top, rect.Top), y1 = std::min(t.Bottom, rect.Bottom);
      for (int j = y0; j < y1; ++j) std::memset(M(x0, j), 255, static_cast<size_t>(x1 - x0) * 3);
      if (x0 == t.Left && x1 == t.Right && y0 == t.Top && y1 == t.Bottom) staleAny_[tile] = staleMarker_[tile] = 0;
    }
}

void RegionPainter::PaintRegion(int x, int y, int r) {
  uint8_t* m = M(x, y);
  m[0] = seed_[0];
  m[1] = seed_[1];
  m[2] = seed_[2];
  marks_.push_back({x, y});
  const TColor seedColour = RGB(seed_[2], seed_[1], seed_[0]);
  const TColor region = seedColour == kMarker ? kMarkerAlternative : kMarker;
  const uint8_t rB = static_cast<uint8_t>(GetBValue(region)), rG = static_cast<uint8_t>(GetGValue(region)),
                rR = static_cast<uint8_t>(GetRValue(region));
  const TRect filled = FillRegion(x, y, seedColour, region);

  // The whitened rectangle; a fill that ran out of it along old marks
  // leaves region pixels behind.
  const TRect white =
      Rect(std::max(x - r - 1, 0), std::max(y - r - 1, 0), std::min(x + r + 1, w_), std::min(y + r + 1, h_));
  if (filled.Left < white.Left || filled.Top < white.Top || filled.Right > white.Right || filled.Bottom > white.Bottom)
    FlagStale(filled, true);

  // The statistics need only the part of the final ring's square that can
  // hold region pixels: what the fill reached, and flagged tiles.
  const int x0 = std::max(x - r, 0), x1 = std::min(w_ - 1, x + r);
  const int y0 = std::max(y - r, 0), y1 = std::min(h_ - 1, y + r);
  TRect part = filled;
  for (int ty = y0 >> kTileShift; ty <= y1 >> kTileShift; ++ty)
    for (int tx = x0 >> kTileShift; tx <= x1 >> kTileShift; ++tx)
      if (staleMarker_[static_cast<size_t>(ty) * tilesX_ + tx]) {
        part.Left = std::min(part.Left, tx << kTileShift);
        part.Top = std::min(part.Top, ty << kTileShift);
        part.Right = std::max(part.Right, (tx + 1) << kTileShift);
        part.Bottom = std::max(part.Bottom, (ty + 1) << kTileShift);
      }
  part = Rect(std::max(part.Left, x0), std::max(part.Top, y0), std::min(part.Right, x1 + 1),
              std::min(part.Bottom, y1 + 1));
  // Outside the flagged tiles the map holds the region colour only where
  // the fill put it, and the rings' marks that it did not reach count only
  // as not white (see the gap filling); inside them, the marks are made
  // over whatever they cover.
  MaterializeStale(part);
  const region_growing::RegionStats st = region_growing::MeasureRegion(src_, map_, part, region);
  const int64_t count = st.count + 1;
  const int minX = st.minX, maxX = st.maxX, minY = st.minY, maxY = st.maxY;
  const int64_t sumR = st.sumR, sumG = st.sumG, sumB = st.sumB;
  const int k = Random(24) - 8;
  const int mR = std::clamp(static_cast<int>(sumR / count) + k, 0, 255);
  const int mG = std::clamp(static_cast<int>(sumG / count) + k, 0, 255);
  const int mB = std::clamp(static_cast<int>(sumB / count) + k, 0, 255);
  // The paper for the region pixel (i, j) lies at (x + mR + i, y + mR + j).
  auto paint = [&](uint8_t* d, int v) {
    d[0] = Clamp254(mB + v);
    d[1] = Clamp254(mG + v);
    d[2] = Clamp254(mR + v);
  };
  auto paperRow = [&](int j) { return &paper_[static_cast<size_t>((y + mR + j) % kPaperRows) * kPaperColumns]; };
  auto paperColumn = [&](int i) { return (x + mR + i) % kPaperColumns; };
  auto nextColumn = [](int c) { return c + 1 == kPaperColumns ? 0 : c + 1; };

  // The box's start values can lie beyond a one-pixel-wide or -high
  // picture; nothing is painted there.
  const int bx1 = std::min(maxX, w_ - 1), by1 = std::min(maxY, h_ - 1);
  // The box's start values can also lie past the part measured. A seed of
  // green 127 makes its marks count in the gap filling: they are made over
  // the box, before painting changes what the rings saw as painted.
  const TRect box = Rect(minX, minY, bx1 + 1, by1 + 1);
  paintedBox_ = box;
  MaterializeStale(box);
  if (seed_[1] == 127) MaterializeRect(box);
  for (int j = minY; j <= by1; ++j) {
    const uint8_t* p = M(minX, j);
    uint8_t* d = D(minX, j);
    const int16_t* paper = paperRow(j);
    for (int i = minX, c = paperColumn(minX); i <= bx1; ++i, p += 3, d += 3, c = nextColumn(c)) {
      if (p[0] != rB || p[1] != rG || p[2] != rR) continue;
      paint(d, paper[c]);
      MarkPainted(i, j);
      ++painted_;
    }
  }
  // The gap filling paints within the same box.
  if (minX <= bx1 && minY <= by1) unshown_.Touch(minX, minY, bx1, by1);

  // Gap filling: white map pixels with at least 8 pixels of green 127 in
  // their 5 x 5 square. The map does not change here, so the counts come
  // from running sums over the box.
  const int gx0 = minX + 2, gx1 = bx1 - 2, gy0 = minY + 2, gy1 = by1 - 2;
  if (gx0 <= gx1 && gy0 <= gy1) {
    const int bw = bx1 - minX + 2, bh = by1 - minY + 2;  // with a zero row and column
    if (sums_.size() < static_cast<size_t>(bw) * bh) sums_.resize(static_cast<size_t>(bw) * bh);
    std::fill_n(sums_.begin(), bw, 0);
    for (int j = minY; j <= by1; ++j) {
      const uint8_t* row = mapRows_[j];
      int* out = &sums_[static_cast<size_t>(j - minY + 1) * bw + 1];
      const int* above = out - bw;
      out[-1] = 0;
      int run = 0;
      for (int i = minX; i <= bx1; ++i, ++out, ++above) {
        run += row[i * 3 + 1] == 127;
        *out = *above + run;
      }
    }
    auto total = [&](int i, int j) {  // pixels of green 127 in columns < i, rows < j of the box
      return sums_[static_cast<size_t>(j - minY) * bw + (i - minX)];
    };
    for (int j = gy0; j <= gy1; ++j) {
      const uint8_t* p = M(gx0, j);
      uint8_t* d = D(gx0, j);
      const int16_t* paper = paperRow(j);
      for (int i = gx0, c = paperColumn(gx0); i <= gx1; ++i, p += 3, d += 3, c = nextColumn(c)) {
        if (!Unpainted(p)) continue;
        const int n = total(i + 3, j + 3) - total(i - 2, j + 3) - total(i + 3, j - 2) + total(i - 2, j - 2);
        // A mark not yet made: what the rings saw of this pixel, which
        // neither painting here has changed, as it paints only pixels of
        // the region and these.
        if (n >= 8 && !RingMark(i, j)) {
          paint(d, paper[c]);
          MarkPainted(i, j);
        }
      }
    }
  }

  WhitenSquare(white);
  ForgetSeen();
}

void RegionPainter::ShowDrawing() {
  unshown_.Flush([&](const TRect& r) { ctx_.ResultPane().Canvas().CopyRect(r, dst_.Canvas(), r); });
  ctx_.RefreshResultPane();
}

// Every pass of the finish works pixel by pixel (the grain strip by strip,
// each from its own stretch of the sequence), so each runs on all threads.
void RegionPainter::Finish() {
  const int band = BandRows(w_, 16);
  ParallelRows(h_, band, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const uint8_t* s = srcRows_[y];
      uint8_t* d = dstRows_[y];
      const int16_t* paper = &paper_[static_cast<size_t>(y % kPaperRows) * kPaperColumns];
      for (int x = 0, px = 0; x < w_; ++x, s += 3, d += 3) {
        if (Unpainted(d)) {
          const int v = paper[px];
          for (int c = 0; c < 3; ++c) d[c] = Clamp254(s[c] + v);
        }
        if (++px == kPaperColumns) px = 0;
      }
    }
  });
  ShowProgress(ctx_, 85, 85, 1, 1);

  // Grain and tone: one draw per pixel, columns outer. The columns are taken
  // in strips, row by row, each column drawing from its own stretch of the
  // sequence, so the picture is read along its rows.
  const int shift = -(127 - Slider(ctx_, RegionGrowingSlot::DarkenLighten));
  const uint32_t start = RandSeed;
  constexpr int kStrip = 64;
  ParallelRows((w_ + kStrip - 1) / kStrip, 1, [&](int firstStrip, int endStrip) {
    uint32_t state[kStrip];
    for (int x0 = firstStrip * kStrip; x0 < std::min(w_, endStrip * kStrip); x0 += kStrip) {
      const int n = std::min(kStrip, w_ - x0);
      for (int k = 0; k < n; ++k) state[k] = RandSeedAfter(start, static_cast<uint64_t>(x0 + k) * h_);
      for (int y = 0; y < h_; ++y) {
        uint8_t* d = dstRows_[y] + x0 * 3;
        for (int k = 0; k < n; ++k, d += 3) {
          int grain = watercolor_ ? (d[0] + d[1] + d[2]) / 32 : 0;
          state[k] = NextRandSeed(state[k]);
          grain += RandomValue(state[k], grain / 4);
          const int delta = grain + shift;
          for (int c = 0; c < 3; ++c) d[c] = Clamp255(d[c] + delta);
        }
      }
    }
  });
  RandSeed = RandSeedAfter(start, static_cast<uint64_t>(w_) * h_);

  // Source edges darken the picture; the last column and row have no
  // neighbour to measure against.
  ParallelRows(std::max(h_ - 1, 0), band, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const uint8_t* s = srcRows_[y];
      const uint8_t* below = srcRows_[y + 1];
      uint8_t* d = dstRows_[y];
      for (int x = 0; x <= w_ - 2; ++x, s += 3, below += 3, d += 3) {
        int g = 0;
        for (int c = 0; c < 3; ++c) g += std::abs(s[c] - s[c + 3]) + std::abs(s[c] - below[c]);
        const int e = std::min((356 - (s[0] + s[1] + s[2]) / 3) * (g / 4) / 256, 65);
        if (e >= 5)
          for (int c = 0; c < 3; ++c) d[c] = Clamp255(d[c] - e);
      }
    }
  });
  ChangeSaturation(ctx_, dst_, (Slider(ctx_, RegionGrowingSlot::ColorIntensity) - 50) * 2);
  if (ResultShown(ctx_)) {
    ctx_.ResultPane().Canvas().Draw(0, 0, dst_);
    ctx_.RefreshResultPane();
  }
  ctx_.ResetCursor();
  ctx_.SetBusy(false);
}

void RegionPainter::Run() {
  MakePaper();
  map_ = TBitmap(w_, h_);
  if (ResultShown(ctx_)) {
    TBitmap& pane = ctx_.ResultPane();
    pane.Canvas().Brush.Color = clWhite;
    pane.Canvas().FillRect(Rect(0, 0, pane.Width(), pane.Height()));
  }
  MakeWhiteDestination(dst_, w_, h_);
  for (int y = 0; y < h_; ++y) {
    srcRows_.push_back(src_.ScanLine(y));
    dstRows_.push_back(dst_.ScanLine(y));
    mapRows_.push_back(map_.ScanLine(y));
  }
  rows_.Allocate(h_, w_, "RenderRegionGrowing");
  columns_.Allocate(w_, h_, "RenderRegionGrowing");
  // Eight rows at a time fill a group of rows and a block row of every
  // group of columns.
  ParallelRows(rows_.Groups(), 1, [&](int first, int end) {
    rows_.ClearGroups(first, end);
    for (int y = first * 8; y < std::min(end * 8, h_); ++y) {
      const uint8_t* p = srcRows_[y];
      for (int x = 0; x < w_; ++x, p += 3)
        for (int c = 0; c < 3; ++c) rows_.At(c, y, x) = p[c];
    }
  });
  ParallelRows(columns_.Groups(), 1, [&](int first, int end) {
    columns_.ClearGroups(first, end);
    for (int y = 0; y < h_; ++y) {
      const uint8_t* p = srcRows_[y] + first * 8 * 3;
      for (int x = first * 8; x < std::min(end * 8, w_); ++x, p += 3)
        for (int c = 0; c < 3; ++c) columns_.At(c, x, y) = p[c];
    }
  });
  rowWords_ = (w_ + 63) / 64;
  columnWords_ = (h_ + 63) / 64;
  paintedByRow_.assign(static_cast<size_t>((h_ + 7) / 8) * 8 * rowWords_, 0);
  paintedByColumn_.assign(static_cast<size_t>((w_ + 7) / 8) * 8 * columnWords_, 0);
  rangeByRow_.resize(paintedByRow_.size());
  rangeByColumn_.resize(paintedByColumn_.size());
  auto ranges = [&](const LinePlanes& planes, int lines, int length, int words, WordRange* out) {
    ParallelRows(lines, BandRows(length, 16), [&](int first, int end) {
      for (int line = first; line < end; ++line)
        for (int word = 0; word < words; ++word) {
          const int x0 = word * 64, x1 = std::min(x0 + 64, length);
          WordRange& range = out[LineWords(line, words) + word * kLineStride];
          for (int c = 0; c < 3; ++c) {
            uint8_t lo = 255, hi = 0;
            for (int i = x0; i < x1; ++i) {
              lo = std::min(lo, planes.At(c, line, i));
              hi = std::max(hi, planes.At(c, line, i));
            }
            range.lo[c] = lo;
            range.hi[c] = hi;
          }
        }
    });
  };
  ranges(rows_, h_, w_, rowWords_, rangeByRow_.data());
  ranges(columns_, w_, h_, columnWords_, rangeByColumn_.data());
  tilesX_ = (w_ + (1 << kTileShift) - 1) >> kTileShift;
  tilesY_ = (h_ + (1 << kTileShift) - 1) >> kTileShift;
  staleAny_.assign(static_cast<size_t>(tilesX_) * tilesY_, 0);
  staleMarker_.assign(staleAny_.size(), 0);
  unshown_.All();
  rowWitness_.Reset(h_, w_);
  columnWitness_.Reset(w_, h_);
  seen_.assign(paintedByRow_.size(), 0);
  seenBox_ = Rect(w_, h_, 0, 0);
  ShowProgress(ctx_, 0, 85, 1, 1);

  // Below 140 (or 100) pixels the coverage and progress divisors would be
  // 0; such pictures count every pixel on its own.
  const int64_t area = static_cast<int64_t>(w_) * h_;
  const int64_t coverageUnit = std::max<int64_t>(area / 140, 1);
  const int64_t percentUnit = std::max<int64_t>(area / 100, 1);
  const int64_t last = (static_cast<int64_t>(w_) + h_) * 100;
  // While a region is painted, the next seed's rings are read on other
  // threads from the canvas as it was: its seed is the first try that falls
  // on a pixel unpainted then, from the draws after the painting's, and the
  // rings that meet the painted box are read again once it is done. The
  // painting thread then takes the blocks of rings not yet taken.
  struct Ahead {
    bool started = false, found = false;
    uint32_t stateBefore = 0, stateAfter = 0;  // the generator before and after its seed search
    int draw = 0;                              // the try the seed came from
    Growth growth;
    std::atomic<int> ended{INT32_MAX};
    std::vector<WitnessNotes> notes;  // a block's each
  } ahead;
  RowsBehind behind;
  // Threads for the next growth beside the painting: none after a growth
  // that ended among the near rings, as the next most likely does too and
  // would only pay for waking a thread, more after one that went past
  // kSplit, as the growths of a run's end reach across a night sky one
  // after another.
  int aheadThreads = 0;
  auto dropAhead = [&] {
    ahead.ended.store(0, std::memory_order_relaxed);
    behind.Stop();
    for (WitnessNotes& n : ahead.notes) n.Forget();
    ahead.started = false;
  };
  for (int64_t iteration = 0; iteration <= last; ++iteration) {
    int x, y;
    bool found, grownAhead = false;
    if (ahead.started && ahead.stateBefore == RandSeed) {
      // The painting since can only have taken the seed: the tries before
      // fell on painted or near-white pixels, and still do.
      uint32_t state = ahead.stateAfter;
      int draw = ahead.draw;
      x = ahead.growth.x;
      y = ahead.growth.y;
      found = ahead.found;
      if (found && !Unpainted(D(x, y))) {
        ++draw;
        found = FindSeed(state, draw, x, y);
      } else {
        grownAhead = found;
      }
      RandSeed = state;
    } else {
      uint32_t state = RandSeed;
      int draw = 0;
      found = FindSeed(state, draw, x, y);
      RandSeed = state;
    }
    if (!found) break;
    if (painted_ / coverageUnit > Slider(ctx_, RegionGrowingSlot::Strength) / 2) break;
    Growth g = StartGrowth(x, y, iteration);
    if (grownAhead && g.SameAs(ahead.growth)) {
      while (behind.Help()) {
      }
      behind.Stop();
      ahead.started = false;
      const int ended = ahead.ended.load();
      g.r = Reconcile(g, ended != INT32_MAX ? ended : g.rmax + 1, ahead.notes, paintedBox_);
    } else {
      if (ahead.started) dropAhead();
      g.r = Grow(g);
    }
    aheadThreads = g.r >= kSplit ? kGrowthThreads : (g.r >= kNear ? 2 : 0);
    grow_ = g;
    seed_[0] = static_cast<uint8_t>(g.colour.b);
    seed_[1] = static_cast<uint8_t>(g.colour.g);
    seed_[2] = static_cast<uint8_t>(g.colour.r);
    const int r = g.r;
    if (!ctx_.PanelVisible()) {
      ctx_.ProcessMessages();
      if (ctx_.StopRequested()) return;
    }
    marks_.clear();
    if (r >= 4) {
      if (aheadThreads > 0) {
        // The painting draws once; the next seed's tries follow.
        ahead.stateBefore = NextRandSeed(RandSeed);
        ahead.stateAfter = ahead.stateBefore;
        ahead.draw = 0;
        int ax = 0, ay = 0;
        ahead.found = FindSeed(ahead.stateAfter, ahead.draw, ax, ay);
        ahead.started = true;
        ahead.growth = StartGrowth(ax, ay, iteration + 1);
        if (ahead.found) {
          const int blocks = Blocks(ahead.growth);
          ahead.ended.store(INT32_MAX, std::memory_order_relaxed);
          if (ahead.notes.size() < static_cast<size_t>(blocks)) ahead.notes.resize(blocks, WitnessNotes(true));
          // The painting mostly outlasts the reading: the threads that find
          // no blocks left sleep until the next growth instead of spinning.
          behind.Start(
              aheadThreads, blocks, 1,
              [&](int first, int end) {
                for (int b = first; b < end; ++b) RingBlock(ahead.growth, b, ahead.notes[b], ahead.ended);
              },
              std::chrono::microseconds(0));
          // On one thread the rings are read here, before the painting, all
          // the same.
          if (WorkerThreads() == 1)
            while (behind.Help()) {
            }
        }
      }
      PaintRegion(x, y, r);
    } else {
      // A region too small to paint keeps its marks in the map.
      MarkRings();
      const TColor seedColour = RGB(seed_[2], seed_[1], seed_[0]);
      if (!marks_.empty())
        FlagStale(Rect(std::max(x - r, 0), std::max(y - r, 0), std::min(x + r + 1, w_), std::min(y + r + 1, h_)),
                  seedColour == kMarker || seedColour == kMarkerAlternative);
    }
    if (iteration % 150 == 0 && ResultShown(ctx_)) ShowDrawing();
    if (iteration % 33 == 0) ShowProgress(ctx_, static_cast<int>(painted_ / percentUnit), 85, 1, 1);
  }
  if (ahead.started) dropAhead();
  rows_.Free();
  columns_.Free();
  Finish();
}

}  // namespace

void RenderRegionGrowing(RenderContext& ctx, const TBitmap& src, TBitmap& dst, const std::string& kind) {
  RequireWorkBitmap(src, "RenderRegionGrowing");
  if (&src == &dst) throw EInvalidGraphic("RenderRegionGrowing: source and destination must be two bitmaps");
  if (src.Empty()) throw EInvalidGraphic("RenderRegionGrowing: the picture is empty");
  RegionPainter(ctx, src, dst, kind).Run();
}

namespace {

void RegionGrowingFullSize(RenderContext& ctx, const char* kind) {
  ctx.ResultPane().Assign(ctx.SourcePane());
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap drawing(work.Width(), work.Height());
  ctx.SetBusy(true);
  RenderRegionGrowing(ctx, work, drawing, kind);
  ApplyFinishOptions(ctx, drawing, ctx.ResultPane());
}

FullSizeOutcome Painting5FullSize(RenderContext& ctx) {
  RegionGrowingFullSize(ctx, "Watercolor");
  return {};
}

FullSizeOutcome Painting6FullSize(RenderContext& ctx) {
  RegionGrowingFullSize(ctx, "Impasto");
  return {};
}

void RenderWatercolourRegions(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  RenderRegionGrowing(ctx, src, dst, "Watercolor");
}

void RenderImpastoRegions(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  RenderRegionGrowing(ctx, src, dst, "Impasto");
}

}  // namespace

extern const EffectDescriptor Painting5Effect = {
    .Number = 8,
    .ListText = "Painting 5 (watercolor)",
    .ListEntry = {.Entry = 93},
    .Defaults = {200, 10, 60, 160, 70},
    .Captions = {caption::StrengthOfEffect, caption::ImageSimplification, caption::ColorIntensity,
                 caption::DarkenLighten, caption::BrushstrokesIntensity},
    .FullSize = Painting5FullSize,
    .Preview = FinishedInPlace<RenderWatercolourRegions>,
    .Brush = FinishedOverSource<RenderWatercolourRegions>,
};

extern const EffectDescriptor Painting6Effect = {
    .Number = 9,
    .ListText = "Painting 6 (oil painting)",
    .ListEntry = {.Entry = 94},
    .Defaults = {200, 10, 60, 140, 50},
    .Captions = {caption::StrengthOfEffect, caption::ImageSimplification, caption::ColorIntensity,
                 caption::DarkenLighten, caption::BrushstrokesIntensity},
    .FullSize = Painting6FullSize,
    .Preview = FinishedInPlace<RenderImpastoRegions>,
    .Brush = FinishedOverSource<RenderImpastoRegions>,
};
