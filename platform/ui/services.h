#pragma once
// What the program asks of the desktop beyond its own windows. Each
// service has a Linux form (platform/qt) and a recording fake (fakes.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/errors.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

// Message box buttons, icons and modes, and the answers.
constexpr int MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4;
constexpr int MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40;
constexpr int MB_SYSTEMMODAL = 0x1000, MB_SETFOREGROUND = 0x10000, MB_TOPMOST = 0x40000;
constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;

struct FileDialogOptions {
  std::string Title;
  std::string InitialDir;
  std::string FileName;
  // "Description|*.jpg;*.jpeg|Description|*.png", as the forms give it.
  std::string Filter;
  int FilterIndex = 1;  // 1-based
  std::string DefaultExt;
  // A save dialog asks before a file that exists is chosen; off where the
  // program asks its own question, so that the user is asked once.
  bool OverwritePrompt = true;
};

// Where a file dialog opens: a file name that carries its own folder wins,
// as the dialogs remember the last file chosen; a bare name starts in
// InitialDir.
std::string FileDialogStartPath(const FileDialogOptions& options);

struct FileDialogResult {
  std::string FileName;
  int FilterIndex = 1;
};

class DialogService {
 public:
  virtual ~DialogService() = default;
  // A modal box; returns IDOK, IDCANCEL, IDYES or IDNO.
  virtual int MessageBox(const std::string& text, const std::string& caption, int flags) = 0;
  virtual std::optional<FileDialogResult> OpenFile(const FileDialogOptions& options) = 0;
  virtual std::optional<FileDialogResult> SaveFile(const FileDialogOptions& options) = 0;
  // An open dialog where several files can be chosen: every chosen file in
  // the dialog's order, none when cancelled.
  virtual std::vector<std::string> OpenFiles(const FileDialogOptions& options) = 0;
  // The colour picker, starting from `initial`.
  virtual std::optional<TColor> ChooseColor(TColor initial) = 0;
  // A one-line input box proposing `value`; nothing when cancelled.
  virtual std::optional<std::string> InputQuery(const std::string& caption, const std::string& prompt,
                                                const std::string& value) = 0;
  // The folder picker; the chosen folder without a final "/", nothing when
  // cancelled.
  virtual std::optional<std::string> SelectFolder(const std::string& title) = 0;
  // The font picker, starting from `initial`: the chosen font's name, size
  // (in points, Height 0) and style; its colour and angle stay `initial`'s.
  virtual std::optional<TFont> ChooseFont(const TFont& initial) = 0;
};

class ClipboardService {
 public:
  virtual ~ClipboardService() = default;
  virtual bool HasPicture() = 0;
  // The picture on the clipboard as pf24bit; nothing when there is none.
  virtual std::optional<TBitmap> GetPicture() = 0;
  virtual void SetPicture(const TBitmap& picture) = 0;
  virtual void SetText(const std::string& text) = 0;
};

struct PrinterPage {
  int Width = 0;  // printable pixels
  int Height = 0;
  int DpiX = 0;
  int DpiY = 0;
};

class PrinterService {
 public:
  virtual ~PrinterService() = default;
  // False when the system has no printer.
  virtual bool Available() = 0;
  virtual PrinterPage Page() = 0;
  // The selected printer's name.
  virtual std::string Name() = 0;
  // The file the next print writes when the printer writes files (a PDF
  // file on a desktop without a print service); empty for a real printer.
  virtual std::string OutputFile() = 0;
  virtual bool Landscape() = 0;
  virtual void SetLandscape(bool landscape) = 0;
  // The printer set-up dialog; false when cancelled.
  virtual bool Setup() = 0;
  // One document of one page: `picture` drawn into `target` (page pixels).
  virtual void PrintPicture(const std::string& title, const TBitmap& picture, int left, int top, int width,
                            int height) = 0;
};

class BrowserService {
 public:
  virtual ~BrowserService() = default;
  // Opens a web address in the user's browser; false when none could.
  virtual bool OpenUrl(const std::string& url) = 0;
};

// A transfer ends when the answer grows past MaxBytes, when connecting
// takes longer than its time-out, when no byte has come for StallSeconds,
// when the whole transfer has taken TimeoutSeconds (0: no such limit), or
// when KeepGoing answers false. KeepGoing is asked on the calling thread
// every few tens of milliseconds while the answer is awaited, so a caller
// can keep its window alive meanwhile.
struct HttpLimits {
  int64_t MaxBytes = int64_t{256} << 20;
  int ConnectTimeoutSeconds = 15;
  int StallSeconds = 30;
  int TimeoutSeconds = 0;
  // The answer's first MaxBytes are all that is wanted: the transfer ends
  // there and gives them, rather than failing as too large.
  bool FirstBytesOnly = false;
  std::function<bool()> KeepGoing;
};

// The transfer was ended by KeepGoing.
class EHttpCancelled : public EInOutError {
  using EInOutError::EInOutError;
};

// A transfer that failed, with what went wrong in a form a window can put
// in the user's language; the message stays the full English account.
enum class HttpFailure {
  UnknownHost,   // Detail: the host name
  NoConnection,  // Detail: the host name
  TimedOut,      // Detail: the host name
  ServerError,   // Detail: the HTTP status, "404"
  Other,         // Detail: the transfer library's own short reason
};
class EHttpFailed : public EInOutError {
 public:
  EHttpFailed(const std::string& message, HttpFailure kind, std::string detail)
      : EInOutError(message), Kind(kind), Detail(std::move(detail)) {}
  HttpFailure Kind;
  std::string Detail;
};

// Only http:// and https:// addresses go out (any case of the scheme).
bool HttpAddressAllowed(const std::string& url);

class HttpService {
 public:
  virtual ~HttpService() = default;
  // The body of a GET; only http:// and https:// addresses. Throws
  // EHttpFailed naming the address and the reason on any failure but a
  // cancel.
  virtual std::vector<uint8_t> Get(const std::string& url, const HttpLimits& limits = {}) = 0;
};

class DesktopService {
 public:
  virtual ~DesktopService() = default;
  virtual std::string DocumentsFolder() = 0;
  // The user's locale name, as "fr_FR".
  virtual std::string LocaleName() = 0;
  // Makes the picture file the desktop background; false when it could not.
  virtual bool SetWallpaper(const std::string& path) = 0;
  // Folder of the program's own settings; empty when there is none.
  virtual std::string ConfigFolder() = 0;
  // The desktop's own texts in the program's dialogs (the buttons, the
  // file, colour, font and print dialogs) in the first of these languages
  // that the desktop has them for ("de", "pt_BR"); with none, English.
  virtual void SetDialogLanguage(const std::vector<std::string>& codes) = 0;
};

// The look of every window, by the style's name.
class StyleService {
 public:
  virtual ~StyleService() = default;
  // Applies the named style to all windows; false when there is no style
  // of that name or its files cannot be read (the look stays as it was).
  virtual bool SetStyle(const std::string& name) = 0;
};

enum class TaskbarState { NoProgress, Normal };

class TaskbarService {
 public:
  virtual ~TaskbarService() = default;
  // Whether the desktop offers progress on the program's taskbar button.
  virtual bool Available() = 0;
  virtual void SetProgressState(TaskbarState state) = 0;
  virtual void SetProgressValue(uint64_t completed, uint64_t total) = 0;
};

// The services the application hands out; all must be set.
struct Services {
  DialogService* Dialogs = nullptr;
  ClipboardService* Clipboard = nullptr;
  PrinterService* Printer = nullptr;
  BrowserService* Browser = nullptr;
  HttpService* Http = nullptr;
  DesktopService* Desktop = nullptr;
  TaskbarService* Taskbar = nullptr;
  StyleService* Styles = nullptr;
};

// The taskbar of desktops that offer no progress (Linux).
class NoTaskbar : public TaskbarService {
 public:
  bool Available() override { return false; }
  void SetProgressState(TaskbarState) override {}
  void SetProgressValue(uint64_t, uint64_t) override {}
};
