#include "imaging/filters.h"
#include "platform/core/errors.h"

void SoftenBitmap(TBitmap& bmp) { throw ENotImplemented("SoftenBitmap: not yet available"); }

void BoxBlur3x3(TBitmap& bmp) { throw ENotImplemented("BoxBlur3x3: not yet available"); }

void SharpenBitmap(TBitmap& bmp) { throw ENotImplemented("SharpenBitmap: not yet available"); }

void SharpenAdaptive(const TBitmap& src, TBitmap& dst, int amount) { throw ENotImplemented("SharpenAdaptive: not yet available"); }
