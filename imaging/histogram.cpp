#include "imaging/histogram.h"

#include <cmath>
#include <mutex>
#include <string>

#include "imaging/parallel.h"
#include "platform/core/arith.h"
#include "platform/core/errors.h"

void ComputeHistograms(TBitmap& bmp, Histogram& histR, Histogram& histG, Histogram& histB) {
  histR.fill(0);
  histG.fill(0);
  histB.fill(0);
  bmp.SetPixelFormat(pf24bit);
  // Each band counts on its own; counts add up alike in any order.
  std::mutex lock;
  ParallelRows(bmp.Height(), BandRows(bmp.Width(), 64), [&](int first, int end) {
    Histogram r{}, g{}, b{};
    for (int y = first; y < end; ++y) {
      const uint8_t* p = bmp.ScanLine(y);
      for (int x = 0; x < bmp.Width(); ++x, p += 3) {
        ++b[p[0]];
        ++g[p[1]];
        ++r[p[2]];
      }
    }
    std::lock_guard hold(lock);
    for (int v = 0; v < 256; ++v) {
      histR[v] += r[v];
      histG[v] += g[v];
      histB[v] += b[v];
    }
  });
}

void AccumulateHistogram(HistogramWeights in, HistogramWeights& out) {
  out[0] = in[0];
  for (int i = 1; i < 256; ++i) out[i] = static_cast<float>(static_cast<long double>(out[i - 1]) + in[i]);
}

namespace {

// Each value's new level: the channel's cumulative weight scaled to 0..255.
// The scaling depends only on the value, so it is tabled once per channel
// instead of being worked out for every pixel.
struct ChannelMap {
  uint8_t level[256];
};

bool MakeChannelMap(const Histogram& counts, float exponent, ChannelMap& map) {
  HistogramWeights w;
  float total = 0;
  for (int v = 0; v < 256; ++v) {
    // A count of 0 weighs nothing, so values absent from the picture take
    // no room.
    w[v] = counts[v] == 0 ? 0.0f
                          : static_cast<float>(std::pow(static_cast<long double>(static_cast<float>(counts[v])),
                                                        static_cast<long double>(exponent)));
    total = static_cast<float>(static_cast<long double>(total) + w[v]);
  }
  if (!std::isfinite(total) || total <= 0) return false;
  HistogramWeights cum;
  AccumulateHistogram(w, cum);
  const long double scale = 255.0L / total;
  for (int v = 0; v < 256; ++v) map.level[v] = static_cast<uint8_t>(Trunc(scale * cum[v]));
  return true;
}

}  // namespace

void EqualizeHistogram(TBitmap& bmp, float exponent) {
  Histogram histR, histG, histB;
  ComputeHistograms(bmp, histR, histG, histB);
  // An empty picture has nothing to spread.
  if (bmp.Empty()) return;
  ChannelMap red, green, blue;
  // Weights beyond single precision (a large exponent on a large picture)
  // would turn every level into nonsense: refuse before touching a pixel.
  if (!std::isfinite(exponent) || !MakeChannelMap(histR, exponent, red) || !MakeChannelMap(histG, exponent, green) ||
      !MakeChannelMap(histB, exponent, blue))
    throw ERangeError("EqualizeHistogram: the exponent " + std::to_string(exponent) +
                      " gives weights beyond range for this picture");
  ParallelRows(bmp.Height(), BandRows(bmp.Width(), 64), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      uint8_t* p = bmp.ScanLine(y);
      for (int x = 0; x < bmp.Width(); ++x, p += 3) {
        p[0] = blue.level[p[0]];
        p[1] = green.level[p[1]];
        p[2] = red.level[p[2]];
      }
    }
  });
}
