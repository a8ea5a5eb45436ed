/*
 * Turns picture files into bitmaps and bitmaps into files, and holds the file reading and writing
 * beneath both. Loading opens a regular file, reads it into a buffer in one piece, picks a decoder
 * from the leading bytes and hands it the buffer. Saving encodes the whole picture in memory
 * first, then passes the bytes to a single writer that fills a temporary file and renames it.
 * Failures leave as exceptions carrying the file's name, and descriptors and temporary files are
 * released on the way out.
 */
#include "platform/graphics/codecs.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/arith.h"
#include "platform/core/errors.h"
#include "platform/graphics/codecs_internal.h"

namespace codecs_detail {

// Takes 64-bit sizes so that header values can be checked before they are narrowed to int. Both
// limits are inclusive: 32768 x 15001 passes, 32769 x 1 throws. A negative size counts as holding
// nothing, so a decoder whose format gives the sign a meaning, as DecodeBMP does for height, must
// remove it first.
void CheckPictureSize(int64_t width, int64_t height, const std::string& name) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width <= 0 || height <= 0)
    throw EPictureFile(name, EPictureFile::TKind::NoPixels, "the picture is " + size + " pixels, which holds nothing",
                       width, height);
  if (width > MaxPictureColumns || height > MaxPictureRows)
    throw EPictureFile(name, EPictureFile::TKind::TooLarge,
                       "the picture is " + size + " pixels; the largest supported is " +
                           std::to_string(MaxPictureColumns) + " x " + std::to_string(MaxPictureRows),
                       width, height);
}

// Only reserves: the vector's size stays as it was, and the caller still has to fill or resize it.
// The advice has to come before the first write, since it is meant for pages not yet touched.
void ReserveInLargePages(std::vector<uint8_t>& bytes, size_t size) {
  bytes.reserve(size);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (size < LargeBufferFrom) return;
  const uintptr_t start = reinterpret_cast<uintptr_t>(bytes.data());
  // Rounds the start up and the end down, so that only whole large pages inside the buffer are
  // advised; the masks need LargePageBytes to be a power of two. With 2 MiB pages, a 6 MiB buffer
  // starting at 3 MiB gives 4 MiB to 8 MiB.
  const uintptr_t from = (start + LargePageBytes - 1) & ~(LargePageBytes - 1);
  const uintptr_t to = (start + size) & ~(LargePageBytes - 1);
  // The result is ignored because this is only a hint; the memory works the same without it.
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

// An inch is 0.0254 m, so 3780 pixels per metre give 96.012, rounded to 96. Zero or negative input
// gives 0, which PictureInfo uses for "not stated".
int DpiFromPerMetre(int64_t perMetre) { return perMetre > 0 ? static_cast<int>(Round(perMetre * 0.0254L)) : 0; }
int DpiFromPerCentimetre(int64_t perCentimetre) {
  return perCentimetre > 0 ? static_cast<int>(Round(perCentimetre * 2.54L)) : 0;
}

}  // namespace codecs_detail

using namespace codecs_detail;

// Opens `path` and reads it into the memory room(file size) gives; returns
// the bytes read. Throws EInOutError, or EOutOfMemory when room fails.
template <class Room>
size_t ReadFileInto(const std::string& path, Room room, uint64_t maxBytes = UINT64_MAX);

// Each test checks the size before it looks at the bytes, so a short buffer falls through to
// Unknown. A match covers the signature only; damage further on is left for the decoder to find.
PictureFormat DetectPictureFormat(const uint8_t* data, size_t size) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return PictureFormat::Jpeg;
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return PictureFormat::Png;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
    return PictureFormat::Gif;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return PictureFormat::Bmp;
  return PictureFormat::Unknown;
}

TBitmap DecodePicture(const uint8_t* data, size_t size, const std::string& name, PictureInfo* info,
                      LoadOptions options) {
  if (size == 0) throw EPictureFile(name, EPictureFile::TKind::Empty, "the file is empty");
  PictureInfo found;
  found.Format = DetectPictureFormat(data, size);
  TBitmap bitmap;
  switch (found.Format) {
    case PictureFormat::Jpeg: bitmap = DecodeJPEG(data, size, name, found); break;
    case PictureFormat::Png: bitmap = DecodePNG(data, size, name, found, options); break;
    case PictureFormat::Bmp: bitmap = DecodeBMP(data, size, name, found); break;
    case PictureFormat::Gif: bitmap = DecodeGIF(data, size, name, found); break;
    case PictureFormat::Unknown:
      throw EPictureFile(name, EPictureFile::TKind::UnknownFormat,
                         "not a picture file in a known format (JPEG, PNG, BMP or GIF)");
  }
  // Reached only when decoding succeeded, so after an exception the caller's info is unchanged.
  if (info) *info = found;
  return bitmap;
}

namespace {

// A picture file's bytes: read into memory not cleared first, in large
// pages for large files (see ReserveInLargePages).
class FileBuffer {
 public:
  FileBuffer() = default;
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;
  ~FileBuffer() { std::free(data_); }
  // Call once per buffer: the destructor frees only the block that data_ holds last.
  uint8_t* Allocate(size_t size) {
    if (size >= LargeBufferFrom) return data_ = AllocateInLargePages(size);
    // Asks for at least one byte because malloc(0) may return null, which would pass for running
    // out of memory. An empty file thus reaches DecodePicture and is reported as empty.
    data_ = static_cast<uint8_t*>(std::malloc(std::max<size_t>(size, 1)));
    if (!data_) throw std::bad_alloc();
    return data_;
  }
  const uint8_t* data() const { return data_; }

 private:
  uint8_t* data_ = nullptr;
};

}  // namespace

TBitmap LoadPicture(const std::string& path, PictureInfo* info, LoadOptions options) {
  FileBuffer buffer;
  const size_t size = ReadFileInto(path, [&](size_t n) { return buffer.Allocate(n); });
  return DecodePicture(buffer.data(), size, path, info, options);
}

// The encoder runs to its end before the writer is called, so a picture that fails to encode
// leaves the disk untouched.
void SaveJPEG(const TBitmap& bitmap, const std::string& path, int quality, int dpi) {
  WriteFileAtomically(path, EncodeJPEG(bitmap, quality, dpi));
}
void SavePNG(const TBitmap& bitmap, const std::string& path, int compressionLevel) {
  WriteFileAtomically(path, EncodePNG(bitmap, compressionLevel));
}
void SaveBMP(const TBitmap& bitmap, const std::string& path, int dpi) {
  WriteFileAtomically(path, EncodeBMP(bitmap, dpi));
}

static ENotAFile::TKind KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return ENotAFile::TKind::NamedPipe;
  if (S_ISDIR(mode)) return ENotAFile::TKind::Folder;
  return ENotAFile::TKind::Device;
}

// Opens `path` for reading when it is a regular file, and refuses anything
// else: looked at before the open, so a device is never opened, and again on
// what was opened, without waiting, in case the name changed meanwhile.
// `st` is left holding what was opened.
static int OpenRegularFile(const std::string& path, struct stat& st) {
  // A failed stat is not reported here; the open below then fails too, or succeeds and is checked
  // by fstat.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw ENotAFile(path, KindOf(st.st_mode));
  // O_NONBLOCK keeps the open from waiting for a writer if the name has become a named pipe, and
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw EFileAccess(path, EFileAccess::TAction::Open, errno);
  if (::fstat(fd, &st) != 0) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    throw EFileAccess(path, EFileAccess::TAction::Read, error);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw ENotAFile(path, KindOf(st.st_mode));
  }
  return fd;
}

// Owns the descriptor and closes it on every way out, exceptions included. A copy would close it
// twice.
struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

// Reads up to `size` bytes; fewer when the file ends first.
static size_t ReadUpTo(int fd, uint8_t* bytes, size_t size, const std::string& path) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, bytes + done, size - done);
    // A signal arrived before any data was read; nothing is lost, so try again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFileAccess(path, EFileAccess::TAction::Read, errno);
    if (n == 0) break;  // shrank while we read: keep what is there
    done += static_cast<size_t>(n);
  }
  return done;
}

// `room` is called once with the size fstat gave and must return at least that much memory. Bytes
// added to the file later are not read, and a file that shrank gives a smaller result, so callers
// must go by the returned count.
template <class Room>
size_t ReadFileInto(const std::string& path, Room room, uint64_t maxBytes) {
  struct stat st {};
  const FileCloser file{OpenRegularFile(path, st)};
  if (static_cast<uint64_t>(st.st_size) > maxBytes)
    throw EFileTooLarge(path + ": the file is " + std::to_string(st.st_size) + " bytes, more than the " +
                        std::to_string(maxBytes) + " a file of its kind can hold");
  const size_t size = static_cast<size_t>(st.st_size);
  uint8_t* bytes = nullptr;
  try {
    bytes = room(size);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(path + ": out of memory reading the file");
  }
  return ReadUpTo(file.fd, bytes, size, path);
}

std::vector<uint8_t> ReadFileStart(const std::string& path, size_t count) {
  struct stat st {};
  const FileCloser file{OpenRegularFile(path, st)};
  std::vector<uint8_t> bytes(count);
  // Cuts off the zeroed tail when the file is shorter than `count`.
  bytes.resize(ReadUpTo(file.fd, bytes.data(), count, path));
  return bytes;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t maxBytes) {
  std::vector<uint8_t> bytes;
  bytes.resize(ReadFileInto(
      path,
      [&](size_t n) {
        // Reserving first lets the large-page advice come before resize writes its zeros, and
        // keeps that resize from reallocating. The outer resize then trims to the bytes actually
        // read.
        ReserveInLargePages(bytes, n);
        bytes.resize(n);
        return bytes.data();
      },
      maxBytes));
  return bytes;
}

// The mode a plain new file gets (0666 less the umask); the temporary file
// is created 0600, and a saved picture should not end up private.
static mode_t NewFileMode() {
  // Used when the status file can't be read or has no such line. A mask of 022 gives 0644.
  mode_t mask = 022;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) {
      mask = static_cast<mode_t>(std::strtol(line.c_str() + 6, nullptr, 8));
      break;
    }
  return 0666 & ~mask;
}

// The file a name stands for: through symbolic links (to where they point,
// so that saving over one writes its target and the link stays).
static std::string LinkTarget(const std::string& path) {
  std::filesystem::path at = path;
  std::error_code error;
  for (int hops = 0; std::filesystem::is_symlink(at, error); ++hops) {
    // Renaming over a link of a loop would put a plain file in its place.
    if (hops == 40) throw ENotAFile(path, ENotAFile::TKind::LinkLoop);
    const std::filesystem::path to = std::filesystem::read_symlink(at, error);
    if (error) break;
    // A relative target counts from the link's own folder: /a/link pointing to b/c becomes /a/b/c.
    // A target that doesn't exist ends the loop and is returned, so the save creates it.
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  return at.string();
}

void WriteFileAtomically(const std::string& name, const std::vector<uint8_t>& bytes) {
  if (name.empty()) throw EInOutError("WriteFileAtomically: no file name");
  const std::string path = LinkTarget(name);
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) throw EInOutError(name + ": not a file name");
  // The temporary file sits beside the target because rename can't cross file systems. For
  // /pics/a.png the template is /pics/.a.png.tmp-XXXXXX, and mkstemp replaces the X's in place.
  std::string temp = (folder == "/" ? "" : folder) + "/." + base + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw EFileAccess(name, EFileAccess::TAction::Write, errno);

  int error = 0;
  EFileAccess::TAction action = EFileAccess::TAction::Write;
  size_t done = 0;
  while (error == 0 && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      error = errno;
    else
      done += static_cast<size_t>(n);
  }
  struct stat st {};
  // The rename puts a new file under the name, so an existing target's permission bits are copied
  // over first.
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  // Flushed before the rename, so that after a crash the name doesn't lead to contents that never
  // reached the disk.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // Closed whatever happened before; the first error is the one kept.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) {
    error = errno;
    action = EFileAccess::TAction::Replace;
  }
  if (error != 0) {
    ::unlink(temp.c_str());
    throw EFileAccess(name, action, error);
  }
  // Make the rename itself durable; a failure here loses nothing.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}
