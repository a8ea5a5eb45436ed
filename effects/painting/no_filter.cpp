// No rendering, the finishing options (frame, texture and text) alone.
#include "effects/captions.h"
#include "effects/registry.h"
#include "imaging/finish.h"

namespace {

// The source with the finishing options only.
FullSizeOutcome FrameTextureTextFullSize(RenderContext& ctx) {
  // With no rendering stage before it, the source pane itself is the input and no working copy is
  // made; painting 10 instead passes its result as both arguments.
  ApplyFinishOptions(ctx, ctx.SourcePane(), ctx.ResultPane());
  return {};
}

// Brush, preview and full-size run make the same call on different bitmaps, so a change to
// ApplyFinishOptions reaches all three.
void FrameTextureTextBrush(RenderContext& ctx, TBitmap& src, TBitmap& dst) { ApplyFinishOptions(ctx, src, dst); }

void FrameTextureTextPreview(RenderContext& ctx, TBitmap& crop, TBitmap& preview) {
  ApplyFinishOptions(ctx, crop, preview);
}

}  // namespace

// The functions above read no slider themselves, hence five NoCaption entries and no visible
// slots. Without extern, a const at namespace scope has internal linkage unless declared extern
// earlier.
extern const EffectDescriptor FrameTextureTextEffect = {
    .Number = NoFilterEffect,
    .ListText = "Frame, texture and text only",
    .ListEntry = {.Entry = 106},
    .Defaults = {200, 10, 60, 160, 70},
    .Captions = {NoCaption, NoCaption, NoCaption, NoCaption, NoCaption},
    .VisibleSlots = {},
    .FullSize = FrameTextureTextFullSize,
    .Run = {.Recentres = false},
    .Preview = FrameTextureTextPreview,
    .Brush = FrameTextureTextBrush,
    .Sample = {.PaperTexture = true},
};
