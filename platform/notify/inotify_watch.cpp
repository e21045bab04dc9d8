#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <map>
#include <set>
#include <string>

#include "platform/notify/notify.h"

namespace platform::notify {
namespace {

class InotifyWatch final : public FileWatch {
 public:
  ~InotifyWatch() override { stop(); }

  bool watch(const std::vector<std::filesystem::path>& files, std::function<void()> on_change) override {
    stop();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    // The folder is watched, not the file: a file replaced by rename, or
    // made after the watch began, is still seen.
    constexpr std::uint32_t kEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_DELETE;
    for (const std::filesystem::path& file : files) {
      const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
      const int wd = ::inotify_add_watch(fd_, folder.c_str(), kEvents | IN_ONLYDIR);
      if (wd < 0) continue;
      names_[wd].insert(file.filename().string());
    }
    if (names_.empty()) {
      stop();
      return false;
    }
    on_change_ = std::move(on_change);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { read_events(); });
    return true;
  }

  void stop() override {
    notifier_.reset();
    names_.clear();
    on_change_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  // Drains every event queued so far; one call for all the changes among
  // them.
  void read_events() {
    bool changed = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        // An overflow lost events: any of them may have been ours.
        if ((event->mask & IN_Q_OVERFLOW) != 0) changed = true;
        const auto watched = names_.find(event->wd);
        if (watched == names_.end() || event->len == 0) continue;
        if (watched->second.contains(std::string(event->name))) changed = true;
      }
    }
    if (changed && on_change_) {
      const std::function<void()> call = on_change_;
      call();
    }
  }

  int fd_ = -1;
  std::map<int, std::set<std::string>> names_;  // watch descriptor: file names in that folder
  std::function<void()> on_change_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace

std::unique_ptr<FileWatch> make_inotify_watch() { return std::make_unique<InotifyWatch>(); }

}  // namespace platform::notify
