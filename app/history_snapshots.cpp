#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/history.h"
#include "platform/core/errors.h"
#include "platform/graphics/codecs.h"

namespace {

// The workers still running. Never destroyed: a worker ends after the
// statics of a program that did not wait for it.
class RunningWorkers {
 public:
  static RunningWorkers& Instance() {
    static RunningWorkers* workers = new RunningWorkers;
    return *workers;
  }
  void Started() {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  void Ended() {
    std::lock_guard lock(mutex_);
    if (--running_ == 0) idle_.notify_all();
  }
  void WaitForAll() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return running_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
};

// A task on a thread of its own whose future does not wait for it when
// dropped: an abandoned prefetch never holds up the window.
template <class F>
auto RunDetached(F work) {
  using Result = decltype(work());
  std::packaged_task<Result()> task(std::move(work));
  std::future<Result> result = task.get_future();
  RunningWorkers::Instance().Started();
  std::thread([task = std::move(task)]() mutable {
    task();
    RunningWorkers::Instance().Ended();
  }).detach();
  return result;
}

// Copies handed to the encoder come back here once encoded: copying into
// memory already mapped costs a fraction of faulting in fresh pages.
class SparePictures {
 public:
  TBitmap CopyOf(const TBitmap& picture) {
    TBitmap copy;
    {
      std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        copy = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    copy.Assign(picture);
    return copy;
  }
  void GiveBack(TBitmap&& picture) {
    std::lock_guard lock(mutex_);
    if (spare_.size() < kKept) spare_.push_back(std::move(picture));
  }

 private:
  static constexpr size_t kKept = 2;
  std::mutex mutex_;
  std::vector<TBitmap> spare_;
};

SparePictures& Spares() {
  static SparePictures* spares = new SparePictures;  // outlives the workers
  return *spares;
}

TBitmap DecodeShot(const std::vector<uint8_t>& jpeg) {
  return DecodePicture(jpeg.data(), jpeg.size(), "the undo history");
}

}  // namespace

Snapshot::Snapshot(std::vector<uint8_t> jpeg) {
  std::promise<std::vector<uint8_t>> ready;
  ready.set_value(std::move(jpeg));
  state_ = std::make_shared<const std::shared_future<std::vector<uint8_t>>>(ready.get_future().share());
}

Snapshot Snapshot::Encode(const TBitmap& picture, int quality, int64_t workerPixels) {
  if (picture.Empty()) throw EInvalidGraphic("EncodeJPEG: the picture is empty");
  if (static_cast<int64_t>(picture.Width()) * picture.Height() < workerPixels)
    return Snapshot(EncodeJPEG(picture, quality));
  Snapshot shot;
  shot.onWorker_ = true;
  shot.state_ = std::make_shared<const std::shared_future<std::vector<uint8_t>>>(
      RunDetached([copy = Spares().CopyOf(picture), quality]() mutable {
        std::vector<uint8_t> jpeg = EncodeJPEG(copy, quality);
        Spares().GiveBack(std::move(copy));
        return jpeg;
      }).share());
  return shot;
}

void WaitForSnapshotWorkers() { RunningWorkers::Instance().WaitForAll(); }

const std::vector<uint8_t>& Snapshot::Jpeg() const {
  if (!state_) throw EInvalidGraphic("the undo history: the snapshot is missing");
  return state_->get();
}

TBitmap Snapshot::Decode() const { return DecodeShot(Jpeg()); }

std::shared_future<std::vector<uint8_t>> Snapshot::Future() const {
  if (!state_) throw EInvalidGraphic("the undo history: the snapshot is missing");
  return *state_;
}

void SnapshotPrefetch::Start(const Snapshot& shot) {
  if (shot.Id() == id_ && picture_.valid()) return;
  id_ = shot.Id();
  // The worker waits on a future of its own.
  picture_ = RunDetached([bytes = shot.Future()] { return DecodeShot(bytes.get()); });
}

TBitmap SnapshotPrefetch::Take(const Snapshot& shot) {
  if (shot.Id() == id_ && picture_.valid()) {
    id_ = nullptr;
    return picture_.get();
  }
  return shot.Decode();
}
