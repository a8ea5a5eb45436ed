#pragma once
// Recording stand-ins for the desktop services, for headless tests: each
// remembers what the program asked and answers from a script.
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/ui/services.h"

class ScriptedDialogs : public DialogService {
 public:
  struct Box {
    std::string Text;
    std::string Caption;
    int Flags = 0;
    int Answer = 0;
  };
  // Every box shown, in order.
  std::vector<Box> Boxes;
  // Answers for the next boxes; with none left a box gets its first button
  // (OK, or Yes).
  std::deque<int> Answers;
  // Runs while a box shows (a test may check the program's state then).
  std::function<void(const Box&)> OnBox;
  std::vector<FileDialogOptions> FileDialogs;
  // Runs while an open or save dialog shows.
  std::function<void(const FileDialogOptions&)> OnFileDialog;
  // Answers of the next file dialogs; with none left a dialog is cancelled.
  std::deque<std::optional<FileDialogResult>> FileAnswers;
  std::deque<std::optional<TColor>> ColorAnswers;
  struct Input {
    std::string Caption, Prompt, Value;
  };
  // Input boxes shown, and the answers of the next ones (cancelled when
  // none is left).
  std::vector<Input> Inputs;
  // Answers of the next several-files dialogs (recorded in FileDialogs).
  std::deque<std::vector<std::string>> FilesAnswers;
  std::deque<std::optional<std::string>> InputAnswers;
  std::vector<std::string> FolderTitles;
  std::deque<std::optional<std::string>> FolderAnswers;
  // The fonts each font dialog started from, and the answers of the next
  // ones; with none left a dialog is cancelled.
  std::vector<TFont> FontDialogs;
  std::deque<std::optional<TFont>> FontAnswers;

  std::vector<std::string> Texts() const;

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

class RecordingClipboard : public ClipboardService {
 public:
  std::optional<TBitmap> Picture;
  std::string Text;
  int SetPictureCalls = 0;
  bool HasPicture() override { return Picture.has_value(); }
  std::optional<TBitmap> GetPicture() override { return Picture; }
  void SetPicture(const TBitmap& picture) override;
  void SetText(const std::string& text) override { Text = text; }
};

class RecordingPrinter : public PrinterService {
 public:
  bool HasPrinter = true;
  PrinterPage PageInfo{4960, 7016, 600, 600};
  bool SetupAnswer = true;
  struct Job {
    std::string Title;
    TBitmap Picture;
    TRect Target;
  };
  std::vector<Job> Jobs;
  std::string PrinterName = "Office printer";
  // A printer that writes files: the file of the next print.
  std::string File;
  bool IsLandscape = false;
  // A printer that cannot start: each print fails as the desktop's does.
  bool Fails = false;
  bool Available() override { return HasPrinter; }
  PrinterPage Page() override { return PageInfo; }
  std::string Name() override { return PrinterName; }
  std::string OutputFile() override { return File; }
  bool Landscape() override { return IsLandscape; }
  // The page turns with the orientation.
  void SetLandscape(bool landscape) override {
    if (landscape != IsLandscape) std::swap(PageInfo.Width, PageInfo.Height);
    IsLandscape = landscape;
  }
  bool Setup() override { return SetupAnswer; }
  void PrintPicture(const std::string& title, const TBitmap& picture, int left, int top, int width,
                    int height) override;
};

class RecordingBrowser : public BrowserService {
 public:
  std::vector<std::string> Opened;
  bool Answer = true;
  bool OpenUrl(const std::string& url) override {
    Opened.push_back(url);
    return Answer;
  }
};

class FakeHttp : public HttpService {
 public:
  // Address -> body; an address not listed fails as a server's 404.
  std::map<std::string, std::vector<uint8_t>> Bodies;
  // Address -> how it fails (before any body is looked up).
  std::map<std::string, EHttpFailed> Failures;
  // An address here never answers: Get asks limits.KeepGoing, running
  // Waiting before each time, until it says no (EHttpCancelled) or
  // `SilentRounds` have passed (then the time-out's EInOutError).
  std::set<std::string> Silent;
  std::function<void()> Waiting;
  int SilentRounds = 1000;
  std::vector<std::string> Requests;
  // How many times an answer lets the caller's wait callback run first.
  int WaitRounds = 0;
  std::vector<uint8_t> Get(const std::string& url, const HttpLimits& limits) override;
};

class FakeDesktop : public DesktopService {
 public:
  std::string Documents = "/tmp";
  std::string Locale = "en_US";
  // No folder: the program keeps no settings file (tests that look at it
  // name a folder of their own).
  std::string Config;
  bool WallpaperAnswer = true;
  std::vector<std::string> Wallpapers;
  std::string DocumentsFolder() override { return Documents; }
  std::string LocaleName() override { return Locale; }
  bool SetWallpaper(const std::string& path) override {
    Wallpapers.push_back(path);
    return WallpaperAnswer;
  }
  std::string ConfigFolder() override { return Config; }
  // Every language list the program asked for, in order.
  std::vector<std::vector<std::string>> DialogLanguages;
  void SetDialogLanguage(const std::vector<std::string>& codes) override { DialogLanguages.push_back(codes); }
};

class RecordingTaskbar : public TaskbarService {
 public:
  bool HasProgress = false;
  std::vector<TaskbarState> States;
  std::vector<uint64_t> Values;
  bool Available() override { return HasProgress; }
  void SetProgressState(TaskbarState state) override { States.push_back(state); }
  void SetProgressValue(uint64_t completed, uint64_t total) override { Values.push_back(completed * 100 / total); }
};

class RecordingStyles : public StyleService {
 public:
  // The names asked for, in order; a name in Missing is refused.
  std::vector<std::string> Applied;
  std::vector<std::string> Missing;
  bool SetStyle(const std::string& name) override;
};

struct FakeServices {
  ScriptedDialogs Dialogs;
  RecordingClipboard Clipboard;
  RecordingPrinter Printer;
  RecordingBrowser Browser;
  FakeHttp Http;
  FakeDesktop Desktop;
  RecordingTaskbar Taskbar;
  RecordingStyles Styles;
  Services All() { return Services{&Dialogs, &Clipboard, &Printer, &Browser, &Http, &Desktop, &Taskbar, &Styles}; }
};
