// Pictures coming in: the Open command, paste, dropped files, the command
// line and the download. Every way in reads the new picture completely
// before anything of the window changes, so a file that fails to load
// leaves the pictures, their names, their resolution and the history as
// they were.
#include <algorithm>
#include <cctype>
#include <optional>

#include "app/app_context.h"
#include "app/download_window.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/small_forms.h"
#include "automation/automation_forms.h"
#include "panel/dialogs.h"
#include "panel/effect_panel.h"
#include "platform/core/errors.h"
#include "platform/graphics/codecs.h"
#include "platform/graphics/jfif.h"
#include "platform/graphics/picture_io.h"
#include "platform/ui/messages.h"

void RequireSupportedSize(int width, int height, const std::string& what) {
  if (width > MaxPictureColumns || height > MaxPictureRows)
    throw ERangeError(Tr("{1}: a picture of {2} x {3} pixels is beyond the supported {4} x {5}",
                         {what, std::to_string(width), std::to_string(height), std::to_string(MaxPictureColumns),
                          std::to_string(MaxPictureRows)}));
}

namespace {

const char* const kDefaultImageName = "Artimorphica image";

bool BatchVisible(const Program& program) {
  const TForm2* batch = program.Form2Ptr();
  return batch && batch->Visible();
}

void CloseIfVisible(TForm* form) {
  if (form && form->Visible()) form->Close();
}

// A picture file as the commands read it: JPEG with its resolution, PNG
// laid over white (the decoder does that), others by their contents.
struct PictureFile {
  TBitmap Picture;
  int Dpi = 0;  // 0 when the file states none the program takes
};

PictureFile ReadPictureFile(const std::string& path) {
  PictureFile file;
  const std::string ext = LowerExtension(path);
  if (ext == ".jpg" || ext == ".jpeg") file.Dpi = ReadJpegResolution(path);
  file.Picture = LoadPicture(path);
  file.Picture.SetPixelFormat(pf24bit);
  return file;
}

bool IsLoadableExtension(const std::string& ext) {
  return ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || ext == ".png";
}

}  // namespace

void TForm1::Delay(int ms) {
  TApplication& app = program_.App;
  Clock& clock = app.GetClock();
  const int64_t end = clock.NowMs() + ms;
  for (int64_t now = clock.NowMs(); now < end; now = clock.NowMs()) {
    app.ProcessMessages();
    clock.Sleep(std::min<int64_t>(10, end - now));
  }
}

void TForm1::SetHourglass(bool on) {
  program_.App.Screen().SetCursor(on ? crHourGlass : crDefault);
  SetCursor(on ? crHourGlass : crDefault);
}

void TForm1::StatusLineWith(const std::string& name) {
  Label1.SetCaption(name + " - " + std::to_string(SourceWidth) + "x" + std::to_string(SourceHeight) + " - " +
                    std::to_string(Dpi) + " dpi");
}

void TForm1::ResetPanelPreview(int interval) {
  if (EffectPanelLink* panel = program_.EffectPanel()) {
    panel->CentrePreviewWindow();
    panel->ArmPreview(interval);
  }
}

void TForm1::CentrePanelPreview() {
  if (EffectPanelLink* panel = program_.EffectPanel()) {
    panel->CentrePreviewPan();
    panel->ArmPreview(500);
  }
}

void TForm1::ReadPaneSizes() {
  SourceWidth = Image1.Width();
  SourceHeight = Image1.Height();
  ResultWidth = SourceWidth;
  ResultHeight = SourceHeight;
}

void TForm1::TakeNewPicture(TBitmap&& picture) {
  picture.SetPixelFormat(pf24bit);
  Image2.SetPicture(picture);
  Image1.SetPicture(std::move(picture));
  ShowNaturalSize();
  ReadPaneSizes();
  ResetPanelPreview(500);
}

void TForm1::ClearEffectName() {
  Label4.SetCaption("");
  EffectName.clear();
}

void TForm1::ShowVeil(bool on) {
  // Without translucency the veil would turn the whole window white: the
  // busy strip turns in the window itself instead.
  if (!program_.App.Screen().TranslucentWindows) {
    if (on)
      ShowBusyIndicator();
    else
      HideBusyIndicator();
    return;
  }
  TForm7* veil = program_.Form7Ptr();
  if (!veil) return;
  if (!on) {
    veil->HideVeil();
    return;
  }
  veil->ShowVeil(BoundsRect(), 128);
  program_.App.ProcessMessages();
  veil->Repaint();
}

void TForm1::FitZoom() {
  const bool sourcePane = ScrollBox1.Width() > ScrollBox2.Width();
  const TPaintBox& box = sourcePane ? PaintBox1 : PaintBox2;
  const int w = sourcePane ? SourceWidth : ResultWidth, h = sourcePane ? SourceHeight : ResultHeight;
  if (w <= 0 || h <= 0) return;
  const int fx = box.Width() * 100 / w, fy = box.Height() * 100 / h;
  TrackBar3.SetPosition(std::min({fx, fy, 100}));
}

void TForm1::FinishOpen() {
  ShowVeil(false);
  CenterImages();
  SetHourglass(false);
  if (EffectPanelLink* panel = program_.EffectPanel(); panel && !BatchVisible(program_)) {
    panel->ShowPanelWindow();
    program_.App.ProcessMessages();
  }
}

void TForm1::Openpicture1Click() {
  if (program_.Run.Busy || openingPicture_) return;
  openingPicture_ = true;
  struct Opened {
    bool& opening;
    ~Opened() { opening = false; }
  } opened{openingPicture_};
  TApplication& app = program_.App;
  const int oldDpi = Dpi, oldZoom = TrackBar3.Position();
  CloseIfVisible(program_.Form13Ptr());
  Dpi = 300;
  SetHourglass(true);
  if (TForm* panel = program_.Form4Ptr(); panel && panel->Visible()) {
    // The preview gets a moment to notice the stop before its picture goes.
    program_.Run.StopRequested = true;
    panel->Close();
    app.GetClock().Sleep(1001);
  }
  CloseIfVisible(program_.Form9Ptr());
  app.ProcessMessages();
  ShowNaturalSize();

  OpenPictureDialog1.Filter = "Image files (*.bmp, *.jpg, *.jpeg, *.png)|*.BMP;*.JPG;*.JPEG;*.PNG";
  OpenPictureDialog1.InitialDir = OpenDir;
  std::optional<FileDialogResult> chosen;
  app.NormalizeTopMosts();
  try {
    chosen = app.GetServices().Dialogs->OpenFile(OpenPictureDialog1);
  } catch (...) {
    app.RestoreTopMosts();
    throw;
  }
  app.RestoreTopMosts();

  // A cancelled or failed Open leaves everything as it was, the window
  // included: zoom, veil, pointer and panel come back.
  auto giveUp = [&] {
    Dpi = oldDpi;
    TrackBar3.SetPosition(oldZoom);
    TrackBar3Change();
    FinishOpen();
  };
  if (!chosen) {
    giveUp();
    return;
  }
  PictureFile file;
  try {
    ShowVeil(true);
    Delay(850);
    ShowVeil(false);
    app.ProcessMessages();
    file = ReadPictureFile(chosen->FileName);
    RequireSupportedSize(file.Picture.Width(), file.Picture.Height(), Tr("Open a picture"));
  } catch (...) {
    giveUp();
    throw;
  }
  if (file.Dpi > 0) Dpi = file.Dpi;
  OpenPictureDialog1.FileName = chosen->FileName;
  FreshImage = true;
  TakeNewPicture(std::move(file.Picture));
  OpenDir = FolderOf(chosen->FileName);

  EnableUndo(true);
  ImageName = FileNameOf(chosen->FileName);
  StatusLine();
  SaveToHistory(1);
  ClearEffectName();
  FreshImage = true;
  SaveToHistory(2);
  ShowVeil(false);
  FitZoom();
  FinishOpen();
}

std::optional<TBitmap> TForm1::ReadDroppedOrNamedFile(const std::string& fileName) {
  if (!IsLoadableExtension(LowerExtension(fileName))) return std::nullopt;
  PictureFile file = ReadPictureFile(fileName);
  RequireSupportedSize(file.Picture.Width(), file.Picture.Height(), fileName);
  // A JPEG given this way brings its own resolution too.
  if (file.Dpi > 0) Dpi = file.Dpi;
  return std::move(file.Picture);
}

void TForm1::ShowLoadedPicture(TBitmap&& picture, const std::string& statusName) {
  program_.Run.StopRequested = true;
  CloseIfVisible(program_.Form13Ptr());
  CloseIfVisible(program_.Form9Ptr());
  ShowNaturalSize();
  TakeNewPicture(std::move(picture));
  program_.App.ProcessMessages();
  ReadPaneSizes();
  EnableUndo(true);
  StatusLineWith(statusName);
  CenterImages();
  FreshImage = true;
  ClearEffectName();
  SaveToHistory(1);
  SaveToHistory(2);
}

bool TForm1::LoadImageFile(const std::string& fileName) {
  std::optional<TBitmap> picture = ReadDroppedOrNamedFile(fileName);
  if (!picture) return false;
  OpenPictureDialog1.FileName = fileName;
  ShowLoadedPicture(std::move(*picture), fileName);
  return true;
}

void TForm1::ImageFileDrop(const std::vector<std::string>& files) {
  if (program_.Run.Busy || openingPicture_ || files.empty()) return;
  const std::string& fileName = files.front();
  std::optional<TBitmap> picture = ReadDroppedOrNamedFile(fileName);
  if (picture) {
    // The source as it was goes into the history once more, only now that
    // the new one is sure to replace it.
    SaveToHistory(1);
    OpenPictureDialog1.FileName = fileName;
    ShowLoadedPicture(std::move(*picture), fileName);
  }
  ImageName = kDefaultImageName;
  StatusLine();
  if (TForm* panel = program_.Form4Ptr(); panel && panel->Visible()) program_.EffectPanel()->ArmPreview(500);
}

void TForm1::Colleruneimagedepuislepressepapier1Click() {
  if (program_.Run.Busy || openingPicture_) return;
  if (const TForm9* text = program_.Form9Ptr(); text && text->Visible()) return;
  ClipboardService& clipboard = *program_.App.GetServices().Clipboard;
  std::optional<TBitmap> pasted = clipboard.HasPicture() ? clipboard.GetPicture() : std::nullopt;
  if (pasted) {
    RequireSupportedSize(pasted->Width(), pasted->Height(), Tr("Paste image from clipboard"));
    pasted->SetPixelFormat(pf24bit);
    Image1.SetPicture(std::move(*pasted));
    ImageName = kDefaultImageName;
    EffectName.clear();
  }
  TApplication& app = program_.App;
  app.ProcessMessages();
  Delay(300);
  app.ProcessMessages();
  Delay(200);
  app.ProcessMessages();
  const TBitmap& source = Image1.Picture();
  if (source.Width() != Image2.Picture().Width() || source.Height() != Image2.Picture().Height()) {
    Image2.SetPicture(source);
    FreshImage = true;
    ClearEffectName();
  }
  ShowNaturalSize();
  ReadPaneSizes();
  StatusLine();
  CenterImages();
  SaveToHistory(1);
  SaveToHistory(2);
  if (EffectPanelLink* panel = program_.EffectPanel(); panel && !BatchVisible(program_)) panel->ShowPanelWindow();
  ResetPanelPreview(500);
}

TBitmap TForm1::DownloadImage(const std::string& url) {
  // The main window is not up yet: a window of its own shows what the wait
  // is for and lets the user end it.
  TApplication& app = program_.App;
  TDownloadForm window(url);
  window.Show();
  HttpLimits limits = DownloadLimits;
  limits.KeepGoing = [&] {
    app.ProcessMessages();
    return !window.CancelRequested;
  };
  std::vector<uint8_t> body;
  try {
    body = app.GetServices().Http->Get(url, limits);
  } catch (...) {
    window.Hide();
    throw;
  }
  window.Hide();
  TBitmap picture = DownloadedPicture(body, url);
  RequireSupportedSize(picture.Width(), picture.Height(), url);
  picture.SetPixelFormat(pf24bit);
  return picture;
}

void TForm1::LoadImageatStartup() {
  const std::string argument = program_.FirstArgument();
  if (argument.empty() || argument == "-silent") return;
  std::string scheme = argument.substr(0, 8);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme.rfind("http://", 0) == 0 || scheme == "https://") {
    try {
      TBitmap picture = DownloadImage(argument);
      ShowLoadedPicture(std::move(picture), std::string(kDefaultImageName));
    } catch (const EHttpCancelled&) {
      // The user ended it: the program starts without the picture.
    } catch (const EHttpFailed& e) {
      throw EInOutError(Tr("The picture could not be downloaded:\n{1}\n{2}", {argument, HttpFailureText(e)}));
    }
    return;
  }
  const std::string ext = LowerExtension(argument);
  if (ext == ".amk") {
    // A parameter file: the panel takes its values and shows them.
    if (TForm4* panel = program_.Form4Ptr()) {
      panel->LoadParameters(argument);
      panel->FormActivate();
    }
    return;
  }
  if (IsLoadableExtension(ext) && LoadImageFile(argument)) OpenPictureDialog1.FileName = argument;
}
