// Pictures going out: Save (also while an effect renders), copy to the
// clipboard and the desktop wallpaper. Files are written whole through a
// temporary file renamed over the target, so a failed save never destroys
// the old file.
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "app/main_window.h"
#include "app/program.h"
#include "panel/dialogs.h"
#include "panel/effect_panel.h"
#include "platform/core/errors.h"
#include "platform/ui/messages.h"
#include "platform/graphics/codecs.h"
#include "platform/graphics/jfif.h"
#include "platform/graphics/picture_io.h"

namespace {

// Compared with ImageName by content, to tell a picture with a file name of its own from one
// without. Cutting four characters off this text would suggest "Artimorphica i", so the save
// commands use it whole.
const char* const kDefaultImageName = "Artimorphica image";
// The order of the entries fixes the meaning of FilterIndex, which counts from 1: 1 is JPG, 2 PNG,
// 3 BMP. WriteResultFile and Saveinprogress1Click rely on these numbers.
const char* const kSaveFilter =
    "JPG Image files (*.jpg, *.jpeg)|*.jpg; *.jpeg|PNG Image files (*.png)|*.png;|BMP Image files (*.bmp)|*.bmp";

// Only the name is folded to lower case, so tail must be given in lower case: ".png" matches
// "VIEW.PNG".
bool EndsWithLower(const std::string& name, const std::string& tail) {
  if (name.size() < tail.size()) return false;
  std::string end = name.substr(name.size() - tail.size());
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
  return end == tail;
}

// ImageName less its last four characters (its extension as a rule).
std::string NameStem(const std::string& imageName) {
  // "photo.jpg" gives "photo". A name of four characters or fewer gives an empty stem, and the
  // suggestion is then built from the fixed words alone.
  return imageName.size() > 4 ? imageName.substr(0, imageName.size() - 4) : std::string();
}

// Asks only whether the path can be found, so a folder counts as well; whether it can be written
// is asked separately.
bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

// Call it before each save dialog: it puts the filter back to JPG, whatever format was picked
// last.
void TForm1::PrepareSaveDialog(const std::string& defaultName) {
  SavePictureDialog1.InitialDir = SaveDir;
  SavePictureDialog1.Filter = kSaveFilter;
  SavePictureDialog1.DefaultExt = "jpg";
  SavePictureDialog1.FilterIndex = 1;
  SavePictureDialog1.FileName = defaultName;
  // The save asks its own question before it replaces a file.
  SavePictureDialog1.OverwritePrompt = false;
}

// Encodes first, then asks, then writes, so a picture that cannot be encoded raises no question
// and touches no file. Returns false only when the user declines to replace a file; failures
// throw. beforeAsking may be empty and runs only when a writable file of that name exists.
bool TForm1::WriteResultFile(const std::string& dialogName, int filterIndex,
                             const std::function<void()>& beforeAsking) {
  const TBitmap& result = Image2.Picture();
  std::string path = dialogName;
  std::vector<uint8_t> bytes;
  if (filterIndex == 2) {
    if (!EndsWithLower(path, ".png")) path += ".png";
    bytes = EncodePNG(result, 3);
  } else if (filterIndex == 3) {
    bytes = EncodeBMP(result);
  } else {
    // Any index other than 2 or 3 ends here, so JPEG is the fallback. A name without the ending
    // gets it: "view" becomes "view.jpg".
    if (!EndsWithLower(path, ".jpg")) path += ".jpg";
    bytes = EncodeJPEG(result, 95);
    // The density goes into the encoded bytes, so it has to follow the encoding.
    StampJfifDensity(bytes, Dpi);
  }
  // Tested after the extension is added, so the question concerns the file that will really be
  // written.
  if (FileExists(path)) {
    // The rename would replace a file the user may not write: refused.
    if (::access(path.c_str(), W_OK) != 0)
      throw EInOutError(path + ": the file is write-protected; it was left as it is");
    if (beforeAsking) beforeAsking();
    TApplication& app = program_.App;
    app.NormalizeTopMosts();
    const int answer = app.MessageBox(program_.Strings.OverwriteQuestion, "?",
                                      MB_OKCANCEL | MB_ICONWARNING | MB_SYSTEMMODAL | MB_TOPMOST | MB_SETFOREGROUND);
    app.RestoreTopMosts();
    if (answer != IDOK) return false;
  }
  WriteFileAtomically(path, bytes);
  return true;
}

// Waiting messages run first because one of them may start or end a render; Busy is read only
// after that.
void TForm1::Savepicture1Click() {
  TApplication& app = program_.App;
  app.ProcessMessages();
  if (program_.Run.Busy) return;
  TForm* panel = program_.Form4Ptr();
  const bool panelShown = panel && panel->Visible();
  if (panelShown) {
    // Full transparency takes the panel out of sight without closing it, so it stays a visible
    // window to the rest of the program.
    panel->SetAlphaBlend(true);
    panel->SetAlphaBlendValue(0);
  }
  // Its destructor brings the panel back on each way out: saved, cancelled or thrown.
  struct RestorePanel {
    TForm1& main;
    TForm* panel;
    bool shown;
    ~RestorePanel() {
      if (panel) {
        if (shown) panel->Show();
        panel->SetAlphaBlendValue(255);
        panel->SetAlphaBlend(false);
      }
      main.Activate();
    }
  } restore{*this, panel, panelShown};

  TrackBar3.SetPosition(100);
  // "photo.jpg" is offered as "photo_Artimorphica.jpg", so accepting the suggestion does not aim
  // at the source's own name.
  PrepareSaveDialog(!ImageName.empty() && ImageName != kDefaultImageName ? NameStem(ImageName) + "_Artimorphica.jpg"
                                                                         : std::string(kDefaultImageName) + ".jpg");
  app.ProcessMessages();
  // A window manager without compositing shows the transparent panel as it
  // is: with the top-most windows lowered the dialog comes above it.
  const std::optional<FileDialogResult> chosen =
      app.WithTopMostsLowered([&] { return app.GetServices().Dialogs->SaveFile(SavePictureDialog1); });
  if (chosen) {
    SavePictureDialog1.FileName = chosen->FileName;
    WriteResultFile(chosen->FileName, chosen->FilterIndex, nullptr);
  }
  SaveDir = FolderOf(SavePictureDialog1.FileName);
}

// Has no test of Busy, since it is meant to run during a render, and writes Image2 as it stands at
// that moment.
void TForm1::Saveinprogress1Click() {
  TApplication& app = program_.App;
  app.NormalizeTopMosts();
  struct Restore {
    TApplication& app;
    ~Restore() { app.RestoreTopMosts(); }
  } restore{app};
  const std::string percent = std::to_string(ProgressBar1.Position());
  // At 40 percent "photo.jpg" is offered as "Artimorphica 40 photo.jpg", so saves at different
  // stages get different names.
  PrepareSaveDialog(!ImageName.empty() && ImageName != kDefaultImageName
                        ? "Artimorphica " + percent + " " + NameStem(ImageName) + ".jpg"
                        : std::string(kDefaultImageName) + " " + percent + ".jpg");
  const std::optional<FileDialogResult> chosen = app.GetServices().Dialogs->SaveFile(SavePictureDialog1);
  if (chosen) {
    SavePictureDialog1.FileName = chosen->FileName;
    // For JPG alone the panel closes before the overwrite question; with a new file name it stays
    // open.
    WriteResultFile(chosen->FileName, chosen->FilterIndex, [&] {
      if (TForm* panel = program_.Form4Ptr(); panel && panel->Visible() && chosen->FilterIndex == 1) panel->Close();
    });
  }
  SaveDir = FolderOf(SavePictureDialog1.FileName);
}

void TForm1::Copierledessindanslepressepapier1Click() {
  if (program_.Run.Busy) return;
  if (const TForm* text = program_.Form9Ptr(); text && text->Visible()) return;
  ShowNaturalSize();
  // Delay handles messages while it waits, so the window can redraw at natural size before the
  // copy.
  Delay(200);
  program_.App.GetServices().Clipboard->SetPicture(Image2.Picture());
  Delay(500);
}

void TForm1::EnregistrerenfonddcranWindows1Click() {
  if (program_.Run.Busy) return;
  TApplication& app = program_.App;
  DesktopService& desktop = *app.GetServices().Desktop;
  const std::string path = desktop.DocumentsFolder() + "/Artimorphica.bmp";
  // The desktop is given a path and not a picture, so the file must exist before SetWallpaper. The
  // name is fixed: each use replaces the previous wallpaper file without asking.
  SaveBMP(Image2.Picture(), path);
  app.ProcessMessages();
  Delay(500);
  if (!desktop.SetWallpaper(path))
    app.ShowMessage(
        Tr("The picture was saved as {1}, but no known desktop (GNOME, Cinnamon, KDE Plasma or XFCE) took "
           "it as its wallpaper.",
           {path}));
}
