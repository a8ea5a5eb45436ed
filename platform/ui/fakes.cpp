/*
 * Plays scripted answers back to the program in place of real dialogs, clipboard, printer,
 * downloads and styles, and records what was asked. A test fills the answer queues and tables
 * first, runs the program, then reads the records. Dialog answers leave the front of their queue
 * one per call, so their order must match the order in which the program asks. Downloads are
 * looked up by address instead, and repeat the same result on each request.
 */
#include "platform/ui/fakes.h"

#include <stdexcept>

#include "platform/core/errors.h"

std::vector<std::string> ScriptedDialogs::Texts() const {
  std::vector<std::string> texts;
  for (const Box& b : Boxes) texts.push_back(b.Text);
  return texts;
}

// The answer is fixed before OnBox runs, so an answer queued by that handler serves a later box.
int ScriptedDialogs::MessageBox(const std::string& text, const std::string& caption, int flags) {
  int answer;
  if (!Answers.empty()) {
    answer = Answers.front();
    Answers.pop_front();
  } else {
    // The low four bits hold the button set and the icon bits lie above them: MB_YESNO with a
    // question icon is 0x24, which masks to 4.
    const int buttons = flags & 0xF;
    answer = buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
  }
  Boxes.push_back(Box{text, caption, flags, answer});
  if (OnBox) OnBox(Boxes.back());
  return answer;
}

std::optional<FileDialogResult> ScriptedDialogs::OpenFile(const FileDialogOptions& options) {
  FileDialogs.push_back(options);
  // Runs before the queue is checked, so the handler can still supply the answer to this very
  // dialog.
  if (OnFileDialog) OnFileDialog(options);
  if (FileAnswers.empty()) return std::nullopt;
  auto answer = FileAnswers.front();
  FileAnswers.pop_front();
  return answer;
}

std::optional<FileDialogResult> ScriptedDialogs::SaveFile(const FileDialogOptions& options) {
  // Open and save dialogs share one record and one answer queue, so a script must interleave their
  // answers in call order.
  return OpenFile(options);
}

std::optional<TColor> ScriptedDialogs::ChooseColor(TColor) {
  if (ColorAnswers.empty()) return std::nullopt;
  auto answer = ColorAnswers.front();
  ColorAnswers.pop_front();
  return answer;
}

namespace {

template <class T>
std::optional<T> NextAnswer(std::deque<std::optional<T>>& answers) {
  // An empty queue and a queued nullopt both read as a cancel, but only the latter uses up an
  // entry.
  if (answers.empty()) return std::nullopt;
  std::optional<T> answer = answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace

std::vector<std::string> ScriptedDialogs::OpenFiles(const FileDialogOptions& options) {
  FileDialogs.push_back(options);
  if (OnFileDialog) OnFileDialog(options);
  if (FilesAnswers.empty()) return {};
  std::vector<std::string> answer = FilesAnswers.front();
  FilesAnswers.pop_front();
  return answer;
}

std::optional<std::string> ScriptedDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                                                       const std::string& value) {
  Inputs.push_back(Input{caption, prompt, value});
  return NextAnswer(InputAnswers);
}

std::optional<std::string> ScriptedDialogs::SelectFolder(const std::string& title) {
  FolderTitles.push_back(title);
  return NextAnswer(FolderAnswers);
}

std::optional<TFont> ScriptedDialogs::ChooseFont(const TFont& initial) {
  FontDialogs.push_back(initial);
  return NextAnswer(FontAnswers);
}

void RecordingClipboard::SetPicture(const TBitmap& picture) {
  ++SetPictureCalls;
  Picture = picture;
}

void RecordingPrinter::PrintPicture(const std::string& title, const TBitmap& picture, int left, int top, int width,
                                    int height) {
  // Thrown before the job is recorded, so a failed print leaves Jobs unchanged.
  if (Fails) throw std::runtime_error("Print: the printer could not start " + title);
  Jobs.push_back(Job{title, picture, Bounds(left, top, width, height)});
}

namespace {

// The host part of an address, as the desktop's transfer names it.
std::string HostOf(const std::string& url) {
  const size_t start = url.find("://");
  const size_t from = start == std::string::npos ? 0 : start + 3;
  // Searching from past the scheme keeps its own colon and slashes from ending the host. With no
  // delimiter found, the oversized count makes substr run to the end.
  return url.substr(from, url.find_first_of("/:?#", from) - from);
}

}  // namespace

// The request is recorded first, so cancelled and failed ones count too. Silent wins over
// Failures, and Failures over Bodies.
std::vector<uint8_t> FakeHttp::Get(const std::string& url, const HttpLimits& limits) {
  Requests.push_back(url);
  if (limits.KeepGoing)
    for (int i = 0; i < WaitRounds; ++i)
      if (!limits.KeepGoing()) throw EHttpCancelled("Get " + url + ": cancelled");
  if (Silent.count(url)) {
    for (int round = 0; round < SilentRounds; ++round) {
      if (Waiting) Waiting();
      // Without a KeepGoing callback nothing can cancel, and the loop runs all SilentRounds into
      // the time-out.
      if (limits.KeepGoing && !limits.KeepGoing()) throw EHttpCancelled("Get " + url + ": cancelled");
    }
    throw EHttpFailed(
        "Get " + url + ": the download did not end within " + std::to_string(limits.TimeoutSeconds) + " seconds",
        HttpFailure::TimedOut, HostOf(url));
  }
  if (auto failure = Failures.find(url); failure != Failures.end()) throw failure->second;
  auto it = Bodies.find(url);
  if (it == Bodies.end()) throw EHttpFailed("Get " + url + ": not found", HttpFailure::ServerError, "404");
  // A body of exactly MaxBytes passes whole. With a limit of 4, a 10-byte body yields its first 4
  // bytes if FirstBytesOnly is set, and otherwise fails.
  if (static_cast<int64_t>(it->second.size()) > limits.MaxBytes) {
    if (!limits.FirstBytesOnly) throw EHttpFailed("Get " + url + ": too large", HttpFailure::Other, "too large");
    return std::vector<uint8_t>(it->second.begin(), it->second.begin() + limits.MaxBytes);
  }
  return it->second;
}

bool RecordingStyles::SetStyle(const std::string& name) {
  // Refused names are recorded as well, so Applied lists requests, not successes.
  Applied.push_back(name);
  for (const std::string& m : Missing)
    if (m == name) return false;
  return true;
}
