#include "tools/artwork/draw.h"

#include "platform/core/errors.h"

std::vector<Artwork> DrawnArtworks() {
  return {Artwork::PencilGrain,   Artwork::WatercolorPaper, Artwork::ImpastoPaper, Artwork::PencilTexture,
          Artwork::CustomBrush,   Artwork::PaperGrain,      Artwork::InkHatching,  Artwork::BrushTips,
          Artwork::PaperTextures, Artwork::PencilTones,     Artwork::PencilStroke, Artwork::PencilStroke2,
          Artwork::PaintBrush3D};
}

TBitmap DrawArtwork(Artwork id) {
  switch (id) {
    case Artwork::PencilGrain: return DrawPencilGrain();
    case Artwork::WatercolorPaper: return DrawWatercolorPaper();
    case Artwork::ImpastoPaper: return DrawImpastoPaper();
    case Artwork::PencilTexture: return DrawPencilTexture();
    case Artwork::CustomBrush: return DrawCustomBrush();
    case Artwork::PaperGrain: return DrawPaperGrain();
    case Artwork::InkHatching: return DrawInkHatching();
    case Artwork::BrushTips: return DrawBrushTips();
    case Artwork::PaperTextures: return DrawPaperTextures();
    case Artwork::PencilTones: return DrawPencilTones();
    case Artwork::PencilStroke: return DrawPencilStroke();
    case Artwork::PencilStroke2: return DrawPencilStroke2();
    case Artwork::PaintBrush3D: return DrawPaintBrush3D();
    case Artwork::PaperTile:
    case Artwork::BrushImage: break;
  }
  throw ERangeError("DrawArtwork: picture " + std::to_string(static_cast<int>(id)) + " has no file of its own");
}
