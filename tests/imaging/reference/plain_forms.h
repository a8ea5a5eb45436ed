#pragma once
// The straightforward forms of the routines that have fast ones: one pixel
// at a time, windows summed or sorted afresh, each step as the routine's
// definition gives it. Tests compare the fast forms against these.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/median.h"
#include "imaging/render_context.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/hls.h"

namespace plain {

inline uint8_t Clamp(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

inline void ChangeBrightness(TBitmap& bmp, int percent) {
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int i = 0; i < bmp.Width() * 3; ++i) {
      const int c = p[i];
      p[i] = Clamp(percent > 0 ? c + ((255 - c) * int64_t{percent}) / 100 : c + (int64_t{percent} * c) / 100);
    }
  }
}

inline void ChangeSaturation(TBitmap& bmp, int percent) {
  TBitmap out(bmp);
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* s = bmp.ScanLine(y);
    uint8_t* d = out.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x) {
      const int grey = (s[x * 3] + s[x * 3 + 1] + s[x * 3 + 2]) / 3;
      for (int c = 0; c < 3; ++c) d[x * 3 + c] = Clamp(s[x * 3 + c] + ((s[x * 3 + c] - grey) * int64_t{percent}) / 100);
    }
  }
  bmp = out;
}

inline void ChangeContrastAround(TBitmap& bmp, int level, int percent) {
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int i = 0; i < bmp.Width() * 3; ++i) p[i] = Clamp(p[i] + ((p[i] - int64_t{level}) * percent) / 100);
  }
}

inline void BoostSaturationAndLight(const TBitmap& src, TBitmap& dst) {
  for (int y = 0; y < src.Height(); ++y) {
    const uint8_t* s = src.ScanLine(y);
    uint8_t* d = dst.ScanLine(y);
    for (int x = 0; x < src.Width(); ++x) {
      int h, l, sat;
      ColorRGBToHLS(RGB(s[x * 3 + 2], s[x * 3 + 1], s[x * 3]), h, l, sat);
      if (sat > 10) sat = std::min(240, ((255 - sat) / 7 + 100) * sat / 100);
      if (l > 10) l = std::min(240, ((255 - l) / 28 + 100) * l / 100);
      const TColor c = ColorHLSToRGB(h, l, sat);
      d[x * 3] = static_cast<uint8_t>(GetBValue(c));
      d[x * 3 + 1] = static_cast<uint8_t>(GetGValue(c));
      d[x * 3 + 2] = static_cast<uint8_t>(GetRValue(c));
    }
  }
}

// The 3 x 3 filters pixel by pixel from an unchanged copy. Soften: a third
// of the pixel and two thirds of its mean inside, along the row on the top
// and bottom rows, along the column on the side columns, corners kept.
inline void SoftenBitmap(TBitmap& bmp) {
  const TBitmap in(bmp);
  const int w = bmp.Width(), h = bmp.Height();
  auto at = [&](int x, int y, int c) { return int{in.ScanLine(y)[x * 3 + c]}; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const bool insideX = x > 0 && x < w - 1, edgeRow = y == 0 || y == h - 1;
        int v = at(x, y, c);
        if (edgeRow && insideX) {
          v = (at(x - 1, y, c) + v + at(x + 1, y, c)) / 3;
        } else if (!edgeRow && insideX) {
          int sum = 0;
          for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) sum += at(x + i, y + j, c);
          v = (v + 2 * (sum / 9)) / 3;
        } else if (!edgeRow) {
          v = (at(x, y - 1, c) + v + at(x, y + 1, c)) / 3;
        }
        bmp.ScanLine(y)[x * 3 + c] = static_cast<uint8_t>(v);
      }
}

// Box blur (sharpen false) or sharpen of the interior pixels.
inline void InteriorFilter3x3(TBitmap& bmp, bool sharpen) {
  const TBitmap in(bmp);
  for (int y = 1; y < bmp.Height() - 1; ++y)
    for (int x = 1; x < bmp.Width() - 1; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) sum += in.ScanLine(y + j)[(x + i) * 3 + c];
        const int v = in.ScanLine(y)[x * 3 + c];
        const int t = std::max(0, 5 * v - ((sum - v) >> 3));
        bmp.ScanLine(y)[x * 3 + c] = static_cast<uint8_t>(sharpen ? (t < 1024 ? t / 4 : 255) : sum / 9);
      }
}

// The padded copy drawn as the definition says: white, then the picture at
// (0, 0), (pad, 0), (0, pad) and (pad, pad), each drawing over the earlier.
inline TBitmap Padded(const TBitmap& src, int pad) {
  TBitmap p(src.Width() + 2 * pad, src.Height() + 2 * pad);
  for (const auto& [ox, oy] : {std::pair{0, 0}, std::pair{pad, 0}, std::pair{0, pad}, std::pair{pad, pad}})
    for (int y = 0; y < src.Height(); ++y)
      for (int x = 0; x < src.Width(); ++x) std::copy_n(src.ScanLine(y) + x * 3, 3, p.ScanLine(y + oy) + (x + ox) * 3);
  return p;
}

// Mean of the 9 x 9 window of (x, y) without its centre, channel c.
inline int NeighbourhoodMean(const TBitmap& p, int x, int y, int c) {
  const uint8_t* bits = p.Bits();
  const size_t stride = p.RowBytes();
  int sum = 0;
  for (int j = y + 5; j <= y + 13; ++j)
    for (int i = x + 5; i <= x + 13; ++i) sum += bits[j * stride + i * 3 + c];
  return (sum - bits[(y + 9) * stride + (x + 9) * 3 + c]) / 80;
}

// Averages in B, G, R order.
inline void EnhanceLocalContrast(TBitmap& bmp, int percent, const int64_t average[3]) {
  const TBitmap p = Padded(bmp, 9);
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      for (int c = 0; c < 3; ++c) {
        uint8_t& v = bmp.ScanLine(y)[x * 3 + c];
        const int64_t t = (average[c] + 2 * NeighbourhoodMean(p, x, y, c)) / 3;
        v = Clamp(v + ((v - t) * percent) / 100);
      }
}

inline void AdaptiveDetailFilter(TBitmap& bmp, int percent, const int64_t average[3]) {
  const TBitmap p = Padded(bmp, 9);
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      uint8_t* v = bmp.ScanLine(y) + x * 3;
      int m[3];
      bool detail = false;
      for (int c = 0; c < 3; ++c) {
        m[c] = NeighbourhoodMean(p, x, y, c);
        if (std::abs(v[c] - m[c]) > average[c] / 2) detail = true;
      }
      for (int c = 0; c < 3; ++c) {
        const int64_t shift = ((v[c] - m[c]) * int64_t{percent}) / 100;
        v[c] = Clamp(detail ? v[c] + shift : v[c] - shift);
      }
    }
}

// Through the counting routine and the process-wide counters, writing into
// a second padded picture that is cut back to the destination at the end.
inline void MedianFilterHistogram(const TBitmap& src, TBitmap& dst, int size) {
  size = std::clamp(size, 2, 11);
  const TBitmap p = Padded(src, size);
  TBitmap q(dst.Width() + 2 * size, dst.Height() + 2 * size);
  const int n = size * size;
  MedianHistogram[256] = (n - 1) / 2;
  MedianHistogram[257] = n - 1;
  std::vector<uint16_t> values[3];
  for (auto& v : values) v.resize(n);
  for (int r = 0; r <= src.Height() + size - 1; ++r)
    for (int c = 0; c <= src.Width() + size - 1; ++c) {
      int lowest[3] = {255, 255, 255};
      int k = 0;
      for (int j = r; j < r + size; ++j)
        for (int i = c; i < c + size; ++i, ++k)
          for (int ch = 0; ch < 3; ++ch) {
            values[ch][k] = p.Bits()[j * p.RowBytes() + i * 3 + ch];
            lowest[ch] = std::min<int>(lowest[ch], values[ch][k]);
          }
      for (int ch = 0; ch < 3; ++ch)
        q.ScanLine(r + size / 2)[(c + size / 2) * 3 + ch] =
            static_cast<uint8_t>(MedianOfValues(values[ch], n - 1, lowest[ch]));
    }
  for (int y = 0; y < dst.Height(); ++y) std::copy_n(q.ScanLine(y + size) + size * 3, dst.Width() * 3, dst.ScanLine(y));
}

// Gathers the clipped window, sorts it and takes the median; a two-value
// window takes the mean of its two values.
inline TBitmap MedianFilterSorted(const TBitmap& bmp, int size) {
  TBitmap out(bmp.Width(), bmp.Height());
  const int r = size / 2;
  std::vector<uint8_t> a[3];
  for (int x = 0; x < bmp.Width(); ++x)
    for (int y = 0; y < bmp.Height(); ++y) {
      for (auto& v : a) v.clear();
      for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy) {
          const int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= bmp.Width() || sy >= bmp.Height()) continue;
          for (int c = 0; c < 3; ++c) a[c].push_back(bmp.Bits()[sy * bmp.RowBytes() + sx * 3 + c]);
        }
      for (int c = 0; c < 3; ++c) {
        SortBytes(a[c], 1);
        const size_t n = a[c].size();
        int m;
        if (n % 2 == 1)
          m = a[c][n / 2];
        else if (n == 2)
          m = (a[c][0] + a[c][1]) / 2;
        else
          m = (a[c][n / 2] + a[c][n / 2 + 1]) / 2;
        out.ScanLine(y)[x * 3 + c] = static_cast<uint8_t>(m);
      }
    }
  return out;
}

// Two passes of 10 x 10 blocks, the second on the grid shifted by 5, each
// block cut out as a picture of its own and pulled about its level, the
// level carried along the row of blocks from 127; the event loop after
// each row of blocks (a stop ends the passes there). For pictures of at
// least 15 x 15, where every block lies inside.
inline void BlockLocalContrast(RenderContext& ctx, TBitmap& bmp, int percent) {
  const int w = bmp.Width(), h = bmp.Height();
  for (int offset : {0, 5}) {
    for (int by = 0; by <= (h - 10 - offset) / 10; ++by) {
      int level = 127;
      for (int bx = 0; bx <= (w - 10 - offset) / 10; ++bx) {
        const int left = 10 * bx + offset, top = 10 * by + offset;
        TBitmap block(10, 10);
        int sum = 0;
        for (int j = 0; j < 10; ++j)
          for (int i = 0; i < 30; ++i) sum += block.ScanLine(j)[i] = bmp.ScanLine(top + j)[3 * left + i];
        level += (sum / 300 - level) / 2;
        plain::ChangeContrastAround(block, level, percent);
        for (int j = 0; j < 10; ++j)
          for (int i = 0; i < 30; ++i) bmp.ScanLine(top + j)[3 * left + i] = block.ScanLine(j)[i];
      }
      ctx.ProcessMessages();
      if (ctx.StopRequested()) return;
    }
  }
}

}  // namespace plain
