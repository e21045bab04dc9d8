#pragma once
// A writer beside the window thread, for a value that is rewritten often
// and of which only the newest matters (the remaining time a counting clock
// publishes): the window thread hands each write over and goes on at once;
// the writer's thread does the writes one after another, and a write handed
// over while another runs waits in line, where the next one handed over
// replaces it. Changes that must all reach the disk in the order they were
// made (a run start's changes, before the first remaining time of the run)
// are handed over in order: they wait in the same line, none is dropped,
// and a newer value handed over after them is written after them. Whatever
// the disk does, the window thread never waits for it. The thread starts
// with the first write handed over.

#include <algorithm>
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
  // by hand() that has not begun yet is dropped. `write` must not throw.
  // After stop() nothing more is written.
  void hand(std::function<void()> write) { enqueue(std::move(write), false); }

  // Hands `write` to the writer's thread, after everything handed over
  // before it; it is never dropped for a newer write, and is written before
  // the writer stops. `write` must not throw.
  void hand_in_order(std::function<void()> write) { enqueue(std::move(write), true); }

  // Drops the writes handed over by hand() that have not begun and waits
  // for such a write under way: no value handed over before this call is
  // written after it returns, so what the caller writes next is not
  // overtaken by an older value. Writes handed over in order are not waited
  // for (finish_in_order).
  void drop_pending() {
    std::unique_lock lock(mutex_);
    drop_newest_locked();
    idle_.wait(lock, [this] { return !writing_ || writing_kept_; });
  }

  // Waits until the writes handed over in order so far are done: what the
  // caller reads or changes next of what they change comes after them.
  void finish_in_order() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] {
      return !writing_kept_ && std::none_of(queue_.begin(), queue_.end(), [](const Write& w) { return w.kept; });
    });
  }

  // Whether a write waits to begin.
  bool has_pending() const {
    const std::lock_guard lock(mutex_);
    return !queue_.empty();
  }

  // Drops what hand() handed over and has not begun, lets the write under
  // way and those handed over in order end, and ends the thread. Later
  // writes are not made.
  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
      drop_newest_locked();
    }
    end();
  }

 private:
  void enqueue(std::function<void()> write, bool in_order) {
    {
      const std::lock_guard lock(mutex_);
      if (stopped_) return;
      if (!in_order) drop_newest_locked();
      queue_locked(std::move(write), in_order);
    }
    wake_.notify_all();
  }

  void drop_newest_locked() {
    std::erase_if(queue_, [](const Write& w) { return !w.kept; });
    if (queue_.empty()) idle_.notify_all();
  }
};

}  // namespace platform::system
