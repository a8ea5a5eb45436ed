#include "imaging/resample.h"

#include "platform/core/errors.h"

void ResampleBilinear16(TBitmap&, TBitmap&) { throw ENotImplemented("ResampleBilinear16"); }
void ResampleBilinear15(const TBitmap&, TBitmap&) { throw ENotImplemented("ResampleBilinear15"); }
void CropBitmap(TBitmap&, int, int, int, int) { throw ENotImplemented("CropBitmap"); }
void ExtractTile(const TBitmap&, TBitmap&, int, int, int, int) { throw ENotImplemented("ExtractTile"); }
