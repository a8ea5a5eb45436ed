#include "imaging/rotate.h"

#include "platform/core/errors.h"

void RotateBitmapToBounds(RenderContext&, const TBitmap&, TBitmap&, int) {
  throw ENotImplemented("RotateBitmapToBounds");
}
void RotateBitmapKeepSize(RenderContext&, const TBitmap&, TBitmap&, int) {
  throw ENotImplemented("RotateBitmapKeepSize");
}
void Rotate90Copy(int, const TBitmap&, TBitmap&) { throw ENotImplemented("Rotate90Copy"); }
void Rotate90InPlace(TBitmap&, int) { throw ENotImplemented("Rotate90InPlace"); }
