#pragma once
// Error classes. Handlers catch Exception and show its message; the
// subclasses let callers tell the kinds apart where the program reacts
// differently (out of memory, a bad number, a broken picture file).
#include <cstring>
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

class EConvertError : public Exception {
  using Exception::Exception;
};
// A text that is no whole number where one was to be read. The message as
// raised is English; the program shows it in its interface language.
class ENotAnInteger : public EConvertError {
 public:
  explicit ENotAnInteger(const std::string& text)
      : EConvertError("'" + text + "' is not a valid integer value"), Text(text) {}
  std::string Text;
};
class EDivByZero : public Exception {
  using Exception::Exception;
};
class ERangeError : public Exception {
  using Exception::Exception;
};
class EOutOfMemory : public Exception {
  using Exception::Exception;
};
class EInvalidGraphic : public Exception {
  using Exception::Exception;
};
class EInOutError : public Exception {
  using Exception::Exception;
};
class ENotImplemented : public Exception {
  using Exception::Exception;
};
// A file larger than any file of its kind, refused before it is read.
class EFileTooLarge : public EInOutError {
  using EInOutError::EInOutError;
};
// A name that stands for something other than a file, refused before it is
// read or written: a named pipe would hold the program in its open until
// something wrote to it, and a device may do anything when opened.
class ENotAFile : public EInOutError {
 public:
  enum class TKind { NamedPipe, Folder, Device, LinkLoop };
  ENotAFile(const std::string& path, TKind kind) : EInOutError(EnglishText(path, kind)), Path(path), Kind(kind) {}
  // The message as raised; the program shows it in its interface language.
  static std::string EnglishText(const std::string& path, TKind kind) {
    switch (kind) {
      case TKind::NamedPipe: return path + ": a named pipe, not a file; it was not opened";
      case TKind::Folder: return path + ": a folder, not a file; it was not opened";
      case TKind::Device: return path + ": a device or a socket, not a file; it was not opened";
      case TKind::LinkLoop: return path + ": a loop of symbolic links that leads to no file; nothing was written";
    }
    return path;
  }
  std::string Path;
  TKind Kind;
};

// A file the system would not open, read or write, with the system's error
// number. The message as raised is English; the program shows it in its
// interface language.
class EFileAccess : public EInOutError {
 public:
  enum class TAction { Open, Read, Write, Replace };
  EFileAccess(const std::string& path, TAction action, int error)
      : EInOutError(path + ": " + EnglishAction(action) + ": " + std::strerror(error)),
        Path(path),
        Action(action),
        Error(error) {}
  static const char* EnglishAction(TAction action) {
    switch (action) {
      case TAction::Open: return "cannot open the file";
      case TAction::Read: return "cannot read the file";
      case TAction::Write: return "cannot write the file";
      case TAction::Replace: return "cannot replace the file";
    }
    return "";
  }
  std::string Path;
  TAction Action;
  int Error;
};

// A picture file that cannot be read, by what is wrong with it. The message
// as raised is English; the program shows it in its interface language.
class EPictureFile : public EInvalidGraphic {
 public:
  enum class TKind {
    Empty,          // no bytes at all
    UnknownFormat,  // no JPEG, PNG, BMP or GIF
    NoPixels,       // a width or height of 0
    TooLarge,       // beyond the columns or rows the program takes
    Unreadable,     // what the format's reader found wrong, in Detail
  };
  EPictureFile(const std::string& path, TKind kind, const std::string& detail, long long width = 0,
               long long height = 0)
      : EInvalidGraphic(path + ": " + detail), Path(path), Kind(kind), Detail(detail), Width(width), Height(height) {}
  std::string Path;
  TKind Kind;
  std::string Detail;
  long long Width, Height;  // for NoPixels and TooLarge
};
