// The undo history: recording, Undo, Redo, the oldest entry dropped.
#include "tests/app/app_fixture.h"

#include <chrono>

#include "platform/core/errors.h"

namespace {

// Undo and Redo run the main window's handlers inside User, while Record calls SaveToHistory
// directly, so a test can put an entry of a chosen kind at a chosen position without opening files
// or running effects. SourceShown and ResultShown give back the width that was recorded.
struct HistoryTest : ProgramTest {
  // Puts a flat picture `width` pixels wide into a pane and records it; the
  // width tells the snapshots apart after a JPEG round trip.
  void Record(int kind, int width, const std::string& name = "") {
    TForm1& main = Main();
    // The remainder keeps the red part within 0..255 for wide pictures: width 520 gives 1560 % 256
    // = 24.
    const TBitmap picture = MakeBitmap(width, 6, [&](int, int) { return RGB(width * 3 % 256, 90, 200); });
    if (kind == 1) {
      main.Image1.SetPicture(picture);
      main.ImageName = name;
    } else {
      main.Image2.SetPicture(picture);
      // An empty name marks the result as fresh, with no effect behind it; an Undo to such an
      // entry shows just the three blanks in Label4 that otherwise follow the effect's name.
      main.FreshImage = name.empty();
      Panel().Edit1.SetText(name);
    }
    main.SaveToHistory(kind);
  }
  int SourceShown() { return Main().Image1.Picture().Width(); }
  int ResultShown() { return Main().Image2.Picture().Width(); }
  void Undo() {
    User([&] { Main().Annuler1Click(); });
  }
  void Redo() {
    User([&] { Main().Rtablir1Click(); });
  }
};

}  // namespace

TEST_F(HistoryTest, StartUpRecordsBothDesignPicturesAndOffersNothing) {
  StartAndShow();
  TForm1& main = Main();
  // Positions in HistoryKinds count from 1 and hold 1 for a source or 2 for a result, while the
  // two shot indexes count from 0 within their own lists. The two design pictures therefore give
  // position 2 and shot index 0 twice.
  EXPECT_EQ(main.HistoryIndex, 2);
  EXPECT_EQ(main.HistoryKinds[1], 1);
  EXPECT_EQ(main.HistoryKinds[2], 2);
  EXPECT_EQ(main.SourceShotIndex, 0);
  EXPECT_EQ(main.ResultShotIndex, 0);
  EXPECT_FALSE(main.UndoEnabled);
  EXPECT_FALSE(main.RedoEnabled);
  // The snapshots are JPEG files.
  ASSERT_EQ(main.SourceShots.size(), 1u);
  const std::vector<uint8_t>& jpeg = main.SourceShots[0].Jpeg();
  EXPECT_EQ(DetectPictureFormat(jpeg.data(), jpeg.size()), PictureFormat::Jpeg);
}

TEST_F(HistoryTest, UndoStepsBackOneEntryAtATimeAndRedoForward) {
  StartAndShow();
  TForm1& main = Main();
  Record(1, 30, "photo.jpg");   // 3: the opened picture
  Record(2, 30);                // 4
  Record(2, 31, "Pixelation");  // 5: an effect's result
  EXPECT_TRUE(main.UndoEnabled);

  // The entries are 1 source 600, 2 result 600, 3 source 30, 4 result 30, 5 result 31. Each Undo
  // takes back one entry and leaves the other pane alone: from 5 to 4 the result goes from 31 to
  // 30, from 4 to 3 it goes to 600, and from 3 to 2 the source goes to 600.
  const struct {
    int historyIndex, source, result;
    bool undo, redo;
    const char* label4;
    const char* status;
  } undos[] = {
      {4, 30, 30, true, true, "   ", "photo.jpg - 30x6 - 300 dpi"},
      {3, 30, 600, true, true, "   ", "photo.jpg - 30x6 - 300 dpi"},  // disabled only at the next step
      {2, 600, 600, false, true, "   ", "Artimorphica image - 600x400"},
      // At the start of the history Undo reloads and does not move.
      {2, 600, 600, false, true, "   ", "Artimorphica image - 600x400"},
  };
  int step = 0;
  for (const auto& u : undos) {
    SCOPED_TRACE(++step);
    Undo();
    EXPECT_EQ(main.HistoryIndex, u.historyIndex);
    EXPECT_EQ(SourceShown(), u.source);
    EXPECT_EQ(ResultShown(), u.result);
    EXPECT_EQ(main.SourceWidth, u.source);
    EXPECT_EQ(main.ResultWidth, u.result);
    EXPECT_EQ(main.UndoEnabled, u.undo);
    EXPECT_EQ(main.RedoEnabled, u.redo);
    EXPECT_EQ(main.Label4.Caption(), u.label4);
    // Just the start of the status line is compared here, so whatever follows the expected text is
    // free; the whole line is checked once after the loop.
    EXPECT_EQ(main.Label1.Caption().substr(0, std::string(u.status).size()), u.status);
  }
  EXPECT_EQ(main.Label1.Caption(), "Artimorphica image - 600x400 - 300 dpi");

  const struct {
    int historyIndex, source, result;
    // The last row repeats position 5: Redo at the end moves nothing.
    bool redo;
  } redos[] = {{3, 30, 600, true}, {4, 30, 30, true}, {5, 30, 31, false}, {5, 30, 31, false}};
  for (const auto& r : redos) {
    SCOPED_TRACE(++step);
    Redo();
    EXPECT_EQ(main.HistoryIndex, r.historyIndex);
    EXPECT_EQ(SourceShown(), r.source);
    EXPECT_EQ(ResultShown(), r.result);
    EXPECT_TRUE(main.UndoEnabled);
    EXPECT_EQ(main.RedoEnabled, r.redo);
  }
  EXPECT_EQ(main.Label4.Caption(), "Pixelation   ") << "a result entry brings its effect's name back";
  EXPECT_EQ(main.ImageName, "photo.jpg");
}

TEST_F(HistoryTest, UndoAfterRedoAndRecordingAfterUndoDropsWhatRedoOffered) {
  StartAndShow();
  TForm1& main = Main();
  Record(1, 30, "first.png");   // 3
  Record(1, 40, "second.png");  // 4
  Record(1, 50, "third.png");   // 5
  Undo();
  Undo();
  Redo();
  EXPECT_EQ(SourceShown(), 40);
  Undo();
  EXPECT_EQ(SourceShown(), 30) << "undo after redo steps back from where redo left off";
  EXPECT_EQ(main.ImageName, "first.png");
  EXPECT_TRUE(main.RedoEnabled);

  // Position 3 is current, so the new entry takes position 4 and the sources 40 and 50 are cut off
  // together with their kinds, leaving the design picture and the one 30 wide.
  Record(2, 77);  // a new branch at position 4
  EXPECT_EQ(main.HistoryIndex, 4);
  EXPECT_EQ(main.HistoryKinds[4], 2);
  EXPECT_EQ(main.HistoryKinds[5], 0);
  EXPECT_EQ(main.SourceShots.size(), 2u);
  EXPECT_FALSE(main.RedoEnabled);
  Redo();
  EXPECT_EQ(main.HistoryIndex, 4) << "nothing left to redo";
  EXPECT_EQ(SourceShown(), 30);
  EXPECT_EQ(ResultShown(), 77);
  // The invariant holds: Undo walks the new branch back.
  Undo();
  EXPECT_EQ(ResultShown(), 600);
  Undo();
  EXPECT_EQ(SourceShown(), 600);
  EXPECT_EQ(main.HistoryIndex, 2);
}

TEST_F(HistoryTest, The511thRecordingDropsTheOldestEntry) {
  StartAndShow();
  TForm1& main = Main();
  // Entries 3..510: alternately source and result, widths telling them apart.
  for (int position = 3; position <= 510; ++position)
    Record(position % 2 == 1 ? 1 : 2, 10 + position, "source " + std::to_string(position));
  EXPECT_EQ(main.HistoryIndex, 510);
  // Positions 3 to 510 add 254 sources at the odd and 254 results at the even ones; with the
  // design picture each list holds 255.
  EXPECT_EQ(main.SourceShots.size(), 255u);
  EXPECT_EQ(main.SourceShotNames.front(), "Artimorphica image");

  Record(1, 7, "newest");  // the 511th
  EXPECT_EQ(main.HistoryIndex, 510);
  EXPECT_EQ(main.HistoryKinds[1], 2) << "the start-up source entry has gone";
  EXPECT_EQ(main.HistoryKinds[510], 1);
  EXPECT_EQ(main.HistoryKinds[511], 0);
  EXPECT_EQ(main.SourceShots.size(), 255u);
  EXPECT_EQ(main.SourceShotIndex, 254);
  EXPECT_EQ(main.SourceShotNames.front(), "source 3");
  Record(2, 8);  // the 512th drops the start-up result
  EXPECT_EQ(main.HistoryIndex, 510);
  EXPECT_EQ(main.ResultShots.size(), 255u);
  EXPECT_EQ(main.HistoryKinds[1], 1);

  // From 510 down to 2 takes 508 steps, so the last 12 calls test that Undo stays at the start.
  for (int i = 0; i < 520; ++i) main.undo();
  EXPECT_EQ(main.HistoryIndex, 2);
  EXPECT_EQ(main.SourceShotIndex, 0);
  EXPECT_EQ(main.ResultShotIndex, 0);
  EXPECT_EQ(SourceShown(), 13) << "the oldest remaining source, entry 3 of the first count";
  EXPECT_EQ(ResultShown(), 14);
  EXPECT_EQ(main.ImageName, "source 3");
  EXPECT_FALSE(main.UndoEnabled);
}

TEST_F(HistoryTest, UndoAndRedoRefuseWhileBusyAndOtherKindsRecordNothing) {
  StartAndShow();
  TForm1& main = Main();
  Record(1, 30);
  main.SaveToHistory(3);
  main.SaveToHistory(0);
  EXPECT_EQ(main.HistoryIndex, 3);
  Flags().Busy = true;
  main.Annuler1Click();
  EXPECT_EQ(main.HistoryIndex, 3);
  Flags().Busy = false;
  // This step back gives Redo something to do; without it the refusal below would prove nothing.
  Undo();
  Flags().Busy = true;
  main.Rtablir1Click();
  EXPECT_EQ(main.HistoryIndex, 2);
}

TEST_F(HistoryTest, ADamagedSnapshotLeavesThePaneAsItWas) {
  StartAndShow();
  TForm1& main = Main();
  Record(1, 30);
  Record(1, 40);
  // Shot 0 is the design picture and shot 1 the one 30 wide, which Undo has to decode when it
  // leaves the one 40 wide.
  std::vector<uint8_t> cut = main.SourceShots[1].Jpeg();
  cut.resize(40);
  main.SourceShots[1] = Snapshot(cut);
  desk.Fakes.Dialogs.Answers.clear();
  Undo();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("undo history"), std::string::npos) << Boxes()[0];
  EXPECT_EQ(SourceShown(), 40);
  // The index moves to the unreadable shot although the pane keeps its picture.
  EXPECT_EQ(main.SourceShotIndex, 1);
}

TEST(Snapshot, TheWorkerEncodesAndDecodesAheadTheSamePictures) {
  const TBitmap a = SmallPhoto();
  const TBitmap b = MakeBitmap(5, 4, [](int x, int y) { return RGB(x * 40, y * 50, 90); });
  // The third argument decides where the encoding runs: 1 << 30 keeps this small picture on the
  // calling thread, 1 sends it to a worker. Jpeg() must give the same bytes either way.
  const Snapshot here = Snapshot::Encode(a, 95, 1 << 30);
  const Snapshot worker = Snapshot::Encode(a, 95, 1);
  const Snapshot other = Snapshot::Encode(b, 95, 1);
  EXPECT_FALSE(here.OnWorker());
  EXPECT_TRUE(worker.OnWorker());
  EXPECT_EQ(worker.Jpeg(), here.Jpeg());
  EXPECT_EQ(worker.Jpeg(), EncodeJPEG(a, 95));

  SnapshotPrefetch prefetch;
  prefetch.Start(worker);
  prefetch.Start(worker);  // the same one: still one decode
  EXPECT_TRUE(prefetch.Take(other).SamePixels(other.Decode())) << "a prefetch of another snapshot is not taken";
  // Decoded pictures are compared with decoded pictures, since JPEG loses detail and need not give
  // back the original pixels.
  EXPECT_TRUE(prefetch.Take(worker).SamePixels(here.Decode()));
  EXPECT_THROW(Snapshot::Encode(TBitmap(), 95, 1), EInvalidGraphic);
  std::vector<uint8_t> cut = here.Jpeg();
  cut.resize(30);
  prefetch.Start(Snapshot(cut));
  EXPECT_THROW(prefetch.Take(Snapshot(cut)), EInvalidGraphic) << "another object with the same bytes decodes itself";
}

TEST(Snapshot, TheProgramCanWaitForItsWorkersBeforeItExits) {
  // Large enough that its encoding is still under way when the wait begins.
  const TBitmap picture = MakeBitmap(2400, 1600, [](int x, int y) { return RGB(x % 251, y % 241, (x * y) % 239); });
  const Snapshot shot = Snapshot::Encode(picture, 95, 1);
  SnapshotPrefetch prefetch;
  prefetch.Start(shot);
  WaitForSnapshotWorkers();
  // A wait of zero seconds only polls, so a ready future shows that WaitForSnapshotWorkers did the
  // waiting.
  EXPECT_EQ(shot.Future().wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_TRUE(prefetch.Take(shot).SamePixels(shot.Decode()));
}
