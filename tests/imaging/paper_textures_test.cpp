#include "imaging/paper_textures.h"

#include <gtest/gtest.h>

#include "imaging/basic_context.h"
#include "platform/core/errors.h"
#include "tests/support/photos.h"

namespace {

// The tables are process-wide: every test starts and ends with them empty.
class PaperTexturesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPaperTextures(); }
  void TearDown() override { ResetPaperTextures(); }
};

TBitmap Paper(int w, int h, int red) {
  return MakeBitmap(w, h, [=](int, int) { return RGB(red, 7, 250); });
}

}  // namespace

TEST_F(PaperTexturesTest, UniformPapersGiveTheirRedAndItsMean) {
  BasicRenderContext ctx;
  ctx.Artworks().Get(Artwork::WatercolorPaper) = Paper(1024, 768, 100);
  ctx.Artworks().Get(Artwork::ImpastoPaper) = Paper(1024, 768, 31);
  LoadPaperTextures(ctx);
  EXPECT_EQ(WatercolorTextureTable[0][0], 100);
  EXPECT_EQ(WatercolorTextureTable[1023][767], 100);
  EXPECT_EQ(WatercolorTextureTable[1024][768], 100);
  EXPECT_EQ(WatercolorTextureTable[1024][0], 0);  // the rest of the last column and row stay 0
  EXPECT_EQ(WatercolorTextureTable[0][768], 0);
  EXPECT_EQ(ImpastoTextureTable[512][300], 31);
  EXPECT_EQ(ImpastoTextureTable[1024][768], 31);
  // Once a row of each picture, once between them and once at the end.
  EXPECT_EQ(ctx.processMessagesCalls, 768 * 2 + 2);
}

TEST_F(PaperTexturesTest, MeanIsTakenOverTheFullSizeWhateverThePicture) {
  BasicRenderContext ctx;
  ctx.Artworks().Get(Artwork::WatercolorPaper) = Paper(512, 384, 200);
  ctx.Artworks().Get(Artwork::ImpastoPaper) = Paper(1025, 769, 10);
  LoadPaperTextures(ctx);
  EXPECT_EQ(WatercolorTextureTable[1024][768], 50);  // 512 x 384 x 200 div 786432
  EXPECT_EQ(WatercolorTextureTable[600][0], 0);
  EXPECT_EQ(ImpastoTextureTable[1024][768], 10);  // the mean replaces the picture's own last pixel
}

TEST_F(PaperTexturesTest, OversizedPaperIsARangeErrorAndChangesNothing) {
  BasicRenderContext ctx;
  ctx.Artworks().Get(Artwork::WatercolorPaper) = Paper(1024, 768, 100);
  ctx.Artworks().Get(Artwork::ImpastoPaper) = Paper(1026, 4, 9);
  EXPECT_THROW(LoadPaperTextures(ctx), ERangeError);
  EXPECT_EQ(WatercolorTextureTable[0][0], 0);
  EXPECT_FALSE(PaperTexturesLoaded());
}

TEST_F(PaperTexturesTest, LoadWhenFirstNeededWithTheSameContent) {
  BasicRenderContext ctx;
  EXPECT_FALSE(PaperTexturesLoaded());
  EnsurePaperTextures(ctx);
  ASSERT_TRUE(PaperTexturesLoaded());
  const TBitmap& paper = ctx.Picture(Artwork::WatercolorPaper);
  EXPECT_EQ(WatercolorTextureTable[17][300], paper.ScanLine(300)[17 * 3 + 2]);
  // The shipped papers are mid-grey reliefs.
  EXPECT_NEAR(WatercolorTextureTable[1024][768], 128, 8);
  EXPECT_NEAR(ImpastoTextureTable[1024][768], 128, 8);
  // A second need finds the tables filled and leaves them alone.
  const int calls = ctx.processMessagesCalls;
  EnsurePaperTextures(ctx);
  EXPECT_EQ(ctx.processMessagesCalls, calls);
}
