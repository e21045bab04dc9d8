#pragma once
// Word that the session asks the program to end (SIGTERM, SIGHUP: a logout,
// a shutdown, `kill`), handed to the event loop: the program then closes as
// it would by itself, with its files and its log written, instead of dying
// in the middle of a write.

#include <functional>
#include <memory>

namespace platform::notify {

class TerminationWatch {
 public:
  // From now on SIGTERM and SIGHUP call `on_request` on the Qt event loop of
  // the running QCoreApplication (at its next turn); the signal handler only
  // notes the signal. One watch a process.
  explicit TerminationWatch(std::function<void()> on_request);
  // The signals' default action again.
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::notify
