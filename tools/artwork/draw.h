#pragma once
// Draws the built-in pictures from code. Each call gives the same pixels on
// every run, so the files under resources/artwork/ can be rebuilt exactly.
#include <vector>

#include "imaging/artwork.h"
#include "imaging/window_artwork.h"
#include "platform/graphics/bitmap.h"

// The pictures that have a file of their own (the current paper tile is a
// cell of the texture strip and the working brush is made at run time).
std::vector<Artwork> DrawnArtworks();

TBitmap DrawArtwork(Artwork id);
// The main window's own pictures.
TBitmap DrawWindowArt(WindowArt id);
// The program's icon for the desktop, at the sizes its icon theme asks for.
constexpr int AppIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
TBitmap DrawAppIcon(int size);

// The families, one per source file.
TBitmap DrawPaperGrain();
TBitmap DrawPaperTextures();
TBitmap DrawWatercolorPaper();
TBitmap DrawImpastoPaper();
TBitmap DrawPencilGrain();
TBitmap DrawPencilTexture();
TBitmap DrawPencilTones();
TBitmap DrawPencilStroke();
TBitmap DrawPencilStroke2();
TBitmap DrawInkHatching();
TBitmap DrawBrushTips();
TBitmap DrawCustomBrush();
TBitmap DrawPaintBrush3D();
TBitmap DrawFramePicture(Artwork id);
TBitmap DrawSwapArrow();
TBitmap DrawBusyIndicator();
TBitmap DrawPanelIcons();
TBitmap DrawRetouchBrush();
TBitmap DrawRetouchIcons();
// Every effect on the bundled photograph, rendered by the effects themselves.
TBitmap DrawEffectSamples();
