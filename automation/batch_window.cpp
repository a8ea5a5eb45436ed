#include "automation/batch_window.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "automation/batch_output.h"
#include "platform/graphics/codecs.h"
#include "platform/graphics/picture_io.h"
#include "platform/ui/messages.h"

namespace {

constexpr TColor DarkRed = 0x000080;

// The pictures the program reads, by extension in any case.
bool IsPictureName(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".bmp" || ext == ".gif";
}

// A dropped folder stands for the pictures directly inside it, by name; a
// folder is no file the batch can open.
std::vector<std::string> DroppedPictures(const std::vector<std::string>& dropped) {
  std::vector<std::string> files;
  for (const std::string& item : dropped) {
    std::error_code error;
    if (!std::filesystem::is_directory(item, error)) {
      files.push_back(item);
      continue;
    }
    std::vector<std::string> inside;
    for (const auto& entry : std::filesystem::directory_iterator(item, error))
      if (entry.is_regular_file(error) && IsPictureName(entry.path())) inside.push_back(entry.path().string());
    std::sort(inside.begin(), inside.end());
    files.insert(files.end(), inside.begin(), inside.end());
  }
  return files;
}

}  // namespace

TForm2::TForm2(AutomationHost& program) : TForm("Form2"), program_(program) {
  SetCaption("Batch processing");
  SetBorderStyle(bsSingle);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(394);
  SetClientHeight(378);
  Label1.SetBounds(8, 8, 120, 16);
  Label1.SetCaption("Files to process");
  ListBox1.SetBounds(8, 26, 378, 206);
  ListBox1.MultiSelect = true;
  ListBox1.OnKeyDown = [this](TKey& key, TShiftState shift) { ListBox1KeyDown(key, shift); };
  ListBox1.OnDropFiles = [this](const std::vector<std::string>& files) { FilesDrop(files); };
  ListBox1.SetAcceptFiles(true);
  Button1.SetBounds(8, 238, 140, 25);
  Button1.SetCaption("Add files");
  Button1.OnClick = [this] { Button1Click(); };
  // A row of its own: some translations take most of the width.
  CheckBox1.SetBounds(8, 268, 378, 18);
  CheckBox1.SetCaption("Overwrite existing files");
  Label2.SetBounds(8, 292, 120, 16);
  Label2.SetCaption("Output directory");
  Edit1.SetBounds(8, 310, 334, 22);
  Edit1.OnExit = [this] { Edit1Exit(); };
  // Wide enough for its three dots inside the styles' button padding.
  Button2.SetBounds(348, 309, 38, 24);
  Button2.SetCaption("...");
  Button2.OnClick = [this] { Button2Click(); };
  Button4.SetBounds(190, 344, 92, 27);
  Button4.SetCaption("Cancel");
  Button4.OnClick = [this] { Button4Click(); };
  Button5.SetBounds(286, 344, 100, 27);
  Button5.SetCaption("Process");
  TFont bold = Button5.Font();
  bold.Style |= fsBold;
  bold.Color = DarkRed;
  Button5.SetFont(bold);
  Button5.OnClick = [this] { Button5Click(); };
  Timer1.SetInterval(0);
  Timer1.SetOnTimer([this] { Timer1Timer(); });
  OpenPictureDialog1.Filter =
      "All Image Files (*.jpg, *.png, *.bmp)|*.jpg;*.jpeg;*.png;*.bmp|PNG Image Files (*.png)|*.png|BMP Image "
      "Files (*.bmp)|*.bmp|JPEG Image Files (*.jpg)|*.jpg;*.jpeg";
  OnShow = [this] { FormShow(); };
  OnActivate = [this] { FormActivate(); };
  OnClose = [this](TCloseAction& action) { FormClose(action); };
}

void TForm2::FormShow() {
  if (!placed_) {
    placed_ = true;
    program_.App.CentreOnMainForm(*this);
  }
  program_.Run.StopRequested = false;
  SetFormStyle(fsStayOnTop);
}

void TForm2::FormActivate() {
  program_.Run.BatchCancelled = false;
  program_.MainWindow().EnableRotateShortcuts(false);
  SetFormStyle(fsStayOnTop);
}

void TForm2::FormClose(TCloseAction& action) {
  // Closed while its files are processed, the dialog cancels them and
  // closes once the batch has ended, as Cancel does. Hidden at once, it
  // left the batch going on unseen, and the run under way lost its Busy:
  // a picture opened meanwhile was saved as that file's result.
  if (processing_) {
    Button4Click();
    action = caNone;
    return;
  }
  program_.Run.StopRequested = false;
  program_.Run.Busy = false;
  program_.MainWindow().EnableRotateShortcuts(true);
}

void TForm2::SetScrollWidth() { ListBox1.ScrollWidth = std::max(320, ListBox1.WidestItem()) + 30; }

void TForm2::Button1Click() {
  if (BatchUnderWay()) return;
  TApplication& app = program_.App;
  // Lowered so the dialog is not hidden under this stay-on-top window.
  const std::vector<std::string> files =
      app.WithTopMostsLowered([&] { return app.GetServices().Dialogs->OpenFiles(OpenPictureDialog1); });
  for (const std::string& file : files) ListBox1.AddItem(file);
  SetScrollWidth();
  if (!files.empty()) OpenPictureDialog1.FileName = files.front();
  if (Edit1.Text().empty() && !files.empty()) Edit1.SetText(FolderOf(files.front()) + "/");
}

void TForm2::FilesDrop(const std::vector<std::string>& dropped) {
  // The batch clears its list as it ends: files added now would be lost.
  if (BatchUnderWay()) return;
  for (const std::string& file : DroppedPictures(dropped)) ListBox1.AddItem(file);
  if (Edit1.Text().empty() && ListBox1.Count() > 0) Edit1.SetText(FolderOf(ListBox1.Items().front()) + "/");
}

void TForm2::Button2Click() {
  if (BatchUnderWay()) return;
  TApplication& app = program_.App;
  if (std::optional<std::string> folder =
          app.WithTopMostsLowered([&] { return app.GetServices().Dialogs->SelectFolder(Tr("Select a directory")); }))
    Edit1.SetText(*folder == "/" ? *folder : *folder + "/");
}

void TForm2::Edit1Exit() {
  std::error_code error;
  if (!std::filesystem::is_directory(Edit1.Text(), error)) Edit1.SetText("");
}

void TForm2::ListBox1KeyDown(TKey& key, TShiftState) {
  if (key != VK_DELETE) return;
  for (int i = ListBox1.Count() - 1; i >= 0; --i)
    if (ListBox1.Selected(i)) ListBox1.DeleteItem(i);
}

namespace {

void WriteBatchResult(const TBitmap& result, const std::string& outputPath) {
  switch (BatchFormatOf(outputPath)) {
    case BatchFormat::Jpeg: SaveJPEG(result, outputPath, 95); break;
    case BatchFormat::Png: SavePNG(result, outputPath, 3); break;
    case BatchFormat::Bmp: SaveBMP(result, outputPath); break;
  }
}

}  // namespace

void TForm2::OpenImage(const std::string& fileName) {
  TBitmap picture;
  if (prefetch_.valid() && prefetched_ == fileName)
    picture = prefetch_.get();  // raises the decoder's error as a load here would
  else
    picture = LoadPicture(fileName);
  program_.MainWindow().PutBatchPicture(std::move(picture), fileName);
}

void TForm2::PrefetchImage(const std::string& fileName) {
  prefetched_ = fileName;
  prefetch_ = std::async(std::launch::async, [fileName] { return LoadPicture(fileName); });
}

void TForm2::SaveImage(const std::string& outputPath) {
  FinishSave();
  std::error_code error;
  if (std::filesystem::exists(outputPath, error) && !CheckBox1.Checked()) return;
  // The run's snapshot in the undo history is the very JPEG the batch
  // writes; one taken before the run is of another picture.
  MainWindowLink::SharedJpeg jpeg = program_.MainWindow().ResultSnapshotJpeg(95);
  if (BatchFormatOf(outputPath) == BatchFormat::Jpeg && jpeg && jpeg != beforeRun_) {
    saving_ = std::async(std::launch::async, [jpeg, outputPath] {
      WriteFileAtomically(outputPath, jpeg->get());
      return TBitmap();
    });
    return;
  }
  saveCopy_.Assign(program_.MainWindow().ResultPicture());
  saving_ = std::async(std::launch::async, [copy = std::move(saveCopy_), outputPath]() mutable {
    WriteBatchResult(copy, outputPath);
    return std::move(copy);
  });
}

void TForm2::FinishSave() {
  if (!saving_.valid()) return;
  TBitmap copy = saving_.get();
  if (!copy.Empty()) saveCopy_ = std::move(copy);
}

// Busy alone leaves gaps between the files, where a second Process began
// a batch inside this one, showing the panel again on the first file, and
// files added were dropped when the batch cleared its list.
bool TForm2::BatchUnderWay() const { return program_.Run.Busy || processing_; }

// Quitting the program cancels the batch too: it would otherwise render
// every file left before the program could end.
bool TForm2::Cancelled() const { return cancelPressed_ || program_.Run.BatchCancelled || program_.App.Terminated(); }

bool TForm2::RenderEntry() {
  TApplication& app = program_.App;
  RunState& run = program_.Run;
  MainWindowLink& main = program_.MainWindow();
  // A stop left by the previous file (an effect that gave up, a slider
  // correction) would hold the run timer for ever: the batch waits without
  // the idle moments that clear it.
  run.StopRequested = false;
  main.ArmRun(100);
  run.Busy = true;
  // Busy is held: the run's end shows as its clearing.
  const int cleared = run.Busy.Clearings();
  while (run.Busy.Clearings() == cleared) {
    app.ProcessMessages();
    if (Cancelled()) return false;
    // A stop raised before this file's run began was not meant for it.
    if (run.StopRequested && main.RunPending()) run.StopRequested = false;
    app.GetClock().Sleep(1);
  }
  return !Cancelled();
}

void TForm2::Button5Click() {
  TApplication& app = program_.App;
  RunState& run = program_.Run;
  if (BatchUnderWay()) return;
  if (ListBox1.Count() == 0) {
    Close();
    return;
  }
  // Without a folder the results would land wherever the program was
  // started from.
  if (Edit1.Text().empty()) {
    app.ShowMessage(Tr("Please choose the output directory first."));
    return;
  }
  cancelPressed_ = false;
  processing_ = true;
  struct Processing {
    bool& flag;
    BusyFlag& busy;
    ~Processing() {
      flag = false;
      busy.Hold(false);
    }
  } processing{processing_, run.Busy};
  const std::vector<std::string> files = ListBox1.Items();
  const std::vector<std::string> outputs = BatchOutputPaths(Edit1.Text(), files);
  MainWindowLink& main = program_.MainWindow();
  EffectPanelDriver* panel = program_.PanelDriver();
  run.StopRequested = false;
  if (panel) panel->Window().Hide();
  OpenImage(files[0]);
  main.ArmRun(0);
  if (panel) {
    panel->Window().ShowModal();
    panel->Window().Hide();
  }
  // Whichever way the loop ends, what it wrote is complete when it does;
  // an error of its own is raised by FinishSave before that.
  struct Settle {
    TForm2& batch;
    ~Settle() {
      try {
        batch.FinishSave();
      } catch (const std::exception&) {
        // Another error ends the batch already, and is the one shown.
      }
      // A decode nobody took belongs to this batch alone.
      batch.prefetch_ = {};
      batch.beforeRun_.reset();
    }
  } settle{*this};
  std::vector<std::string> stopped;
  run.Busy.Hold(true);
  for (size_t i = 0; i < files.size(); ++i) {
    // The last result is written before the next file is even marked: a
    // file that cannot be written ends the batch with nothing run after
    // it, and the list still shows that file.
    FinishSave();
    const int row = static_cast<int>(i);
    ListBox1.SetItemIndex(row);
    if (row > 0) ListBox1.SetSelected(row - 1, false);
    ListBox1.SetSelected(row, true);
    if (i > 0) OpenImage(files[i]);
    if (i + 1 < files.size()) PrefetchImage(files[i + 1]);
    beforeRun_ = main.ResultSnapshotJpeg(95);
    if (!RenderEntry()) return CancelBatch();
    app.ProcessMessages();
    if (Cancelled()) return CancelBatch();
    if (run.StopRequested) {
      // The run was cut short: its partial result is no result.
      stopped.push_back(FileNameOf(files[i]));
      run.StopRequested = false;
    } else {
      SaveImage(outputs[i]);
    }
    if (Cancelled()) return CancelBatch();
    main.SetOpenedFileName(files[i]);
  }
  FinishSave();
  if (panel) panel->Window().Hide();
  ListBox1.Clear();
  processing_ = false;
  run.Busy.Hold(false);
  Close();
  if (!stopped.empty()) {
    std::string names;
    for (const std::string& name : stopped) names += "\n" + name;
    app.ShowMessage(Tr("These pictures were not saved, since their effect was stopped:") + names);
  }
}

void TForm2::CancelBatch() {
  // A run armed for the file and not yet started would start once the
  // next idle moment clears the stop, and render a file the user gave up.
  MainWindowLink& main = program_.MainWindow();
  if (main.RunPending()) main.ArmRun(0);
  ListBox1.Clear();
  Timer1.SetInterval(1000);
}

void TForm2::Button4Click() {
  program_.Run.StopRequested = true;
  program_.Run.BatchCancelled = true;
  cancelPressed_ = true;
  Timer1.SetInterval(1000);
}

void TForm2::Timer1Timer() {
  Timer1.SetInterval(0);
  program_.Run.BatchCancelled = false;
  Close();
}
