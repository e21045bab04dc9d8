#pragma once
// A writer beside the window thread for changes that must all be made, in
// the order they were handed over (a record appended, a setting stored, a
// signal raised and then cleared): the window thread hands each one over
// and goes on at once; the writer's thread makes them one after another.
// Nothing handed over is dropped. The thread starts with the first write
// handed over.

#include <functional>
#include <mutex>
#include <utility>

#include "platform/system/writer_thread.h"

namespace platform::system {

class OrderedWriter : public WriterThread {
 public:
  OrderedWriter() = default;
  ~OrderedWriter() { stop(); }

  // Queues `write` behind every write handed over before it. `write` must
  // not throw. After stop() it is made at once on the caller's thread, so a
  // late change is still made and still after the earlier ones.
  void hand(std::function<void()> write) {
    {
      const std::lock_guard lock(mutex_);
      if (!stopped_) {
        queue_locked(std::move(write));
        write = nullptr;
      }
    }
    if (write) {
      write();
      return;
    }
    wake_.notify_all();
  }

  // Makes every write handed over so far and ends the thread.
  void stop() { end(); }
};

}  // namespace platform::system
