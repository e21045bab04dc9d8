#pragma once
// The last steps of replacing a file through a temporary one: the complete
// new file, made beside the old one, takes its name, so that a reader sees
// the old content or the new and never a part of it, and so does the disk
// after a power cut. Every writer that replaces a file (the INI files, the
// file system facility, the exported workbooks) ends this one way.
//
// Three things must reach the disk, in this order: the new file's data,
// then its name, and (for a durable change) the name before the caller goes
// on. The data is synced before the rename; the folder is synced after it.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "platform/system/durability.h"

namespace platform::system {

namespace replace_detail {

// Whether the options in force of an ext4 file system, as its
// /proc/fs/ext4/<device>/options lists them (one a line; commas are taken
// as well), keep the data of a file renamed over another ahead of the
// rename: the ordered or journalled data mode, without noauto_da_alloc.
// That list names the data mode even where it is the file system's default
// (set by tune2fs, absent from the mount table); a file system without a
// journal names none and orders nothing.
inline bool ext4_options_order_renames(std::string_view options) {
  bool ordered = false;
  while (!options.empty()) {
    const std::size_t end = options.find_first_of(",\n");
    const std::string_view option = options.substr(0, end);
    if (option == "noauto_da_alloc") return false;
    if (option == "data=ordered" || option == "data=journal") ordered = true;
    options = end == std::string_view::npos ? std::string_view() : options.substr(end + 1);
  }
  return ordered;
}

// The kernel's name of the block device (as /proc/fs/ext4 names its
// folders: "vda1", "loop0", "dm-0"); empty when it cannot be found.
inline std::string block_device_name(dev_t dev) {
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::read_symlink(
      "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev)), ec);
  return ec ? std::string() : target.filename().string();
}

inline std::string read_small_file(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// Tells whether a mount of this process's namespace was added, removed or
// changed (a remount included) since the previous look: the mount table
// signals every such change to a poll of an open copy. One system call.
class MountChanges {
 public:
  MountChanges() = default;
  MountChanges(const MountChanges&) = delete;
  MountChanges& operator=(const MountChanges&) = delete;
  ~MountChanges() { close(); }

  // True when anything may have changed since the previous call (the first
  // call included): what was learnt of the mounts must be learnt again.
  bool changed() {
    // A forked child shares the open table with its parent, and a look by
    // one would hide a change from the other: each process opens its own.
    if (pid_ != ::getpid()) {
      close();
      pid_ = ::getpid();
      fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
      return true;
    }
    if (fd_ < 0) return true;
    pollfd p{fd_, POLLPRI, 0};
    const int n = ::poll(&p, 1, 0);
    return n != 0 && (n < 0 || (p.revents & (POLLPRI | POLLERR)) != 0);
  }

 private:
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  pid_t pid_ = 0;
  int fd_ = -1;
};

}  // namespace replace_detail

// Whether a new file renamed over an existing one on the file system of fd
// reaches the disk before the rename does, without a sync. ext4 gives this
// for a replaced file: the rename allocates the new file's delayed blocks,
// and in its ordered (or journalled) data mode the journal commit that holds
// the rename first writes those blocks out. Other file systems, and ext4
// without a journal, in its writeback data mode or with noauto_da_alloc, are
// not relied on. What is learnt of a device is kept until the mounts change.
inline bool rename_orders_data(int fd) {
  struct statfs fs {};
  struct stat st {};
  constexpr decltype(fs.f_type) kExt4Magic = 0xEF53;
  if (::fstatfs(fd, &fs) != 0 || fs.f_type != kExt4Magic || ::fstat(fd, &st) != 0) return false;
  static std::mutex mutex;
  static std::unordered_map<dev_t, bool> known;
  static replace_detail::MountChanges mounts;
  const std::lock_guard lock(mutex);
  if (mounts.changed()) known.clear();
  if (const auto found = known.find(st.st_dev); found != known.end()) return found->second;
  const std::string device = replace_detail::block_device_name(st.st_dev);
  // A device the ext4 driver does not list is another driver's (ext2, ext3).
  const bool orders = !device.empty() && replace_detail::ext4_options_order_renames(
                                             replace_detail::read_small_file("/proc/fs/ext4/" + device + "/options"));
  known.emplace(st.st_dev, orders);
  return orders;
}

// The file a replacement of a named file puts its new content in.
struct ReplaceTarget {
  std::filesystem::path file;  // where the new file goes, its temporary file beside it
  int error = 0;               // errno when the name is a link that leads nowhere: nothing is replaced
};

// Where a replacement of `file` goes. A symbolic link is written through:
// the file it leads to (every link on the way followed) takes the change,
// with its temporary file in that file's folder, and the link stays a
// link. A link that leads nowhere (its file missing, a loop) is refused
// rather than followed to make a file where it points. Any other name is
// replaced itself.
inline ReplaceTarget replace_target(const std::filesystem::path& file) {
  ReplaceTarget target{file};
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
  char* real = ::realpath(file.c_str(), nullptr);
  if (real == nullptr) {
    target.error = errno;
    return target;
  }
  target.file = real;
  std::free(real);
  return target;
}

// What put_in_place did.
struct Placement {
  int error = 0;                // errno of the step that failed; 0 when all went well
  const char* failed = "";      // that step: "sync", "rename" or "folder sync"
  bool data_synced = false;     // the new file's data was synced before the rename
  bool in_place = false;        // the new file has taken the old one's name
  explicit operator bool() const { return error == 0; }
};

// Puts `temp`, a complete new file open as `fd` in the folder of `target`,
// in the place of `target` (`replaces`: a file of that name is there now).
// Its data reaches the disk first: it is synced, except for a run-time
// replacement of an existing file where the rename orders it
// (rename_orders_data). A durable replacement then syncs the folder, so the
// new name too is on the disk when this returns. A failure before the
// rename leaves `target` as it was and `temp` to the caller; a folder that
// cannot be synced leaves the new file in place, `in_place` set, and may
// lose it to a power cut. `fd` stays open.
inline Placement put_in_place(int fd, const std::filesystem::path& temp, const std::filesystem::path& target,
                              Durability durability, bool replaces) {
  Placement p;
  if (!(durability == Durability::run_time && replaces && rename_orders_data(fd))) {
    if ((durability == Durability::durable ? ::fsync(fd) : ::fdatasync(fd)) != 0) {
      p.error = errno;
      p.failed = "sync";
      return p;
    }
    p.data_synced = true;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    p.error = errno;
    p.failed = "rename";
    return p;
  }
  p.in_place = true;
  if (durability != Durability::durable) return p;
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A file system that cannot sync a folder (EINVAL) keeps names by itself.
  if (dir < 0 || (::fsync(dir) != 0 && errno != EINVAL)) {
    p.error = errno;
    p.failed = "folder sync";
  }
  if (dir >= 0) ::close(dir);
  return p;
}

}  // namespace platform::system
