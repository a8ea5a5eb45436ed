/*
 * Holds the effects' list texts, default slider values and English captions in parallel tables,
 * and answers which range a slot has and whether it is shown. The row index is the effect number
 * throughout, so row 12 is "Vivify photo" in all three tables and the switch and range tests below
 * use the same numbering. Adding or moving an effect therefore means changing the tables and both
 * functions together. The tables are constant and the functions keep no state, so there is no
 * order of calls to observe.
 */
#include "effects/effect_table.h"

// The number in a row is not the effect number: row 3 holds 8 and row 15 holds 17. The values are
// distinct but have gaps and do not ascend, so they cannot index the other tables.
const EffectInfo Effects[EffectCount] = {
    {1, "Pencil sketch 1"},
    {2, "Pencil sketch 2 (b&w)"},
    {3, "Pencil sketch 3 (color)"},
    {8, "Pen & Ink sketch 1"},
    {11, "Painting 1 (watercolor)"},
    {12, "Painting 2 (bilateral filter)"},
    {13, "Painting 3 (median + bilateral filter)"},
    {14, "Painting 4 (recursive median filter)"},
    {15, "Painting 5 (watercolor)"},
    {16, "Painting 6 (oil painting)"},
    {22, "Pixelation"},
    {23, "Colored dots"},
    {30, "Vivify photo"},
    {32, "Merge source and result images"},
    {34, "Frame, texture and text only"},
    {17, "Painting 7 (brushstrokes)"},
    {4, "Oil pastel sketch (color)"},
    {24, "Cartoon 1"},
    {25, "Cartoon 2"},
    {31, "Vintage photo"},
    {18, "Painting 8 (expressive brushstrokes)"},
    {9, "Pen & Ink sketch 2"},
    {26, "Emergence"},
    {5, "Pencil sketch 4"},
    {6, "Pencil sketch 5"},
    {27, "Emergence 2"},
    {28, "Linear halftoning"},
    {19, "Painting 9 (watercolor)"},
    {20, "Painting 10 (brushstrokes)"},
};

// Four effects stand on a line, so effect 12 opens the fourth: 35, 100, 55, 128, 20 for edge
// threshold, edge intensity, color intensity, darken/lighten and level of contrast. Hidden slots
// have values as well, as in effect 14, which shows none. A default must lie within what
// EffectSlotRange returns, so the third column stays at or below 100.
const int DefaultEffectParams[EffectCount][EffectSlots] = {
    {25, 100, 80, 160, 25},  {7, 127, 30, 127, 0},    {10, 200, 20, 50, 50},   {50, 50, 90, 110, 0},
    {90, 110, 25, 140, 50},  {35, 255, 30, 140, 0},   {35, 5, 30, 140, 0},     {5, 30, 60, 140, 0},
    {200, 10, 60, 160, 70},  {200, 10, 60, 140, 50},  {65, 100, 55, 15, 180},  {65, 100, 55, 15, 180},
    {35, 100, 55, 128, 20},  {127, 0, 50, 0, 0},      {200, 10, 60, 160, 70},  {10, 200, 50, 30, 190},
    {0, 200, 20, 100, 200},  {225, 70, 55, 220, 127}, {30, 30, 10, 127, 0},    {255, 127, 50, 220, 140},
    {50, 25, 70, 85, 215},   {40, 160, 40, 0, 0},     {100, 80, 30, 25, 130},  {20, 100, 25, 10, 140},
    {50, 150, 25, 128, 200}, {130, 100, 10, 15, 180}, {12, 45, 100, 0, 0},     {7, 170, 90, 127, 10},
    {50, 50, 50, 130, 130},
};

// Eight blanks are a different caption from empty text, matching BlankCaption and NoCaption in
// effects/effect.h. The macro is undefined after the table to keep the short name out of the rest
// of the file.
#define SP8 "        "
// A row left out would still compile and leave null pointers at the end, whereas one too many is
// an error. A caption here does not mean that the slot is shown: effect 3 names its third slot,
// which EffectSlotVisible hides.
const char* const EffectParamCaptionsEnglish[EffectCount][EffectSlots] = {
    {"Edge threshold", "Edge intensity", "Color intensity", "Darken/Lighten", "Level of contrast"},
    {"Edge threshold", "Edge intensity", "Stroke length", "Darken/Lighten", ""},
    {"Edge threshold", "Edge intensity", "Stroke length", "Darken/Lighten", "Color intensity"},
    {"Edge threshold", "Edge intensity", "Color intensity", "Darken/Lighten", ""},
    {"Color blending ", "Edge intensity", "Strength of effect", "Darken/Lighten", "Brushstrokes intensity"},
    {"Color blending ", "Precision of paintbrush", "Strength of effect", "Darken/Lighten", ""},
    {"Color blending ", "Size of paintbrush", "Strength of effect", "Darken/Lighten", ""},
    {"Strength of effect", "Contrast enhancement ", "Color intensity", "Darken/Lighten", ""},
    {"Strength of effect", "Image simplification", "Color intensity", "Darken/Lighten", "Brushstrokes intensity"},
    {"Strength of effect", "Image simplification", "Color intensity", "Darken/Lighten", "Brushstrokes intensity"},
    {"Level of abstraction", "Number of squares", "Color intensity", "Minimum square size", "Maximum square size"},
    {"Level of abstraction", "Number of circles", "Color intensity", "Minimum radius", "Maximum radius"},
    {"Edge threshold", "Edge intensity", "Color intensity", "Darken/Lighten", "Level of contrast"},
    {"Blending intensity", "Multiplication", "Darken/Lighten", SP8, SP8},
    {"", "", "", "", ""},
    {"Minimum brush size", "Maximum brush size", "Number of brushstrokes", "Edge intensity", "Brushstroke precision"},
    {"Minimum stroke size", "Maximum stroke size", "Number of iterations", "Edge intensity", "Filter precision"},
    {"Strength of effect", "Image simplification", "Darken/Lighten", "Edge intensity", "Color intensity"},
    {"Color blending ", "Edge intensity", "Strength of effect", "Darken/Lighten", ""},
    {"Strength of effect", "Blur strength", "Old paper defects", "Sepia coloring", "Darken/Lighten"},
    {"Maximum brush size", "Number of brushstrokes", "Brushstroke precision", "Level of contrast", "Level of details"},
    {"Level of details", "Darken/Lighten", "Image simplification", "", ""},
    {"Level of abstraction", "Number of iterations", "Level of contrast", "Minimum radius", "Maximum radius"},
    {"Edge threshold", "Number of iterations", "Stroke length", "Level of abstraction", "Color intensity"},
    {"Edge threshold", "Edge intensity", "Blending intensity", "Darken/Lighten", "Color intensity"},
    {"Level of abstraction", "Number of iterations", "Level of contrast", "Minimum radius", "Maximum radius"},
    {"Level of abstraction", "Angle", "Color intensity", "", ""},
    {"Number of iterations", "Size of paintbrush", "Precision of paintbrush", "Edge intensity", "Darken/Lighten"},
    {"Minimum brush size", "Number of iterations", "Level of abstraction", "Strength of effect", "Saturation"},
};
#undef SP8

bool ValidEffect(int effect) { return effect >= 0 && effect < EffectCount; }

// Returns minimum, maximum and tick frequency. The slot 2 test comes first and holds for any
// effect; the exceptions after it concern slots 0 and 1 only. Neither argument is checked, so an
// unknown effect gets the standard ranges.
SlotRange EffectSlotRange(int effect, int slot) {
  if (slot == 2) return {0, 100, 5};
  if (slot == 0 && effect == 7) return {0, 10, 1};
  if (slot == 1 && effect == 6) return {1, 10, 1};
  // This slot is the "Angle" of linear halftoning, hence a full turn in degrees; its default is
  // 45.
  if (slot == 1 && effect == 26) return {0, 360, 7};
  return {0, 255, 5};
}

// The cases list the effects that hide something; the others show all five slots. The slot itself
// is not checked, so callers must pass 0 to 4.
bool EffectSlotVisible(int effect, int slot) {
  switch (effect) {
    case 1: case 5: case 6: case 7: case 18: return slot <= 3;
    // Leaves slots 0, 1 and 3, the only set here with a hole in it.
    case 3: return slot != 2 && slot <= 3;
    case 13: case 21: case 26: return slot <= 2;
    case 14: return false;
    // An effect number outside the tables shows nothing.
    default: return ValidEffect(effect);
  }
}
