#pragma once
// Each effect's full-size chain as the main window's run gives it: the
// working copies, the calls around the renderer and the finishing options.
// The run works on the context's source and result panes. The main window
// wraps it (natural size, centring, the finishing pass with frame and text,
// the undo snapshot); render-effect calls the same chain, so the tool shows
// what the program makes.
#include "imaging/render_context.h"

struct FullSizeOutcome {
  // The chain failed in a way it handled itself (effect 0's memory notice):
  // the caller skips the frame-and-text pass.
  bool SkipFinalize = false;
};

bool FullSizeEffectAvailable(int effect);
// Throws ENotImplemented for an effect whose renderer is not built yet.
FullSizeOutcome RunFullSizeEffect(RenderContext& ctx, int effect);
