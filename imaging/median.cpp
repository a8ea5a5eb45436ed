#include "imaging/median.h"

#include <algorithm>
#include <string>

#include "imaging/progress.h"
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
  std::vector<uint8_t> window(static_cast<size_t>(size) * pw);
  auto windowRow = [&](int y) { return window.data() + static_cast<size_t>(y % size) * pw; };
  for (int j = 0; j < size - 1; ++j) PaddedRow(src, size, j, windowRow(j));
  TBitmap result(dw, dh);
  RankHistogram hist[3];
  // Progress counts the window rows actually done, so a picture hardly
  // taller than its window has a total to measure against and the display
  // closes only once the last row is done.
  const int rows = sh + size;
  for (int r = 0; r < rows; ++r) {
    ShowProgress(ctx, r, rows, pass, passes);
    if (!ctx.PanelVisible()) ctx.ProcessMessages();
    if (ctx.StopRequested()) return;
    PaddedRow(src, size, r + size - 1, windowRow(r + size - 1));
    const int y = r - shift;
    if (y < 0 || y >= dh) continue;
    const int firstC = shift, lastC = std::min(sw + size - 1, dw - 1 + shift);
    if (firstC > lastC) continue;
    for (auto& h : hist) h.Clear();
    for (int j = 0; j < size; ++j) {
      const uint8_t* s = windowRow(r + j) + firstC * 3;
      for (int i = 0; i < size * 3; i += 3)
        for (int c = 0; c < 3; ++c) hist[c].Add(s[i + c]);
    }
    uint8_t* d = result.ScanLine(y);
    for (int col = firstC; col <= lastC; ++col) {
      if (col > firstC)
        for (int j = 0; j < size; ++j) {
          const uint8_t* s = windowRow(r + j);
          const uint8_t* in = s + (col + size - 1) * 3;
          const uint8_t* out = s + (col - 1) * 3;
          for (int c = 0; c < 3; ++c) {
            hist[c].Add(in[c]);
            hist[c].Remove(out[c]);
          }
        }
      for (int c = 0; c < 3; ++c) d[(col - shift) * 3 + c] = static_cast<uint8_t>(hist[c].Smallest(rank));
    }
  }
  dst.Assign(result);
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

// The median rule for the n values of a clipped window, sorted ascending.
int MedianOfSorted(const uint8_t* a, int n) {
  if (n % 2 == 1) return a[n / 2];
  if (n == 2) return (a[0] + a[1]) / 2;
  return (a[n / 2] + a[n / 2 + 1]) / 2;
}

// The median of the 3 x 3 window of (x, y) clipped to the picture, channel c.
int ClippedMedian3(const TBitmap& bmp, int x, int y, int c) {
  uint8_t a[9];
  int n = 0;
  for (int j = std::max(0, y - 1); j <= std::min(bmp.Height() - 1, y + 1); ++j) {
    const uint8_t* row = bmp.ScanLine(j);
    for (int i = std::max(0, x - 1); i <= std::min(bmp.Width() - 1, x + 1); ++i) a[n++] = row[i * 3 + c];
  }
  std::sort(a, a + n);
  return MedianOfSorted(a, n);
}

void Sort3(uint8_t& a, uint8_t& b, uint8_t& c) {
  const uint8_t lo = std::min(a, b), hi = std::max(a, b);
  a = std::min(lo, c);
  const uint8_t m = std::max(lo, c);
  b = std::min(m, hi);
  c = std::max(m, hi);
}

uint8_t Median3(uint8_t a, uint8_t b, uint8_t c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Columns x0 .. x0 + count - 1 of the 3 x 3 median into `strip` (rows of
// `stride` bytes). Inside the picture's border the median of nine is the
// median of the columns' lowest maximum, middle median and highest minimum
// once each column of three is sorted.
void MedianStrip3(const TBitmap& bmp, int x0, int count, uint8_t* strip, size_t stride) {
  const int w = bmp.Width(), h = bmp.Height();
  const int first = std::max(x0, 1), last = std::min(x0 + count, w - 1);  // interior columns [first, last)
  std::vector<uint8_t> lo((count + 2) * 3), mid(lo.size()), hi(lo.size());
  for (int y = 0; y < h; ++y) {
    uint8_t* out = strip + y * stride;
    const bool interiorRow = y > 0 && y < h - 1;
    if (interiorRow && first < last) {
      const uint8_t* a = bmp.ScanLine(y - 1);
      const uint8_t* m = bmp.ScanLine(y);
      const uint8_t* b = bmp.ScanLine(y + 1);
      // Sorted columns for columns first - 1 .. last, at index (x - first + 1) * 3.
      const int from = (first - 1) * 3, to = (last + 1) * 3;
      for (int i = from; i < to; ++i) {
        uint8_t p = a[i], q = m[i], r = b[i];
        Sort3(p, q, r);
        lo[i - from] = p;
        mid[i - from] = q;
        hi[i - from] = r;
      }
      for (int i = 3; i < to - from - 3; ++i) {
        const uint8_t maxLo = std::max({lo[i - 3], lo[i], lo[i + 3]});
        const uint8_t medMid = Median3(mid[i - 3], mid[i], mid[i + 3]);
        const uint8_t minHi = std::min({hi[i - 3], hi[i], hi[i + 3]});
        out[(first - x0) * 3 + i - 3] = Median3(maxLo, medMid, minHi);
      }
    }
    for (int x = x0; x < x0 + count; ++x)
      if (!interiorRow || x == 0 || x == w - 1)
        for (int c = 0; c < 3; ++c) out[(x - x0) * 3 + c] = static_cast<uint8_t>(ClippedMedian3(bmp, x, y, c));
  }
}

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
  TBitmap result(w, h);
  const int r = size / 2;
  // Columns outermost, as a stop leaves the columns not yet done white: the
  // event loop runs and the stop is tested before each column. A strip of
  // columns is built at once in a small buffer and written out row by row;
  // a stop within it keeps only the columns before the stop.
  constexpr int Strip = 32;
  const size_t stride = Strip * 3;
  std::vector<uint8_t> strip(static_cast<size_t>(h) * stride);
  auto commit = [&](int x0, int count) {
    for (int y = 0; y < h; ++y) std::copy_n(strip.data() + y * stride, count * 3, result.ScanLine(y) + x0 * 3);
  };
  for (int x0 = 0; x0 < w; x0 += Strip) {
    const int count = std::min(Strip, w - x0);
    ctx.ProcessMessages();
    if (ctx.StopRequested()) return result;
    if (r == 0)
      for (int y = 0; y < h; ++y) std::copy_n(bmp.ScanLine(y) + x0 * 3, count * 3, strip.data() + y * stride);
    else if (r == 1)
      MedianStrip3(bmp, x0, count, strip.data(), stride);
    else
      MedianStrip(bmp, r, x0, count, strip.data(), stride);
    for (int k = 1; k < count; ++k) {
      ctx.ProcessMessages();
      if (ctx.StopRequested()) {
        commit(x0, k);
        return result;
      }
    }
    commit(x0, count);
  }
  return result;
}
