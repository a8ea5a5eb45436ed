#pragma once
// The two large paper tables of the watercolour and oil-painting renderers:
// the red channel of the 1024 x 768 watercolour and impasto paper pictures,
// indexed [column][row], with the picture's mean red in the last cell
// [1024][768]; the other cells of the last column and row stay 0.
// Process-wide: they fill on first use and keep their content for the rest
// of the run. Every reader calls EnsurePaperTextures first, so a run that
// comes before the effect panel ever opened reads the same tables.
#include <cstdint>

#include "imaging/render_context.h"

constexpr int PaperTableColumns = 1025;
constexpr int PaperTableRows = 769;
using PaperTable = uint8_t[PaperTableColumns][PaperTableRows];

extern PaperTable WatercolorTextureTable;
extern PaperTable ImpastoTextureTable;

// Fills both tables from the context's paper pictures, letting the event
// loop run once a row. A paper picture beyond 1025 x 769 raises
// ERangeError before either table changes.
void LoadPaperTextures(RenderContext& ctx);
// LoadPaperTextures unless the tables are loaded already.
void EnsurePaperTextures(RenderContext& ctx);
bool PaperTexturesLoaded();
// Back to the empty tables of a fresh start (tests).
void ResetPaperTextures();
