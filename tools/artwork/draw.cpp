/*
 * Maps each picture id to the function that draws it, and lists the ids that can be drawn this
 * way. The list and the switch are kept by hand and must agree: an id listed without a drawing
 * case would end in the ERangeError.
 */
#include "tools/artwork/draw.h"

#include "platform/core/errors.h"

std::vector<Artwork> DrawnArtworks() {
  return {Artwork::PencilGrain,   Artwork::WatercolorPaper, Artwork::ImpastoPaper, Artwork::PencilTexture,
          Artwork::CustomBrush,   Artwork::PaperGrain,      Artwork::InkHatching,  Artwork::BrushTips,
          Artwork::PaperTextures, Artwork::PencilTones,     Artwork::PencilStroke, Artwork::PencilStroke2,
          Artwork::PaintBrush3D,  Artwork::Frame1,          Artwork::Frame2,       Artwork::Frame3,
          Artwork::Frame4,        Artwork::Frame5,          Artwork::Frame6,       Artwork::Frame7,
          Artwork::Frame8,        Artwork::Frame10,         Artwork::Frame11,      Artwork::Frame12,
          Artwork::Frame13,       Artwork::Frame14,         Artwork::SwapArrow,    Artwork::BusyIndicator,
          Artwork::PanelIcons,    Artwork::EffectSamples,   Artwork::RetouchBrush, Artwork::RetouchIcons};
}

// Nothing is cached, so each call draws the picture afresh; SampleContext keeps its own copies for
// that reason.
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
    // The frames share one painter, which looks up size, seed and strips by id. A new frame needs
    // an entry in Style() as well as a case here, since an id unknown there yields an empty style
    // of size 0 x 0.
    case Artwork::Frame1:
    case Artwork::Frame2:
    case Artwork::Frame3:
    case Artwork::Frame4:
    case Artwork::Frame5:
    case Artwork::Frame6:
    case Artwork::Frame7:
    case Artwork::Frame8:
    case Artwork::Frame10:
    case Artwork::Frame11:
    case Artwork::Frame12:
    case Artwork::Frame13:
    case Artwork::Frame14: return DrawFramePicture(id);
    case Artwork::SwapArrow: return DrawSwapArrow();
    case Artwork::BusyIndicator: return DrawBusyIndicator();
    case Artwork::PanelIcons: return DrawPanelIcons();
    // Rendering the samples comes back into DrawArtwork for the pictures the effects ask for, so a
    // change to one of those can change this sheet too.
    case Artwork::EffectSamples: return DrawEffectSamples();
    case Artwork::RetouchBrush: return DrawRetouchBrush();
    case Artwork::RetouchIcons: return DrawRetouchIcons();
    // SampleContext answers these two itself before calling here, with a 256 x 256 cut from the
    // paper textures and a new 250 x 250 bitmap.
    case Artwork::PaperTile:
    case Artwork::BrushImage: break;
  }
  // Also reached by a value that matches no case, as the switch has no default.
  throw ERangeError("DrawArtwork: picture " + std::to_string(static_cast<int>(id)) + " has no file of its own");
}
