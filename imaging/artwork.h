#pragma once
// The built-in pictures the renderers stamp, tile and blend. They live as
// PNG files under resources/artwork/ and load on first use.
#include <array>
#include <memory>
#include <string>

#include "platform/graphics/bitmap.h"

enum class Artwork {
  PencilGrain,      // main window Image3: 512 x 166 pencil grain
  PaperTile,        // main window Image4: the current 256 x 256 paper tile
  WatercolorPaper,  // main window Watercolor_Texture: 1024 x 768
  ImpastoPaper,     // main window Impasto_Texture2: 1024 x 768
  PencilTexture,    // main window PencilImage: 500 x 500 grey pencil texture
  BrushImage,       // main window BrushImage: 250 x 250 working brush (starts empty)
  CustomBrush,      // resource form CustomBrush: 64 x 64
  PaperGrain,       // resource form Image1: 1452 x 1032 grey paper grain
  InkHatching,      // resource form Form1ImageList1: 300 x 600, 3 x 3 cells of 100 x 200
  BrushTips,        // resource form Form1ImageList2: 1250 x 2000, 5 x 8 cells of 250 x 250
  PaperTextures,    // resource form Form4ImageList1: 1280 x 512, 5 x 2 cells of 256 x 256
  PencilTones,      // resource form RepositoryPencilImageList: 1280 x 410, 5 x 2 cells of 256 x 205
  PencilStroke,     // resource form PencilStroke: 100 x 100
  PencilStroke2,    // resource form PencilStroke2: 100 x 100
  PaintBrush3D,     // resource form PaintBrush3D: 94 x 95, pf32bit with alpha
  // The frames dialog's frame pictures, each a frame around a near-white
  // opening over its centre lines.
  Frame1,         // 1500 x 1125 dark walnut
  Frame2,         // 1500 x 1125 gilt with beads
  Frame3,         // 1500 x 1125 light oak with a mat
  Frame4,         // 1500 x 1125 black lacquer with a wide mat
  Frame5,         // 1500 x 1125 brushed silver
  Frame6,         // 2551 x 1945 wide baroque gilt
  Frame7,         // 892 x 600 worn painted wood
  Frame8,         // 799 x 598 plain grey
  Frame10,        // 1800 x 1453 mahogany with a gilt slip
  Frame11,        // 1796 x 1496 cherry with a linen mat
  Frame12,        // 1800 x 1475 ebony with a silver fillet
  Frame13,        // 1800 x 1514 bleached ash
  Frame14,        // 1800 x 1466 bronze with patina
  SwapArrow,      // frames dialog Image2: 35 x 79 arrow that swaps the two colours
  BusyIndicator,  // main window Image6: 8 frames of 48 x 48 side by side
  // The effect panel's sample pop-up: 29 samples of 195 x 195 in list
  // order, 5 to a row (975 x 1170).
  EffectSamples,
  // The effect panel's small pictures: 28 x 28 cells in one row.
  PanelIcons,
  // The retouch brush palette: its 200 x 200 brush (dark centre, white
  // outside; the source of every stroke's tip) and the 24 x 24 icons in
  // front of its size and strength sliders, side by side.
  RetouchBrush,
  RetouchIcons,
};
constexpr int ArtworkCount = 34;

// File name under resources/artwork/ ("" for pictures made at run time).
const char* ArtworkFileName(Artwork id);

// Loads each picture once from `directory` and hands out the same bitmap
// afterwards; the working pictures (current paper tile, working brush,
// custom brush) may be changed by their users.
class ArtworkStore {
 public:
  explicit ArtworkStore(std::string directory);
  // Throws EInvalidGraphic naming the file when it is missing or damaged.
  TBitmap& Get(Artwork id);
  const std::string& Directory() const { return directory_; }

 private:
  std::string directory_;
  std::array<std::unique_ptr<TBitmap>, ArtworkCount> pictures_;
};

// Makes paper texture n (0..9, cell (n div 5, n mod 5) of the strip) the
// current paper tile, as the panel's texture chooser does.
void SelectPaperTexture(ArtworkStore& store, int n);

// The artwork/ folder of the program's files (platform/core/resources.h).
std::string DefaultArtworkDirectory();
