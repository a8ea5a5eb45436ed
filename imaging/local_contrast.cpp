#include "imaging/local_contrast.h"
#include "platform/core/errors.h"

void EnhanceLocalContrast(RenderContext& ctx, TBitmap& bmp, int percent) { throw ENotImplemented("EnhanceLocalContrast: not yet available"); }

void AdaptiveDetailFilter(RenderContext& ctx, TBitmap& bmp, int percent) { throw ENotImplemented("AdaptiveDetailFilter: not yet available"); }

void BlockLocalContrast(RenderContext& ctx, TBitmap& bmp, uint32_t strength) { throw ENotImplemented("BlockLocalContrast: not yet available"); }

void ComputeAverageColour(RenderContext& ctx, const TBitmap& bmp) { throw ENotImplemented("ComputeAverageColour: not yet available"); }
