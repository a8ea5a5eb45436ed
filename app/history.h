#pragma once
// The snapshots of the undo history: pictures held as JPEG in memory.
// Large pictures are encoded on a worker thread, so recording one costs
// the window only a copy; the picture an Undo would bring back next is
// decoded ahead on a worker too.
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

#include "platform/graphics/bitmap.h"

class Snapshot {
 public:
  Snapshot() = default;
  // Bytes already encoded.
  explicit Snapshot(std::vector<uint8_t> jpeg);
  // JPEG at `quality`; pictures of `workerPixels` or more are encoded on a
  // worker thread. An empty picture raises the encoder's error at once.
  static Snapshot Encode(const TBitmap& picture, int quality, int64_t workerPixels);
  // The encoded bytes; waits for the worker, and raises its error.
  const std::vector<uint8_t>& Jpeg() const;
  TBitmap Decode() const;
  bool OnWorker() const { return onWorker_; }
  const void* Id() const { return state_.get(); }
  // A future of its own for a worker that waits for the bytes.
  std::shared_future<std::vector<uint8_t>> Future() const;
  // The bytes' one shared state, which copies of the snapshot share.
  std::shared_ptr<const std::shared_future<std::vector<uint8_t>>> Shared() const { return state_; }

 private:
  std::shared_ptr<const std::shared_future<std::vector<uint8_t>>> state_;
  bool onWorker_ = false;
};

// Until every snapshot worker, encoding or decoding ahead, has ended. The
// program waits for them before it exits: a worker still encoding while the
// process takes down its libraries would bring it down.
void WaitForSnapshotWorkers();

// One picture decoded ahead on a worker.
class SnapshotPrefetch {
 public:
  // Starts decoding `shot` unless it is the one already under way.
  void Start(const Snapshot& shot);
  // `shot` decoded: the prefetched picture when it is that one's, else
  // decoded now. Raises the decoder's error.
  TBitmap Take(const Snapshot& shot);
  // Until the decode under way has finished (benchmarks).
  void Wait() const {
    if (picture_.valid()) picture_.wait();
  }

 private:
  const void* id_ = nullptr;
  std::future<TBitmap> picture_;
};
