#pragma once
// How the stroke paintings prepare the panel's preview before they paint:
// the pen parked below the picture in the progress colour, the brush white,
// and while the panel shows, the inside of its frame cleared and shown.
#include "imaging/progress.h"
#include "platform/graphics/canvas.h"

inline void StartPreview(RenderContext& ctx) {
  TCanvas& preview = ctx.PreviewPicture().Canvas();
  preview.MoveTo(0, 200);
  preview.Pen.Color = PreviewProgressColour;
  preview.Brush.Color = clWhite;
  if (!ctx.PanelVisible()) return;
  preview.FillRect(Rect(1, 1, 199, 199));
  ctx.RefreshPreview();
  ctx.ProcessMessages();
}
