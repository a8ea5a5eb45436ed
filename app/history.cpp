// The undo history: one sequence of source and result entries, each a JPEG
// snapshot in memory, walked back and forth by Undo and Redo.
#include <algorithm>

#include "app/app_context.h"
#include "app/main_window.h"
#include "app/program.h"
#include "imaging/local_contrast.h"
#include "links/window_links.h"
#include "platform/graphics/codecs.h"

namespace {

constexpr int kSnapshotQuality = 95;
// From this size on a snapshot is encoded, and the next Undo's picture
// decoded, on a worker thread.
constexpr int64_t kWorkerPixels = 1000000;

}  // namespace

void TForm1::EnableUndo(bool on) {
  UndoEnabled = on;
  SetHistoryIcons(UndoEnabled, RedoEnabled);
}
void TForm1::EnableRedo(bool on) {
  RedoEnabled = on;
  SetHistoryIcons(UndoEnabled, RedoEnabled);
}

void TForm1::DiscardRedoTail() {
  // A recording after undos starts a new branch: what Redo could have
  // brought back no longer follows from the pictures shown.
  std::fill(HistoryKinds.begin() + HistoryIndex + 1, HistoryKinds.end(), 0);
  SourceShots.resize(static_cast<size_t>(SourceShotIndex + 1));
  SourceShotNames.resize(SourceShots.size());
  SourceShotDpis.resize(SourceShots.size());
  ResultShots.resize(static_cast<size_t>(ResultShotIndex + 1));
  ResultShotNames.resize(ResultShots.size());
  EnableRedo(false);
}

void TForm1::SaveToHistory(int kind) {
  if (kind != 1 && kind != 2) return;
  if (HistoryIndex + 1 < static_cast<int>(HistoryKinds.size()) && HistoryKinds[HistoryIndex + 1] != 0)
    DiscardRedoTail();
  if (HistoryIndex >= kMaxHistoryEntries) CleanHistory();
  // Taken before anything moves, so a failure records nothing.
  Snapshot shot = Snapshot::Encode(kind == 1 ? Image1.Picture() : Image2.Picture(), kSnapshotQuality, kWorkerPixels);
  ++HistoryIndex;
  HistoryKinds[HistoryIndex] = kind;
  if (kind == 1) {
    ++SourceShotIndex;
    SourceShots.push_back(std::move(shot));
    SourceShotNames.push_back(ImageName);
    SourceShotDpis.push_back(Dpi);
    ComputeAverageColour(program_.Context(), Image1.Picture());
  } else {
    ++ResultShotIndex;
    ResultShots.push_back(std::move(shot));
    const EffectPanelLink* panel = program_.EffectPanel();
    ResultShotNames.push_back(panel && !FreshImage ? panel->ChosenEffectName() : std::string());
  }
  if (HistoryIndex >= 3) EnableUndo(true);
  // At the next idle moment: a batch or a script takes snapshot after
  // snapshot without one, and would decode for each the one before it,
  // which nobody undoes to meanwhile.
  PrefetchPending = true;
}

MainWindowLink::SharedJpeg TForm1::ResultSnapshotJpeg(int quality) const {
  if (quality != kSnapshotQuality || HistoryKinds[HistoryIndex] != 2 || ResultShotIndex < 0 ||
      ResultShotIndex >= static_cast<int>(ResultShots.size()))
    return {};
  return ResultShots[ResultShotIndex].Shared();
}

void TForm1::PrefetchNeighbours() {
  auto start = [&](SnapshotPrefetch& prefetch, int kind, int target) {
    if (kind != 1 && kind != 2) return;
    const auto& shots = kind == 1 ? SourceShots : ResultShots;
    if (target >= 0 && target < static_cast<int>(shots.size()) && shots[target].OnWorker())
      prefetch.Start(shots[target]);
  };
  const int kind = HistoryKinds[HistoryIndex];
  const int index = kind == 1 ? SourceShotIndex : ResultShotIndex;
  start(UndoPrefetch, kind, index > 0 ? index - 1 : index);
  if (HistoryIndex + 1 < static_cast<int>(HistoryKinds.size())) {
    const int next = HistoryKinds[HistoryIndex + 1];
    start(RedoPrefetch, next, (next == 1 ? SourceShotIndex : ResultShotIndex) + 1);
  }
}

void TForm1::CleanHistory() {
  const int kind = HistoryKinds[1];
  if (kind != 1 && kind != 2) return;
  std::move(HistoryKinds.begin() + 2, HistoryKinds.end(), HistoryKinds.begin() + 1);
  HistoryKinds.back() = 0;
  auto& shots = kind == 1 ? SourceShots : ResultShots;
  auto& names = kind == 1 ? SourceShotNames : ResultShotNames;
  int& index = kind == 1 ? SourceShotIndex : ResultShotIndex;
  shots.erase(shots.begin());
  names.erase(names.begin());
  if (kind == 1) SourceShotDpis.erase(SourceShotDpis.begin());
  --index;
  --HistoryIndex;
}

void TForm1::RestoreShot(int kind, SnapshotPrefetch& prefetch) {
  if (kind == 1) {
    Image1.SetPicture(prefetch.Take(SourceShots[SourceShotIndex]));
    ImageName = SourceShotNames[SourceShotIndex];
    Dpi = SourceShotDpis[SourceShotIndex];
    ComputeAverageColour(program_.Context(), Image1.Picture());
  } else {
    Image2.SetPicture(prefetch.Take(ResultShots[ResultShotIndex]));
    EffectName = ResultShotNames[ResultShotIndex];
    Label4.SetCaption(EffectName + "   ");
  }
}

void TForm1::TakeRestoredSizes() {
  ShowNaturalSize();
  SourceWidth = Image1.Width();
  SourceHeight = Image1.Height();
  StatusLine();
  ResultWidth = Image2.Width();
  ResultHeight = Image2.Height();
  TrackBar3.SetPosition(100);
  for (TImage* image : {&Image1, &Image2}) {
    image->SetAutoSize(false);
    image->SetStretch(true);
  }
}

void TForm1::undo() {
  LiftCaption();
  const int zoom = TrackBar3.Position();
  program_.Run.StopRequested = true;
  const int kind = HistoryKinds[HistoryIndex];
  if (kind == 1 || kind == 2) {
    int& index = kind == 1 ? SourceShotIndex : ResultShotIndex;
    if (index > 0) {
      --HistoryIndex;
      --index;
    }
    // At a kind's first snapshot nothing moves and that snapshot comes back.
    if (index >= 0) RestoreShot(kind, UndoPrefetch);
  }
  TakeRestoredSizes();
  if (HistoryIndex <= 2) EnableUndo(false);
  if (HistoryKinds[HistoryIndex] != 0) EnableRedo(true);
  TrackBar3.SetPosition(zoom);
  PrefetchNeighbours();
}

void TForm1::redo() {
  LiftCaption();
  const int zoom = TrackBar3.Position();
  program_.Run.StopRequested = true;
  const int next = HistoryIndex + 1 < static_cast<int>(HistoryKinds.size()) ? HistoryKinds[HistoryIndex + 1] : 0;
  const auto& shots = next == 1 ? SourceShots : ResultShots;
  const int index = next == 1 ? SourceShotIndex : ResultShotIndex;
  // Redo never reaches a slot without its snapshot.
  if ((next != 1 && next != 2) || index + 1 >= static_cast<int>(shots.size())) {
    EnableRedo(false);
    return;
  }
  ++HistoryIndex;
  ++(next == 1 ? SourceShotIndex : ResultShotIndex);
  RestoreShot(next, RedoPrefetch);
  TakeRestoredSizes();
  if (HistoryIndex > 1) EnableUndo(true);
  if (HistoryIndex + 1 >= static_cast<int>(HistoryKinds.size()) || HistoryKinds[HistoryIndex + 1] == 0)
    EnableRedo(false);
  TrackBar3.SetPosition(zoom);
  PrefetchNeighbours();
}

void TForm1::Annuler1Click() {
  if (program_.Run.Busy) return;
  undo();
  CenterImages();
  CentrePanelPreview();
}

void TForm1::Rtablir1Click() {
  if (program_.Run.Busy) return;
  redo();
  CenterImages();
  CentrePanelPreview();
}
