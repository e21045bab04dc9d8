#pragma once
// A write that holds a NewestWriter's thread until it is let go, so that a
// test can hand values over while a write is under way.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/system/newest_writer.h"

namespace test_support {

class HeldWrite {
 public:
  // Hands the held write to `writer` and returns once it has begun.
  explicit HeldWrite(platform::system::NewestWriter& writer) : writer_(writer) {
    writer.hand([this] {
      std::unique_lock lock(mutex_);
      running_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return let_go_; });
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return running_; });
  }
  HeldWrite(const HeldWrite&) = delete;
  HeldWrite& operator=(const HeldWrite&) = delete;
  // Lets the write go and waits until the writer is done with it (and with
  // anything handed over meanwhile): the held write uses this object to its
  // last instruction.
  ~HeldWrite() {
    let_go();
    if (watcher_.joinable()) watcher_.join();
    writer_.finish();
  }

  void let_go() {
    const std::lock_guard lock(mutex_);
    let_go_ = true;
    changed_.notify_all();
  }

  // Lets the write go from a thread of its own as soon as `condition` holds
  // (or let_go() was called): for a caller that waits for the write itself.
  void let_go_once(std::function<bool()> condition) {
    watcher_ = std::thread([this, condition = std::move(condition)] {
      for (;;) {
        {
          const std::lock_guard lock(mutex_);
          if (let_go_) return;
        }
        if (condition()) break;
        std::this_thread::yield();
      }
      let_go();
    });
  }

 private:
  platform::system::NewestWriter& writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool running_ = false;
  bool let_go_ = false;
  std::thread watcher_;
};

}  // namespace test_support
