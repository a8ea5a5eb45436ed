#pragma once
// Emergence (effect 22): from a black canvas, flat random quadrilaterals in
// the source's colours, huge at first and ever smaller, each placed where
// the drawing still differs most from the source; small ones stay only when
// they bring the drawing closer to the source.
#include "effects/effect.h"
#include "imaging/render_context.h"

// `src` is changed in place by the tone steps (pass a copy); `dst`, of
// src's size and pf24bit, is overwritten. Seeds the generator with 1969,
// writes 22 into CurrentEffect, may raise slot 4 to slot 3 (a slider
// change) and sets StopRequested itself after 800 rejected trials in a row.
void RenderRandomPolygons(RenderContext& ctx, TBitmap& src, TBitmap& dst);

// Judges the trials sixteen bytes at a time; false puts back the widest
// lanes the processor has. For tests, which check both.
void EmergenceNarrowLanes(bool narrow);

extern const EffectDescriptor EmergenceEffect;
