/*
 * Supplies the numeric and raster groundwork for generated pictures: series-based maths,
 * hash-driven randomness, tiling fields, ink strokes and path sampling. Hash feeds both the
 * sequential Rng and the stateless Noise and Worley, which look values up by lattice cell and so
 * give the same answer in whatever order pixels are visited. Fields are held in a Plane, which
 * Relief and Normalize process and PutGrey finally rounds into a bitmap. Inker works in strokes:
 * Begin, then Dabs, then End, and the target changes only at End.
 */
#include "tools/artwork/synth.h"

#include <cmath>

namespace art {

namespace {
constexpr double TwoPi = 2 * Pi;
constexpr double HalfPi = Pi / 2;
constexpr double Ln2 = 0.69314718055994530942;

// The % operator keeps the sign of i, so negative remainders are lifted by n: Wrap(-1, 8) is 7. n
// must be positive.
int Wrap(int i, int n) {
  const int m = i % n;
  return m < 0 ? m + n : m;
}
}  // namespace

double Sin(double x) {
  // Removes whole turns, leaving r in -pi..pi; the next two lines fold that into -pi/2..pi/2 using
  // sin(pi - r) = sin(r). For x = 3, r becomes about 0.1416.
  double r = x - std::floor(x / TwoPi + 0.5) * TwoPi;
  if (r > HalfPi) r = Pi - r;
  if (r < -HalfPi) r = -Pi - r;
  const double r2 = r * r;
  // Taylor series to r^17; |r| <= pi/2 keeps the error far below 1e-12.
  double s = 1.0 / 355687428096000.0;         // 1/17!
  s = s * -r2 * 1.0 + 1.0 / 1307674368000.0;  // 1/15!
  s = s * -r2 + 1.0 / 6227020800.0;           // 1/13!
  s = s * -r2 + 1.0 / 39916800.0;             // 1/11!
  s = s * -r2 + 1.0 / 362880.0;               // 1/9!
  s = s * -r2 + 1.0 / 5040.0;                 // 1/7!
  s = s * -r2 + 1.0 / 120.0;                  // 1/5!
  s = s * -r2 + 1.0 / 6.0;                    // 1/3!
  s = s * -r2 + 1.0;
  return r * s;
}

double Cos(double x) { return Sin(x + HalfPi); }

double Exp(double x) {
  if (x < -700) return 0;
  if (x > 700) x = 700;
  // Splits x into k * ln 2 + r with |r| at most about 0.35, where 18 terms are ample. For x = 1, k
  // is 1 and r is 0.307, and the sum 1.359 doubled gives 2.718.
  const double k = std::floor(x / Ln2 + 0.5);
  const double r = x - k * Ln2;
  double term = 1, sum = 1;
  for (int i = 1; i <= 18; ++i) {
    term *= r / i;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

double Log(double x) {
  int e = 0;
  double m = std::frexp(x, &e);
  // Moves the mantissa from 0.5..1 to about 0.707..1.414, centred on 1, so |s| stays below 0.172
  // and the series converges fast. For x = 8, 0.5 with e = 4 becomes 1 with e = 3, giving exactly
  // 3 * Ln2.
  if (m < 0.70710678118654752440) {
    m *= 2;
    --e;
  }
  const double s = (m - 1) / (m + 1), s2 = s * s;
  double term = s, sum = 0;
  for (int i = 1; i <= 31; i += 2) {
    sum += term / i;
    term *= s2;
  }
  return e * Ln2 + 2 * sum;
}

double Pow(double base, double exponent) { return Exp(exponent * Log(base)); }

double SmoothStep(double edge0, double edge1, double x) { return Smooth(Clamp((x - edge0) / (edge1 - edge0), 0, 1)); }

uint64_t Hash(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The keys are folded in one after another, so their order matters: swapping a and b gives a
// different hash.
uint64_t Hash(uint64_t a, uint64_t b, uint64_t c, uint64_t d) { return Hash(Hash(Hash(Hash(a) ^ b) ^ c) ^ d); }

// Each draw advances the state, so adding or removing one shifts every later value from the same
// generator.
double Rng::Next() {
  state_ = Hash(state_);
  return Unit(state_);
}

int Rng::Below(int n) { return static_cast<int>(Next() * n); }

double Rng::Gauss() {
  // Irwin-Hall with six terms: close enough to normal for jitter.
  double s = 0;
  for (int i = 0; i < 6; ++i) s += Next();
  // Six uniform draws have mean 3 and variance 6/12, so sqrt(2) brings the variance to 1. Results
  // stay within about 4.25 of zero.
  return (s - 3) * 1.41421356237309504880;
}

float Plane::wrap(int x, int y) const { return at(Wrap(x, w), Wrap(y, h)); }

double Plane::Mean() const {
  double s = 0;
  for (float f : v) s += f;
  return v.empty() ? 0 : s / static_cast<double>(v.size());
}

double Plane::Deviation() const {
  const double m = Mean();
  double s = 0;
  for (float f : v) s += (f - m) * (f - m);
  return v.empty() ? 0 : std::sqrt(s / static_cast<double>(v.size()));
}

double Noise(uint64_t seed, double u, double v, int px, int py) {
  const double fu = std::floor(u), fv = std::floor(v);
  const int i0 = Wrap(static_cast<int>(fu), px), j0 = Wrap(static_cast<int>(fv), py);
  // The far corners wrap too, which makes the tile seamless: with px = 4 and u = 3.5, the blend
  // runs from column 3 to column 0.
  const int i1 = Wrap(i0 + 1, px), j1 = Wrap(j0 + 1, py);
  auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
  const double a = fade(u - fu), b = fade(v - fv);
  auto lattice = [&](int i, int j) {
    return Unit(Hash(seed, static_cast<uint64_t>(i), static_cast<uint64_t>(j))) * 2 - 1;
  };
  const double n00 = lattice(i0, j0), n10 = lattice(i1, j0), n01 = lattice(i0, j1), n11 = lattice(i1, j1);
  return Lerp(Lerp(n00, n10, a), Lerp(n01, n11, a), b);
}

double Fractal(uint64_t seed, double s, double t, int cellsX, int cellsY, int octaves, double gain) {
  double sum = 0, weight = 1, total = 0;
  int cx = cellsX, cy = cellsY;
  for (int o = 0; o < octaves; ++o) {
    // The seed offset gives each octave its own lattice values. Doubling whole cell counts keeps
    // every octave periodic over the same 0..1 span.
    sum += weight * Noise(seed + 7919u * o, s * cx, t * cy, cx, cy);
    total += weight;
    weight *= gain;
    cx *= 2;
    cy *= 2;
  }
  // Dividing by the summed weights keeps the result in -1..1; three octaves at gain 0.5 divide by
  // 1.75. At least one octave is needed, or this is 0/0.
  return sum / total;
}

Cells Worley(uint64_t seed, double s, double t, int cx, int cy, double jitter) {
  const double u = s * cx, v = t * cy;
  const int ci = static_cast<int>(std::floor(u)), cj = static_cast<int>(std::floor(v));
  Cells r{1e9, 1e9, 0, 0, 0};
  for (int dj = -1; dj <= 1; ++dj)
    for (int di = -1; di <= 1; ++di) {
      const int i = ci + di, j = cj + dj;
      // The hash uses the wrapped cell so the pattern repeats, while the point below is placed
      // from the unwrapped i and j, so distances stay correct across the seam.
      const uint64_t h = Hash(seed, static_cast<uint64_t>(Wrap(i, cx)), static_cast<uint64_t>(Wrap(j, cy)));
      const double px = i + 0.5 + jitter * (Unit(h) - 0.5);
      const double py = j + 0.5 + jitter * (Unit(Hash(h)) - 0.5);
      const double d = std::sqrt((px - u) * (px - u) + (py - v) * (py - v));
      if (d < r.f1) {
        // The old nearest distance must move to f2 before f1 is overwritten.
        r.f2 = r.f1;
        r.f1 = d;
        r.id = h;
        r.px = px;
        r.py = py;
      } else if (d < r.f2) {
        r.f2 = d;
      }
    }
  return r;
}

Plane Relief(const Plane& height, double strength) {
  Plane out(height.w, height.h);
  for (int y = 0; y < height.h; ++y)
    for (int x = 0; x < height.w; ++x) {
      const double dx = height.wrap(x - 1, y) - height.wrap(x + 1, y);
      const double dy = height.wrap(x, y - 1) - height.wrap(x, y + 1);
      out.at(x, y) = static_cast<float>((dx * 0.7 + dy * 0.7) * strength);
    }
  return out;
}

void Normalize(Plane& p, double mean, double deviation) {
  const double m = p.Mean(), d = p.Deviation();
  // A flat field has no deviation to scale, so k = 0 sets every pixel to the mean. Clamping
  // afterwards can pull the final mean and deviation off the requested values.
  const double k = d > 0 ? deviation / d : 0;
  for (float& f : p.v) f = static_cast<float>(Clamp(mean + (f - m) * k, 0, 255));
}

Inker::Inker(Plane& target, bool wrap)
    : target_(target), wrap_(wrap), owner_(target.v.size(), 0), cover_(target.v.size(), 0) {}

void Inker::Begin(double darkness) {
  darkness_ = darkness;
  // A new stroke number makes all earlier coverage stale without clearing the buffers. Numbering
  // starts at 1 here because owner_ is filled with 0, meaning no stroke yet.
  ++stroke_;
  touched_.clear();
}

void Inker::Dab(double x, double y, double radius, double opacity, double hardness) {
  // The rim is at least 0.6 pixels wide so that hard dabs still have smooth edges. With radius 4
  // and hardness 0.5 it is 2 wide: full coverage up to distance 3, half at 4, none from 5.
  const double soft = radius * (1 - hardness) > 0.6 ? radius * (1 - hardness) : 0.6;
  const double reach = radius + soft;
  const int x0 = static_cast<int>(std::floor(x - reach)), x1 = static_cast<int>(std::floor(x + reach)) + 1;
  const int y0 = static_cast<int>(std::floor(y - reach)), y1 = static_cast<int>(std::floor(y + reach)) + 1;
  for (int py = y0; py <= y1; ++py) {
    int ty = py;
    if (wrap_)
      ty = Wrap(py, target_.h);
    else if (py < 0 || py >= target_.h)
      continue;
    for (int px = x0; px <= x1; ++px) {
      int tx = px;
      if (wrap_)
        tx = Wrap(px, target_.w);
      else if (px < 0 || px >= target_.w)
        continue;
      const double dx = px + 0.5 - x, dy = py + 0.5 - y;
      const double d = std::sqrt(dx * dx + dy * dy);
      const double c = opacity * Clamp((radius - d) / soft + 0.5, 0, 1);
      if (c <= 0) continue;
      const int i = ty * target_.w + tx;
      // The first touch in a stroke replaces stale coverage and records the pixel once; later dabs
      // only raise it, so closely spaced dabs don't build up darkness.
      if (owner_[i] != stroke_) {
        owner_[i] = stroke_;
        cover_[i] = static_cast<float>(c);
        touched_.push_back(i);
      } else if (c > cover_[i]) {
        cover_[i] = static_cast<float>(c);
      }
    }
  }
}

void Inker::End(const Plane* tooth, double toothShare) {
  for (int i : touched_) {
    double c = cover_[i];
    // The tooth is read by the target's pixel index, so it must have the same dimensions. With
    // share 0.5, a tooth value of 0.4 scales coverage by 0.7.
    if (tooth) c *= 1 - toothShare + toothShare * tooth->v[i];
    target_.v[i] = static_cast<float>(target_.v[i] * (1 - Clamp(c * darkness_, 0, 1)));
  }
  touched_.clear();
}

std::vector<PathSample> WalkPath(const std::vector<Point2>& controls, double step) {
  std::vector<Point2> dense;
  const int n = static_cast<int>(controls.size());
  if (n == 0) return {};
  if (n == 1) return {{controls[0].x, controls[0].y, 0, 1, 0}};
  for (int i = 0; i + 1 < n; ++i) {
    const Point2 p0 = controls[i > 0 ? i - 1 : 0], p1 = controls[i], p2 = controls[i + 1];
    // The end points stand in for the missing neighbours, so the curve starts and ends on the
    // first and last controls.
    const Point2 p3 = controls[i + 2 < n ? i + 2 : n - 1];
    for (int k = 0; k < 32; ++k) {
      const double t = k / 32.0, t2 = t * t, t3 = t2 * t;
      // Catmull-Rom through p1 and p2.
      dense.push_back({0.5 * (2 * p1.x + (-p0.x + p2.x) * t + (2 * p0.x - 5 * p1.x + 4 * p2.x - p3.x) * t2 +
                              (-p0.x + 3 * p1.x - 3 * p2.x + p3.x) * t3),
                       0.5 * (2 * p1.y + (-p0.y + p2.y) * t + (2 * p0.y - 5 * p1.y + 4 * p2.y - p3.y) * t2 +
                              (-p0.y + 3 * p1.y - 3 * p2.y + p3.y) * t3)});
    }
  }
  dense.push_back(controls[n - 1]);
  double total = 0;
  std::vector<double> at(dense.size(), 0);
  for (size_t i = 1; i < dense.size(); ++i) {
    const double dx = dense[i].x - dense[i - 1].x, dy = dense[i].y - dense[i - 1].y;
    total += std::sqrt(dx * dx + dy * dy);
    at[i] = total;
  }
  std::vector<PathSample> out;
  size_t seg = 1;
  // The step must be positive or the walk never ends. The last control is sampled only if a step
  // lands on it: length 10 at step 3 gives samples at 0, 3, 6 and 9.
  for (double d = 0; d <= total; d += step) {
    while (seg + 1 < dense.size() && at[seg] < d) ++seg;
    const Point2 a = dense[seg - 1], b = dense[seg];
    const double len = at[seg] - at[seg - 1];
    const double f = len > 0 ? (d - at[seg - 1]) / len : 0;
    double tx = b.x - a.x, ty = b.y - a.y;
    const double tl = std::sqrt(tx * tx + ty * ty);
    if (tl > 0) {
      tx /= tl;
      ty /= tl;
    } else {
      // Coincident points have no direction, so the tangent falls back to +x, matching the normal
      // (0, 1) returned for a single control.
      tx = 1;
      ty = 0;
    }
    out.push_back({Lerp(a.x, b.x, f), Lerp(a.y, b.y, f), -ty, tx, total > 0 ? d / total : 0});
  }
  return out;
}

int ToByte(double v) {
  const double r = std::floor(v + 0.5);
  return r < 0 ? 0 : (r > 255 ? 255 : static_cast<int>(r));
}

// Nothing is clipped here: the whole plane must fit in the bitmap at (x0, y0), with three bytes
// per pixel.
void PutGrey(TBitmap& bitmap, const Plane& p, int x0, int y0) {
  for (int y = 0; y < p.h; ++y) {
    uint8_t* row = bitmap.ScanLine(y0 + y) + x0 * 3;
    for (int x = 0; x < p.w; ++x) {
      const uint8_t g = static_cast<uint8_t>(ToByte(p.at(x, y)));
      row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = g;
    }
  }
}

}  // namespace art
