/*
 * Lets effect descriptors name a slider caption by constant, so that effects showing the same
 * wording share one text-list entry. A constant says nothing about position: the descriptor's
 * Captions array decides which slot it labels, and the same wording can label different slots in
 * different effects. The special captions for empty and blank cells are in effects/effect.h, with
 * negative entries that cannot collide with the ones here.
 */
#pragma once
// The slot captions the effects share: each is an entry of the interface
// text list and its English text.
#include "effects/effect.h"

namespace caption {
// The number is the position in the text list, so these lines may be reordered freely but not
// renumbered. Entries 43 to 74 run without a gap.
constexpr SlotCaption EdgeThreshold = {43, "Edge threshold"};
constexpr SlotCaption EdgeIntensity = {44, "Edge intensity"};
constexpr SlotCaption ColorIntensity = {45, "Color intensity"};
constexpr SlotCaption DarkenLighten = {46, "Darken/Lighten"};
constexpr SlotCaption LevelOfContrast = {47, "Level of contrast"};
constexpr SlotCaption StrokeLength = {48, "Stroke length"};
// The trailing blank belongs to the text and matches the caption table in
// effects/effect_table.cpp; trimming it in one place would make an exact comparison fail.
constexpr SlotCaption ColorBlending = {49, "Color blending "};
constexpr SlotCaption StrengthOfEffect = {50, "Strength of effect"};
constexpr SlotCaption PrecisionOfPaintbrush = {51, "Precision of paintbrush"};
constexpr SlotCaption SizeOfPaintbrush = {52, "Size of paintbrush"};
// Ends in a blank too, as its counterpart in that table does.
constexpr SlotCaption ContrastEnhancement = {53, "Contrast enhancement "};
constexpr SlotCaption ImageSimplification = {54, "Image simplification"};
constexpr SlotCaption BrushstrokesIntensity = {55, "Brushstrokes intensity"};
constexpr SlotCaption LevelOfAbstraction = {56, "Level of abstraction"};
constexpr SlotCaption NumberOfSquares = {57, "Number of squares"};
constexpr SlotCaption MinimumSquareSize = {58, "Minimum square size"};
constexpr SlotCaption MaximumSquareSize = {59, "Maximum square size"};
constexpr SlotCaption NumberOfCircles = {60, "Number of circles"};
constexpr SlotCaption MinimumRadius = {61, "Minimum radius"};
constexpr SlotCaption MaximumRadius = {62, "Maximum radius"};
constexpr SlotCaption BlendingIntensity = {63, "Blending intensity"};
constexpr SlotCaption MinimumBrushSize = {64, "Minimum brush size"};
constexpr SlotCaption MaximumBrushSize = {65, "Maximum brush size"};
constexpr SlotCaption NumberOfBrushstrokes = {66, "Number of brushstrokes"};
constexpr SlotCaption BrushstrokePrecision = {67, "Brushstroke precision"};
constexpr SlotCaption MinimumStrokeSize = {68, "Minimum stroke size"};
constexpr SlotCaption MaximumStrokeSize = {69, "Maximum stroke size"};
constexpr SlotCaption NumberOfIterations = {70, "Number of iterations"};
constexpr SlotCaption FilterPrecision = {71, "Filter precision"};
constexpr SlotCaption BlurStrength = {72, "Blur strength"};
constexpr SlotCaption OldPaperDefects = {73, "Old paper defects"};
constexpr SlotCaption SepiaColoring = {74, "Sepia coloring"};
// From here on the entries are scattered, so the next one cannot be had by counting up.
constexpr SlotCaption Saturation = {161, "Saturation"};
constexpr SlotCaption LevelOfDetails = {200, "Level of details"};
constexpr SlotCaption Multiplication = {228, "Multiplication"};
constexpr SlotCaption Angle = {231, "Angle"};
}  // namespace caption
