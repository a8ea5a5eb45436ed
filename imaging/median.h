#pragma once
// Rank filters on pf24bit pictures, each channel on its own.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/render_context.h"

// The histogram filter's process-wide counters: entries 0..255 count one
// window's values, 256 holds the target rank and 257 the index of the
// window's last value.
extern std::array<int32_t, 258> MedianHistogram;
// All entries to 0, as at start-up.
void ResetMedianHistogram();

// Dst(x, y) becomes, per channel, the ((size² - 1) div 2)-th smallest value
// of the size x size window whose left column is x - size div 2 (and top row
// likewise); size is limited to 2..11. Window positions left of or above the
// picture take the pixel `size` further in, those right of or below it are
// white. Reports progress on pass `pass` of `passes`, lets the event loop
// run per window row while the panel is hidden, and on StopRequested returns
// leaving `dst` untouched. `dst` must be at least as large as `src`.
void MedianFilterHistogram(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int size, int pass, int passes);

// Counts values[0 .. MedianHistogram[257]] into MedianHistogram and returns
// the first value from `start` up at which the running count reaches
// MedianHistogram[256]; 0 when none does.
uint16_t MedianOfValues(std::span<const uint16_t> values, int last, int start);

// Counting sort in place: ascending when `ascending` is 1, else descending.
void SortBytes(std::vector<uint8_t>& a, int ascending);

// The true median of the (2r + 1)² window (r = size div 2) clipped to the
// picture, as a new picture of `bmp`'s size. Lets the event loop run once
// per column; on StopRequested returns with the remaining columns white.
TBitmap MedianFilterSorted(RenderContext& ctx, const TBitmap& bmp, int size);

// The lanes the two filters' small windows take: the widest the processor
// has, at most thirty-two bytes, or sixteen (single bytes where the
// processor has no vector instructions). For tests, which check every width.
enum class MedianLanes { Widest, UpTo32, Sixteen };
void UseMedianLanes(MedianLanes lanes);
