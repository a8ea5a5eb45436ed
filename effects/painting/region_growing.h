#pragma once
// Paintings 5 and 6 (effects 8 and 9): flat patches of colour grown from
// random unpainted seeds over similar source pixels, each painted in its
// mean colour through a paper texture; what stays unpainted gets the source
// colour through the same paper; then grain and tone, darkened source edges
// and a saturation change.
#include <string>

#include "imaging/render_context.h"

// Kind "Watercolor" (exactly) takes the watercolour paper and its grain,
// any other text the impasto paper and no grain. `dst` takes src's size.
// Draws from the generator as it stands (no seed of its own). Clears Busy
// when it ends normally; on StopRequested returns with the regions painted
// so far on white.
void RenderRegionGrowing(RenderContext& ctx, const TBitmap& src, TBitmap& dst, const std::string& kind);
