/*
 * Turns a termination signal into a callback on the Qt event loop by way of a non-blocking pipe.
 * The handler writes one byte, the notifier sees the read end become readable, and read_notes
 * empties the pipe and makes one call however many bytes had gathered. The write end sits in a
 * process-wide variable because a signal handler is given no object to work on.
 */
#include "platform/notify/termination.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform::notify {

namespace {

// The write end of the pipe the handler notes a signal in (-1: no watch).
volatile sig_atomic_t signal_pipe = -1;

extern "C" void note_signal(int) {
  // The interrupted code may be about to look at errno, so the write must not alter it.
  const int saved = errno;
  const int fd = signal_pipe;
  if (fd >= 0) {
    const char byte = 1;
    // A full pipe already holds a note: the request is seen either way.
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

constexpr int kSignals[] = {SIGTERM, SIGHUP};

}  // namespace

class TerminationWatch::Impl {
 public:
  explicit Impl(std::function<void()> on_request) : on_request_(std::move(on_request)) {
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
      fds_[0] = fds_[1] = -1;
      return;
    }
    // Pipe and notifier stand before the handlers are installed, so the first signal already finds
    // somewhere to write.
    signal_pipe = fds_[1];
    notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { read_notes(); });
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
  }

  ~Impl() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // The default actions return before the pipe is closed, so that a late signal does not write
    // to a closed descriptor.
    for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
    signal_pipe = -1;
    notifier_.reset();
    for (int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }

 private:
  void read_notes() {
    char buffer[64];
    bool noted = false;
    // Reads until the pipe is empty, since leftover bytes would make the notifier fire again.
    for (;;) {
      const ssize_t n = ::read(fds_[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      noted = true;
    }
    if (noted && on_request_) {
      // The copy keeps the running function alive even if the callback destroys this object.
      const std::function<void()> call = on_request_;
      call();
    }
  }

  std::function<void()> on_request_;
  int fds_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

TerminationWatch::TerminationWatch(std::function<void()> on_request)
    : impl_(std::make_unique<Impl>(std::move(on_request))) {}

TerminationWatch::~TerminationWatch() = default;

}  // namespace platform::notify
