// Brush pictures: the strip of brush-stroke tips, the default custom brush
// and the three-dimensional tip of the last painting.
#include <cmath>

#include "tools/artwork/draw.h"
#include "tools/artwork/synth.h"

using namespace art;

namespace {

enum class Profile { Flat, Tapered, Comma, Round, Tail };

double Width(Profile p, double t) {
  switch (p) {
    case Profile::Flat: return SmoothStep(0, 0.04, t) * SmoothStep(0, 0.07, 1 - t);
    case Profile::Tapered: return Pow(Sin(Pi * t) + 1e-9, 0.6);
    case Profile::Comma: return Pow(1 - t + 1e-9, 0.7) * SmoothStep(0, 0.14, t);
    case Profile::Round: return std::sqrt(Clamp(1 - (2 * t - 1) * (2 * t - 1), 0, 1));
    case Profile::Tail: return SmoothStep(0, 0.08, t) * Pow(1 - t + 1e-9, 0.5);
  }
  return 1;
}

struct BrushStroke {
  std::vector<Point2> path;
  double width;  // full width in pixels
  Profile profile;
  double darkness;  // 0..1 of the loaded paint
  double dryness;   // 0: wet and even, 1: broken dry-brush streaks
  int bristles;
};

// A stroke of many bristles: a grey body laid first, then each bristle's
// own line of paint on it, running dry along the stroke by its own measure.
// Tapering shapes draw their bristles together at the tip; flat and round
// ones keep them side by side and cut them at the stroke's outline.
void PaintStroke(Plane& p, Rng& rng, const BrushStroke& s) {
  const std::vector<PathSample> samples = WalkPath(s.path, 0.6);
  const bool parallel = s.profile == Profile::Flat || s.profile == Profile::Round;
  Inker ink(p, false);
  // Where a bristle of the stroke sits at t: beside the path by `o` (-1..1)
  // of the stroke's width there; none outside a flat or round outline.
  auto side = [&](double o, const PathSample& q, double& offset) {
    const double w = s.width / 2 * Width(s.profile, q.t);
    if (w < 0.3) return false;
    offset = parallel ? o * s.width / 2 * 0.95 : o * w * 0.95;
    return !(parallel && std::fabs(offset) > w);
  };
  // The body: thin paint between the bristles, in lines like them so it
  // keeps the stroke's outline.
  ink.Begin(s.darkness * (0.5 - 0.3 * s.dryness));
  const int bodyLines = static_cast<int>(s.width / 1.5) + 2;
  for (int j = 0; j < bodyLines; ++j) {
    const double o = -1 + 2 * (j + 0.5) / bodyLines;
    for (const PathSample& q : samples) {
      double offset;
      if (side(o, q, offset)) ink.Dab(q.x + q.nx * offset, q.y + q.ny * offset, 1.2, 0.9 * (1 - 0.6 * s.dryness), 0.5);
    }
  }
  ink.End();
  const double length = samples.size() * 0.6;
  for (int j = 0; j < s.bristles; ++j) {
    const double o = -1 + 2 * (j + 0.5) / s.bristles + rng.Range(-0.5, 0.5) / s.bristles;
    const double r = Clamp(s.width / s.bristles * rng.Range(0.45, 1.0), 0.6, 3.5);
    const double runsOut = 1.1 - s.dryness * rng.Range(0.2, 1.1);
    const uint64_t seed = Hash(static_cast<uint64_t>(rng.Below(1 << 30)));
    // The outermost bristles carry less paint, so the edge does not read
    // as an outline.
    ink.Begin(s.darkness * rng.Range(0.35, 0.9) * (1 - 0.5 * o * o * o * o));
    for (const PathSample& q : samples) {
      double offset;
      if (!side(o, q, offset)) continue;
      double load = SmoothStep(runsOut + 0.2, runsOut - 0.1, q.t);
      if (s.dryness > 0) {
        const double streak = 0.7 * Noise(seed, q.t * length / 30, 0.5, 1 << 20, 1 << 20) +
                              0.3 * Noise(seed + 1, q.t * length / 8, 0.5, 1 << 20, 1 << 20);
        load *= SmoothStep(-0.55 + 0.8 * s.dryness, -0.35 + 0.8 * s.dryness, streak);
      }
      if (load <= 0.02) continue;
      const double radius = parallel ? r : r * std::sqrt(Width(s.profile, q.t));
      ink.Dab(q.x + q.nx * offset, q.y + q.ny * offset, radius, load, 0.5);
    }
    ink.End();
  }
}

// Control points of a stroke centred on (cx, cy): `bend` curves it into an
// arc, `wave` into an S.
std::vector<Point2> StrokePath(double cx, double cy, double angle, double length, double bend, double wave) {
  std::vector<Point2> c;
  const double dx = Cos(angle), dy = Sin(angle);
  for (int k = 0; k <= 6; ++k) {
    const double f = k / 6.0 - 0.5;
    const double off = length * (bend * (0.25 - f * f) + wave * Sin(2 * Pi * f) * 0.12);
    c.push_back({cx + dx * length * f - dy * off, cy + dy * length * f + dx * off});
  }
  return c;
}

}  // namespace

TBitmap DrawBrushTips() {
  constexpr int Cell = 250, Columns = 5, Rows = 8, Tips = 38;
  TBitmap strip(Columns * Cell, Rows * Cell);
  Rng rng(3100);
  const Profile shapes[] = {Profile::Tapered, Profile::Flat,  Profile::Comma, Profile::Tail,    Profile::Tapered,
                            Profile::Flat,    Profile::Round, Profile::Comma, Profile::Tapered, Profile::Tail};
  for (int k = 0; k < Tips; ++k) {
    Plane p(Cell, Cell, 255);
    BrushStroke s;
    const double c = Cell / 2.0;
    if (k == 0) {
      // The first tip of the stroke painter: a round, full dab.
      s = {StrokePath(c, c, -0.3, 130, 0.05, 0), 170, Profile::Round, 0.85, 0.1, 60};
    } else if (k == 11 || k == 36) {
      // The stroke engine's narrow diagonal dabs.
      s = {StrokePath(c, c, -Pi / 4 + (k == 36 ? 0.08 : 0), 200, 0.05, 0),
           k == 11 ? 30.0 : 24.0,
           Profile::Tapered,
           0.9,
           k == 36 ? 0.35 : 0.15,
           14};
    } else {
      const Profile shape = shapes[k % 10];
      const double width = shape == Profile::Round ? rng.Range(110, 170) : rng.Range(26, 85);
      const double length = shape == Profile::Round ? rng.Range(90, 150) : rng.Range(150, 225 - width);
      s.path = StrokePath(c, c, rng.Range(0, Pi), length, rng.Range(-0.9, 0.9) * (rng.Chance(0.6) ? 1 : 0.15),
                          rng.Chance(0.25) ? rng.Range(-1, 1) : 0);
      s.width = width;
      s.profile = shape;
      s.darkness = rng.Range(0.55, 0.97);
      s.dryness = rng.Chance(0.35) ? rng.Range(0.4, 0.9) : rng.Range(0, 0.2);
      s.bristles = static_cast<int>(width / rng.Range(1.8, 3.2)) + 4;
    }
    PaintStroke(p, rng, s);
    // The ground stays white out to the cell's edge whatever a stroke did,
    // so a rotated tip never shows a cut corner.
    for (int y = 0; y < Cell; ++y)
      for (int x = 0; x < Cell; ++x) {
        const double dx = x + 0.5 - c, dy = y + 0.5 - c;
        if (dx * dx + dy * dy > 120.0 * 120.0) p.at(x, y) = 255;
      }
    PutGrey(strip, p, (k % Columns) * Cell, (k / Columns) * Cell);
  }
  return strip;
}

TBitmap DrawCustomBrush() {
  // A black square in a light grey band on white.
  TBitmap b(64, 64);
  for (int y = 0; y < 64; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < 64; ++x) {
      const int ring = std::min(std::min(x, 63 - x), std::min(y, 63 - y));
      const uint8_t v = ring < 6 ? 255 : (ring < 14 ? 200 : 0);
      row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = v;
    }
  }
  return b;
}

TBitmap DrawPaintBrush3D() {
  constexpr int W = 94, H = 95;
  Plane cover(W, H, 1);
  Inker ink(cover, false);
  Rng rng(3300);
  const double cx = W / 2.0, cy = H / 2.0;
  for (int i = 0; i < 110; ++i) {
    // The first marks cross the centre, which the smallest strokes use.
    const double spread = i < 14 ? 4 : 13;
    double x = cx + rng.Gauss() * spread, y = cy + rng.Gauss() * spread;
    const double a = rng.Range(0, 2 * Pi), len = rng.Range(8, 32), bend = rng.Range(-0.5, 0.5);
    std::vector<Point2> c;
    for (int k = 0; k <= 4; ++k) {
      const double f = k / 4.0 - 0.5, ang = a + bend * f * 2;
      c.push_back({x + Cos(ang) * len * f, y + Sin(ang) * len * f});
    }
    const double r = rng.Range(0.6, 1.5);
    ink.Begin(rng.Range(0.6, 0.95));
    for (const PathSample& q : WalkPath(c, 0.4)) {
      const double dx = q.x - cx, dy = q.y - cy;
      if (dx * dx + dy * dy > 43.0 * 43.0) continue;
      ink.Dab(q.x, q.y, r * (0.5 + 0.5 * Sin(Pi * q.t)), 1, 0.5);
    }
    ink.End();
  }
  TBitmap b(W, H, pf32bit);
  b.SetAlphaFormat(afDefined);
  for (int y = 0; y < H; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < W; ++x) {
      const double coverage = 1 - cover.at(x, y);
      const int alpha = ToByte(255 * Clamp(coverage * 1.15, 0, 1));
      uint8_t* px = row + x * 4;
      if (alpha < 4) {
        px[0] = px[1] = px[2] = px[3] = 0;
        continue;
      }
      // Dark bristles; dense places are darkest, and a slow swell of tone
      // gives the relief.
      const double v = 15 + 70 * (1 - coverage) + 30 * (0.5 + 0.5 * Noise(3302, x / 7.0, y / 7.0, 64, 64)) +
                       10 * Noise(3301, x / 1.5, y / 1.5, 64, 64);
      px[0] = px[1] = px[2] = static_cast<uint8_t>(ToByte(v));
      px[3] = static_cast<uint8_t>(alpha);
    }
  }
  return b;
}
