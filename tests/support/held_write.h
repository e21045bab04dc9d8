#pragma once
// A write that holds a writer's thread (NewestWriter, OrderedWriter) until
// it is let go, so that a test can hand values over while a write is under
// way; and what a writer wrote.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/newest_writer.h"
#include "platform/system/ordered_writer.h"

namespace test_support {

template <class Writer>
class HeldWrite {
 public:
  // Hands the held write to `writer` and returns once it has begun.
  explicit HeldWrite(Writer& writer) : writer_(writer) {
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
  Writer& writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool running_ = false;
  bool let_go_ = false;
  std::thread watcher_;
};

// What a writer's thread wrote, in order, and on which thread.
struct Written {
  std::mutex mutex;
  std::vector<std::string> values;
  std::vector<std::thread::id> threads;
  // A write of `value`.
  std::function<void()> of(std::string value) {
    return [this, value] {
      const std::lock_guard lock(mutex);
      values.push_back(value);
      threads.push_back(std::this_thread::get_id());
    };
  }
  std::vector<std::string> all() {
    const std::lock_guard lock(mutex);
    return values;
  }
};

}  // namespace test_support
