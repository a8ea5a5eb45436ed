#include "imaging/tone.h"
#include "platform/core/errors.h"

void InvertBitmap(TBitmap& bmp) { throw ENotImplemented("InvertBitmap: not yet available"); }

void ChangeBrightness(TBitmap& bmp, int percent) { throw ENotImplemented("ChangeBrightness: not yet available"); }

void ChangeSaturation(RenderContext& ctx, TBitmap& bmp, int percent) { throw ENotImplemented("ChangeSaturation: not yet available"); }

void ChangeContrastAround(TBitmap& bmp, int level, int percent) { throw ENotImplemented("ChangeContrastAround: not yet available"); }

void BoostSaturationAndLight(const TBitmap& src, TBitmap& dst) { throw ENotImplemented("BoostSaturationAndLight: not yet available"); }
