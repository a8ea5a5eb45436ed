#pragma once
// Large pictures for benchmarks, made from the sample photographs.
#include <string>

#include "platform/graphics/bitmap.h"

// A sample photograph enlarged bilinearly to about `megapixels` million
// pixels, pf24bit, so it keeps a camera picture's smooth gradients.
TBitmap LargePhoto(const std::string& name = "coffee.png", double megapixels = 12.0);
