// The main window's pictures: the toolbar icons and their greyed twins, the
// hover highlight, the pane backgrounds, the split bar, the busy strip and
// the hand cursor. Shapes are signed distance fields sampled 4 x 4 per
// pixel, so edges come out smooth without any platform drawing.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/graphics/canvas.h"
#include "tools/artwork/draw.h"
#include "tools/artwork/synth.h"

using namespace art;

namespace {

using Field = std::function<double(double x, double y)>;

struct Rgb {
  double r, g, b;
};

// Straight-alpha colour layers laid one over the other.
class Layers {
 public:
  Layers(int w, int h) : w_(w), h_(h), r_(w * h), g_(w * h), b_(w * h), a_(w * h) {}

  // Lays `colour` with `opacity` where the field is at or below 0.
  void Fill(const Field& f, Rgb colour, double opacity = 1) {
    constexpr int S = 4;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        int inside = 0;
        for (int j = 0; j < S; ++j)
          for (int i = 0; i < S; ++i)
            if (f(x + (i + 0.5) / S, y + (j + 0.5) / S) <= 0) ++inside;
        if (inside == 0) continue;
        Over(y * w_ + x, colour, opacity * inside / (S * S));
      }
  }

  TBitmap ToBitmap() const {
    TBitmap b(w_, h_, pf32bit);
    b.SetAlphaFormat(afDefined);
    for (int y = 0; y < h_; ++y) {
      uint8_t* row = b.ScanLine(y);
      for (int x = 0; x < w_; ++x) {
        const int k = y * w_ + x;
        uint8_t* px = row + x * 4;
        const int alpha = ToByte(255 * a_[k]);
        if (alpha == 0) {
          px[0] = px[1] = px[2] = px[3] = 0;
          continue;
        }
        px[0] = static_cast<uint8_t>(ToByte(b_[k]));
        px[1] = static_cast<uint8_t>(ToByte(g_[k]));
        px[2] = static_cast<uint8_t>(ToByte(r_[k]));
        px[3] = static_cast<uint8_t>(alpha);
      }
    }
    return b;
  }

 private:
  void Over(int k, Rgb c, double a) {
    const double out = a + a_[k] * (1 - a);
    if (out <= 0) return;
    r_[k] = (c.r * a + r_[k] * a_[k] * (1 - a)) / out;
    g_[k] = (c.g * a + g_[k] * a_[k] * (1 - a)) / out;
    b_[k] = (c.b * a + b_[k] * a_[k] * (1 - a)) / out;
    a_[k] = out;
  }

  int w_, h_;
  std::vector<double> r_, g_, b_, a_;
};

// --- distance fields ---

double Length(double x, double y) { return std::sqrt(x * x + y * y); }

Field Circle(double cx, double cy, double r) {
  return [=](double x, double y) { return Length(x - cx, y - cy) - r; };
}

Field Ring(double cx, double cy, double r, double width) {
  return [=](double x, double y) { return std::fabs(Length(x - cx, y - cy) - r) - width / 2; };
}

// A line of the given width with round ends.
Field Segment(double x0, double y0, double x1, double y1, double width) {
  return [=](double x, double y) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double t = Clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0, 1);
    return Length(x - x0 - t * dx, y - y0 - t * dy) - width / 2;
  };
}

Field Box(double x0, double y0, double x1, double y1, double radius = 0) {
  return [=](double x, double y) {
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const double qx = std::fabs(x - cx) - (x1 - x0) / 2 + radius, qy = std::fabs(y - cy) - (y1 - y0) / 2 + radius;
    return Length(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
  };
}

// The outline of a box, `width` wide, inside its edge.
Field Frame(double x0, double y0, double x1, double y1, double radius, double width) {
  const Field outer = Box(x0, y0, x1, y1, radius);
  return [=](double x, double y) { return std::fabs(outer(x, y) + width / 2) - width / 2; };
}

// Inside all three edges (any winding).
Field Triangle(double ax, double ay, double bx, double by, double cx, double cy) {
  const double turn = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) > 0 ? 1 : -1;
  const auto edge = [turn](double px, double py, double qx, double qy, double x, double y) {
    const double ex = qx - px, ey = qy - py;
    return -turn * (ex * (y - py) - ey * (x - px)) / Length(ex, ey);
  };
  return [=](double x, double y) {
    return std::max({edge(ax, ay, bx, by, x, y), edge(bx, by, cx, cy, x, y), edge(cx, cy, ax, ay, x, y)});
  };
}

Field Union(std::vector<Field> parts) {
  return [parts = std::move(parts)](double x, double y) {
    double d = 1e9;
    for (const Field& f : parts) d = std::min(d, f(x, y));
    return d;
  };
}

Field Cut(Field a, Field b) {
  return [=](double x, double y) { return std::max(a(x, y), -b(x, y)); };
}

Field Within(Field a, Field b) {
  return [=](double x, double y) { return std::max(a(x, y), b(x, y)); };
}

// Half-planes for cutting arcs: the side where x < at (or y < at) is kept.
Field LeftOf(double at) {
  return [=](double x, double) { return x - at; };
}
Field RightOf(double at) {
  return [=](double x, double) { return at - x; };
}
Field Above(double at) {
  return [=](double, double y) { return y - at; };
}
Field Below(double at) {
  return [=](double, double y) { return at - y; };
}

Field Grown(Field a, double by) {
  return [=](double x, double y) { return a(x, y) - by; };
}

// --- the icons ---

constexpr Rgb Glyph{236, 238, 240};
constexpr Rgb Shade{150, 156, 162};
constexpr Rgb Amber{242, 178, 64};
constexpr Rgb Sky{92, 170, 236};
constexpr Rgb Leaf{120, 196, 120};
constexpr Rgb Rose{232, 104, 96};
constexpr Rgb Ink{40, 42, 46};

// The tones an icon is drawn in for the toolbar it stands on: the dark
// styles' toolbar takes pale glyphs with a dark rim, the light style's
// toolbar dark glyphs with a pale rim, so that each reads on its ground.
struct IconTones {
  Rgb fg;      // the glyph itself
  Rgb detail;  // marks drawn on a glyph (lines on a sheet)
  Rgb rim;     // the soft edge under each glyph
  double rimOpacity;
};
constexpr IconTones kOnDark{Glyph, Ink, Ink, 0.35};
constexpr IconTones kOnLight{Rgb{58, 70, 78}, Glyph, Rgb{255, 255, 255}, 0.55};

void Glyphs(Layers& l, const Field& shape, Rgb colour, const IconTones& tones) {
  l.Fill(Grown(shape, 1.2), tones.rim, tones.rimOpacity);
  l.Fill(shape, colour);
}

void DrawUndoArrow(Layers& l, bool redo, Rgb colour, const IconTones& tones) {
  const double s = redo ? -1 : 1;
  const auto mx = [s](double x) { return s > 0 ? x : 32 - x; };
  const Field arc = Within(Ring(16, 18, 8, 3.2), redo ? LeftOf(16) : RightOf(16));
  const Field arm = Within(Ring(16, 18, 8, 3.2), Below(18));
  const Field tail = Segment(mx(16), 26, mx(12), 26, 3.2);
  const Field head = Triangle(mx(16), 4.5, mx(16), 15.5, mx(9), 10);
  Glyphs(l, Union({Within(arc, Above(18)), arm, tail, head}), colour, tones);
}

void DrawMagnifier(Layers& l, int kind, const IconTones& tones) {
  const Field lens = Ring(13, 13, 8, 3);
  const Field handle = Segment(19, 19, 27, 27, 4.5);
  Glyphs(l, Union({lens, handle}), tones.fg, tones);
  l.Fill(Circle(13, 13, 6.5), Sky, 0.35);
  if (kind == 0) {
    Glyphs(l, Segment(9.5, 13, 16.5, 13, 2.4), tones.fg, tones);
  } else if (kind == 2) {
    Glyphs(l, Union({Segment(9.5, 13, 16.5, 13, 2.4), Segment(13, 9.5, 13, 16.5, 2.4)}), tones.fg, tones);
  } else {
    Glyphs(l, Frame(9.5, 9.5, 16.5, 16.5, 1, 1.8), tones.fg, tones);
  }
}

TBitmap DrawIcon(int n, bool greyed, const IconTones& tones) {
  Layers l(32, 32);
  const Rgb fg = greyed ? Shade : tones.fg;
  const auto glyphs = [&](const Field& shape, Rgb colour) { Glyphs(l, shape, colour, tones); };
  switch (n) {
    case 1:  // open: a folder
      glyphs(Union({Box(3, 8, 14, 12, 1.5), Box(3, 10, 27, 26, 2)}), Amber);
      l.Fill(Box(6, 14, 29, 26, 2), Rgb{255, 206, 112});
      break;
    case 2:  // save: a disk
      glyphs(Box(4, 4, 28, 28, 3), Sky);
      l.Fill(Box(9, 4, 23, 12, 1), Glyph);
      l.Fill(Box(18, 5.5, 21, 10.5), Ink);
      l.Fill(Box(8, 17, 24, 26, 1), Glyph);
      break;
    case 3:  // copy: two sheets
      glyphs(Frame(4, 3, 20, 22, 2, 2.4), fg);
      glyphs(Box(11, 10, 28, 29, 2), fg);
      l.Fill(Union({Segment(15, 16, 24, 16, 1.6), Segment(15, 20, 24, 20, 1.6), Segment(15, 24, 21, 24, 1.6)}),
             tones.detail);
      break;
    case 4:  // paste: a clipboard
      glyphs(Box(5, 5, 27, 29, 2.5), Amber);
      l.Fill(Box(8, 9, 24, 26, 1), Glyph);
      l.Fill(Box(11, 2.5, 21, 8, 1.5), Shade);
      l.Fill(Union({Segment(11, 14, 21, 14, 1.6), Segment(11, 18, 21, 18, 1.6), Segment(11, 22, 18, 22, 1.6)}), Ink);
      break;
    case 5:
    case 6: DrawUndoArrow(l, n == 6, greyed ? Shade : Leaf, tones); break;
    case 7:  // crop: two corner brackets
      glyphs(Union({Segment(9, 3, 9, 23, 3), Segment(9, 23, 29, 23, 3), Segment(3, 9, 23, 9, 3),
                    Segment(23, 9, 23, 29, 3)}),
             fg);
      break;
    case 8:  // modify the source: three sliders
      glyphs(Union({Segment(5, 8, 27, 8, 2), Segment(5, 16, 27, 16, 2), Segment(5, 24, 27, 24, 2)}), fg);
      glyphs(Union({Circle(20, 8, 3.6), Circle(10, 16, 3.6), Circle(17, 24, 3.6)}), Amber);
      break;
    case 9:  // drawing parameters: a brush over a palette
      glyphs(Cut(Circle(14, 18, 11), Circle(19, 23, 3.2)), Amber);
      l.Fill(Circle(9, 14, 2.4), Rose);
      l.Fill(Circle(14, 10.5, 2.4), Sky);
      l.Fill(Circle(20, 12, 2.4), Leaf);
      glyphs(Segment(16, 27, 28, 5, 3), fg);
      l.Fill(Segment(25.5, 9.5, 28.5, 4, 3.2), Ink);
      break;
    case 10:  // add text: a capital T
      glyphs(Union({Box(6, 5, 26, 10, 1), Box(13.5, 5, 18.5, 27, 1), Box(11, 24, 21, 27, 0.5)}), fg);
      break;
    case 11:  // print: a printer with its sheet
      glyphs(Box(3, 11, 29, 24, 2.5), fg);
      l.Fill(Box(8, 4, 24, 12, 0.5), Glyph);
      l.Fill(Frame(8, 4, 24, 12, 0.5, 1), Shade);
      l.Fill(Box(8, 19, 24, 29, 0.5), Glyph);
      l.Fill(Frame(8, 19, 24, 29, 0.5, 1), Shade);
      l.Fill(Circle(25, 15, 1.4), Leaf);
      break;
    case 12:  // about: an i in a disc
      glyphs(Circle(16, 16, 13), Sky);
      l.Fill(Union({Circle(16, 9.5, 2.2), Box(14, 13, 18, 24, 1)}), Glyph);
      break;
    case 13:  // online help: a question mark in a disc
      glyphs(Circle(16, 16, 13), Leaf);
      l.Fill(Union({Within(Ring(16, 12, 4.5, 3), Cut(Above(14.5), Within(LeftOf(16), Below(12)))),
                    Segment(16, 16.5, 16, 19, 3), Circle(16, 23.5, 2)}),
             Glyph);
      break;
    case 14:  // a coffee cup with steam
      glyphs(Union({Box(5, 14, 23, 28, 4), Ring(23, 20, 4, 2.6)}), tones.fg);
      l.Fill(Box(7, 15, 21, 18, 1), Rgb{150, 96, 60});
      glyphs(Union({Segment(10, 4, 12, 10, 1.8), Segment(16, 3, 16, 10, 1.8)}), Shade);
      break;
    case 15: DrawMagnifier(l, 0, tones); break;
    case 16: DrawMagnifier(l, 1, tones); break;
    case 17: DrawMagnifier(l, 2, tones); break;
    default: break;
  }
  TBitmap icon = l.ToBitmap();
  if (greyed) {
    // The twin shows the same shape faded to grey.
    for (int y = 0; y < 32; ++y) {
      uint8_t* row = icon.ScanLine(y);
      for (int x = 0; x < 32; ++x) {
        uint8_t* px = row + x * 4;
        const int grey = (px[0] + px[1] + px[2]) / 3;
        px[0] = px[1] = px[2] = static_cast<uint8_t>(grey);
        px[3] = static_cast<uint8_t>(px[3] * 55 / 100);
      }
    }
  }
  return icon;
}

// A quiet field under the pictures: a gradient from the upper left, a
// darker rim and a faint slow cloud, quantised so the file stays small.
TBitmap DrawPane(int w, int h, Rgb top, Rgb bottom, uint64_t seed) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
      const double t = Clamp(0.65 * v + 0.35 * u, 0, 1);
      const double dx = u - 0.45, dy = v - 0.4;
      const double rim = SmoothStep(0.25, 0.95, std::sqrt(dx * dx + dy * dy));
      const double cloud = Fractal(seed, u, v, 3, 2, 3, 0.5);
      const double k = (1 - 0.28 * rim) * (1 + 0.035 * cloud);
      row[x * 3 + 0] = static_cast<uint8_t>(ToByte(Lerp(top.b, bottom.b, t) * k));
      row[x * 3 + 1] = static_cast<uint8_t>(ToByte(Lerp(top.g, bottom.g, t) * k));
      row[x * 3 + 2] = static_cast<uint8_t>(ToByte(Lerp(top.r, bottom.r, t) * k));
    }
  }
  return b;
}

// A glow that fades out towards the edges, with a faint rim: pale on the
// dark styles' toolbar, the light style's emerald on its pale one.
TBitmap DrawHighlight(Rgb glow, Rgb rim) {
  Layers l(48, 48);
  for (int step = 0; step < 12; ++step) {
    const double inset = 2 + step * 1.4;
    l.Fill(Box(inset, inset, 48 - inset, 48 - inset, 10 - step * 0.6), glow, 0.045);
  }
  l.Fill(Frame(1.5, 1.5, 46.5, 46.5, 9, 1.2), rim, 0.45);
  return l.ToBitmap();
}

TBitmap DrawSplitBar() {
  TBitmap b(8, 64);
  for (int y = 0; y < 64; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < 8; ++x) {
      const double edge = x == 0 || x == 7 ? 0.7 : (x == 3 || x == 4 ? 1.25 : 1.0);
      const int v = ToByte(62 * edge);
      row[x * 3] = static_cast<uint8_t>(ToByte(v * 1.08));
      row[x * 3 + 1] = static_cast<uint8_t>(v);
      row[x * 3 + 2] = static_cast<uint8_t>(v);
    }
  }
  return b;
}

// Twelve frames of a row of dots that a brighter wave runs along.
TBitmap DrawBusyStrip() {
  TBitmap b(220, 15 * BusyStripFrames);
  b.Fill(RGB(255, 255, 255));
  for (int f = 0; f < BusyStripFrames; ++f) {
    Layers l(220, 15);
    for (int i = 0; i < 11; ++i) {
      const double phase = static_cast<double>((i - f + 2 * BusyStripFrames) % BusyStripFrames) / BusyStripFrames;
      const double lift = SmoothStep(0.55, 1.0, phase);
      l.Fill(Circle(10 + 20 * i, 7.5, 3 + 2.2 * lift),
             Rgb{Lerp(190, 40, lift), Lerp(200, 120, lift), Lerp(210, 220, lift)});
    }
    const TBitmap frame = l.ToBitmap();
    b.Canvas().Draw(0, f * 15, frame);
  }
  return b;
}

TBitmap DrawHandCursor() {
  Layers l(32, 32);
  const Field hand =
      Union({Box(9, 13, 23, 27, 4), Segment(11, 14, 11, 6, 3.4), Segment(14.6, 13, 14.6, 4, 3.4),
             Segment(18.2, 13, 18.2, 5, 3.4), Segment(21.6, 14, 21.6, 8, 3.2), Segment(10, 21, 5, 15, 3.4)});
  l.Fill(Grown(hand, 1.3), Rgb{0, 0, 0});
  l.Fill(hand, Rgb{255, 255, 255});
  l.Fill(Union({Segment(14.6, 13, 14.6, 15.5, 0.9), Segment(18.2, 13, 18.2, 15.5, 0.9)}), Rgb{90, 90, 90});
  return l.ToBitmap();
}

// --- lettering for the small windows' pictures ---

// Capitals of a plain stroke face, drawn in a cell `h` high from (x, top);
// each returns its shape and the cell's width. Only the letters the
// pictures spell are known.
struct Letter {
  Field shape;
  double width;
};

Letter StrokeLetter(char c, double x, double top, double h, double stroke) {
  const double w = 0.62 * h, r = w / 2;
  const double x1 = x + w, y1 = top + h, ym = top + h / 2;
  const auto seg = [stroke](double ax, double ay, double bx, double by) { return Segment(ax, ay, bx, by, stroke); };
  switch (c) {
    case 'A':
      return {Union({seg(x, y1, x + r, top), seg(x + r, top, x1, y1),
                     seg(x + w * 0.22, top + h * 0.64, x1 - w * 0.22, top + h * 0.64)}),
              w};
    case 'C': return {Cut(Frame(x, top, x1, y1, r, stroke), Box(x + r, top + h * 0.32, x1 + 1, y1 - h * 0.32)), w};
    case 'D': {
      const double rr = h / 2, cx = x1 - rr;
      const Field bowl =
          Within(Ring(cx, ym, rr, stroke), Cut(Box(cx, top - stroke, x1 + stroke, y1 + stroke), LeftOf(cx)));
      return {Union({seg(x, top, x, y1), seg(x, top, cx, top), seg(x, y1, cx, y1), bowl}), w};
    }
    case 'E':
      return {Union({seg(x, top, x, y1), seg(x, top, x1, top), seg(x, ym, x1 - w * 0.2, ym), seg(x, y1, x1, y1)}), w};
    case 'F': return {Union({seg(x, top, x, y1), seg(x, top, x1, top), seg(x, ym, x1 - w * 0.2, ym)}), w};
    case 'H': return {Union({seg(x, top, x, y1), seg(x1, top, x1, y1), seg(x, ym, x1, ym)}), w};
    case 'I': return {seg(x, top, x, y1), 0};
    case 'M':
      return {Union({seg(x, y1, x, top), seg(x, top, x + w * 0.6, top + h * 0.62),
                     seg(x + w * 0.6, top + h * 0.62, x + w * 1.2, top), seg(x + w * 1.2, top, x + w * 1.2, y1)}),
              w * 1.2};
    case 'N': return {Union({seg(x, y1, x, top), seg(x, top, x1, y1), seg(x1, y1, x1, top)}), w};
    case 'O':
      return {Frame(x - stroke / 2, top - stroke / 2, x1 + stroke / 2, y1 + stroke / 2, r + stroke / 2, stroke), w};
    case 'P':
    case 'R': {
      const double q = h / 4, bx = x1 - q;
      std::vector<Field> parts = {seg(x, top, x, y1), seg(x, top, bx, top), seg(x, ym, bx, ym),
                                  Within(Ring(bx, top + q, q, stroke), RightOf(bx))};
      if (c == 'R') parts.push_back(seg(x + w * 0.45, ym, x1, y1));
      return {Union(std::move(parts)), w};
    }
    case 'T': return {Union({seg(x, top, x1, top), seg(x + r, top, x + r, y1)}), w};
    case 'U': {
      const double cy = y1 - r;
      return {Union({seg(x, top, x, cy), seg(x1, top, x1, cy), Within(Ring(x + r, cy, r, stroke), Below(cy))}), w};
    }
    default: return {[](double, double) { return 1e9; }, w * 0.6};  // a blank
  }
}

// A line of stroke capitals; `width` receives its extent.
Field Lettering(const std::string& text, double x, double top, double h, double stroke, double gap, double* width) {
  std::vector<Field> parts;
  double at = x;
  for (char c : text) {
    Letter l = StrokeLetter(c, at, top, h, stroke);
    parts.push_back(std::move(l.shape));
    at += l.width + gap;
  }
  if (width) *width = at - gap - x;
  return Union(std::move(parts));
}

// Lays the layers over white: the pictures of the small windows stand on
// white grounds.
TBitmap OnWhite(const Layers& l) {
  const TBitmap over = l.ToBitmap();
  TBitmap b(over.Width(), over.Height());
  b.Fill(RGB(255, 255, 255));
  b.Canvas().Draw(0, 0, over);
  return b;
}

// The about banner's logo: the program's name over a brush stroke that
// runs through the colours of the effects.
TBitmap DrawAboutLogo() {
  Layers l(285, 110);
  double width = 0;
  Lettering("ARTIMORPHICA", 0, 0, 26, 4, 6, &width);
  const double left = (285 - width) / 2;
  const Field name = Lettering("ARTIMORPHICA", left, 28, 26, 4, 6, nullptr);
  // The stroke: a band that swells and thins along a slow wave.
  const auto wave = [](double x) { return 74 + 5 * std::sin((x - 20) / 245 * 2 * 3.14159265); };
  const auto thickness = [](double x) { return 2 + 7 * std::sin(Clamp((x - 14) / 257, 0, 1) * 3.14159265); };
  const Rgb colours[] = {{232, 104, 96}, {242, 178, 64}, {120, 196, 120}, {92, 170, 236}, {150, 110, 210}};
  constexpr int kBands = 5;
  for (int i = 0; i < kBands; ++i) {
    const double x0 = 14 + 257.0 * i / kBands, x1 = 14 + 257.0 * (i + 1) / kBands;
    l.Fill(
        [=](double x, double y) {
          if (x < x0 || x >= x1) return 1.0;
          return std::fabs(y - wave(x)) - thickness(x);
        },
        colours[i], 0.9);
  }
  l.Fill(Grown(name, 1.4), Rgb{255, 255, 255});
  l.Fill(name, Rgb{52, 56, 64});
  return OnWhite(l);
}

// The donation button: a cup of coffee and the word on a golden button.
TBitmap DrawDonateButton(const std::string& word) {
  Layers l(180, 44);
  const Field button = Box(1, 1, 179, 43, 20);
  l.Fill(Grown(button, 0.8), Rgb{196, 140, 30});
  for (int step = 0; step < 8; ++step)
    l.Fill(Box(2 + step * 0.6, 2 + step * 1.2, 178 - step * 0.6, 42 - step * 1.2, 19), Rgb{255, 214 - step * 4.0, 92},
           0.35);
  // The cup, its handle, its saucer and the steam.
  const Field cup =
      Union({Within(Box(18, 14, 38, 34, 6), Below(14)), Ring(39, 22, 4.5, 2.4), Segment(14, 35.5, 42, 35.5, 2.6)});
  l.Fill(cup, Rgb{40, 54, 110});
  l.Fill(Union({Segment(24, 11, 25, 5, 1.6), Segment(31, 11, 32, 5, 1.6)}), Rgb{40, 54, 110}, 0.7);
  double width = 0;
  Lettering(word, 0, 0, 12, 2.2, 3.5, &width);
  const double left = 52 + (118 - width) / 2;
  l.Fill(Lettering(word, left, 16, 12, 2.2, 3.5, nullptr), Rgb{24, 40, 96});
  // Its rounded corners show the window's own colour in every style.
  return l.ToBitmap();
}

}  // namespace

TBitmap DrawToolbarIcons(const IconTones& tones) {
  TBitmap strip(32 * ToolbarIconCount, 32, pf32bit);
  strip.SetAlphaFormat(afDefined);
  const auto put = [&strip](const TBitmap& icon, int cell) {
    for (int y = 0; y < 32; ++y) std::copy_n(icon.ScanLine(y), 32 * 4, strip.ScanLine(y) + cell * 32 * 4);
  };
  for (int n = 1; n <= 17; ++n) put(DrawIcon(n, false, tones), n - 1);
  put(DrawIcon(5, true, tones), 17);
  put(DrawIcon(6, true, tones), 18);
  return strip;
}

TBitmap DrawWindowArt(WindowArt id) {
  switch (id) {
    case WindowArt::ToolbarIcons: return DrawToolbarIcons(kOnDark);
    case WindowArt::ToolbarIconsLight: return DrawToolbarIcons(kOnLight);
    case WindowArt::ToolbarHighlight: return DrawHighlight(Rgb{200, 214, 230}, Rgb{220, 230, 240});
    case WindowArt::ToolbarHighlightLight: return DrawHighlight(Rgb{46, 170, 118}, Rgb{31, 154, 106});
    case WindowArt::PaneDark: return DrawPane(1920, 1080, Rgb{66, 70, 76}, Rgb{34, 36, 40}, 8101);
    case WindowArt::PaneLight: return DrawPane(1920, 1200, Rgb{226, 232, 230}, Rgb{188, 198, 196}, 8102);
    case WindowArt::SplitBar: return DrawSplitBar();
    case WindowArt::BusyStrip: return DrawBusyStrip();
    case WindowArt::HandCursor: return DrawHandCursor();
    case WindowArt::AboutLogo: return DrawAboutLogo();
    case WindowArt::DonateButton: return DrawDonateButton("DONATE");
    case WindowArt::DonateButtonFrench: return DrawDonateButton("FAIRE UN DON");
  }
  return TBitmap();
}

// The program's icon for the desktop's menus and file manager: a small
// landscape on a canvas, with the brush that paints it, on a slate tile.
// Drawn on a 64-unit grid scaled to `size`, so every size is the same
// picture rather than a resampled one.
TBitmap DrawAppIcon(int size) {
  Layers l(size, size);
  const double u = size / 64.0;
  const auto at = [u](double v) { return v * u; };
  l.Fill(Box(at(2), at(2), at(62), at(62), at(12)), Rgb{44, 52, 64});
  l.Fill(Frame(at(2), at(2), at(62), at(62), at(12), at(1.5)), Rgb{82, 94, 112});
  const Field canvas = Box(at(10), at(13), at(54), at(51), at(2.5));
  l.Fill(Grown(canvas, at(1)), Ink, 0.45);
  l.Fill(canvas, Rgb{246, 238, 220});
  l.Fill(Within(Circle(at(40), at(25), at(6)), canvas), Amber);
  l.Fill(Within(Circle(at(22), at(74), at(32)), canvas), Leaf);
  l.Fill(Within(Circle(at(50), at(80), at(32)), canvas), Rgb{70, 140, 104});
  // The brush across the top right corner: handle, ferrule, a wet tip.
  l.Fill(Segment(at(58), at(6), at(40), at(26), at(5.2)), Rgb{176, 112, 60});
  l.Fill(Segment(at(40), at(26), at(35.5), at(31), at(6)), Rgb{196, 200, 206});
  l.Fill(Triangle(at(37.5), at(33), at(33), at(28.5), at(27), at(39)), Rose);
  return l.ToBitmap();
}
