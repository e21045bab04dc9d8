#pragma once
// A writer beside the window thread, for a value that is rewritten often
// and of which only the newest matters (the remaining time a counting clock
// publishes): the window thread hands each write over and goes on at once;
// the writer's thread does the writes one after another, and a write handed
// over while another runs waits in one place, where the next one handed
// over replaces it. Whatever the disk does, the window thread never waits
// for it. The thread starts with the first write handed over.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::system {

class NewestWriter {
 public:
  NewestWriter() = default;
  NewestWriter(const NewestWriter&) = delete;
  NewestWriter& operator=(const NewestWriter&) = delete;
  ~NewestWriter() { stop(); }

  // Hands `write` to the writer's thread; a write handed over before that
  // has not begun yet is dropped. `write` must not throw. After stop()
  // nothing more is written.
  void hand(std::function<void()> write) {
    {
      const std::lock_guard lock(mutex_);
      if (stopped_) return;
      pending_ = std::move(write);
      if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
  }

  // Drops the write that has not begun and waits for the one under way:
  // nothing handed over before this call is written after it returns, so
  // what the caller writes next is not overtaken by an older value.
  void drop_pending() {
    std::unique_lock lock(mutex_);
    pending_ = nullptr;
    idle_.wait(lock, [this] { return !writing_; });
  }

  // Waits until every write handed over so far is done, the newest
  // included.
  void finish() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !writing_ && !pending_; });
  }

  // Whether a write waits to begin.
  bool has_pending() const {
    const std::lock_guard lock(mutex_);
    return static_cast<bool>(pending_);
  }

  // Drops what has not begun, lets the write under way end and ends the
  // thread. Later writes are not made.
  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
      pending_ = nullptr;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopped_ || pending_; });
      if (stopped_) return;
      std::function<void()> write = std::exchange(pending_, nullptr);
      writing_ = true;
      lock.unlock();
      write();
      write = nullptr;
      lock.lock();
      writing_ = false;
      idle_.notify_all();
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a write was handed over, or stop
  std::condition_variable idle_;  // a write ended
  std::function<void()> pending_;
  bool writing_ = false;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace platform::system
