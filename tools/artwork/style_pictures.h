#pragma once
// The visual styles' own pictures: each style's drop-down arrow of the
// effect panel and the two reflection strips under the main window's
// toolbar icons. They are files of their own (style-*.png), loaded by name.
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"

struct NamedPicture {
  std::string FileName;
  std::function<TBitmap()> Draw;
};

std::vector<NamedPicture> StylePictures();

// Sizes of the pictures, as the windows lay them out.
constexpr int StyleArrowWidth = 17, StyleArrowHeight = 19;
constexpr int LongReflectionWidth = 530, LongReflectionHeight = 33;
constexpr int ShortReflectionWidth = 110, ShortReflectionHeight = 34;

// 0 Charcoal, 1 Slate, 2 Obsidian.
TBitmap DrawStyleArrow(int style);
TBitmap DrawStyleReflection(int style, int width, int height);
