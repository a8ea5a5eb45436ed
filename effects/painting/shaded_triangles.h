#pragma once
// Emergence 2 (effect 25): the emergence mosaic with triangles whose colours
// blend smoothly between their corners, each corner taking the source's
// colour at its own pixel.
#include <cstdint>

#include "effects/effect.h"
#include "imaging/render_context.h"

struct ShadedVertex {
  int32_t X;      // column
  int32_t Y;      // row
  float R, G, B;  // 0..255
};

struct ShadedTriangle {
  ShadedVertex V[3];
};

// Fills the triangle into `bmp` (pf24bit) row by row, interpolating column
// and colour linearly along the edges and across each row in single
// precision; the bottom row is left out, and everything outside the bitmap
// is clipped. A failure inside the fill (a colour leaving 0..255, a
// position beyond 32 bits) ends it with the notice "Error in triangle
// shading procedure"; the pixels written before stay.
void FillShadedTriangle(RenderContext& ctx, TBitmap& bmp, ShadedTriangle tri);

// The renderer: as RenderRandomPolygons (`src` changed by the tone steps,
// `dst` of src's size overwritten, seed 1969), writing 25 into
// CurrentEffect; a trial stays only when it lowers the error of its
// neighbourhood by more than (slot 0 div 8) * Q. The triangles never reach
// the last row and column: these repeat the row and column before them.
void CoverLastRowAndColumn(TBitmap& bmp);
void RenderShadedTriangles(RenderContext& ctx, TBitmap& src, TBitmap& dst);

// Keeps the shading to a span at a time and the trials' sums to sixteen
// bytes; false puts back the widest lanes the processor has. For tests,
// which check both.
void ShadedTrianglesNarrowLanes(bool narrow);

// Sets up every row in extended precision, the plain form of the fill,
// instead of in double precision wherever that gives the same floats. For
// tests.
void ShadedTrianglesExtendedRows(bool extended);

inline constexpr const char* TriangleShadingErrorNotice = "Error in triangle shading procedure";

extern const EffectDescriptor Emergence2Effect;
