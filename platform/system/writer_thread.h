#pragma once
// The thread that a writer beside the window thread (NewestWriter,
// OrderedWriter) makes its writes on: it makes the writes waiting in its
// queue one after another, outside the lock, and ends once stopped with
// nothing left waiting. The writers decide what waits: a write that is kept
// is never dropped for a newer one.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::system {

class WriterThread {
 public:
  WriterThread(const WriterThread&) = delete;
  WriterThread& operator=(const WriterThread&) = delete;

  // Waits until every write handed over so far is done.
  void finish() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !writing_ && queue_.empty(); });
  }

 protected:
  WriterThread() = default;
  ~WriterThread() = default;

  struct Write {
    std::function<void()> write;
    bool kept = true;  // never dropped for a newer write
  };

  // Queues `write` (under the lock) and starts the thread if it has not
  // started; the caller wakes it once the lock is let go.
  void queue_locked(std::function<void()> write, bool kept = true) {
    queue_.push_back({std::move(write), kept});
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }

  // Ends the thread once what still waits is done.
  void end() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a write was handed over, or stop
  std::condition_variable idle_;  // a write ended, or waiting ones were dropped
  std::deque<Write> queue_;
  bool writing_ = false;
  bool writing_kept_ = false;  // the write under way is one that is kept
  bool stopped_ = false;

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopped, and nothing left to make
      std::function<void()> write = std::move(queue_.front().write);
      writing_kept_ = queue_.front().kept;
      queue_.pop_front();
      writing_ = true;
      lock.unlock();
      write();
      write = nullptr;
      lock.lock();
      writing_ = false;
      writing_kept_ = false;
      idle_.notify_all();
    }
  }

  std::thread thread_;
};

}  // namespace platform::system
