// inotify on the SQLite store, polled (never waited on) before each cached
// read.
//
// Why an empty queue proves the store unchanged: the store runs in WAL mode
// (sqlite_storage.cpp sets it on every opening, and it cannot be switched
// off while this process holds a connection). A writer commits by write()ing
// its frames, the commit frame last, to the "-wal" file and only then
// updating the WAL index in the mmap'ed "-shm" file; a reader sees a commit
// only through that index. The kernel queues IN_MODIFY to every watcher of
// the file and of its folder inside write(), before write() returns (when it
// cannot allocate the event it queues IN_Q_OVERFLOW instead). So every commit
// a reader can see now has either its event in the queue or had it drained by
// an earlier poll; after such a poll the cache waits out every commit under
// way by taking the write lock once (settled_version in sqlite_storage.cpp)
// before it trusts anything read. An empty queue therefore means the cache
// is as new as the store. SQLite writes the database file and the log
// through write(), never through a shared mapping, so no change escapes
// unseen. A checkpoint copies pages to the database file without changing
// what a reader sees, and the WAL restarts or disappears only through write,
// truncate or unlink: each of these only makes us drop the cache needlessly. In rollback-journal mode (a store
// someone switched by hand while no program ran) the writer write()s the
// database file itself while it holds the lock that the wait takes, so the
// same holds.
//
// The folder is watched for the store's names (it sees a log that appears
// later, and files replaced by rename); the database file and the log are
// watched themselves too, so a write through another path to the same file
// is seen as well.

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/registry/storage.h"

namespace platform::registry::detail {
namespace {

constexpr std::uint32_t kContentEvents =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kFolderEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
// The watch itself is gone or watches something else now.
constexpr std::uint32_t kWatchLost = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

class InotifyStoreWatch final : public ChangeWatch {
 public:
  explicit InotifyStoreWatch(const std::filesystem::path& file)
      : db_path_(file),
        wal_path_(file.string() + "-wal"),
        names_{file.filename().string(), file.filename().string() + "-wal",
               file.filename().string() + "-journal"} {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    folder_wd_ = ::inotify_add_watch(fd_, folder.c_str(), kFolderEvents | IN_ONLYDIR);
    db_wd_ = ::inotify_add_watch(fd_, db_path_.c_str(), kContentEvents);
    if (folder_wd_ < 0 || db_wd_ < 0) {
      close_fd();
      return;
    }
    watch_wal();  // the log may not exist yet: the folder sees it appear
  }
  ~InotifyStoreWatch() override { close_fd(); }
  InotifyStoreWatch(const InotifyStoreWatch&) = delete;
  InotifyStoreWatch& operator=(const InotifyStoreWatch&) = delete;

  Poll poll() override {
    if (fd_ < 0) return Poll::broken;
    bool changed = false;
    bool rewatch_wal = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) break;
      if (n <= 0) {  // cannot happen with a sane buffer; trust nothing then
        close_fd();
        return Poll::broken;
      }
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if ((event->mask & IN_Q_OVERFLOW) != 0) {  // lost events: any may have been ours
          changed = true;
        } else if (event->wd == folder_wd_ || event->wd == db_wd_) {
          if ((event->mask & kWatchLost) != 0) {
            close_fd();
            return Poll::broken;
          }
          if (event->wd == db_wd_ || names_have(event)) changed = true;
          if (event->wd == folder_wd_ && (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0 &&
              std::string_view(event->name) == names_[1]) {
            rewatch_wal = true;
          }
        } else {
          // The log's own watch, or one it had before it was removed.
          changed = true;
          if (event->wd == wal_wd_ && (event->mask & IN_IGNORED) != 0) wal_wd_ = -1;
        }
      }
    }
    if (rewatch_wal) watch_wal();
    return changed ? Poll::changed : Poll::unchanged;
  }

 private:
  bool names_have(const inotify_event* event) const {
    if (event->len == 0) return false;
    const std::string_view name(event->name);
    for (const std::string& n : names_) {
      if (name == n) return true;
    }
    return false;
  }

  // A missing log is no fault: the folder's watch stands in for it.
  void watch_wal() {
    const int wd = ::inotify_add_watch(fd_, wal_path_.c_str(), kContentEvents);
    if (wd >= 0) wal_wd_ = wd;
  }

  void close_fd() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::filesystem::path db_path_;
  std::filesystem::path wal_path_;
  std::string names_[3];  // the database file, its log, its rollback journal
  int fd_ = -1;
  int folder_wd_ = -1;
  int db_wd_ = -1;
  int wal_wd_ = -1;
};

}  // namespace

std::unique_ptr<ChangeWatch> make_store_watch(const std::filesystem::path& file) {
  // SQLite follows symbolic links to the real file and keeps its log beside
  // that, so the watch must look there too.
  std::error_code ec;
  std::filesystem::path real = std::filesystem::weakly_canonical(file, ec);
  return std::make_unique<InotifyStoreWatch>(ec ? file : real);
}

}  // namespace platform::registry::detail
