#include "imaging/local_contrast.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"

namespace {

uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

// Walks the 9 x 9 neighbourhood means of every pixel of `bmp`: the window of
// (x, y) is columns x + 5 .. x + 13 and rows y + 5 .. y + 13 of the copy
// padded by 9, its mean (sum of the 81 values - the centre) div 80. Running
// column sums make each mean a few additions. `row(y, means, in, out)` gets
// the means of row y, three a pixel in B, G, R order, and the row's old
// pixels, and writes its new pixels to `out`; every mean is one of the
// picture as it was. Bands of rows run on all threads: a band reads the
// four rows on either side of it, so the four rows at each end of a band
// are written only once no band can still read them. after(y) runs on the
// calling thread after row y, in order.
template <class RowFn, class After>
void ForEachNeighbourhoodMean(TBitmap& bmp, RowFn row, After after) {
  constexpr int Pad = 9, Lead = 5, Span = 9, Reach = 4;
  const int w = bmp.Width(), h = bmp.Height();
  const int pw = (w + 2 * Pad) * 3;
  const size_t rowBytes = bmp.RowBytes();
  // New rows held back, by row.
  std::vector<std::vector<uint8_t>> held(h);
  auto band = [&](int first, int end) {
    std::vector<uint8_t> window(static_cast<size_t>(Span) * pw);
    auto windowRow = [&](int y) { return window.data() + static_cast<size_t>(y % Span) * pw; };
    std::vector<int> column(pw, 0);
    std::vector<uint8_t> means(static_cast<size_t>(w) * 3);
    for (int y = first; y < end; ++y) {
      if (y == first) {
        for (int j = first + Lead; j < first + Lead + Span; ++j) {
          uint8_t* s = windowRow(j);
          PaddedRow(bmp, Pad, j, s);
          for (int i = 0; i < pw; ++i) column[i] += s[i];
        }
      } else {
        uint8_t* slot = windowRow(y + Lead - 1);  // the row leaving, then the row entering
        for (int i = 0; i < pw; ++i) column[i] -= slot[i];
        PaddedRow(bmp, Pad, y + Lead + Span - 1, slot);
        for (int i = 0; i < pw; ++i) column[i] += slot[i];
      }
      const uint8_t* centre = bmp.ScanLine(y);
      int sum[3] = {0, 0, 0};
      for (int x = Lead; x < Lead + Span; ++x)
        for (int c = 0; c < 3; ++c) sum[c] += column[x * 3 + c];
      for (int x = 0; x < w; ++x) {
        if (x > 0)
          for (int c = 0; c < 3; ++c) sum[c] += column[(x + Lead + Span - 1) * 3 + c] - column[(x + Lead - 1) * 3 + c];
        for (int c = 0; c < 3; ++c) means[x * 3 + c] = static_cast<uint8_t>((sum[c] - centre[x * 3 + c]) / 80);
      }
      const bool hold = y < first + Reach || y >= end - Reach;
      if (hold) held[y].resize(rowBytes);
      row(y, means.data(), centre, hold ? held[y].data() : bmp.ScanLine(y));
    }
  };
  auto release = [&](int y) {
    if (held[y].empty()) return;
    std::copy(held[y].begin(), held[y].end(), bmp.ScanLine(y));
    std::vector<uint8_t>().swap(held[y]);
  };
  // Bands of at least 16 rows, so that the rows the top of the padded copy
  // repeats (5 to 8) lie in the first band.
  ParallelRowsReported(h, BandRows(w, 16), band, [&](int y) {
    if (y > 0) after(y - 1);
    // Later bands start at the next round or further, and read from four
    // rows above it.
    if (y >= Reach) release(y - Reach);
    return false;
  });
  for (int y = std::max(h - Reach, 0); y < h; ++y) release(y);
  if (h > 0) after(h - 1);
}

}  // namespace

void EnhanceLocalContrast(RenderContext& ctx, TBitmap& bmp, int percent) {
  RequireWorkBitmap(bmp, "EnhanceLocalContrast");
  // New value by channel, neighbourhood mean and own value.
  const int64_t average[3] = {ctx.AverageBlue(), ctx.AverageGreen(), ctx.AverageRed()};
  std::vector<uint8_t> table(3 * 256 * 256);
  for (int c = 0; c < 3; ++c)
    for (int m = 0; m < 256; ++m) {
      const int64_t target = (average[c] + 2 * m) / 3;
      for (int v = 0; v < 256; ++v) table[(c * 256 + m) * 256 + v] = ClampByte(v + ((v - target) * percent) / 100);
    }
  const int w = bmp.Width();
  ForEachNeighbourhoodMean(
      bmp,
      [&](int, const uint8_t* means, const uint8_t* in, uint8_t* out) {
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c) out[x * 3 + c] = table[(c * 256 + means[x * 3 + c]) * 256 + in[x * 3 + c]];
      },
      [&](int y) {
        if ((y + 5) % 25 == 0 && ctx.Busy()) ctx.ProcessMessages();
      });
  ctx.ResetCursor();
}

void AdaptiveDetailFilter(RenderContext& ctx, TBitmap& bmp, int percent) {
  RequireWorkBitmap(bmp, "AdaptiveDetailFilter");
  // A pixel is detail where some channel is further than half its average
  // from the mean; a limit clamped to -1..255 compares alike.
  int limit[3];
  const int64_t average[3] = {ctx.AverageBlue(), ctx.AverageGreen(), ctx.AverageRed()};
  for (int c = 0; c < 3; ++c) limit[c] = static_cast<int>(std::clamp<int64_t>(average[c] / 2, -1, 255));
  // Detail moves away from the mean, flat towards it.
  std::vector<uint8_t> detail(256 * 256), flat(256 * 256);
  for (int m = 0; m < 256; ++m)
    for (int v = 0; v < 256; ++v) {
      const int64_t shift = (int64_t{v - m} * percent) / 100;
      detail[m * 256 + v] = ClampByte(v + shift);
      flat[m * 256 + v] = ClampByte(v - shift);
    }
  const int w = bmp.Width();
  ForEachNeighbourhoodMean(
      bmp,
      [&](int, const uint8_t* means, const uint8_t* in, uint8_t* out) {
        for (int x = 0; x < w; ++x) {
          const uint8_t* p = in + x * 3;
          const uint8_t* m = means + x * 3;
          const bool isDetail =
              std::abs(p[0] - m[0]) > limit[0] || std::abs(p[1] - m[1]) > limit[1] || std::abs(p[2] - m[2]) > limit[2];
          const uint8_t* t = isDetail ? detail.data() : flat.data();
          for (int c = 0; c < 3; ++c) out[x * 3 + c] = t[m[c] * 256 + p[c]];
        }
      },
      [](int) {});
  ctx.ResetCursor();
}

namespace {

// Copies the part of the 10 x 10 block at (left, top) that lies inside
// `bmp` to the top-left of `block` (or back); the rest of `block` keeps
// what it held, as a clipped rectangle copy does.
void CopyBlock(const TBitmap& from, int fromLeft, int fromTop, TBitmap& to, int toLeft, int toTop, int w, int h) {
  for (int j = 0; j < h; ++j)
    std::copy_n(from.ScanLine(fromTop + j) + fromLeft * 3, w * 3, to.ScanLine(toTop + j) + toLeft * 3);
}

// One pass of blocks on the 10-pixel grid starting at `offset`; false when
// the pass was stopped.
// ChangeContrastAround on the block picture, its table kept for each level
// (levels stay within 0..255: each is pulled towards a mean of bytes).
class BlockContrast {
 public:
  explicit BlockContrast(int percent) : percent_(percent) {}
  void Apply(TBitmap& block, int level) {
    const auto& table = Table(level);
    for (int y = 0; y < block.Height(); ++y) {
      uint8_t* p = block.ScanLine(y);
      for (size_t i = 0; i < block.RowBytes(); ++i) p[i] = table[p[i]];
    }
  }
  const std::array<uint8_t, 256>& Table(int level) {
    auto& table = tables_[level];
    if (!table) table = ContrastAroundTable(level, percent_);
    return *table;
  }
  // Every level's table, so that threads may read them side by side.
  void MakeAll() {
    for (int level = 0; level < 256; ++level) Table(level);
  }

 private:
  int percent_;
  std::array<std::optional<std::array<uint8_t, 256>>, 256> tables_;
};

bool BlockContrastPass(RenderContext& ctx, TBitmap& bmp, TBitmap& block, BlockContrast& contrast, int offset, int pass,
                       bool reportProgress) {
  constexpr int Size = 10;
  const int w = bmp.Width(), h = bmp.Height();
  const int lastRow = (h - Size - offset) / Size, lastColumn = (w - Size - offset) / Size;
  // What a one-thread loop does after a row of blocks; true to stop.
  auto afterRow = [&](int by) {
    if (ctx.PanelVisible()) return false;
    if (reportProgress) ShowProgress(ctx, by, lastRow, pass, 2);
    ctx.ProcessMessages();
    return ctx.StopRequested();
  };
  // Where every block lies wholly inside the picture, a block reads and
  // changes only its own pixels and each row of blocks starts from level
  // 127, so the rows go to all threads, the event loop run on this one
  // ahead of each as before. A stop can only come from the event loop, and
  // one already asked for stops the second pass after its first block,
  // which the loop below does.
  if (w >= Size + offset && h >= Size + offset && !(pass == 2 && ctx.StopRequested())) {
    contrast.MakeAll();
    auto blockRows = [&](int first, int end) {
      for (int by = first; by < end; ++by) {
        int level = 127;
        const int top = Size * by + offset;
        for (int bx = 0; bx <= lastColumn; ++bx) {
          const int left = 3 * (Size * bx + offset);
          int sum = 0;
          for (int j = 0; j < Size; ++j) {
            const uint8_t* p = bmp.ScanLine(top + j) + left;
            for (int i = 0; i < Size * 3; ++i) sum += p[i];
          }
          level += (sum / 300 - level) / 2;
          const auto& table = contrast.Table(level);
          for (int j = 0; j < Size; ++j) {
            uint8_t* p = bmp.ScanLine(top + j) + left;
            for (int i = 0; i < Size * 3; ++i) p[i] = table[p[i]];
          }
        }
      }
    };
    const int done = ParallelRowsAhead(lastRow + 1, std::max(1, BandRows(w, 16) / Size), blockRows,
                                       [&](int by) { return by > 0 && afterRow(by - 1); });
    return done > lastRow && !afterRow(lastRow);
  }
  for (int by = 0; by <= lastRow; ++by) {
    int level = 127;
    for (int bx = 0; bx <= lastColumn; ++bx) {
      const int left = Size * bx + offset, top = Size * by + offset;
      const int cw = std::min(Size, w - left), ch = std::min(Size, h - top);
      if (cw > 0 && ch > 0) CopyBlock(bmp, left, top, block, 0, 0, cw, ch);
      int sum = 0;
      for (int j = 0; j < Size; ++j) {
        const uint8_t* p = block.ScanLine(j);
        for (int i = 0; i < Size * 3; ++i) sum += p[i];
      }
      level += (sum / 300 - level) / 2;
      contrast.Apply(block, level);
      if (cw > 0 && ch > 0) CopyBlock(block, 0, 0, bmp, left, top, cw, ch);
      if (pass == 2 && ctx.StopRequested()) return false;
    }
    if (afterRow(by)) return false;
  }
  return true;
}

}  // namespace

void BlockLocalContrast(RenderContext& ctx, TBitmap& bmp, uint32_t strength) {
  RequireWorkBitmap(bmp, "BlockLocalContrast");
  TBitmap block(11, 11);
  BlockContrast contrast(static_cast<int>(strength >> 1));
  const bool report = strength == 20;
  if (!BlockContrastPass(ctx, bmp, block, contrast, 0, 1, report)) return;
  // The grid shifted by half a block, over the first pass's result.
  BlockContrastPass(ctx, bmp, block, contrast, 5, 2, report);
}

void ComputeAverageColour(RenderContext& ctx, const TBitmap& bmp) {
  RequireWorkBitmap(bmp, "ComputeAverageColour");
  if (bmp.Empty()) throw EInvalidGraphic("ComputeAverageColour: the picture is empty");
  int64_t sum[3] = {0, 0, 0};
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x, p += 3)
      for (int c = 0; c < 3; ++c) sum[c] += p[c];
  }
  const int64_t n = int64_t{bmp.Width()} * bmp.Height();
  ctx.SetAverageColour(sum[2] / n, sum[1] / n, sum[0] / n);
}
