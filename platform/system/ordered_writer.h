#pragma once
// A writer beside the window thread for changes that must all be made, in
// the order they were handed over (a record appended, a setting stored, a
// signal raised and then cleared): the window thread hands each one over
// and goes on at once; the writer's thread makes them one after another.
// Nothing handed over is dropped. The thread starts with the first write
// handed over.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::system {

class OrderedWriter {
 public:
  OrderedWriter() = default;
  OrderedWriter(const OrderedWriter&) = delete;
  OrderedWriter& operator=(const OrderedWriter&) = delete;
  ~OrderedWriter() { stop(); }

  // Queues `write` behind every write handed over before it. `write` must
  // not throw. After stop() it is made at once on the caller's thread, so a
  // late change is still made and still after the earlier ones.
  void hand(std::function<void()> write) {
    {
      const std::lock_guard lock(mutex_);
      if (!stopped_) {
        queue_.push_back(std::move(write));
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        write = nullptr;
      }
    }
    if (write) {
      write();
      return;
    }
    wake_.notify_all();
  }

  // Waits until every write handed over so far is made.
  void finish() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !writing_ && queue_.empty(); });
  }

  // Makes every write handed over so far and ends the thread.
  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopped, and nothing left to make
      std::function<void()> write = std::move(queue_.front());
      queue_.pop_front();
      writing_ = true;
      lock.unlock();
      write();
      write = nullptr;
      lock.lock();
      writing_ = false;
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;  // a write was handed over, or stop
  std::condition_variable idle_;  // a write ended
  std::deque<std::function<void()>> queue_;
  bool writing_ = false;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace platform::system
