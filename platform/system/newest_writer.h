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
#include <condition_variable>
#include <deque>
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
    idle_.wait(lock, [this] { return !writing_ || writing_in_order_; });
  }

  // Waits until the writes handed over in order so far are done: what the
  // caller reads or changes next of what they change comes after them.
  void finish_in_order() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] {
      return !writing_in_order_ && std::none_of(queue_.begin(), queue_.end(), [](const Write& w) { return w.in_order; });
    });
  }

  // Waits until every write handed over so far is done, the newest
  // included.
  void finish() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !writing_ && queue_.empty(); });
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
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  struct Write {
    std::function<void()> write;
    bool in_order = false;
  };

  void enqueue(std::function<void()> write, bool in_order) {
    {
      const std::lock_guard lock(mutex_);
      if (stopped_) return;
      if (!in_order) drop_newest_locked();
      queue_.push_back({std::move(write), in_order});
      if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
  }

  void drop_newest_locked() {
    std::erase_if(queue_, [](const Write& w) { return !w.in_order; });
    if (queue_.empty()) idle_.notify_all();
  }

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
      if (queue_.empty()) return;
      std::function<void()> write = std::move(queue_.front().write);
      writing_in_order_ = queue_.front().in_order;
      queue_.pop_front();
      writing_ = true;
      lock.unlock();
      write();
      write = nullptr;
      lock.lock();
      writing_ = false;
      writing_in_order_ = false;
      idle_.notify_all();
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a write was handed over, or stop
  std::condition_variable idle_;  // a write ended, or waiting ones were dropped
  std::deque<Write> queue_;
  bool writing_ = false;
  bool writing_in_order_ = false;  // the write under way was handed over in order
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace platform::system
