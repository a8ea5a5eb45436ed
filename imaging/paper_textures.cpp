/*
 * Copies the red channel of two paper pictures into process-wide byte tables, once.
 * EnsurePaperTextures starts the load if needed: PaperPicture converts and size-checks both
 * pictures, then FillTable writes each table in turn.
 */
#include "imaging/paper_textures.h"

#include <cstring>
#include <string>

#include "platform/core/errors.h"

PaperTable WatercolorTextureTable = {};
PaperTable ImpastoTextureTable = {};

namespace {

bool loaded = false;

TBitmap PaperPicture(RenderContext& ctx, Artwork id, const char* name) {
  TBitmap paper;
  paper.Assign(ctx.Picture(id));
  paper.SetPixelFormat(pf24bit);
  // FillTable indexes the table by picture position without a check of its own, so this bound
  // keeps it inside.
  if (paper.Width() > PaperTableColumns || paper.Height() > PaperTableRows)
    throw ERangeError(std::string("LoadPaperTextures: the ") + name + " paper of " + std::to_string(paper.Width()) +
                      " x " + std::to_string(paper.Height()) + " pixels is beyond the table's " +
                      std::to_string(PaperTableColumns) + " x " + std::to_string(PaperTableRows));
  return paper;
}

void FillTable(RenderContext& ctx, const TBitmap& paper, PaperTable& table) {
  // At most 1025 x 769 x 255 = 200997375, which fits 32 bits; divided by 786432 that gives 255,
  // still one byte.
  int32_t sum = 0;
  for (int y = 0; y < paper.Height(); ++y) {
    ctx.ProcessMessages();
    const uint8_t* row = paper.ScanLine(y);
    for (int x = 0; x < paper.Width(); ++x) {
      // Pixels lie blue, green, red, so column 10 reads byte 32.
      table[x][y] = row[x * 3 + 2];
      sum += row[x * 3 + 2];
    }
  }
  // The mean is taken over 1024 x 768 whatever the picture's size.
  table[PaperTableColumns - 1][PaperTableRows - 1] = static_cast<uint8_t>(sum / 786432);
}

}  // namespace

void LoadPaperTextures(RenderContext& ctx) {
  // Both pictures are checked before either table changes.
  const TBitmap watercolor = PaperPicture(ctx, Artwork::WatercolorPaper, "watercolour");
  const TBitmap impasto = PaperPicture(ctx, Artwork::ImpastoPaper, "impasto");
  FillTable(ctx, watercolor, WatercolorTextureTable);
  ctx.ProcessMessages();
  FillTable(ctx, impasto, ImpastoTextureTable);
  ctx.ProcessMessages();
  // Set last, so after a load that throws the next EnsurePaperTextures starts over.
  loaded = true;
}

void EnsurePaperTextures(RenderContext& ctx) {
  if (!loaded) LoadPaperTextures(ctx);
}

bool PaperTexturesLoaded() { return loaded; }

void ResetPaperTextures() {
  std::memset(WatercolorTextureTable, 0, sizeof WatercolorTextureTable);
  std::memset(ImpastoTextureTable, 0, sizeof ImpastoTextureTable);
  // Without this, EnsurePaperTextures would leave the zeroed tables as they are.
  loaded = false;
}
