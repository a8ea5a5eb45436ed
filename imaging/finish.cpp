#include "imaging/finish.h"

// Soften edges and the paper texture join with the artwork; until then the
// pass is the copy alone.
void ApplyFinishOptions(RenderContext& ctx, const TBitmap& source, TBitmap& destination) {
  if (&source != &destination) destination.Assign(source);
}
