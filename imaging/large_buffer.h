#pragma once
// Bytes for a whole-picture table, not cleared; on Linux in large pages
// where the system gives them: fewer page faults when first written and
// fewer address-translation misses when read far apart.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/errors.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

class LargeBuffer {
 public:
  LargeBuffer() = default;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;
  ~LargeBuffer() { Free(); }

  // `routine` names the caller in the error when memory runs out.
  void Allocate(size_t size, const char* routine) {
    Free();
    constexpr size_t kPage = size_t{2} << 20;
    const size_t rounded = (size + kPage - 1) / kPage * kPage;
    data_ = static_cast<uint8_t*>(std::aligned_alloc(kPage, rounded));
    if (data_ == nullptr) throw EOutOfMemory(std::string(routine) + ": out of memory for a table of the picture");
#if defined(__linux__)
    madvise(data_, rounded, MADV_HUGEPAGE);
#endif
    size_ = size;
  }
  void Free() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
  }
  bool Empty() const { return data_ == nullptr; }
  size_t Size() const { return size_; }
  uint8_t& operator[](size_t i) { return data_[i]; }
  const uint8_t& operator[](size_t i) const { return data_[i]; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};
