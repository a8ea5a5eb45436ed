#pragma once
// The desktop services on Linux: Qt's dialogs, clipboard, printer and
// browser opening, the user's folders and locale, the wallpaper through the
// desktop's settings tool, HTTP through libcurl. Linux taskbars show no
// progress. Each has its file: qt_dialogs.cpp, qt_clipboard.cpp,
// qt_printer.cpp, qt_browser.cpp, qt_http.cpp; the desktop's folders,
// languages, translucency and wallpaper in qt_desktop_folders.cpp,
// qt_language.cpp, qt_translucency.cpp and qt_wallpaper.cpp; the program's
// name and icon in qt_desktop_identity.cpp.
#include <memory>

#include "platform/ui/services.h"

class TApplication;

class QtDialogs : public DialogService {
 public:
  int MessageBox(const std::string& text, const std::string& caption, int flags) override;
  std::optional<FileDialogResult> OpenFile(const FileDialogOptions& options) override;
  std::optional<FileDialogResult> SaveFile(const FileDialogOptions& options) override;
  std::vector<std::string> OpenFiles(const FileDialogOptions& options) override;
  std::optional<TColor> ChooseColor(TColor initial) override;
  std::optional<std::string> InputQuery(const std::string& caption, const std::string& prompt,
                                        const std::string& value) override;
  std::optional<std::string> SelectFolder(const std::string& title) override;
  std::optional<TFont> ChooseFont(const TFont& initial) override;
};

class QtClipboard : public ClipboardService {
 public:
  bool HasPicture() override;
  std::optional<TBitmap> GetPicture() override;
  void SetPicture(const TBitmap& picture) override;
  void SetText(const std::string& text) override;
};

class QtPrinter : public PrinterService {
 public:
  QtPrinter();
  // A printer that writes its pages into a PDF file (tests). The default
  // printer also writes one, in the documents folder, on a desktop
  // without a print service.
  explicit QtPrinter(const std::string& pdfFile);
  ~QtPrinter() override;
  bool Available() override;
  PrinterPage Page() override;
  // A PDF printer's name is its file's.
  std::string Name() override;
  std::string OutputFile() override;
  bool Landscape() override;
  void SetLandscape(bool landscape) override;
  bool Setup() override;
  void PrintPicture(const std::string& title, const TBitmap& picture, int left, int top, int width,
                    int height) override;

 private:
  struct State;
  State& Ensure();
  // A PDF file of our naming that exists already is never written over:
  // the next print takes a new name, in the documents folder of the time.
  void TakeUnusedPdfFile();
  State* state_;
};

class QtBrowser : public BrowserService {
 public:
  bool OpenUrl(const std::string& url) override;
};

class QTranslator;

class QtDesktop : public DesktopService {
 public:
  QtDesktop();
  ~QtDesktop() override;
  std::string DocumentsFolder() override;
  std::string LocaleName() override;
  bool SetWallpaper(const std::string& path) override;
  std::string ConfigFolder() override;
  // Qt's own translation of the first language installed with Qt, in place
  // of the one loaded before; English where Qt has none.
  void SetDialogLanguage(const std::vector<std::string>& codes) override;
  // Asks the X server whether a compositing manager runs; Wayland always
  // composites, the offscreen platform never shows anything. The start
  // hands the answer to the screen model (TScreen::TranslucentWindows).
  bool ShowsTranslucency();
  // The language whose Qt translation is loaded; "" for none (English).
  const std::string& DialogLanguage() const { return dialogLanguage_; }

 private:
  std::unique_ptr<QTranslator> translator_;
  std::string dialogLanguage_;
};

class CurlHttp : public HttpService {
 public:
  std::vector<uint8_t> Get(const std::string& url, const HttpLimits& limits) override;
};

// All of them, owned together.
struct DesktopServices {
  QtDialogs Dialogs;
  QtClipboard Clipboard;
  QtPrinter Printer;
  QtBrowser Browser;
  CurlHttp Http;
  QtDesktop Desktop;
  NoTaskbar Taskbar;
  StyleService* Styles = nullptr;  // the application's, set by its entry
  Services All() { return Services{&Dialogs, &Clipboard, &Printer, &Browser, &Http, &Desktop, &Taskbar, Styles}; }
};

// The files of the program's icon `id` at each size: those installed into
// the desktop's icon theme beside its files (RESOURCES/../icons/hicolor/
// NxN/apps/ID.png), or, for a program in its build folder, the artwork's
// own (RESOURCES/artwork/icon-N.png); smallest first.
std::vector<std::string> ProgramIconFiles(const std::string& resourceDir, const std::string& id);
// The program as the desktop knows it: its window class `name`, which the
// desktop entry `id` names as its StartupWMClass, and its windows' icon, the
// icon theme's `id` or else the files above.
void SetDesktopIdentity(const std::string& name, const std::string& id, const std::string& resourceDir);
