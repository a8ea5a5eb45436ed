#pragma once
// Frames laid around a finished picture: a picture set into a frame picture
// with a near-white opening, a horizontal triptych, the shading along a
// panel's inner top and left edges and the blend of a painted stroke band
// into the picture's border. Pure routines on pf24bit bitmaps.
#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"

// Where a frame picture's opening lies, as the borders around it. Right and
// bottom count two pixels less than the frame there, so the picture covers
// the bright run plus two pixels on those sides.
struct FrameOpening {
  int Left = 0, Right = 0, Top = 0, Bottom = 0;
};

// A frame pixel is bright when its colour value ($00BBGGRR) is at least this.
constexpr TColor FrameBrightValue = 0xD2F000;
bool FrameBright(const TBitmap& frame, int x, int y);

// Walks out from the quarter points of the centre lines while the pixels
// stay bright. A dark start pixel leaves that border 0.
FrameOpening FindFrameOpening(const TBitmap& frame);

// Adds the tint to every pixel's red, green and blue, each kept in 0..255.
void TintBitmap(TBitmap& bmp, int red, int green, int blue);

struct FrameTint {
  int Red = 0, Green = 0, Blue = 0;
};

// Replaces `bmp` by `frame` scaled so that its opening takes bmp's size,
// with bmp drawn unscaled into the opening. A frame wider than tall is
// turned a quarter for a picture taller than wide. The tint, when given,
// colours the frame after its opening is found. The framed picture is one
// row less than the scale gives, but never less than one row.
void SetIntoFrame(TBitmap& bmp, const TBitmap& frame, const FrameTint* tint = nullptr);

// Replaces `bmp` by three panels of a third of its width each, `spacing`
// apart, on a `fill` ground with `margin` div 2 around them. The last row
// and the columns beyond three thirds are not copied.
void MakeTriptych(TBitmap& bmp, int margin, int spacing, TColor fill);

// Darkens the band along the inner top and left edges of the rectangle
// (left, top)-(right, bottom), right and bottom exclusive: by 80 at the
// edge, 8 less a pixel, meeting along the diagonal. Clipped to the picture.
void ShadePanelEdges(TBitmap& bmp, int left, int top, int right, int bottom);

// The shading of the picture's own top and left edges, its top-left corner
// of up to 10 x 10 pixels then softened with a 3 x 3 mean.
void ShadeInnerEdges(TBitmap& bmp);

// The four bands of the brushstroke frame, `thickness` pixels from each
// side; a band never reaches beyond the picture.
enum class FrameBand { Top, Bottom, Left, Right };
TRect FrameBandRect(const TBitmap& bmp, FrameBand band, int thickness);

// Blends `strokes` (the size of the band's rectangle) into the band of
// `bmp`: the outer half and one more pixel take the strokes, the next 20
// fade from them to the picture by 5 % a pixel, the rest keeps the picture.
void BlendFrameBand(TBitmap& bmp, const TBitmap& strokes, FrameBand band, int thickness);
