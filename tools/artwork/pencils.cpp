// Pencil and ink pictures: the grain ramp of the first pencil sketch, the
// graded tone and hatching tiles, the two single strokes and the pencil
// tip picture.
#include <cmath>
#include <numeric>

#include "tools/artwork/draw.h"
#include "tools/artwork/synth.h"

using namespace art;

namespace {

// Paper tooth, 0..1: graphite catches on the high points.
Plane Tooth(uint64_t seed, int w, int h, int cellPixels) {
  Plane p(w, h);
  const int cx = w / cellPixels > 0 ? w / cellPixels : 1, cy = h / cellPixels > 0 ? h / cellPixels : 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double s = (x + 0.5) / w, t = (y + 0.5) / h;
      p.at(x, y) = static_cast<float>(Clamp(0.55 + 0.8 * Fractal(seed, s, t, cx, cy, 2, 0.45), 0, 1));
    }
  return p;
}

// One graphite stroke centred on (x, y): tapered ends, pressure that
// swells and fades along it, a slight bow.
void GraphiteStroke(Inker& ink, Rng& rng, const Plane& tooth, double x, double y, double angle, double length,
                    double radius, double darkness, double bow, double toothShare = 0.65) {
  const double dx = Cos(angle), dy = Sin(angle);
  std::vector<Point2> c;
  for (int k = 0; k <= 4; ++k) {
    const double f = k / 4.0 - 0.5, off = bow * length * (0.25 - f * f);
    c.push_back({x + dx * length * f - dy * off, y + dy * length * f + dx * off});
  }
  const double phase = rng.Range(0, 2 * Pi), waves = rng.Range(0.6, 2.2);
  const double startFirm = rng.Range(0.06, 0.15), endFlick = rng.Range(0.15, 0.35);
  ink.Begin(darkness);
  for (const PathSample& s : WalkPath(c, 0.45)) {
    const double taper = SmoothStep(0, startFirm, s.t) * SmoothStep(0, endFlick, 1 - s.t);
    const double pressure = 0.78 + 0.22 * Sin(2 * Pi * waves * s.t + phase);
    ink.Dab(s.x, s.y, radius * (0.55 + 0.45 * taper), taper * pressure, 0.55);
  }
  ink.End(&tooth, toothShare);
}

// 255 - (255 - v) x gain, clamped: darkens or lightens the marks of a
// picture on white without touching its white.
double MeanWithGain(const Plane& p, double gain, int x0, int x1) {
  double s = 0;
  for (int y = 0; y < p.h; ++y)
    for (int x = x0; x < x1; ++x) s += Clamp(255 - (255 - p.at(x, y)) * gain, 0, 255);
  return s / (static_cast<double>(x1 - x0) * p.h);
}

// The gain whose result has mean `target` over columns x0..x1-1.
double GainFor(const Plane& p, double target, int x0, int x1) {
  double lo = 0, hi = 64;
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    if (MeanWithGain(p, mid, x0, x1) > target)
      lo = mid;
    else
      hi = mid;
  }
  return (lo + hi) / 2;
}

void ApplyGain(Plane& p, double gain, int x0, int x1) {
  for (int y = 0; y < p.h; ++y)
    for (int x = x0; x < x1; ++x) p.at(x, y) = static_cast<float>(Clamp(255 - (255 - p.at(x, y)) * gain, 0, 255));
}

void Calibrate(Plane& p, double target) { ApplyGain(p, GainFor(p, target, 0, p.w), 0, p.w); }

// Diagonal pencil shading rising to the right, on a tile that repeats.
// Strokes are added until the tile is as dark as its place in the scale,
// so its tone comes from their number, not from forcing their darkness.
Plane PencilTone(int k, uint64_t seed) {
  constexpr int W = 256, H = 205;
  Plane p(W, H, 255);
  const Plane tooth = Tooth(seed + 1, W, H, 2);
  Inker ink(p, true);
  Rng rng(seed);
  const double dark = (9 - k) / 9.0;  // 1 for the darkest tile
  const double target = 22 + 24 * k;
  for (int guard = 0; p.Mean() > target + 1 && guard < 400; ++guard)
    for (int i = 0; i < 20; ++i) {
      // The darker tones are worked over again, a little steeper.
      const bool steep = k < 5 && rng.Chance(0.35);
      const double angle = (steep ? -Pi / 3 : -Pi / 4) + rng.Gauss() * 0.05;
      GraphiteStroke(ink, rng, tooth, rng.Range(0, W), rng.Range(0, H), angle, rng.Range(50, 140), rng.Range(0.8, 1.3),
                     (0.22 + 0.45 * dark) * rng.Range(0.7, 1.0), rng.Range(-0.04, 0.04));
    }
  Calibrate(p, target);
  return p;
}

// Ink lines of one direction on a 100 x 200 tile: the level lines of
// a x s + b x t (s, t the tile's unit coordinates), so they repeat with it.
struct LineFamily {
  int a, b;
  double halfWidth, darkness, gaps;
};

int Gcd(int a, int b) { return std::gcd(a < 0 ? -a : a, b < 0 ? -b : b); }

void InkLines(Plane& p, const LineFamily& f, uint64_t seed, double widthScale) {
  const double g = std::sqrt((f.a / 100.0) * (f.a / 100.0) + (f.b / 200.0) * (f.b / 200.0));
  const int lines = Gcd(f.a, f.b);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double s = (x + 0.5) / p.w, t = (y + 0.5) / p.h;
      const double phi = f.a * s + f.b * t + 0.06 * Noise(seed, s * 4, t * 8, 4, 8);
      const double k = std::floor(phi + 0.5);
      const double dist = std::fabs(phi - k) / g;
      const int key = ((static_cast<int>(k) % lines) + lines) % lines;
      const uint64_t h = Hash(seed, static_cast<uint64_t>(key));
      const double hw =
          widthScale * f.halfWidth * (0.75 + 0.5 * Unit(h)) * (1 + 0.25 * Noise(seed + 7 + key, s * 6, t * 12, 6, 12));
      const double cover = Clamp(hw - dist + 0.5, 0, 1);
      if (cover <= 0) continue;
      const double broken = SmoothStep(f.gaps - 0.05, f.gaps + 0.05, Noise(seed + 100 + key, s * 10, t * 20, 10, 20));
      const double ink = f.darkness * (0.85 + 0.15 * Unit(Hash(h))) * broken;
      p.at(x, y) = static_cast<float>(p.at(x, y) * (1 - cover * ink));
    }
}

}  // namespace

TBitmap DrawPencilTones() {
  TBitmap strip(1280, 410);
  for (int k = 0; k < 10; ++k) PutGrey(strip, PencilTone(k, 4000 + 31 * k), (k % 5) * 256, (k / 5) * 205);
  return strip;
}

TBitmap DrawInkHatching() {
  // Tile k from dense cross-hatching (0) to a few faint horizontal lines (8).
  // Families (a, b) of a x s + b x t: (0, b) horizontal lines 200 / b
  // apart, (a, 0) vertical ones 100 / a apart, (a, 2a) and (a, -2a) the
  // diagonals 70.7 / a apart.
  const std::vector<std::vector<LineFamily>> tiles = {
      {{14, 28, 1, 0.95, -1}, {14, -28, 1, 0.95, -1}, {0, 34, 1, 0.95, -1}, {17, 0, 1, 0.95, -1}},
      {{13, 26, 1, 0.95, -1}, {13, -26, 1, 0.95, -1}, {0, 32, 1, 0.95, -0.9}, {16, 0, 1, 0.95, -0.9}},
      {{12, 24, 1, 0.95, -0.9}, {12, -24, 1, 0.95, -0.9}, {0, 30, 1, 0.95, -0.8}, {15, 0, 1, 0.95, -0.8}},
      {{10, 20, 1, 0.95, -0.8}, {10, -20, 1, 0.95, -0.8}, {0, 26, 1, 0.95, -0.7}, {13, 0, 1, 0.9, -0.7}},
      {{10, 20, 1, 0.95, -0.8}, {10, -20, 1, 0.95, -0.7}, {0, 24, 1, 0.9, -0.7}},
      {{9, 18, 1, 0.95, -0.7}, {9, -18, 1, 0.9, -0.6}},
      {{9, 18, 1, 0.95, -0.7}, {0, 22, 1, 0.85, -0.5}},
      {{10, 20, 1, 0.9, -0.6}},
      {{0, 20, 1, 0.6, -0.4}},
  };
  TBitmap strip(300, 600);
  for (int k = 0; k < 9; ++k) {
    // Ink is black: the tone comes from the width of the lines.
    const double target = 28 + 25 * k;
    auto draw = [&](double widthScale) {
      Plane p(100, 200, 255);
      for (size_t i = 0; i < tiles[k].size(); ++i) InkLines(p, tiles[k][i], 6000 + 97 * k + 13 * i, widthScale);
      return p;
    };
    double lo = 0.2, hi = 6;
    for (int i = 0; i < 16; ++i) {
      const double mid = (lo + hi) / 2;
      if (draw(mid).Mean() > target)
        lo = mid;
      else
        hi = mid;
    }
    Plane p = draw((lo + hi) / 2);
    Calibrate(p, target);
    PutGrey(strip, p, (k % 3) * 100, (k / 3) * 200);
  }
  return strip;
}

TBitmap DrawPencilGrain() {
  constexpr int W = 512, H = 166;
  Plane p(W, H, 255);
  const Plane tooth = Tooth(71, W, H, 2);
  Inker ink(p, false);
  Rng rng(72);
  // Each column's mean follows the ramp the sketch reads: column 2 L for
  // luminance L. Hatching is added where a column is still lighter than
  // its place on the ramp; cross strokes only in the dark part.
  auto target = [](int x) { return Clamp(x / 2.0 + 2, 5, 251); };
  std::vector<double> mean(W, 255);
  for (int pass = 0; pass < 300; ++pass) {
    bool lighter = false;
    for (int x = 0; x < W; ++x) {
      double s = 0;
      for (int y = 0; y < H; ++y) s += p.at(x, y);
      mean[x] = s / H;
      if (mean[x] > target(x) + 2) lighter = true;
    }
    if (!lighter) break;
    for (int i = 0; i < 60; ++i) {
      const double x = rng.Range(-20, W + 20);
      const int column = static_cast<int>(Clamp(x, 0, W - 1));
      const double need = mean[column] - target(column);
      const double y = rng.Range(-20, H + 20), pick = rng.Next();
      if (pick > Clamp(need / 25, 0, 1)) continue;
      const bool cross = x < 240 && rng.Chance(0.45 * (1 - x / 240));
      const double angle = (cross ? Pi / 4 : -Pi / 4) + rng.Gauss() * 0.07;
      GraphiteStroke(ink, rng, tooth, x, y, angle, rng.Range(25, 70), rng.Range(0.7, 1.2),
                     (0.25 + 0.4 * Clamp(1 - x / W, 0, 1)) * rng.Range(0.8, 1.0), rng.Range(-0.05, 0.05));
    }
  }
  for (int x = 0; x < W; ++x) ApplyGain(p, GainFor(p, target(x), x, x + 1), x, x + 1);
  TBitmap b(W, H);
  PutGrey(b, p);
  return b;
}

TBitmap DrawPencilTexture() {
  constexpr int W = 500, H = 500;
  Plane p(W, H, 255);
  const Plane tooth = Tooth(81, W, H, 3);
  Inker ink(p, false);
  Rng rng(82);
  // A broad patch of close parallel strokes inside an ellipse, clear of the
  // corners that a rotation of the tip would cut.
  const double angle = -0.35, ca = Cos(angle), sa = Sin(angle);
  for (int i = 0; i < 150; ++i) {
    const double o = rng.Range(-115, 115);
    const double chord = 2 * 195 * std::sqrt(1 - (o / 120) * (o / 120));
    const double len = chord * rng.Range(0.7, 1.0), slide = rng.Range(-0.1, 0.1) * chord;
    const double cx = 250 - sa * o + ca * slide, cy = 250 + ca * o + sa * slide;
    GraphiteStroke(ink, rng, tooth, cx, cy, angle + rng.Gauss() * 0.03, len, rng.Range(1.6, 2.8), rng.Range(0.3, 0.55),
                   rng.Range(-0.03, 0.03), 0.7);
  }
  TBitmap b(W, H);
  PutGrey(b, p);
  return b;
}

namespace {

// Grey stroke on white in which every marked pixel is at most 240 and the
// ground exactly 255, inside columns x0..x1 and rows y0..y1.
TBitmap StrokeTile(double (*darkness)(double x, double y), int x0, int x1, int y0, int y1) {
  TBitmap b(100, 100);
  Plane p(100, 100, 255);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double v = 255 * (1 - darkness(x + 0.5, y + 0.5));
      p.at(x, y) = static_cast<float>(v > 240 ? 255 : v);
    }
  PutGrey(b, p);
  return b;
}

double GraphiteGrain(double x, double y) { return 0.9 + 0.1 * Noise(91, x / 1.5, y / 1.5, 1 << 16, 1 << 16); }

double StraightStroke(double x, double y) {
  // Centre on row 51.5 (rows 48..54), thicker in patches along it.
  const double half = 2.7 + 0.8 * Clamp(Noise(92, x / 9, 0.5, 1 << 16, 1 << 16) * 1.6, -1, 1);
  const double d = std::fabs(y - 51.5);
  const double cover = Clamp(half - d + 0.5, 0, 1) * SmoothStep(0, 1, x - 1) * SmoothStep(0, 1.5, 100 - x);
  const double core = 1 - 0.55 * SmoothStep(0.8, half + 0.5, d);
  return cover * core * GraphiteGrain(x, y);
}

double ArchedStroke(double x, double y) {
  const double u = Clamp((x - 3) / 95, 0, 1);
  const double bulge = Sin(Pi * u);
  const double centre = 53.5 - 5.5 * bulge, half = 0.6 + 2.2 * Pow(bulge + 1e-9, 0.8);
  const double d = std::fabs(y - centre);
  const double cover = Clamp(half - d + 0.5, 0, 1);
  const double core = 1 - 0.5 * SmoothStep(0.5, half + 0.5, d);
  return cover * core * (0.75 + 0.25 * bulge) * GraphiteGrain(x + 40, y);
}

}  // namespace

TBitmap DrawPencilStroke() { return StrokeTile(StraightStroke, 1, 99, 48, 54); }
TBitmap DrawPencilStroke2() { return StrokeTile(ArchedStroke, 3, 97, 45, 55); }
