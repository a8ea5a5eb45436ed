// The styles' arrows and toolbar reflections, in integer arithmetic only so
// that every build draws the same bytes.
#include "tools/artwork/style_pictures.h"

#include <algorithm>
#include <cstdint>

namespace {

struct Rgb {
  int r, g, b;
};

// The tones each style's pictures are made of.
struct Tones {
  const char* key;
  Rgb top, bottom;  // the arrow button's face, top to bottom
  Rgb rim;          // its outline
  Rgb glyph;        // the arrow itself
  Rgb glare;        // the reflection's brightest tone
  Rgb base;         // the toolbar it lies on: the style's button colour
  Rgb accent;       // the line along the reflection's top
  Rgb panel;        // the effect panel the arrow lies on: the style's window colour
};

constexpr Tones kTones[3] = {
    // Charcoal: dark grey with slate-blue light.
    {"charcoal",
     {92, 98, 106},
     {52, 56, 62},
     {30, 32, 36},
     {224, 230, 238},
     {120, 128, 140},
     {65, 70, 77},
     {104, 124, 150},
     {45, 48, 52}},
    // Slate: pale grey faces with an emerald glyph and glare.
    {"slate",
     {246, 248, 249},
     {206, 214, 218},
     {128, 140, 146},
     {26, 128, 88},
     {150, 196, 176},
     {244, 246, 247},
     {46, 170, 118},
     {228, 232, 234}},
    // Obsidian: black glass with a cold blue edge.
    {"obsidian",
     {58, 60, 70},
     {18, 18, 22},
     {6, 6, 8},
     {150, 190, 250},
     {88, 96, 118},
     {36, 38, 44},
     {60, 120, 200},
     {22, 23, 27}},
};

int Mix(int a, int b, int t, int scale) { return a + (b - a) * t / scale; }
Rgb Mix(Rgb a, Rgb b, int t, int scale) {
  return {Mix(a.r, b.r, t, scale), Mix(a.g, b.g, t, scale), Mix(a.b, b.b, t, scale)};
}

void Put(TBitmap& bmp, int x, int y, Rgb c) {
  uint8_t* p = bmp.ScanLine(y) + 3 * x;
  p[0] = static_cast<uint8_t>(std::clamp(c.b, 0, 255));
  p[1] = static_cast<uint8_t>(std::clamp(c.g, 0, 255));
  p[2] = static_cast<uint8_t>(std::clamp(c.r, 0, 255));
}

Rgb Get(const TBitmap& bmp, int x, int y) {
  const uint8_t* p = bmp.ScanLine(y) + 3 * x;
  return {p[2], p[1], p[0]};
}

}  // namespace

TBitmap DrawStyleArrow(int style) {
  const Tones& t = kTones[style];
  const int w = StyleArrowWidth, h = StyleArrowHeight;
  TBitmap bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb c = Mix(t.top, t.bottom, y, h - 1);
      // A soft sheen over the upper half of the face.
      if (y < h / 2) c = Mix(c, Rgb{255, 255, 255}, (h / 2 - y) * 3, h * 8);
      const bool edgeX = x == 0 || x == w - 1, edgeY = y == 0 || y == h - 1;
      if (edgeX || edgeY) c = t.rim;
      // Rounded corners: the corner pixel is half rim, half the panel
      // the arrow lies on.
      const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
      if (corner) c = Mix(t.rim, t.panel, 1, 2);
      Put(bmp, x, y, c);
    }
  // The arrow: a triangle pointing down, 9 pixels wide and 5 high, centred,
  // with a half-tone rim so its slopes look smooth.
  const int cx = w / 2, top = h / 2 - 2;
  for (int row = 0; row < 5; ++row) {
    const int half = 4 - row;
    for (int x = cx - half; x <= cx + half; ++x) Put(bmp, x, top + row, t.glyph);
    const Rgb face = Get(bmp, cx - half - 1, top + row);
    const Rgb soft = Mix(face, t.glyph, 1, 2);
    Put(bmp, cx - half - 1, top + row, soft);
    Put(bmp, cx + half + 1, top + row, soft);
  }
  return bmp;
}

TBitmap DrawStyleReflection(int style, int width, int height) {
  const Tones& t = kTones[style];
  TBitmap bmp(width, height);
  const int fade = std::min(48, width / 4);
  for (int y = 0; y < height; ++y) {
    // A floor of light under the icons: the toolbar's tone at the top,
    // brightening along a quadratic curve to the accent line at the bottom,
    // so nothing crosses the icons themselves.
    const int strength = y * y * 256 / ((height - 1) * (height - 1));  // 0 at the top, 256 at the bottom
    for (int x = 0; x < width; ++x) {
      // The strip fades out towards both ends.
      const int edge = std::min(x, width - 1 - x);
      const int along = edge >= fade ? 256 : edge * 256 / fade;
      const int s = strength * along / 256 * 3 / 8;
      Rgb c = Mix(t.base, t.glare, s, 256);
      if (y == height - 1) c = Mix(t.base, t.accent, along, 256);
      if (y == height - 2) c = Mix(c, t.accent, along, 512);
      Put(bmp, x, y, c);
    }
  }
  return bmp;
}

std::vector<NamedPicture> StylePictures() {
  std::vector<NamedPicture> list;
  for (int s = 0; s < 3; ++s) {
    const std::string key = kTones[s].key;
    list.push_back({"style-" + key + "-arrow.png", [s] { return DrawStyleArrow(s); }});
    list.push_back({"style-" + key + "-reflection-long.png",
                    [s] { return DrawStyleReflection(s, LongReflectionWidth, LongReflectionHeight); }});
    list.push_back({"style-" + key + "-reflection-short.png",
                    [s] { return DrawStyleReflection(s, ShortReflectionWidth, ShortReflectionHeight); }});
  }
  return list;
}
