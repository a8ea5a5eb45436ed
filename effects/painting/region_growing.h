#pragma once
// Paintings 5 and 6 (effects 8 and 9): flat patches of colour grown from
// random unpainted seeds over similar source pixels, each painted in its
// mean colour through a paper texture; what stays unpainted gets the source
// colour through the same paper; then grain and tone, darkened source edges
// and a saturation change.
#include <cstdint>
#include <string>

#include "imaging/render_context.h"
#include "platform/graphics/geometry.h"

// The sliders of paintings 5 and 6, in slot order.
enum class RegionGrowingSlot { Strength, Simplification, ColorIntensity, DarkenLighten, BrushstrokesIntensity };

// Kind "Watercolor" (exactly) takes the watercolour paper and its grain,
// any other text the impasto paper and no grain. `dst` takes src's size.
// Draws from the generator as it stands (no seed of its own). Clears Busy
// when it ends normally; on StopRequested returns with the regions painted
// so far on white.
void RenderRegionGrowing(RenderContext& ctx, const TBitmap& src, TBitmap& dst, const std::string& kind);

namespace region_growing {

// The region's pixels (those of `colour` in the region map) within
// `square`: their count, the sums of their source colours, and the box
// the renderer paints. The box is found as a scan by columns would find it,
// from (width, 1) to (height, 1), a pixel that lowers a minimum not
// raising the maximum in the same step.
struct RegionStats {
  int64_t sumR = 0, sumG = 0, sumB = 0, count = 0;
  int minX = 0, maxX = 1, minY = 0, maxY = 1;
};
RegionStats MeasureRegion(const TBitmap& src, const TBitmap& map, const TRect& square, TColor colour);
// The same by that scan, column by column.
RegionStats MeasureRegionPlain(const TBitmap& src, const TBitmap& map, const TRect& square, TColor colour);

}  // namespace region_growing
