#pragma once
// A writer beside the window thread, for a value that is rewritten often
// and of which only the newest matters (the remaining time a counting clock
// publishes): the window thread hands each write over and goes on at once;
// the writer's thread does the writes one after another, and a write handed
// over while another runs waits in one place, where the next one handed
// over replaces it. Whatever the disk does, the window thread never waits
// for it. The thread starts with the first write handed over.

#include <functional>
#include <mutex>
#include <utility>

#include "platform/system/writer_thread.h"

namespace platform::system {

class NewestWriter : public WriterThread {
 public:
  NewestWriter() = default;
  ~NewestWriter() { stop(); }

  // Hands `write` to the writer's thread; a write handed over before that
  // has not begun yet is dropped. `write` must not throw. After stop()
  // nothing more is written.
  void hand(std::function<void()> write) {
    {
      const std::lock_guard lock(mutex_);
      if (stopped_) return;
      queue_.clear();
      queue_locked(std::move(write));
    }
    wake_.notify_all();
  }

  // Drops the write that has not begun and waits for the one under way:
  // nothing handed over before this call is written after it returns, so
  // what the caller writes next is not overtaken by an older value.
  void drop_pending() {
    std::unique_lock lock(mutex_);
    queue_.clear();
    idle_.wait(lock, [this] { return !writing_; });
  }

  // Whether a write waits to begin.
  bool has_pending() const {
    const std::lock_guard lock(mutex_);
    return !queue_.empty();
  }

  // Drops what has not begun, lets the write under way end and ends the
  // thread. Later writes are not made.
  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
      queue_.clear();
    }
    end();
  }
};

}  // namespace platform::system
