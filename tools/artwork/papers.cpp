// Paper, canvas and relief pictures. Each is drawn as a field that repeats
// with the period its readers use (the finishing pass wraps its tile every
// 255 pixels, the paper tables every 1023 x 767, the sepia grain every
// 1451 x 1031), so no seam shows where it repeats.
#include <cmath>

#include "tools/artwork/draw.h"
#include "tools/artwork/synth.h"

using namespace art;

namespace {

// Builds greyscale paper, canvas and paint pictures from seeded noise. Most recipes sample a
// height over one period, with s and t running across the unit square; Lit turns that height into
// shaded tone, and PutWrapped copies it into a picture one pixel larger than the period each way.
// The sepia grain skips the lighting and uses its field directly as tone, while the impasto
// picture paints its strokes into the height before lighting it. Fibre sheets are looked up by
// pixel inside a recipe, so they must have the same size as the field being sampled.
template <class F>
Plane Field(int w, int h, F f) {
  Plane p(w, h);
  // Dividing by w and h, not by w - 1 and h - 1, keeps s and t below 1. The next sample would be s
  // = 1, which for a repeating f equals column 0, so that column is not stored twice.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.at(x, y) = static_cast<float>(f(static_cast<double>(x) / w, static_cast<double>(y) / h, x, y));
  return p;
}

// Repeats a period-sized field over a w x h picture at (x0, y0).
void PutWrapped(TBitmap& b, const Plane& period, int x0, int y0, int w, int h) {
  Plane p(w, h);
  // The modulo supplies the extra edge: with a period of 255 and a width of 256, column 255 is
  // column 0 again.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.at(x, y) = period.at(x % period.w, y % period.h);
  PutGrey(b, p, x0, y0);
}

// Coverage (0..1) of short curved fibres lying on a repeating w x h sheet.
Plane Fibres(uint64_t seed, int w, int h, int count, double minLength, double maxLength, double radius) {
  Plane sheet(w, h, 1);
  Inker ink(sheet, true);
  Rng rng(seed);
  for (int i = 0; i < count; ++i) {
    const double x = rng.Range(0, w), y = rng.Range(0, h);
    const double a = rng.Range(0, 2 * Pi), len = rng.Range(minLength, maxLength);
    const double bend = rng.Range(-0.6, 0.6);
    std::vector<Point2> c;
    // Four points through the centre, f going from -0.5 to 0.5, so a fibre of length 20 reaches
    // about 10 pixels each way. The angle turns by bend in total, at most 0.6 radians.
    for (int k = 0; k <= 3; ++k) {
      const double f = k / 3.0 - 0.5, ang = a + bend * f;
      c.push_back({x + Cos(ang) * len * f, y + Sin(ang) * len * f});
    }
    ink.Begin(1);
    const double r = radius * rng.Range(0.7, 1.3);
    for (const PathSample& s : WalkPath(c, 0.5)) ink.Dab(s.x, s.y, r, Sin(Pi * s.t) * 0.9 + 0.1, 0.3);
    ink.End();
  }
  // The sheet starts at 1 and ink lowers it, so the inversion turns remaining white into coverage:
  // 0 is bare and 1 is fully covered.
  for (float& f : sheet.v) f = 1 - f;
  return sheet;
}

// Plain weave of n threads each way over the unit square (n even, so the
// over-and-under rhythm repeats with the square).
struct WeaveStyle {
  int threads;
  double gap;     // 0: threads touch; towards 1: open holes between them
  double wander;  // sideways drift of the threads
  double slub;    // thickness variation along a thread
  uint64_t seed;
};

// Returns the height of the upper thread at (s, t), or 0 in a hole. u and v count threads across
// and down; their whole parts name the thread and their fractions give the place across it.
double Weave(const WeaveStyle& w, double s, double t) {
  const int n = w.threads;
  const double u = s * n + w.wander * Noise(w.seed + 1, s * n, t * 6, n, 6);
  const double v = t * n + w.wander * Noise(w.seed + 2, s * 6, t * n, 6, n);
  const double iu = std::floor(u), iv = std::floor(v);
  auto profile = [&](double f, double thick) {
    // Cross-section of a thread as a half ellipse, 1 at f = 0.5. With gap 0.3 and thick 1 it
    // reaches 0 at f = 0.15 and 0.85, leaving a hole beyond. The callers clamp thick to at least
    // 0.4, so the divisor stays positive while gap is below 1.
    const double q = (2 * f - 1) / (thick * (1 - w.gap));
    return q * q < 1 ? std::sqrt(1 - q * q) : 0.0;
  };
  const double thickWarp = 1 + w.slub * Noise(w.seed + 3, s * n, t * n / 3.0, n, n / 3 > 0 ? n / 3 : 1);
  const double thickWeft = 1 + w.slub * Noise(w.seed + 4, s * n / 3.0, t * n, n / 3 > 0 ? n / 3 : 1, n);
  // At a crossing's centre the cosine is 1 when iu + iv is even and -1 when it is odd. The warp is
  // then fully on top at even crossings and the weft at odd ones, which gives the checkerboard of
  // a plain weave.
  const double overWarp = 0.5 + 0.5 * Cos(Pi * (v - 0.5) + Pi * iu);
  const double overWeft = 0.5 - 0.5 * Cos(Pi * (u - 0.5) + Pi * iv);
  // The lower thread keeps 0.3 of its height instead of vanishing, so it still shows where the
  // upper one leaves a gap.
  const double hw = profile(u - iu, Clamp(thickWarp, 0.4, 1.4)) * (0.3 + 0.7 * overWarp);
  const double hf = profile(v - iv, Clamp(thickWeft, 0.4, 1.4)) * (0.3 + 0.7 * overWeft);
  return hw > hf ? hw : hf;
}

// Height field to relief tone: slopes lit from the upper left, plus some
// of the height itself as albedo, at mean 128.
Plane Lit(const Plane& height, double albedo, double deviation) {
  // Slope and height are each divided by their own deviation before mixing, so albedo is a ratio
  // that does not depend on the recipe's scale: 0.35 gives the height about a third of the slope's
  // weight. The tests for zero keep a flat field from dividing by 0.
  Plane r = Relief(height, 1);
  const double hm = height.Mean(), hd = height.Deviation(), rd = r.Deviation();
  for (size_t i = 0; i < r.v.size(); ++i)
    r.v[i] = static_cast<float>((rd > 0 ? r.v[i] / rd : 0) + albedo * (hd > 0 ? (height.v[i] - hm) / hd : 0));
  Normalize(r, 128, deviation);
  return r;
}

// Lattice counts such as 17, 51 and 85 divide 255 exactly, giving noise cells of 15, 5 and 3 whole
// pixels. A new period needs the counts in the recipes looked at again.
constexpr int TileSize = 256, TilePeriod = 255;

Plane FineGrain(uint64_t seed) {
  const Plane fib = Fibres(seed + 9, TilePeriod, TilePeriod, 260, 6, 22, 0.6);
  Plane h = Field(TilePeriod, TilePeriod, [&](double s, double t, int x, int y) {
    return 0.8 * Fractal(seed, s, t, 17, 17, 4, 0.6) + 0.35 * Fractal(seed + 5, s, t, 85, 85, 2, 0.5) +
           0.5 * fib.at(x, y);
  });
  Plane r = Lit(h, 0.35, 13);
  // A few pale and dark specks of the pulp.
  Rng rng(seed + 77);
  Plane specks(TilePeriod, TilePeriod, 1);
  Inker ink(specks, true);
  for (int i = 0; i < 40; ++i) {
    ink.Begin(rng.Range(0.3, 0.7));
    ink.Dab(rng.Range(0, TilePeriod), rng.Range(0, TilePeriod), rng.Range(0.6, 1.6), 1, 0.4);
    ink.End();
  }
  // Speck coverage lowers the tone by up to 45, so a coverage of 0.5 takes off 22.5. It is applied
  // after Lit, which would otherwise shade the specks as relief.
  for (size_t i = 0; i < r.v.size(); ++i) r.v[i] = static_cast<float>(Clamp(r.v[i] - (1 - specks.v[i]) * 45, 0, 255));
  return r;
}

Plane RoughPaper(uint64_t seed) {
  Plane h = Field(TilePeriod, TilePeriod, [&](double s, double t, int, int) {
    const Cells c = Worley(seed, s, t, 15, 15);
    // Height falls with distance from the nearest cell point; squaring makes rounded mounds with
    // wide, shallow ground between them. A distance of 0.5 leaves 0.25 of the peak.
    const double bump = 1 - Clamp(c.f1, 0, 1);
    return 0.9 * bump * bump + 0.5 * Fractal(seed + 1, s, t, 5, 5, 5, 0.55) +
           0.15 * Fractal(seed + 2, s, t, 85, 85, 1, 0.5);
  });
  return Lit(h, 0.25, 18);
}

Plane WeaveTile(const WeaveStyle& style, double fibre, double deviation) {
  const Plane fib = Fibres(style.seed + 17, TilePeriod, TilePeriod, 180, 4, 14, 0.5);
  Plane h = Field(TilePeriod, TilePeriod, [&](double s, double t, int x, int y) {
    return Weave(style, s, t) + fibre * (0.3 * Fractal(style.seed + 5, s, t, 51, 51, 2, 0.5) + 0.3 * fib.at(x, y));
  });
  return Lit(h, 0.6, deviation);
}

Plane Crackle(uint64_t seed) {
  Plane h = Field(TilePeriod, TilePeriod, [&](double s, double t, int, int) {
    const Cells c = Worley(seed, s, t, 8, 8, 0.85);
    // The nearest and second nearest points are equally far away on the border between two plates,
    // so a difference near 0 marks a crack. It fades out by 0.07 and is subtracted below, cutting
    // a groove.
    const double crack = 1 - SmoothStep(0.0, 0.07, c.f2 - c.f1);
    // Each plate tilts a little on its own.
    const double tiltX = Unit(Hash(c.id, 1)) - 0.5, tiltY = Unit(Hash(c.id, 2)) - 0.5;
    const double local = tiltX * (s * 8 - c.px) + tiltY * (t * 8 - c.py);
    const double fine = Worley(seed + 3, s, t, 23, 23, 0.8).f2 - Worley(seed + 3, s, t, 23, 23, 0.8).f1;
    const double hair = 1 - SmoothStep(0.0, 0.05, fine);
    return -1.2 * crack - 0.35 * hair + 0.3 * local + 0.3 * Fractal(seed + 1, s, t, 9, 9, 4, 0.5);
  });
  return Lit(h, 0.5, 17);
}

// Streaks of a bristle brush along the direction (a, b) of the lattice
// (integers, so the streaks repeat with the tile).
double Brushed(uint64_t seed, double s, double t, int a, int b, int along, int across) {
  // p runs along the streaks and q across them. With a = b = 1, raising s by 1 moves p by 1 and q
  // by -1, both whole lattice periods, so the noise meets itself at the tile edge.
  const double p = s * a + t * b, q = t * a - s * b;
  return 0.6 * Noise(seed, p * along, q * across, along, across) +
         0.3 * Noise(seed + 1, p * along * 2, q * across * 3, along * 2, across * 3) +
         0.25 * Noise(seed + 2, p * along * 4, q * across * 9, along * 4, across * 9);
}

Plane BrushedLines(uint64_t seed) {
  Plane h = Field(TilePeriod, TilePeriod, [&](double s, double t, int, int) {
    return Brushed(seed, s, t, 1, 0, 3, 40) + 0.2 * Fractal(seed + 5, s, t, 15, 15, 3, 0.5);
  });
  return Lit(h, 0.3, 17);
}

Plane LaidPaper(uint64_t seed) {
  Plane h = Field(TilePeriod, TilePeriod, [&](double s, double t, int, int) {
    // 85 waves over 255 pixels put a laid line every 3 pixels; the small noise term makes them
    // waver.
    const double laid = Cos(2 * Pi * 85 * (t + 0.002 * Noise(seed, s * 5, t * 5, 5, 5)));
    // Distance from the middle of each of 9 columns, about 28 pixels wide. The line fades out
    // within 0.09 of a column, roughly 2.5 pixels either side.
    const double chain = (1 - SmoothStep(0.0, 0.09, std::fabs(s * 9 - std::floor(s * 9) - 0.5)));
    return 0.35 * laid * (0.7 + 0.3 * Fractal(seed + 1, s, t, 15, 15, 2, 0.5)) - 0.6 * chain +
           0.5 * Fractal(seed + 2, s, t, 17, 17, 4, 0.55);
  });
  return Lit(h, 0.3, 14);
}

Plane CrossBrushed(uint64_t seed) {
  Plane h = Field(TilePeriod, TilePeriod, [&](double s, double t, int, int) {
    const double one = Brushed(seed, s, t, 1, 1, 2, 24), two = Brushed(seed + 10, s, t, 1, -1, 2, 24);
    // The two diagonal brushings are weighted to a sum of 1, so patches change over from one
    // direction to the other.
    const double mix = 0.5 + 0.5 * Fractal(seed + 20, s, t, 3, 3, 2, 0.5);
    return mix * one + (1 - mix) * two;
  });
  return Lit(h, 0.25, 17);
}

Plane Parchment(uint64_t seed) {
  Plane h = Field(TilePeriod, TilePeriod, [&](double s, double t, int, int) {
    const Cells c = Worley(seed + 4, s, t, 30, 30);
    return 0.9 * Fractal(seed, s, t, 3, 3, 6, 0.6) + 0.25 * (1 - Clamp(c.f1, 0, 1)) +
           0.15 * Fractal(seed + 1, s, t, 85, 85, 1, 0.5);
  });
  // An albedo above 1 lets the height itself outweigh its slopes, so the result reads as cloudy
  // tone more than as relief.
  return Lit(h, 1.3, 16);
}

}  // namespace

TBitmap DrawPaperTextures() {
  TBitmap strip(5 * TileSize, 2 * TileSize);
  const Plane tiles[10] = {
      FineGrain(101),
      RoughPaper(202),
      WeaveTile({30, 0.08, 0.12, 0.15, 303}, 0.35, 20),  // canvas
      WeaveTile({50, 0.0, 0.2, 0.45, 404}, 0.4, 16),     // linen
      Crackle(505),
      BrushedLines(606),
      LaidPaper(707),
      WeaveTile({16, 0.3, 0.15, 0.35, 808}, 0.6, 22),  // burlap
      CrossBrushed(909),
      Parchment(1010),
  };
  // The array order fixes each tile's place, five to a row: tile 7 goes to x = 512, y = 256.
  // Reordering the list changes which picture a reader finds there.
  for (int n = 0; n < 10; ++n) PutWrapped(strip, tiles[n], (n % 5) * TileSize, (n / 5) * TileSize, TileSize, TileSize);
  return strip;
}

TBitmap DrawWatercolorPaper() {
  constexpr int W = 1024, H = 768, PW = 1023, PH = 767;
  Plane h = Field(PW, PH, [&](double s, double t, int, int) {
    const Cells c = Worley(31, s, t, 66, 50);
    const double bump = 1 - Clamp(c.f1, 0, 1);
    return 0.8 * bump * bump + 0.6 * Fractal(32, s, t, 16, 12, 5, 0.55) + 0.12 * Fractal(33, s, t, 341, 256, 1, 0.5);
  });
  TBitmap b(W, H);
  PutWrapped(b, Lit(h, 0.4, 18), 0, 0, W, H);
  return b;
}

TBitmap DrawImpastoPaper() {
  // Thick paint on canvas: strokes of a loaded brush laid over one another,
  // each leaving ridges along its bristles and paint pushed to its edges;
  // the canvas weave shows where the paint is thin.
  constexpr int W = 1024, H = 768, PW = 1023, PH = 767;
  const WeaveStyle canvas{120, 0.05, 0.15, 0.2, 41};
  // The weave reaches at most 0.5, the level from which paint is built up further down.
  Plane height = Field(PW, PH, [&](double s, double t, int, int) { return 0.5 * Weave(canvas, s, t); });
  const size_t n = height.v.size();
  std::vector<uint32_t> owner(n, 0);
  std::vector<float> cover(n, 0), paint(n, 0);
  std::vector<int> touched;
  Rng rng(43);
  // Counting starts at 1 because 0 in owner means that no stroke has reached the pixel.
  for (uint32_t stroke = 1; stroke <= 420; ++stroke) {
    const double cx = rng.Range(0, PW), cy = rng.Range(0, PH), a = rng.Range(0, Pi);
    const double length = rng.Range(60, 220), width = rng.Range(24, 64), bend = rng.Range(-0.3, 0.3);
    const double thickness = rng.Range(0.5, 1.1);
    const uint64_t seed = Hash(stroke, 44);
    std::vector<Point2> path;
    for (int k = 0; k <= 4; ++k) {
      // The sideways offset is 0 at both ends and largest in the middle: length 200 with bend 0.3
      // bows by 15 pixels.
      const double f = k / 4.0 - 0.5, off = bend * length * (0.25 - f * f);
      path.push_back({cx + Cos(a) * length * f - Sin(a) * off, cy + Sin(a) * length * f + Cos(a) * off});
    }
    touched.clear();
    for (const PathSample& q : WalkPath(path, 2.0)) {
      // Half width of the brush here: a width of 40 starts at 11, opens to 20 and closes to 14 at
      // the end.
      const double w = width / 2 * (0.55 + 0.45 * SmoothStep(0, 0.2, q.t)) * (0.7 + 0.3 * SmoothStep(0, 0.3, 1 - q.t));
      const int x0 = static_cast<int>(std::floor(q.x - w - 1)), x1 = static_cast<int>(std::floor(q.x + w + 1));
      const int y0 = static_cast<int>(std::floor(q.y - w - 1)), y1 = static_cast<int>(std::floor(q.y + w + 1));
      for (int py = y0; py <= y1; ++py)
        for (int px = x0; px <= x1; ++px) {
          const double dx = px + 0.5 - q.x, dy = py + 0.5 - q.y, d = std::sqrt(dx * dx + dy * dy);
          // A two-pixel soft edge: 1 up to w - 1, 0.5 at w and 0 from w + 1, which is why the box
          // above reaches w + 1.
          const double c = Clamp((w - d) / 2 + 0.5, 0, 1);
          if (c <= 0) continue;
          // The remainder of a negative number is negative in C++, so the period is added and the
          // remainder taken again: px = -3 becomes 1020.
          const int i = ((py % PH + PH) % PH) * PW + (px % PW + PW) % PW;
          // Dabs of one stroke overlap heavily. Each pixel keeps the values of its strongest
          // cover, and on a tie those of the earlier dab.
          if (owner[i] == stroke && cover[i] >= c) continue;
          const double lateral = dx * q.nx + dy * q.ny;
          // The noise changes every few pixels across the stroke but only over 25 to 50 along it,
          // which draws out the ridges. Adding 500 keeps the coordinate positive on both sides of
          // the centre line.
          const double ridges = 0.3 * Noise(seed, lateral / 2.2 + 500, q.t * length / 50, 1 << 20, 1 << 20) +
                                0.2 * Noise(seed + 1, lateral / 7 + 500, q.t * length / 25, 1 << 20, 1 << 20);
          const double pushed = 0.35 * SmoothStep(0.55 * w, w, std::fabs(lateral));
          // A pixel is listed once per stroke; a second entry would blend the same paint twice.
          if (owner[i] != stroke) {
            owner[i] = stroke;
            touched.push_back(i);
          }
          cover[i] = static_cast<float>(c);
          paint[i] = static_cast<float>(thickness * (1 - 0.4 * q.t) + ridges + pushed);
        }
    }
    // Blending waits until the stroke is complete, so its own dabs do not pile up, and must finish
    // before the next stroke overwrites cover and paint. Full cover replaces what lay beneath.
    for (int i : touched) height.v[i] = height.v[i] * (1 - cover[i]) + cover[i] * (0.5 + paint[i]);
  }
  TBitmap b(W, H);
  PutWrapped(b, Lit(height, 0.3, 20), 0, 0, W, H);
  return b;
}

TBitmap DrawPaperGrain() {
  constexpr int W = 1452, H = 1032, PW = 1451, PH = 1031;
  const Plane fib = Fibres(51, PW, PH, 5000, 8, 40, 0.6);
  const Plane fibDark = Fibres(52, PW, PH, 1500, 6, 28, 0.5);
  Plane p = Field(PW, PH, [&](double s, double t, int x, int y) {
    return 0.9 * Fractal(53, s, t, 7, 5, 6, 0.6) + 0.25 * Fractal(54, s, t, 363, 258, 1, 0.5) + 0.35 * fib.at(x, y) -
           0.35 * fibDark.at(x, y);
  });
  // Tone is set before the spots are added, so they shift the mean away from 190 instead of being
  // evened out.
  Normalize(p, 190, 8);
  // Small spots of age: brownish flecks (dark) and a few pale, rubbed ones.
  Plane spots(PW, PH, 1);
  Inker ink(spots, true);
  Rng rng(55);
  for (int i = 0; i < 260; ++i) {
    const double x = rng.Range(0, PW), y = rng.Range(0, PH), r = rng.Range(0.8, 3.5);
    ink.Begin(rng.Range(0.25, 0.6));
    for (int k = 0; k < 4; ++k)
      ink.Dab(x + rng.Gauss() * r * 0.5, y + rng.Gauss() * r * 0.5, r * rng.Range(0.4, 1), 0.8, 0.2);
    ink.End();
  }
  // Coverage of 0.5 darkens by 35.
  for (size_t i = 0; i < p.v.size(); ++i) p.v[i] = static_cast<float>(Clamp(p.v[i] - (1 - spots.v[i]) * 70, 0, 255));
  Plane pale(PW, PH, 1);
  Inker paleInk(pale, true);
  // These spots draw on the same generator as the flecks, so changing the number of draws above
  // also moves them.
  for (int i = 0; i < 60; ++i) {
    paleInk.Begin(rng.Range(0.3, 0.7));
    paleInk.Dab(rng.Range(0, PW), rng.Range(0, PH), rng.Range(1.5, 6), 0.8, 0.1);
    paleInk.End();
  }
  for (size_t i = 0; i < p.v.size(); ++i) p.v[i] = static_cast<float>(Clamp(p.v[i] + (1 - pale.v[i]) * 30, 0, 255));
  TBitmap b(W, H);
  PutWrapped(b, p, 0, 0, W, H);
  return b;
}
