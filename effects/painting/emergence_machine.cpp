/*
 * Rates how much each source pixel stands out from its surroundings and vets the bitmap pair for a
 * run. RunEmergence takes the map before its tone steps change the source, then adds it to the
 * colour difference at each probe, so detailed places pass the threshold sooner.
 */
#include "effects/painting/emergence_machine.h"

#include <algorithm>

#include "imaging/parallel.h"

std::vector<uint8_t> EmergenceDetailMap(const TBitmap& src) {
  const int w = src.Width(), h = src.Height();
  std::vector<uint8_t> detail(static_cast<size_t>(w) * h, 0);
  // Each pixel from the source alone: the inner rows in bands on all threads.
  ParallelRows(std::max(h - 2, 0), BandRows(w, 16), [&](int first, int end) {
    // Bands count inner rows from 0, hence the shift by one: with h = 5, band 0..3 covers rows 1
    // to 3, and y + 1 stays inside.
    for (int y = first + 1; y <= end; ++y) {
      const uint8_t* up = src.ScanLine(y - 1);
      const uint8_t* mid = src.ScanLine(y);
      const uint8_t* down = src.ScanLine(y + 1);
      uint8_t* out = detail.data() + static_cast<size_t>(y) * w;
      for (int x = 1; x <= w - 2; ++x) {
        int sum = 0;
        for (int c = 0; c < 3; ++c) {
          const int l = (x - 1) * 3 + c, m = x * 3 + c, r = (x + 1) * 3 + c;
          const int n = (up[l] + up[m] + up[r] + mid[l] + mid[r] + down[l] + down[m] + down[r]) / 8;
          sum += std::abs(mid[m] - n);
        }
        // Each channel adds at most 255, so the third fits a byte.
        out[x] = static_cast<uint8_t>(sum / 3);
      }
    }
  });
  return detail;
}

void RequireEmergencePair(const TBitmap& src, const TBitmap& dst, const char* routine) {
  RequireWorkBitmap(src, routine);
  RequireWorkBitmap(dst, routine);
  // RunEmergence blackens dst before it reads src, which would wipe a shared bitmap.
  if (&src == &dst) throw EInvalidGraphic(std::string(routine) + ": source and destination must be two bitmaps");
  if (src.Width() != dst.Width() || src.Height() != dst.Height())
    throw EInvalidGraphic(std::string(routine) + ": source of " + std::to_string(src.Width()) + " x " +
                          std::to_string(src.Height()) + " and destination of " + std::to_string(dst.Width()) + " x " +
                          std::to_string(dst.Height()) + " differ in size");
  // Sizes already match, so this covers dst too.
  if (src.Empty()) throw EInvalidGraphic(std::string(routine) + ": the picture is empty");
}
