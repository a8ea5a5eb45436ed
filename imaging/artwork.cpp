/*
 * Maps each artwork id to a file and keeps one bitmap per id, read from disk on the first request
 * and returned by reference from then on. Two ids share the paper strip's file: one slot holds the
 * whole strip, the other a 256 x 256 tile cut from it. Choosing a texture copies a cell of the
 * strip over that tile in place, so later requests for the tile give the new texture without a
 * reload.
 */
#include "imaging/artwork.h"

#include <cstdlib>

#include "platform/core/errors.h"
#include "platform/core/resources.h"
#include "platform/graphics/codecs.h"

const char* ArtworkFileName(Artwork id) {
  switch (id) {
    case Artwork::PencilGrain: return "pencil-grain.png";
    case Artwork::PaperTile: return "paper-textures.png";  // cell 0 until the panel chooses
    case Artwork::WatercolorPaper: return "watercolor-paper.png";
    case Artwork::ImpastoPaper: return "impasto-paper.png";
    case Artwork::PencilTexture: return "pencil-texture.png";
    case Artwork::BrushImage: return "";
    case Artwork::CustomBrush: return "custom-brush.png";
    case Artwork::PaperGrain: return "paper-grain.png";
    case Artwork::InkHatching: return "ink-hatching.png";
    case Artwork::BrushTips: return "brush-tips.png";
    case Artwork::PaperTextures: return "paper-textures.png";
    case Artwork::PencilTones: return "pencil-tones.png";
    case Artwork::PencilStroke: return "pencil-stroke.png";
    case Artwork::PencilStroke2: return "pencil-stroke2.png";
    case Artwork::PaintBrush3D: return "paint-brush-3d.png";
    case Artwork::Frame1: return "frame-1.png";
    case Artwork::Frame2: return "frame-2.png";
    case Artwork::Frame3: return "frame-3.png";
    case Artwork::Frame4: return "frame-4.png";
    case Artwork::Frame5: return "frame-5.png";
    case Artwork::Frame6: return "frame-6.png";
    case Artwork::Frame7: return "frame-7.png";
    case Artwork::Frame8: return "frame-8.png";
    case Artwork::Frame10: return "frame-10.png";
    case Artwork::Frame11: return "frame-11.png";
    case Artwork::Frame12: return "frame-12.png";
    case Artwork::Frame13: return "frame-13.png";
    case Artwork::Frame14: return "frame-14.png";
    case Artwork::SwapArrow: return "swap-arrow.png";
    case Artwork::BusyIndicator: return "busy-indicator.png";
    case Artwork::EffectSamples: return "effect-samples.png";
    case Artwork::PanelIcons: return "panel-icons.png";
    case Artwork::RetouchBrush: return "retouch-brush.png";
    case Artwork::RetouchIcons: return "retouch-icons.png";
  }
  return "";
}

ArtworkStore::ArtworkStore(std::string directory) : directory_(std::move(directory)) {}

TBitmap& ArtworkStore::Get(Artwork id) {
  auto& slot = pictures_[static_cast<int>(id)];
  if (slot) return *slot;
  // No file backs this picture, so it is made here, before a path is built.
  if (id == Artwork::BrushImage) {
    slot = std::make_unique<TBitmap>(250, 250);
    return *slot;
  }
  const std::string path = directory_ + "/" + ArtworkFileName(id);
  LoadOptions options;
  options.KeepAlpha = id == Artwork::PaintBrush3D;
  TBitmap picture = LoadPicture(path, nullptr, options);
  if (id == Artwork::PaperTile) {
    // The current tile starts as the first texture of the strip.
    TBitmap tile(256, 256);
    // The bounds also stop at the picture's edges, so a smaller file is copied as far as it goes.
    for (int y = 0; y < 256 && y < picture.Height(); ++y) {
      const uint8_t* s = picture.ScanLine(y);
      uint8_t* d = tile.ScanLine(y);
      for (int x = 0; x < 256 * 3 && x < picture.Width() * 3; ++x) d[x] = s[x];
    }
    picture = std::move(tile);
  }
  // The slot is filled last, so a load that throws leaves it empty and the next request tries
  // again.
  slot = std::make_unique<TBitmap>(std::move(picture));
  return *slot;
}

std::string DefaultArtworkDirectory() { return ResourceDirectory() + "/artwork"; }

void SelectPaperTexture(ArtworkStore& store, int n) {
  if (n < 0 || n > 9) throw ERangeError("SelectPaperTexture: no texture " + std::to_string(n));
  const TBitmap& strip = store.Get(Artwork::PaperTextures);
  // Each slot owns its bitmap on the heap, so fetching the tile leaves the strip reference valid,
  // and rewriting the tile in place keeps references held elsewhere valid too.
  TBitmap& tile = store.Get(Artwork::PaperTile);
  tile.SetPixelFormat(pf24bit);
  tile.SetSize(256, 256);
  // Five cells to a row: n = 7 is column 2 of row 1, so x0 = 512 and y0 = 256.
  const int x0 = (n % 5) * 256, y0 = (n / 5) * 256;
  for (int y = 0; y < 256; ++y) {
    uint8_t* d = tile.ScanLine(y);
    const int sy = y0 + y;
    for (int x = 0; x < 256; ++x) {
      const int sx = x0 + x;
      if (sy < strip.Height() && sx < strip.Width()) {
        // Stepping by the strip's own pixel size copes with a fourth channel, which is not copied.
        const uint8_t* s = strip.ScanLine(sy) + sx * strip.BytesPerPixel();
        d[x * 3] = s[0];
        d[x * 3 + 1] = s[1];
        d[x * 3 + 2] = s[2];
      }
    }
  }
}
