#include "imaging/median.h"
#include "platform/core/errors.h"

std::array<int32_t, 258> MedianHistogram{};
void ResetMedianHistogram() { MedianHistogram.fill(0); }

void MedianFilterHistogram(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int size, int pass, int passes) { throw ENotImplemented("MedianFilterHistogram: not yet available"); }

uint16_t MedianOfValues(std::span<const uint16_t> values, int last, int start) { throw ENotImplemented("MedianOfValues: not yet available"); }

void SortBytes(std::vector<uint8_t>& a, int ascending) { throw ENotImplemented("SortBytes: not yet available"); }

TBitmap MedianFilterSorted(RenderContext& ctx, const TBitmap& bmp, int size) { throw ENotImplemented("MedianFilterSorted: not yet available"); }
