#pragma once
// Error classes. Handlers catch Exception and show its message; the
// subclasses let callers tell the kinds apart where the program reacts
// differently (out of memory, a bad number, a broken picture file).
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

class EConvertError : public Exception { using Exception::Exception; };
class EDivByZero : public Exception { using Exception::Exception; };
class ERangeError : public Exception { using Exception::Exception; };
class EOutOfMemory : public Exception { using Exception::Exception; };
class EInvalidGraphic : public Exception { using Exception::Exception; };
class EInOutError : public Exception { using Exception::Exception; };
class ENotImplemented : public Exception { using Exception::Exception; };
// A file larger than any file of its kind, refused before it is read.
class EFileTooLarge : public EInOutError { using EInOutError::EInOutError; };
