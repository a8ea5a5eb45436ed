#include "imaging/median.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/rank_network.h"
#include "imaging/byte_lanes.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"

std::array<int32_t, 258> MedianHistogram{};

void ResetMedianHistogram() { MedianHistogram.fill(0); }

uint16_t MedianOfValues(std::span<const uint16_t> values, int last, int start) {
  const int32_t lastIndex = MedianHistogram[257];
  if (last < 0 || static_cast<size_t>(last) >= values.size() || lastIndex > last)
    throw ERangeError("MedianOfValues: index " + std::to_string(lastIndex) + " is beyond the values");
  if (start < 0) throw ERangeError("MedianOfValues: start value " + std::to_string(start) + " is out of range");
  std::fill_n(MedianHistogram.begin(), 256, 0);
  for (int32_t i = 0; i <= lastIndex; ++i) {
    if (values[i] > 255) throw ERangeError("MedianOfValues: value " + std::to_string(values[i]) + " is out of range");
    ++MedianHistogram[values[i]];
  }
  int32_t sum = 0;
  for (int v = start; v < 256; ++v) {
    sum += MedianHistogram[v];
    if (sum >= MedianHistogram[256]) return static_cast<uint16_t>(v);
  }
  return 0;
}

void SortBytes(std::vector<uint8_t>& a, int ascending) {
  size_t count[256] = {};
  for (const uint8_t v : a) ++count[v];
  size_t i = 0;
  for (int k = 0; k < 256; ++k) {
    const int v = ascending == 1 ? k : 255 - k;
    std::fill_n(a.begin() + i, count[v], static_cast<uint8_t>(v));
    i += count[v];
  }
}

namespace {

// Counts of one channel's values in a sliding window, with the rank query
// answered from the previous answer: windows a step apart share all but a
// row or column, so the answer moves little.
class RankHistogram {
 public:
  void Clear() {
    counts_.fill(0);
    value_ = 0;
    below_ = 0;
  }
  // Without branches: whether a value lies below the answer is a coin toss
  // on a photograph.
  void Add(int v) {
    ++counts_[v];
    below_ += v < value_;
  }
  void Remove(int v) {
    --counts_[v];
    below_ -= v < value_;
  }
  // The k-th smallest value (k from 1, at most the count held).
  int Smallest(int k) {
    while (below_ >= k) below_ -= counts_[--value_];
    while (below_ + counts_[value_] < k) below_ += counts_[value_++];
    return value_;
  }
  // The smallest value above `v` that is held (after Smallest gave v).
  int NextAbove(int v) const {
    do ++v;
    while (counts_[v] == 0);
    return v;
  }
  // How many values equal `v`.
  int Count(int v) const { return counts_[v]; }
  // How many values lie below the last answer.
  int Below() const { return below_; }

 private:
  std::array<int, 256> counts_{};
  int value_ = 0;
  int below_ = 0;
};

// Sixteen byte counters side by side; sums wrap, and every count here stays
// below 256 (at most 121 values in a window).
typedef uint8_t Counts16 __attribute__((vector_size(16)));

// Running totals: lane i becomes the sum of lanes 0 .. i.
inline Counts16 RunningTotals(Counts16 x) {
  const Counts16 zero = {};
  x += __builtin_shuffle(x, zero, Counts16{16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
  x += __builtin_shuffle(x, zero, Counts16{16, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  x += __builtin_shuffle(x, zero, Counts16{16, 16, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  x += __builtin_shuffle(x, zero, Counts16{16, 16, 16, 16, 16, 16, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7});
  return x;
}

// The first lane of ascending totals that reaches k (one always does).
inline int FirstReaching(Counts16 totals, int k) {
  const Counts16 reached = totals >= static_cast<uint8_t>(k);
  uint64_t half[2];
  std::memcpy(half, &reached, sizeof half);
  return half[0] ? __builtin_ctzll(half[0]) >> 3 : 8 + (__builtin_ctzll(half[1]) >> 3);
}

// The large windows' counts, kept per column of the padded rows (each
// column's `size` values of the current window rows), per channel, in
// sixteen groups of sixteen values and as the groups' totals. A window's
// counts are the sum of its columns'; moving right adds one column and
// drops one. The rank is found among the group totals first, then within
// one group, whose counts are brought up to the window only when asked
// (photographs keep the median in the same group for long runs).
class ColumnCounts {
 public:
  ColumnCounts(int columns, int size)
      : size_(size), fine_(static_cast<size_t>(columns) * 3 * 16), coarse_(columns * 3) {}

  // Counts (delta 1) or drops (delta -1) a padded row's values.
  void Count(const uint8_t* row, int delta) {
    uint8_t* fine = reinterpret_cast<uint8_t*>(fine_.data());
    uint8_t* coarse = reinterpret_cast<uint8_t*>(coarse_.data());
    const uint8_t d = static_cast<uint8_t>(delta);
    for (size_t i = 0; i < coarse_.size(); ++i) {
      const uint8_t v = row[i];
      fine[i * 256 + v] += d;
      coarse[i * 16 + (v >> 4)] += d;
    }
  }

  // The k-th smallest value (k from 1) of channel c in the windows whose
  // left columns are first .. last, into out[0], out[3], ...
  void Ranks(int c, int first, int last, int k, uint8_t* out) {
    const int size = size_;
    auto fine = [&](int col, int group) -> const Counts16& {
      return fine_[(static_cast<size_t>(col) * 3 + c) * 16 + group];
    };
    auto coarse = [&](int col) -> const Counts16& { return coarse_[col * 3 + c]; };
    Counts16 groups = {};
    for (int i = 0; i < size; ++i) groups += coarse(first + i);
    Counts16 counts[16];
    int since[16];  // the window counts[g] holds, or far left when none
    std::fill_n(since, 16, first - 2 * size - 1);
    for (int col = first; col <= last; ++col) {
      if (col > first) groups += coarse(col + size - 1) - coarse(col - 1);
      const Counts16 groupTotals = RunningTotals(groups);
      const int g = FirstReaching(groupTotals, k);
      const int below = g > 0 ? groupTotals[g - 1] : 0;
      Counts16& h = counts[g];
      if (2 * (col - since[g]) > size) {
        h = Counts16{};
        for (int i = 0; i < size; ++i) h += fine(col + i, g);
      } else {
        for (int j = since[g] + 1; j <= col; ++j) h += fine(j + size - 1, g) - fine(j - 1, g);
      }
      since[g] = col;
      out[(col - first) * 3] = static_cast<uint8_t>(g * 16 + FirstReaching(RunningTotals(h), k - below));
    }
  }

 private:
  int size_;
  std::vector<Counts16> fine_, coarse_;
};

// The median rule for the n values of a clipped window, sorted ascending.
int MedianOfSorted(const uint8_t* a, int n) {
  if (n % 2 == 1) return a[n / 2];
  if (n == 2) return (a[0] + a[1]) / 2;
  return (a[n / 2] + a[n / 2 + 1]) / 2;
}

// The median of the window of radius r (at most 2) around (x, y) clipped to
// the picture, channel c.
int ClippedMedian(const TBitmap& bmp, int x, int y, int c, int r) {
  uint8_t a[25];
  int n = 0;
  for (int j = std::max(0, y - r); j <= std::min(bmp.Height() - 1, y + r); ++j) {
    const uint8_t* row = bmp.ScanLine(j);
    for (int i = std::max(0, x - r); i <= std::min(bmp.Width() - 1, x + r); ++i) {
      // Insertion keeps a[0 .. n] sorted.
      int k = n++;
      const uint8_t v = row[i * 3 + c];
      for (; k > 0 && a[k - 1] > v; --k) a[k] = a[k - 1];
      a[k] = v;
    }
  }
  return MedianOfSorted(a, n);
}

// Wide vectors pass only between functions built for AVX2; the warning
// about their calling convention elsewhere (given at the end of the file,
// where the templates are made) does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

// Calls at(i) for the lane groups covering bytes [from, to): whole groups,
// the last one moved back to end at `to` (the kernels are pure, so bytes
// done twice come out the same); spans shorter than a group go byte by
// byte through `one`.
template <class O, class At, class One>
inline void ForLanes(int from, int to, At at, One one) {
  if (to - from < O::N) {
    for (int i = from; i < to; ++i) one(i);
    return;
  }
  int i = from;
  for (; i + O::N <= to; i += O::N) at(i);
  if (i < to) at(to - O::N);
}

// The 3 x 3 windows of rows a, m, b centred on bytes [from, to) into
// out[0 .. to - from). Windows a pixel apart share two of their three
// columns, so each column of three is sorted once, a stretch of the row at
// a time into buffers that stay in the first-level cache, and Pick takes
// the window's rank from its three sorted columns (pointers to the centre
// column; the others 3 bytes either side).
template <class O, class Pick>
inline void Windows3x3(const uint8_t* a, const uint8_t* m, const uint8_t* b, int from, int to, uint8_t* out) {
  constexpr int Stretch = 2048;
  uint8_t lo[Stretch + 6], mid[Stretch + 6], hi[Stretch + 6];
  for (int s0 = from; s0 < to; s0 += Stretch) {
    const int s1 = std::min(to, s0 + Stretch), base = s0 - 3;
    auto sortColumns = [&]<class L>(L, int j) {
      typename L::V p = L::Load(a + j), q = L::Load(m + j), r = L::Load(b + j);
      rank_network::Exchange<L>(p, q);
      rank_network::Exchange<L>(q, r);
      rank_network::Exchange<L>(p, q);
      L::Store(lo + j - base, p);
      L::Store(mid + j - base, q);
      L::Store(hi + j - base, r);
    };
    ForLanes<O>(
        base, s1 + 3, [&](int j) { sortColumns(O{}, j); }, [&](int j) { sortColumns(ByteLane{}, j); });
    auto pick = [&]<class L>(L, int i) {
      L::Store(out + i - from, Pick::template From<L>(lo + i - base, mid + i - base, hi + i - base));
    };
    ForLanes<O>(
        s0, s1, [&](int i) { pick(O{}, i); }, [&](int i) { pick(ByteLane{}, i); });
  }
}

// The median of nine from sorted columns: the median of the columns'
// highest minimum, middle median and lowest maximum.
struct MedianOf9 {
  template <class L>
  static typename L::V From(const uint8_t* lo, const uint8_t* mid, const uint8_t* hi) {
    using V = typename L::V;
    auto med3 = [](V p, V q, V r) { return L::Max(L::Min(p, q), L::Min(L::Max(p, q), r)); };
    const V maxLow = L::Max(L::Max(L::Load(lo - 3), L::Load(lo)), L::Load(lo + 3));
    const V minHigh = L::Min(L::Min(L::Load(hi - 3), L::Load(hi)), L::Load(hi + 3));
    return med3(maxLow, med3(L::Load(mid - 3), L::Load(mid), L::Load(mid + 3)), minHigh);
  }
};

// The 4th smallest of nine from sorted columns. With the lows sorted
// (L0 <= L1 <= L2), the middles (M0 <= M1 <= M2) and the highs (H0 <= ...),
// every row and column of that 3 x 3 is in order: L0 lies below the answer,
// M2, H1 and H2 each have five values below them and lie above it, so the
// answer is the median of L1, L2, M0, M1 and H0. The smaller of L1 and M0
// lies below three of those five and is dropped; the answer is then the
// second smallest of four: the larger one, v, and L2, M1 and H0. As v lies
// below M1 and below L2 or H0, that is min(max(v, min(L2, H0)), M1).
struct FourthOf9 {
  template <class L>
  static typename L::V From(const uint8_t* lo, const uint8_t* mid, const uint8_t* hi) {
    using V = typename L::V;
    V p = L::Load(lo - 3), q = L::Load(lo);
    rank_network::Exchange<L>(p, q);
    const V r = L::Load(lo + 3);
    const V low2 = L::Max(q, r), low1 = L::Max(p, L::Min(q, r));
    V s = L::Load(mid - 3), t = L::Load(mid);
    rank_network::Exchange<L>(s, t);
    const V u = L::Load(mid + 3);
    const V mid0 = L::Min(s, u), mid1 = L::Max(s, L::Min(t, u));
    const V high0 = L::Min(L::Min(L::Load(hi - 3), L::Load(hi)), L::Load(hi + 3));
    const V v = L::Max(low1, mid0);
    return L::Min(L::Max(v, L::Min(low2, high0)), mid1);
  }
};

// The median of 25 inside the picture.
template <class O>
inline typename O::V Median25(const uint8_t* const* rows, int i) {
  typename O::V v[25];
  for (int j = 0; j < 5; ++j)
    for (int k = 0; k < 5; ++k) v[j * 5 + k] = O::Load(rows[j] + i + (k - 2) * 3);
  return rank_network::Smallest<O, 25, 12>(v);
}

// Columns [x0, x1) of the median of radius r (1 or 2) into `out`, rows of
// `stride` bytes: windows inside the picture through the lanes, the clipped
// ones along the border value by value.
constexpr int PrefetchRows = 4;

template <class O>
inline void SortedBand(const TBitmap& bmp, int r, int x0, int x1, uint8_t* out, size_t stride) {
  const int w = bmp.Width(), h = bmp.Height();
  const int first = std::max(x0, r), last = std::min(x1, w - r);  // inside columns [first, last)
  const bool shortRows = (x1 - x0) * 3 < 4096;
  for (int y = 0; y < h; ++y) {
    // A narrow band's rows are short stretches a whole row apart, which the
    // processor does not fetch ahead by itself: ask for the row that enters
    // the window a few rows on (along long stretches it does, and asking
    // only gets in its way).
    if (shortRows && y + r + PrefetchRows < h) {
      const uint8_t* ahead = bmp.ScanLine(y + r + PrefetchRows);
      for (int i = std::max(0, x0 - r) * 3; i < std::min(w, x1 + r) * 3; i += 64) __builtin_prefetch(ahead + i);
      uint8_t* written = out + (y + PrefetchRows) * stride;
      for (int i = 0; i < (x1 - x0) * 3; i += 64) __builtin_prefetch(written + i, 1);
    }
    uint8_t* d = out + y * stride - static_cast<size_t>(x0) * 3;
    const bool inside = y >= r && y < h - r && first < last;
    if (inside) {
      const uint8_t* rows[5];
      for (int j = -r; j <= r; ++j) rows[j + r] = bmp.ScanLine(y + j);
      if (r == 1)
        Windows3x3<O, MedianOf9>(rows[0], rows[1], rows[2], first * 3, last * 3, d + first * 3);
      else
        ForLanes<O>(
            first * 3, last * 3, [&](int i) { O::Store(d + i, Median25<O>(rows, i)); },
            [&](int i) { d[i] = Median25<ByteLane>(rows, i); });
    }
    auto clipped = [&](int from, int to) {
      for (int x = from; x < to; ++x)
        for (int c = 0; c < 3; ++c) d[x * 3 + c] = static_cast<uint8_t>(ClippedMedian(bmp, x, y, c, r));
    };
    if (!inside) {
      clipped(x0, x1);
    } else {
      clipped(x0, first);
      clipped(last, x1);
    }
  }
}

// The histogram filter's rank, Size² values of padded rows `rows` from byte
// `offset` on, into d[0 .. bytes).
template <class O, int Size>
inline void RankRow(const uint8_t* const* rows, int offset, int bytes, uint8_t* d) {
  constexpr int Count = Size * Size, Rank = (Count - 1) / 2 - 1;
  auto at = [&]<class L>(L, int b) {
    typename L::V v[Count];
    for (int j = 0; j < Size; ++j)
      for (int i = 0; i < Size; ++i) v[j * Size + i] = L::Load(rows[j] + offset + i * 3 + b);
    L::Store(d + b, rank_network::Smallest<L, Count, Rank>(v));
  };
  ForLanes<O>(
      0, bytes, [&](int b) { at(O{}, b); }, [&](int b) { at(ByteLane{}, b); });
}

template <class O>
inline void RankRowOfSize(int size, const uint8_t* const* rows, int offset, int bytes, uint8_t* d) {
  switch (size) {
    case 2: RankRow<O, 2>(rows, offset, bytes, d); break;
    case 3: Windows3x3<O, FourthOf9>(rows[0], rows[1], rows[2], offset + 3, offset + 3 + bytes, d); break;
    case 4: RankRow<O, 4>(rows, offset, bytes, d); break;
    case 5: RankRow<O, 5>(rows, offset, bytes, d); break;
    case 6: RankRow<O, 6>(rows, offset, bytes, d); break;
    default: RankRow<O, 7>(rows, offset, bytes, d); break;
  }
}

#if AM_BYTE_LANES_X86
[[gnu::flatten]] void SortedBandNarrow(const TBitmap& bmp, int r, int x0, int x1, uint8_t* out, size_t stride) {
  SortedBand<Sse2Bytes>(bmp, r, x0, x1, out, stride);
}
AM_AVX2 [[gnu::flatten]] void SortedBandWide(const TBitmap& bmp, int r, int x0, int x1, uint8_t* out, size_t stride) {
  SortedBand<Avx2Bytes>(bmp, r, x0, x1, out, stride);
}
[[gnu::flatten]] void RankRowNarrow(int size, const uint8_t* const* rows, int offset, int bytes, uint8_t* d) {
  RankRowOfSize<Sse2Bytes>(size, rows, offset, bytes, d);
}
AM_AVX2 [[gnu::flatten]] void RankRowWide(int size, const uint8_t* const* rows, int offset, int bytes, uint8_t* d) {
  RankRowOfSize<Avx2Bytes>(size, rows, offset, bytes, d);
}
AM_AVX512BW [[gnu::flatten]] void SortedBandWidest(const TBitmap& bmp, int r, int x0, int x1, uint8_t* out,
                                                   size_t stride) {
  SortedBand<Avx512Bytes>(bmp, r, x0, x1, out, stride);
}
AM_AVX512BW [[gnu::flatten]] void RankRowWidest(int size, const uint8_t* const* rows, int offset, int bytes,
                                                uint8_t* d) {
  RankRowOfSize<Avx512Bytes>(size, rows, offset, bytes, d);
}
#endif

// Lanes as wide as the processor has, unless a test asks for narrower ones
// so that it can check each width on the same processor.
MedianLanes lanesInUse = MedianLanes::Widest;

#if AM_BYTE_LANES_X86
bool UseWidest() { return lanesInUse == MedianLanes::Widest && WidestBytesAvailable(); }
bool UseWide() { return lanesInUse != MedianLanes::Sixteen && WideBytesAvailable(); }
#endif

}  // namespace

void UseMedianLanes(MedianLanes lanes) { lanesInUse = lanes; }

namespace {

void SortedMedianBand(const TBitmap& bmp, int r, int x0, int x1, uint8_t* out, size_t stride) {
#if AM_BYTE_LANES_X86
  if (UseWidest())
    SortedBandWidest(bmp, r, x0, x1, out, stride);
  else if (UseWide())
    SortedBandWide(bmp, r, x0, x1, out, stride);
  else
    SortedBandNarrow(bmp, r, x0, x1, out, stride);
#else
  SortedBand<ByteLane>(bmp, r, x0, x1, out, stride);
#endif
}

void HistogramRankRow(int size, const uint8_t* const* rows, int offset, int bytes, uint8_t* d) {
#if AM_BYTE_LANES_X86
  if (UseWidest())
    RankRowWidest(size, rows, offset, bytes, d);
  else if (UseWide())
    RankRowWide(size, rows, offset, bytes, d);
  else
    RankRowNarrow(size, rows, offset, bytes, d);
#else
  RankRowOfSize<ByteLane>(size, rows, offset, bytes, d);
#endif
}
}  // namespace

namespace {

// The two ends of a padded row (see PaddedRow) for windows up to 7 x 7 on
// a picture at least two windows wide: columns 0 .. 2 pad - 1 and sw + 1 ..
// sw + 2 pad - 1, and where its columns pad .. pad + sw - 1 lie (a picture
// row, or `white`).
struct PaddedEnds {
  const uint8_t* middle;
  uint8_t left[14 * 3], right[13 * 3];
};

void MakePaddedEnds(const TBitmap& src, int pad, int y, const uint8_t* white, PaddedEnds& ends) {
  const int sw = src.Width();
  const int sy = y >= pad ? y - pad : y;
  const uint8_t* s = sy < src.Height() ? src.ScanLine(sy) : nullptr;
  ends.middle = s ? s : white;
  auto pixel = [&](int x, uint8_t* out) {
    const int sx = x >= pad ? x - pad : x;
    if (s && sx < sw)
      std::memcpy(out, s + sx * 3, 3);
    else
      std::memset(out, 255, 3);
  };
  for (int x = 0; x < 2 * pad; ++x) pixel(x, ends.left + x * 3);
  for (int x = 0; x < 2 * pad - 1; ++x) pixel(sw + 1 + x, ends.right + x * 3);
}

}  // namespace

void MedianFilterHistogram(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int size, int pass, int passes) {
  RequireWorkBitmap(src, "MedianFilterHistogram");
  RequireWorkBitmap(dst, "MedianFilterHistogram");
  if (dst.Width() < src.Width() || dst.Height() < src.Height())
    throw ERangeError("MedianFilterHistogram: the destination is smaller than the source");
  size = std::clamp(size, 2, 11);
  const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
  const int n = size * size;
  const int rank = (n - 1) / 2;
  MedianHistogram[256] = rank;
  MedianHistogram[257] = n - 1;
  // Window (c, r) of the copy padded by `size` has its result at
  // (c + size div 2 - size, r + size div 2 - size) of the picture; positions
  // beyond the windows stay white. The padded rows of the current window
  // row are made as they enter it.
  const int shift = size - size / 2;
  const int pw = (sw + 2 * size) * 3;
  // Every pixel of the result is written: by a window, or whitened below
  // where no window reaches.
  TBitmap result = TBitmap::Uncleared(dw, dh);
  // Each band of window rows keeps its own ring of `size` padded rows,
  // made as they enter its windows.
  auto band = [&](int first, int end) {
    std::vector<uint8_t> window(static_cast<size_t>(size) * pw);
    auto windowRow = [&](int y) { return window.data() + static_cast<size_t>(y % size) * pw; };
    // Windows up to 7 x 7 go through comparator networks (at most 319
    // comparators), larger ones through counts kept per column.
    std::optional<ColumnCounts> counts;
    if (size > 7) counts.emplace(pw / 3, size);
    for (int j = 0; j < size - 1; ++j) {
      PaddedRow(src, size, first + j, windowRow(first + j));
      if (counts) counts->Count(windowRow(first + j), 1);
    }
    for (int r = first; r < end; ++r) {
      uint8_t* entering = windowRow(r + size - 1);  // where the row leaving was
      if (counts && r > first) counts->Count(entering, -1);
      PaddedRow(src, size, r + size - 1, entering);
      if (counts) counts->Count(entering, 1);
      const int y = r - shift;
      if (y < 0 || y >= dh) continue;
      const int firstC = shift, lastC = std::min(sw + size - 1, dw - 1 + shift);
      if (firstC > lastC) continue;
      uint8_t* d = result.ScanLine(y);
      if (!counts) {
        const uint8_t* rows[7];
        for (int j = 0; j < size; ++j) rows[j] = windowRow(r + j);
        HistogramRankRow(size, rows, shift * 3, (lastC - firstC + 1) * 3, d);
        continue;
      }
      for (int c = 0; c < 3; ++c) counts->Ranks(c, firstC, lastC, rank, d + (firstC - shift) * 3 + c);
    }
  };
  // Windows up to 7 x 7 on a picture at least two windows wide read the
  // picture's rows where they lie wholly inside them; of each padded row
  // only the two ends are made, a few pixels each, instead of copying the
  // whole row. The windows of a row then go in three runs: those reaching
  // into the left end, those inside the picture, those reaching the right.
  const bool inPlace = size <= 7 && sw >= 2 * size;
  const std::vector<uint8_t> white(inPlace ? static_cast<size_t>(sw) * 3 : 0, 255);
  auto inPlaceBand = [&](int first, int end) {
    std::vector<PaddedEnds> ends(size);
    auto slot = [&](int y) -> PaddedEnds& { return ends[y % size]; };
    for (int j = 0; j < size - 1; ++j) MakePaddedEnds(src, size, first + j, white.data(), slot(first + j));
    const int lastC = std::min(sw + size - 1, dw - 1 + shift);  // at least sw
    for (int r = first; r < end; ++r) {
      MakePaddedEnds(src, size, r + size - 1, white.data(), slot(r + size - 1));
      const int y = r - shift;
      if (y < 0 || y >= dh) continue;
      const uint8_t *left[7], *middle[7], *right[7];
      for (int j = 0; j < size; ++j) {
        left[j] = slot(r + j).left;
        middle[j] = slot(r + j).middle;
        right[j] = slot(r + j).right;
      }
      uint8_t* d = result.ScanLine(y);
      HistogramRankRow(size, left, shift * 3, (size - shift) * 3, d);
      HistogramRankRow(size, middle, 0, (sw - size + 1) * 3, d + (size - shift) * 3);
      HistogramRankRow(size, right, 0, (lastC - sw) * 3, d + (sw + 1 - shift) * 3);
    }
  };
  // Progress counts the window rows actually done, so a picture hardly
  // taller than its window has a total to measure against and the display
  // closes only once the last row is done.
  const int rows = sh + size;
  const int done = ParallelRowsReported(rows, 8, inPlace ? RowBand(inPlaceBand) : RowBand(band), [&](int r) {
    ShowProgress(ctx, r, rows, pass, passes);
    if (!ctx.PanelVisible()) ctx.ProcessMessages();
    return ctx.StopRequested();
  });
  if (done < rows) return;
  const int reachedW = std::min(dw, sw + size - shift), reachedH = std::min(dh, sh + size - shift);
  for (int y = 0; y < dh; ++y) {
    uint8_t* row = result.ScanLine(y);
    std::fill(row + (y < reachedH ? reachedW : 0) * 3, row + dw * 3, uint8_t{255});
  }
  // The result's pixels become dst's (of the same size), with no copy.
  dst = std::move(result);
  ShowProgress(ctx, rows, rows, pass, passes);
}

namespace {

void RequireSortedInput(const TBitmap& bmp, int size) {
  // Row tables of this filter reach 65536 rows.
  if (bmp.Height() > 65536 || bmp.Width() > 32768)
    throw ERangeError("MedianFilterSorted: a picture of " + std::to_string(bmp.Width()) + " x " +
                      std::to_string(bmp.Height()) + " pixels is too large");
  if (bmp.PixelFormat() != pf24bit) throw EInvalidGraphic("MedianFilterSorted: the picture is not 24-bit");
  if (size < 0) throw ERangeError("MedianFilterSorted: the size must not be negative");
}

// The median of the n values held: the middle one for odd n; for even n
// (windows cut by the border) the mean of the upper-middle value and the one
// above it, and for two values the mean of both.
int SortedMedian(RankHistogram& h, int n) {
  if (n % 2 == 1) return h.Smallest(n / 2 + 1);
  if (n == 2) {
    const int low = h.Smallest(1);
    const int high = h.Count(low) >= 2 ? low : h.NextAbove(low);
    return (low + high) / 2;
  }
  const int upper = h.Smallest(n / 2 + 1);
  const int above = h.Below() + h.Count(upper) >= n / 2 + 2 ? upper : h.NextAbove(upper);
  return (upper + above) / 2;
}

}  // namespace

namespace {

// Columns x0 .. x0 + count - 1 of the median of radius r into `strip`: down
// each column the window's counts slide by one row.
void MedianStrip(const TBitmap& bmp, int r, int x0, int count, uint8_t* strip, size_t stride) {
  const int w = bmp.Width(), h = bmp.Height();
  RankHistogram hist[3];
  for (int x = x0; x < x0 + count; ++x) {
    const int left = std::max(0, x - r), right = std::min(w - 1, x + r);
    const int cols = right - left + 1;
    auto addRow = [&](int y, bool add) {
      const uint8_t* s = bmp.ScanLine(y) + left * 3;
      for (int i = 0; i < cols * 3; i += 3)
        for (int c = 0; c < 3; ++c) add ? hist[c].Add(s[i + c]) : hist[c].Remove(s[i + c]);
    };
    for (auto& hc : hist) hc.Clear();
    for (int y = 0; y <= std::min(h - 1, r); ++y) addRow(y, true);
    for (int y = 0; y < h; ++y) {
      if (y > 0) {
        if (y + r < h) addRow(y + r, true);
        if (y - r - 1 >= 0) addRow(y - r - 1, false);
      }
      const int n = cols * (std::min(h - 1, y + r) - std::max(0, y - r) + 1);
      uint8_t* d = strip + y * stride + (x - x0) * 3;
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(SortedMedian(hist[c], n));
    }
  }
}

}  // namespace

TBitmap MedianFilterSorted(RenderContext& ctx, const TBitmap& bmp, int size) {
  RequireSortedInput(bmp, size);
  const int w = bmp.Width(), h = bmp.Height();
  // Every pixel is written, the columns not done on a stop whitened.
  TBitmap result = TBitmap::Uncleared(w, h);
  const int r = size / 2;
  // Columns outermost, as a stop leaves the columns not yet done white: the
  // event loop runs and the stop is tested before each column. Bands of
  // columns are worked out together; a stop seen before column x whitens
  // what the bands made from x on. A band is at least 256 columns: each of
  // its rows is then a dozen vectors rather than three, so the per-row
  // set-up does not weigh on the small windows. With few threads the bands
  // are wider still, as long rows keep the memory busy: on one thread as
  // wide as the picture, whose rows are then one stream through memory,
  // else half of each thread's share; but at most about sixteen megapixels,
  // so that a round still reports within a few tens of milliseconds.
  const int threads = WorkerThreads();
  const int grain = std::clamp(threads == 1 ? w : w / (2 * threads), 256, std::max(256, (1 << 24) / std::max(h, 1)));
  const int done = ParallelRowsReported(
      w, grain,
      [&](int x0, int x1) {
        if (h == 0) return;
        uint8_t* strip = result.ScanLine(0) + static_cast<size_t>(x0) * 3;
        const size_t stride = result.RowBytes();
        const int count = x1 - x0;
        if (r == 0)
          for (int y = 0; y < h; ++y) std::copy_n(bmp.ScanLine(y) + x0 * 3, count * 3, strip + y * stride);
        else if (r <= 2)
          SortedMedianBand(bmp, r, x0, x1, strip, stride);
        else
          MedianStrip(bmp, r, x0, count, strip, stride);
      },
      [&](int) {
        ctx.ProcessMessages();
        return ctx.StopRequested();
      });
  if (done < w)
    for (int y = 0; y < h; ++y) std::fill(result.ScanLine(y) + done * 3, result.ScanLine(y) + w * 3, uint8_t{255});
  return result;
}
