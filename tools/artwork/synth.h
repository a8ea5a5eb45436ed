#pragma once
// The drawing kit of the artwork generator. Everything here must give the
// same bits on every machine the project builds on, so it uses only integer
// hashing and the IEEE-exact float operations (+, -, *, /, sqrt, floor);
// sine, exponent and logarithm are our own series, not the C library's.
#include <cstdint>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace art {

constexpr double Pi = 3.14159265358979323846;

double Sin(double x);
double Cos(double x);
double Exp(double x);
double Log(double x);                      // x > 0
double Pow(double base, double exponent);  // base > 0
inline double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline double Smooth(double t) { return t * t * (3 - 2 * t); }
// 0 below edge0, 1 above edge1, smooth between.
double SmoothStep(double edge0, double edge1, double x);
inline double Lerp(double a, double b, double t) { return a + (b - a) * t; }

uint64_t Hash(uint64_t x);
uint64_t Hash(uint64_t a, uint64_t b, uint64_t c = 0, uint64_t d = 0);
// Uniform in [0, 1) from a hash.
inline double Unit(uint64_t h) { return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0); }

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(Hash(seed)) {}
  double Next();  // [0, 1)
  double Range(double lo, double hi) { return lo + (hi - lo) * Next(); }
  int Below(int n);  // 0..n-1
  double Gauss();    // about N(0, 1)
  bool Chance(double p) { return Next() < p; }

 private:
  uint64_t state_;
};

// A grey picture of doubles (0 black .. 255 white), or any scalar field.
struct Plane {
  int w = 0, h = 0;
  std::vector<float> v;
  Plane() = default;
  Plane(int width, int height, float fill = 0) : w(width), h(height), v(static_cast<size_t>(width) * height, fill) {}
  float& at(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
  float at(int x, int y) const { return v[static_cast<size_t>(y) * w + x]; }
  // Wrapped read, for fields that tile.
  float wrap(int x, int y) const;
  double Mean() const;
  double Deviation() const;
};

// Value noise over a lattice of px x py cells that repeats with the
// lattice; u, v in cell units. Quintic fade, values in -1..1.
double Noise(uint64_t seed, double u, double v, int px, int py);
// Sum of `octaves` noises, each with twice the cells of the one before and
// `gain` times its weight; (s, t) in 0..1 of the period. About -1..1.
double Fractal(uint64_t seed, double s, double t, int cellsX, int cellsY, int octaves, double gain);

// Distances to the nearest and second-nearest of one jittered point per
// cell of a repeating cx x cy grid; (s, t) in 0..1 of the period, distances
// in cell units. `id` receives a hash of the nearest cell.
struct Cells {
  double f1, f2;
  uint64_t id;
  double px, py;  // the nearest point, in cell units, not wrapped
};
Cells Worley(uint64_t seed, double s, double t, int cx, int cy, double jitter = 0.9);

// A field that repeats every pw x ph pixels, lit from the upper left as a
// relief: 0-centred shading of the height field's slopes.
Plane Relief(const Plane& height, double strength);

// Scales a field to mean `mean` and deviation `deviation`, clamped to 0..255.
void Normalize(Plane& p, double mean, double deviation);

// Ink laid by strokes: every stroke adds coverage to the pixels it passes
// over (the most of its own coverage where it crosses itself), and the
// picture is multiplied by (1 - coverage x darkness).
class Inker {
 public:
  // wrap: strokes leaving one side come in at the other (for tiles).
  Inker(Plane& target, bool wrap);
  void Begin(double darkness);
  // A soft round dab; `hardness` 0..1 shapes its rim.
  void Dab(double x, double y, double radius, double opacity, double hardness = 0.5);
  // Multiplies the coverage of this stroke by a tooth field (paper grain)
  // before it is laid; null for none.
  void End(const Plane* tooth = nullptr, double toothShare = 0);

 private:
  Plane& target_;
  bool wrap_;
  double darkness_ = 1;
  uint32_t stroke_ = 0;
  std::vector<uint32_t> owner_;
  std::vector<float> cover_;
  std::vector<int> touched_;
};

// A path through points, walked at a fixed step.
struct Point2 {
  double x, y;
};
struct PathSample {
  double x, y;    // position
  double nx, ny;  // unit normal
  double t;       // 0..1 along the path
};
std::vector<PathSample> WalkPath(const std::vector<Point2>& controls, double step);

// Greys (0..255) into a pf24bit bitmap at (x0, y0), rounded to nearest.
void PutGrey(TBitmap& bitmap, const Plane& p, int x0 = 0, int y0 = 0);
int ToByte(double v);

}  // namespace art
