// The frame pictures: mitred mouldings of wood, gilt, metal and paint
// around a near-white opening, some with a mat between frame and opening.
// Every frame pixel stays below the opening search's brightness value (blue
// under 206), so the search stops exactly at the opening's rim.
#include <algorithm>
#include <cmath>

#include "tools/artwork/draw.h"
#include "tools/artwork/synth.h"

using namespace art;

namespace {

struct Rgb {
  double r, g, b;
};
Rgb Mix(Rgb a, Rgb b, double t) { return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t)}; }

enum class Shape { Round, Cove, Flat, Bevel, Beads, Ogee, Lip, Ribs };
enum class Stuff { Wood, Gilt, Silver, Lacquer, Paint, Mat, Linen, Bronze };

// One strip of the moulding, from the outside in; widths are shares of the
// whole border.
struct Strip {
  double width;
  Shape shape;
  double rise;  // height gained across the strip, in border widths
  Stuff stuff;
  Rgb dark, light;  // the material's two tones
};

struct FrameStyle {
  int w, h;
  double border;  // frame and mat together, as a share of the shorter side
  uint64_t seed;
  std::vector<Strip> strips;
};

// Height of a strip's shape at u (0 outer edge .. 1 inner edge) and along
// the side at a (pixels), over a base that rises linearly by `rise`.
double ShapeHeight(const Strip& s, double u, double a, double stripPixels) {
  const double base = s.rise * u;
  switch (s.shape) {
    case Shape::Round: return base + 0.35 * std::sqrt(std::max(0.0, 1 - (2 * u - 1) * (2 * u - 1)));
    case Shape::Cove: return base - 0.25 * std::sqrt(std::max(0.0, 1 - (2 * u - 1) * (2 * u - 1)));
    case Shape::Flat: return base;
    case Shape::Bevel: return base + 0.3 * u;
    case Shape::Ogee: return base + 0.18 * (Sin(Pi * (u - 0.5)) + 1) - 0.12 * Sin(2 * Pi * u);
    case Shape::Lip: return base + 0.2 * SmoothStep(0, 0.3, u) - 0.25 * SmoothStep(0.6, 1, u);
    case Shape::Beads: {
      const double period = stripPixels * 1.1;
      const double f = a / period - std::floor(a / period) - 0.5;
      const double r2 = (f * 1.1) * (f * 1.1) * 4 + (2 * u - 1) * (2 * u - 1);
      return base + 0.25 * std::sqrt(std::max(0.0, 1 - r2));
    }
    case Shape::Ribs: return base + 0.04 * Sin(2 * Pi * u * 5);
  }
  return base;
}

// The material's colour at (a along, c across) pixels on side `side`.
Rgb Material(const Strip& s, uint64_t seed, int side, double a, double c, double scale) {
  const uint64_t k = Hash(seed, static_cast<uint64_t>(side));
  switch (s.stuff) {
    case Stuff::Wood: {
      // Long grain along the side, with slow figure and fine pores.
      const double figure = Noise(k, a / (220 * scale), c / (40 * scale), 1 << 20, 1 << 20);
      const double grain = Sin(
          (c / (3.5 * scale) + 6 * figure + 1.5 * Noise(k + 1, a / (60 * scale), c / (9 * scale), 1 << 20, 1 << 20)) *
          Pi);
      const double pores = Noise(k + 2, a / (2.5 * scale), c / (0.8 * scale), 1 << 20, 1 << 20);
      const double t = Clamp(0.5 + 0.28 * grain + 0.18 * figure + 0.08 * pores, 0, 1);
      return Mix(s.dark, s.light, t);
    }
    case Stuff::Gilt:
    case Stuff::Bronze: {
      // Gold leaf: a slow wear towards the ground tone and fine leaf seams.
      const double wear = Fractal(k, a / 4000, c / 4000, 40, 40, 3, 0.5);
      const double t = Clamp(0.65 + 0.35 * wear, 0, 1);
      Rgb base = Mix(s.dark, s.light, t);
      if (s.stuff == Stuff::Bronze) {
        const double patina = SmoothStep(0.15, 0.5, Fractal(k + 3, a / 3000, c / 3000, 30, 30, 4, 0.55));
        base = Mix(base, Rgb{70, 120, 100}, 0.55 * patina);
      }
      return base;
    }
    case Stuff::Silver: {
      const double brush = Noise(k, a / (90 * scale), c / (0.7 * scale), 1 << 20, 1 << 20);
      return Mix(s.dark, s.light, Clamp(0.55 + 0.2 * brush, 0, 1));
    }
    case Stuff::Lacquer: return Mix(s.dark, s.light, 0.5 + 0.1 * Noise(k, a / 500, c / 500, 1 << 20, 1 << 20));
    case Stuff::Paint: {
      // Worn paint over wood: the wood shows where the wear field is low.
      const double wear = Fractal(k, a / 5000, c / 5000, 60, 60, 4, 0.6);
      const double grain =
          Sin((c / (3 * scale) + 4 * Noise(k + 1, a / (150 * scale), c / (30 * scale), 1 << 20, 1 << 20)) * Pi);
      const Rgb wood = Mix(Rgb{90, 64, 40}, Rgb{150, 112, 74}, 0.5 + 0.3 * grain);
      return Mix(wood, Mix(s.dark, s.light, 0.5 + 0.15 * grain), SmoothStep(-0.5, -0.2, wear));
    }
    case Stuff::Mat: {
      const double speck = Noise(k, a / 3, c / 3, 1 << 20, 1 << 20);
      return Mix(s.dark, s.light, 0.5 + 0.06 * speck);
    }
    case Stuff::Linen: {
      const double warp = Sin(a / (1.6 * scale) * Pi), weft = Sin(c / (1.6 * scale) * Pi);
      const double slub = Noise(k, a / 40, c / 3, 1 << 20, 1 << 20);
      return Mix(s.dark, s.light, Clamp(0.55 + 0.12 * warp * weft + 0.1 * slub, 0, 1));
    }
  }
  return s.light;
}

double Shininess(Stuff stuff) {
  switch (stuff) {
    case Stuff::Gilt: return 0.55;
    case Stuff::Bronze: return 0.35;
    case Stuff::Silver: return 0.5;
    case Stuff::Lacquer: return 0.45;
    case Stuff::Wood: return 0.12;
    default: return 0.03;
  }
}

TBitmap DrawFrame(const FrameStyle& f) {
  const int w = f.w, h = f.h;
  const double border = std::floor(std::min(w, h) * f.border);
  const double scale = std::min(w, h) / 1125.0;
  double total = 0;
  for (const Strip& s : f.strips) total += s.width;
  // Where each strip starts and ends, in pixels from the outer edge.
  std::vector<double> starts;
  double at = 0;
  for (const Strip& s : f.strips) {
    starts.push_back(at);
    at += s.width / total * border;
  }
  starts.push_back(border);

  // Height field and strip index per pixel of the border.
  Plane height(w, h, 0);
  std::vector<int8_t> stripOf(static_cast<size_t>(w) * h, -1);
  std::vector<int8_t> sideOf(static_cast<size_t>(w) * h, -1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int dl = x, dr = w - 1 - x, dt = y, db = h - 1 - y;
      const int d = std::min(std::min(dl, dr), std::min(dt, db));
      if (d >= border) continue;
      // The mitre: the nearest edge names the side.
      const int side = d == dt ? 0 : d == dl ? 1 : d == db ? 2 : 3;
      const double a = side == 0 || side == 2 ? x : y;
      size_t i = 0;
      while (i + 1 < f.strips.size() && d >= starts[i + 1]) ++i;
      const double u = (d - starts[i]) / std::max(1.0, starts[i + 1] - starts[i]);
      double base = 0;
      for (size_t j = 0; j < i; ++j) base += f.strips[j].rise;
      height.at(x, y) = static_cast<float>((base + ShapeHeight(f.strips[i], u, a, starts[i + 1] - starts[i])) * border);
      stripOf[static_cast<size_t>(y) * w + x] = static_cast<int8_t>(i);
      sideOf[static_cast<size_t>(y) * w + x] = static_cast<int8_t>(side);
    }

  // Light from the upper left, a little above.
  const double lx = -0.55, ly = -0.65, lz = 0.52;
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const size_t idx = static_cast<size_t>(y) * w + x;
      const int si = stripOf[idx];
      if (si < 0) {
        // The opening: plain near-white.
        row[x * 3] = 248, row[x * 3 + 1] = 250, row[x * 3 + 2] = 250;
        continue;
      }
      const Strip& s = f.strips[static_cast<size_t>(si)];
      const int side = sideOf[idx];
      const double gx = (height.at(std::min(x + 1, w - 1), y) - height.at(std::max(x - 1, 0), y)) / 2;
      const double gy = (height.at(x, std::min(y + 1, h - 1)) - height.at(x, std::max(y - 1, 0))) / 2;
      const double n = std::sqrt(gx * gx + gy * gy + 1);
      const double diffuse = std::max(0.0, (-gx * lx - gy * ly + lz) / n);
      // Specular from the reflection of the light about the normal, seen from above.
      const double rz = 2 * diffuse * (1 / n) - lz;
      const double spec = Pow(std::max(1e-6, rz), 12) * Shininess(s.stuff);
      const double dl = x, dt = y, dr = w - 1 - x, db = h - 1 - y;
      const double d = std::min(std::min(dl, dr), std::min(dt, db));
      const double a = side == 0 || side == 2 ? x : y;
      Rgb c = Material(s, f.seed + static_cast<uint64_t>(si) * 7919, side, a, d, scale);
      // The frame's inner rim throws a soft shadow onto the mat.
      double shade = 0.35 + 0.85 * diffuse;
      if (s.stuff == Stuff::Mat || s.stuff == Stuff::Linen) {
        const double fromFrame = d - starts[static_cast<size_t>(si)];
        if (side == 0 || side == 1) shade *= 1 - 0.35 * SmoothStep(18 * scale, 0, fromFrame);
        shade = 0.85 + 0.15 * shade;
      }
      // Outer edge: a thin dark arris so the frame reads against any ground.
      if (d < 2) shade *= 0.6;
      const double highlight = 255 * spec;
      const double red = Clamp(c.r * shade + highlight, 0, 255);
      const double green = Clamp(c.g * shade + highlight * 0.95, 0, 255);
      const double blue = Clamp(c.b * shade + highlight * 0.8, 0, 205);
      row[x * 3] = static_cast<uint8_t>(ToByte(blue));
      row[x * 3 + 1] = static_cast<uint8_t>(ToByte(green));
      row[x * 3 + 2] = static_cast<uint8_t>(ToByte(red));
    }
  }
  return b;
}

// Tones.
constexpr Rgb WalnutDark{52, 32, 20}, WalnutLight{112, 74, 46};
constexpr Rgb OakDark{150, 110, 66}, OakLight{206, 168, 116};
constexpr Rgb GoldDark{120, 82, 30}, GoldLight{226, 184, 96};
constexpr Rgb SilverDark{120, 122, 126}, SilverLight{206, 208, 210};
constexpr Rgb Ebony{18, 16, 16}, EbonyLight{52, 46, 44};
constexpr Rgb MahoganyDark{70, 24, 14}, MahoganyLight{136, 58, 34};
constexpr Rgb CherryDark{104, 46, 26}, CherryLight{172, 96, 58};
constexpr Rgb AshDark{150, 140, 124}, AshLight{214, 206, 190};
constexpr Rgb BronzeDark{90, 58, 30}, BronzeLight{176, 124, 70};
constexpr Rgb GreyDark{96, 96, 96}, GreyLight{178, 178, 178};
constexpr Rgb MatIvory{236, 230, 200}, MatIvoryLight{244, 238, 206};
constexpr Rgb LinenDark{196, 186, 160}, LinenLight{226, 218, 194};
constexpr Rgb BlueGreyDark{70, 92, 108}, BlueGreyLight{122, 146, 160};

FrameStyle Style(Artwork id) {
  switch (id) {
    case Artwork::Frame1:  // dark walnut, rounded
      return {1500,
              1125,
              0.13,
              101,
              {{0.25, Shape::Bevel, 0.1, Stuff::Wood, WalnutDark, WalnutLight},
               {0.55, Shape::Round, 0.0, Stuff::Wood, WalnutDark, WalnutLight},
               {0.2, Shape::Cove, -0.15, Stuff::Wood, WalnutDark, WalnutLight}}};
    case Artwork::Frame2:  // gilt with a bead row
      return {1500,
              1125,
              0.15,
              202,
              {{0.3, Shape::Ogee, 0.15, Stuff::Gilt, GoldDark, GoldLight},
               {0.25, Shape::Beads, 0.0, Stuff::Gilt, GoldDark, GoldLight},
               {0.3, Shape::Cove, -0.1, Stuff::Gilt, GoldDark, GoldLight},
               {0.15, Shape::Lip, 0.0, Stuff::Gilt, GoldDark, GoldLight}}};
    case Artwork::Frame3:  // light oak around an ivory mat
      return {1500,
              1125,
              0.2,
              303,
              {{0.45, Shape::Flat, 0.05, Stuff::Wood, OakDark, OakLight},
               {0.05, Shape::Bevel, -0.05, Stuff::Wood, OakDark, OakLight},
               {0.5, Shape::Flat, 0.0, Stuff::Mat, MatIvory, MatIvoryLight}}};
    case Artwork::Frame4:  // thin black lacquer, wide mat
      return {1500,
              1125,
              0.2,
              404,
              {{0.2, Shape::Round, 0.0, Stuff::Lacquer, Ebony, EbonyLight},
               {0.04, Shape::Flat, -0.02, Stuff::Lacquer, Ebony, EbonyLight},
               {0.76, Shape::Flat, 0.0, Stuff::Mat, MatIvory, MatIvoryLight}}};
    case Artwork::Frame5:  // brushed silver, stepped
      return {1500,
              1125,
              0.12,
              505,
              {{0.3, Shape::Bevel, 0.1, Stuff::Silver, SilverDark, SilverLight},
               {0.3, Shape::Flat, 0.0, Stuff::Silver, SilverDark, SilverLight},
               {0.2, Shape::Bevel, 0.05, Stuff::Silver, SilverDark, SilverLight},
               {0.2, Shape::Cove, -0.1, Stuff::Silver, SilverDark, SilverLight}}};
    case Artwork::Frame6:  // wide baroque gilt
      return {2551,
              1945,
              0.17,
              606,
              {{0.12, Shape::Round, 0.05, Stuff::Gilt, GoldDark, GoldLight},
               {0.3, Shape::Ogee, 0.2, Stuff::Gilt, GoldDark, GoldLight},
               {0.14, Shape::Beads, 0.0, Stuff::Gilt, GoldDark, GoldLight},
               {0.28, Shape::Cove, -0.15, Stuff::Gilt, GoldDark, GoldLight},
               {0.08, Shape::Ribs, 0.0, Stuff::Gilt, GoldDark, GoldLight},
               {0.08, Shape::Lip, -0.05, Stuff::Wood, WalnutDark, WalnutLight}}};
    case Artwork::Frame7:  // worn blue-grey paint
      return {892,
              600,
              0.12,
              707,
              {{0.6, Shape::Flat, 0.05, Stuff::Paint, BlueGreyDark, BlueGreyLight},
               {0.4, Shape::Bevel, -0.1, Stuff::Paint, BlueGreyDark, BlueGreyLight}}};
    case Artwork::Frame8:  // plain grey moulding, for tinting
      return {799,
              598,
              0.13,
              808,
              {{0.3, Shape::Round, 0.05, Stuff::Silver, GreyDark, GreyLight},
               {0.5, Shape::Flat, 0.0, Stuff::Lacquer, GreyDark, GreyLight},
               {0.2, Shape::Cove, -0.1, Stuff::Lacquer, GreyDark, GreyLight}}};
    case Artwork::Frame10:  // mahogany with a gilt slip
      return {1800,
              1453,
              0.15,
              1010,
              {{0.3, Shape::Ogee, 0.15, Stuff::Wood, MahoganyDark, MahoganyLight},
               {0.45, Shape::Cove, 0.0, Stuff::Wood, MahoganyDark, MahoganyLight},
               {0.25, Shape::Round, -0.1, Stuff::Gilt, GoldDark, GoldLight}}};
    case Artwork::Frame11:  // cherry around a linen mat
      return {1796,
              1496,
              0.21,
              1111,
              {{0.4, Shape::Round, 0.05, Stuff::Wood, CherryDark, CherryLight},
               {0.06, Shape::Bevel, -0.05, Stuff::Wood, CherryDark, CherryLight},
               {0.54, Shape::Flat, 0.0, Stuff::Linen, LinenDark, LinenLight}}};
    case Artwork::Frame12:  // ebony with a silver fillet
      return {1800,
              1475,
              0.12,
              1212,
              {{0.55, Shape::Flat, 0.1, Stuff::Wood, Ebony, EbonyLight},
               {0.2, Shape::Cove, 0.0, Stuff::Wood, Ebony, EbonyLight},
               {0.25, Shape::Round, -0.1, Stuff::Silver, SilverDark, SilverLight}}};
    case Artwork::Frame13:  // bleached ash
      return {1800,
              1514,
              0.11,
              1313,
              {{0.7, Shape::Round, 0.05, Stuff::Wood, AshDark, AshLight},
               {0.3, Shape::Bevel, -0.1, Stuff::Wood, AshDark, AshLight}}};
    case Artwork::Frame14:  // bronze with patina
      return {1800,
              1466,
              0.14,
              1414,
              {{0.25, Shape::Bevel, 0.1, Stuff::Bronze, BronzeDark, BronzeLight},
               {0.45, Shape::Ogee, 0.05, Stuff::Bronze, BronzeDark, BronzeLight},
               {0.3, Shape::Cove, -0.1, Stuff::Bronze, BronzeDark, BronzeLight}}};
    default: break;
  }
  return {};
}

}  // namespace

TBitmap DrawFramePicture(Artwork id) { return DrawFrame(Style(id)); }

namespace {

// Share of the pixel (x, y) that lies inside `inside`, from 4 x 4 samples.
template <class F>
double Coverage(int x, int y, F inside) {
  int n = 0;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) n += inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) ? 1 : 0;
  return n / 16.0;
}

void PutRgb(TBitmap& b, int x, int y, Rgb c) {
  uint8_t* p = b.ScanLine(y) + x * 3;
  p[0] = static_cast<uint8_t>(ToByte(c.b));
  p[1] = static_cast<uint8_t>(ToByte(c.g));
  p[2] = static_cast<uint8_t>(ToByte(c.r));
}

}  // namespace

TBitmap DrawSwapArrow() {
  // A double-headed arrow between the two colour squares, on the dialog's
  // grey.
  const int w = 35, h = 79;
  const Rgb ground{224, 224, 224}, ink{64, 64, 72};
  auto inside = [](double x, double y) {
    const double cx = 17.5, head = 16;
    if (std::fabs(x - cx) <= 3.5 && y >= 6 && y <= 79 - 6) return true;
    const double fromTop = y - 3, fromBottom = 79 - 3 - y;
    if (fromTop >= 0 && fromTop <= head && std::fabs(x - cx) <= fromTop * 0.9) return true;
    return fromBottom >= 0 && fromBottom <= head && std::fabs(x - cx) <= fromBottom * 0.9;
  };
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) PutRgb(b, x, y, Mix(ground, ink, Coverage(x, y, inside)));
  return b;
}

TBitmap DrawBusyIndicator() {
  // Eight dots round a ring on a dark rounded square; frame k lights the
  // dot k brightest and the ones behind it less.
  const int cell = 48, frames = 8;
  TBitmap b(cell * frames, cell);
  const Rgb ground{255, 255, 255}, plate{54, 56, 62};
  for (int k = 0; k < frames; ++k)
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x) {
        auto inPlate = [](double px, double py) {
          const double dx = std::max(0.0, std::fabs(px - 24) - 14), dy = std::max(0.0, std::fabs(py - 24) - 14);
          return dx * dx + dy * dy <= 64;
        };
        Rgb c = Mix(ground, plate, Coverage(x, y, inPlate));
        for (int d = 0; d < 8; ++d) {
          const double a = 2 * Pi * d / 8 - Pi / 2;
          const double dx = 24 + 13 * Cos(a), dy = 24 + 13 * Sin(a);
          const double cover = Coverage(
              x, y, [&](double px, double py) { return (px - dx) * (px - dx) + (py - dy) * (py - dy) <= 12.25; });
          if (cover == 0) continue;
          const int behind = (k - d + 8) % 8;
          const double light = 1 - behind / 8.0;
          c = Mix(c, Mix(plate, Rgb{235, 235, 240}, 0.25 + 0.75 * light), cover);
        }
        PutRgb(b, k * cell + x, y, c);
      }
  return b;
}
