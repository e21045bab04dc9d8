#include "platform/profile/profile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/profile/ini_document.h"
#include "platform/profile/ini_text.h"
#include "platform/profile/text_encoding.h"
#include "platform/system/disk_writes.h"
#include "platform/system/replace_file.h"
#include "platform/system/replace_owner.h"
#include "platform/system/write_all.h"

namespace platform::profile {
namespace {

using detail::IniDocument;
using detail::IniText;
using detail::valid_key;
using detail::valid_section;
using detail::valid_value;

// Closes a descriptor on every path.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now and reports whether the close succeeded.
  bool reset() {
    if (fd_ < 0) return true;
    system::note_file_use();
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
  }

 private:
  int fd_;
};

// Opens a file as ::open does, counted for the calling thread.
int open_file(const std::string& file, int flags, mode_t mode = 0) {
  system::note_file_use();
  return ::open(file.c_str(), flags, mode);
}

struct FileContent {
  enum class State { present, missing, failed } state = State::failed;
  std::string bytes;
  mode_t mode = 0600;  // a new file is its owner's alone, like the registry store
  // The file found, whose owner and mode its replacement keeps; none for a
  // file still to be made.
  std::optional<struct stat> found;
  bool utf8 = false;  // bytes known to be UTF-8 without checking them again
};

FileContent read_file(const std::filesystem::path& file) {
  FileContent content;
  Fd fd(open_file(file.string(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) {
    content.state = errno == ENOENT ? FileContent::State::missing : FileContent::State::failed;
    return content;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return content;
  if (!S_ISREG(st.st_mode)) {
    // Why the change fails: a folder (or a pipe, a device) holds no lines.
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return content;
  }
  content.mode = st.st_mode & 07777;
  content.found = st;
  // Read straight into the string, in one call for a file that keeps its
  // size; a file that grows meanwhile is read to its end all the same.
  std::size_t have = 0;
  content.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  for (;;) {
    if (have == content.bytes.size()) content.bytes.resize(have * 2);
    const ssize_t n = ::read(fd.get(), content.bytes.data() + have, content.bytes.size() - have);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      content.bytes.clear();
      return content;
    }
    have += static_cast<std::size_t>(n);
  }
  content.bytes.resize(have);
  content.state = FileContent::State::present;
  return content;
}

// A change is written to "<file>.tmp-" + six characters beside the file.
constexpr std::string_view kTempInfix = ".tmp-";
constexpr std::size_t kTempSuffixChars = 6;

bool is_temp_suffix_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Whether name is a temporary file of the file named file_name.
bool is_temp_name(std::string_view name, std::string_view file_name) {
  if (name.size() != file_name.size() + kTempInfix.size() + kTempSuffixChars) return false;
  if (name.substr(0, file_name.size()) != file_name) return false;
  name.remove_prefix(file_name.size());
  if (name.substr(0, kTempInfix.size()) != kTempInfix) return false;
  name.remove_prefix(kTempInfix.size());
  for (char c : name) {
    if (!is_temp_suffix_char(c)) return false;
  }
  return true;
}

// Removes the temporary files that writers of file left behind when they
// died in the middle of a change. Only the holder of the file's lock makes
// one, and it renames or removes it before it lets the lock go, so every one
// found while the lock is held is stale. Only regular files of our own user
// go; other files' temporary files are never touched.
// False when the folder cannot be listed; removed counts the files that went.
bool remove_stale_temps(const std::filesystem::path& file, int& removed) {
  removed = 0;
  const std::string file_name = file.filename().string();
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  const int dir_fd = ::dirfd(dir);
  const uid_t me = ::geteuid();
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_temp_name(entry->d_name, file_name)) continue;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == me && ::unlinkat(dir_fd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return true;
}

// Empties record in a forked child (pid, the process the record is of,
// follows): what the parent did is not the child's.
template <typename Record>
void clear_in_child(pid_t& pid, Record& record) {
  const pid_t me = ::getpid();
  if (me == pid) return;
  pid = me;
  record.clear();
}

// The files this process has swept: a crash leaves a temporary file behind
// once, so the folder is listed at a file's first change in a process, not
// at every change (the clock changes TimeData.db several times a second).
// A later crash of another process leaves its file until the next process
// starts writing, or until a change of ours fails (a full disk may be full
// of them) and sweeps again. A forked child starts its own record.
class SweptFiles {
 public:
  // Whether file still needs its sweep in this process.
  bool needs_sweep(const std::filesystem::path& file) {
    const std::lock_guard lock(mutex_);
    forget_parent();
    return !swept_.contains(file.string());
  }
  void mark_swept(const std::filesystem::path& file) {
    const std::lock_guard lock(mutex_);
    forget_parent();
    swept_.insert(file.string());
  }

 private:
  void forget_parent() { clear_in_child(pid_, swept_); }
  std::mutex mutex_;
  pid_t pid_ = 0;
  std::unordered_set<std::string> swept_;
};

SweptFiles& swept_files() {
  static SweptFiles swept;
  return swept;
}

std::atomic<std::uint64_t> g_synced_replacements{0};

// Writes bytes to a temporary file beside file (no link: see modify) and
// renames it over file, so a reader sees the old or the new content and
// never a part of it. The new file takes the owner and mode of the file it
// replaces (old), or mode. kept, when given, receives a descriptor of the
// new file once it is in place.
bool replace_file(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                  const std::optional<struct stat>& old, Durability durability, Fd* kept = nullptr) {
  std::string name = file.string();
  name += kTempInfix;
  name.append(kTempSuffixChars, 'X');
  system::note_file_replaced();
  system::note_file_use();
  Fd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd.ok()) return false;
  Fd copy;
  const bool owned = old ? system::keep_owner_and_mode(fd.get(), *old) : ::fchmod(fd.get(), mode) == 0;
  const bool written = system::write_all(fd.get(), bytes) && owned &&
                       (kept == nullptr || (copy = Fd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0))).ok());
  const system::Placement placed =
      written ? system::put_in_place(fd.get(), name, file, durability, old.has_value()) : system::Placement{};
  if (placed.data_synced) g_synced_replacements.fetch_add(1, std::memory_order_relaxed);
  if (!written || !placed) {
    const int error = written ? placed.error : errno;
    if (!placed.in_place) ::unlink(name.c_str());
    errno = error;
    return false;
  }
  if (kept != nullptr) *kept = std::move(copy);
  return true;
}

// Closes, on a thread of its own, the descriptors kept of files written
// here: the last close of a file replaced since frees its blocks, which can
// wait for the disk (a discard mount discards them there), and the thread
// that replaced the file or found it replaced (the window thread of a
// counting clock among them) goes on meanwhile. The thread belongs to the
// process that first released a descriptor; a process forked from it, where
// that thread does not run and whose copy of its lock and condition may
// stay taken, closes its descriptors itself. The releaser is a static object
// of the code it is built into, so its thread ends, with every descriptor
// handed to it closed, before that code goes: at the program's exit, or when
// the presentation program unloads the add-in built with it. A descriptor
// released after that (by a static object destroyed later) is closed at
// once.
class Releaser {
 public:
  Releaser() = default;
  Releaser(const Releaser&) = delete;
  Releaser& operator=(const Releaser&) = delete;

  ~Releaser() {
    gone_.store(true);
    if (owner_.load() != ::getpid()) {
      // A forked copy: the thread does not run here, and the lock may have
      // been copied taken.
      if (thread_.joinable()) thread_.detach();
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // Whether the releaser of this code has been destroyed.
  static bool gone() { return gone_.load(); }

  void release(Fd fd) {
    if (!fd.ok()) return;
    const pid_t me = ::getpid();
    pid_t owner = 0;
    if (!owner_.compare_exchange_strong(owner, me) && owner != me) return;  // closed here
    {
      const std::lock_guard lock(mutex_);
      if (stopping_) return;  // closed here
      if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
      queue_.push_back(std::move(fd));
    }
    wake_.notify_one();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to close
      std::vector<Fd> closing = std::exchange(queue_, {});
      lock.unlock();
      closing.clear();
      lock.lock();
    }
  }

  // Trivially destroyed, so it still answers while other static objects
  // of this code are destroyed.
  static inline std::atomic<bool> gone_{false};
  std::atomic<pid_t> owner_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::vector<Fd> queue_;
  std::thread thread_;
};

// Hands `fd` to the releaser, or closes it at once once the releaser has
// gone.
void release_descriptor(Fd fd) {
  if (Releaser::gone()) return;  // `fd` closes here
  static Releaser r;
  r.release(std::move(fd));
}

// What this process last wrote to a few files, served in place of reading
// them again while each file is still what was written: the clock changes
// TimeData.db several times a second, and reading and checking a grown file
// every time would make each change cost with the file's size.
//
// A file is what was written while its name leads to the same inode, with
// the size and the change and modification times it had after the rename.
// Writers through this class replace the file (a new inode: the one held
// open here cannot be reused meanwhile); a program writing in place changes
// the times. Only an in-place rewrite to the same size within the same
// timestamp tick would go unseen, and such a writer, which takes no lock,
// could lose its change to any writer of ours anyway.
class WrittenFiles {
 public:
  // The content as last written, when the file still holds it.
  std::optional<FileContent> take(const std::filesystem::path& file) {
    const std::lock_guard lock(mutex_);
    forget_parent();
    const auto found = files_.find(file.string());
    if (found == files_.end()) return std::nullopt;
    Written& w = found->second;
    struct stat st {};
    if (!w.content || ::stat(file.c_str(), &st) != 0 || !same_file(st, w.stamp)) {
      release_descriptor(std::move(w.held));
      files_.erase(found);
      return std::nullopt;
    }
    FileContent content = std::move(*w.content);
    w.content.reset();
    return content;
  }

  // The content taken is the file's still (the change came to nothing).
  void give_back(const std::filesystem::path& file, FileContent content) {
    const std::lock_guard lock(mutex_);
    const auto found = files_.find(file.string());
    if (found != files_.end() && !found->second.content) found->second.content = std::move(content);
  }

  // Keeps a descriptor of the file just replaced. The one held before, of
  // the file it replaced, goes to the releaser: nobody should wait for the
  // freeing of its blocks.
  void remember(const std::filesystem::path& file, Fd held, FileContent content) {
    const std::lock_guard lock(mutex_);
    forget_parent();
    struct stat st {};
    if (!held.ok() || ::fstat(held.get(), &st) != 0) {
      forget_locked(file);
      return;
    }
    if (files_.size() >= kMostFiles && !files_.contains(file.string())) {
      for (auto& [name, w] : files_) release_descriptor(std::move(w.held));
      files_.clear();
    }
    Written& w = files_[file.string()];
    release_descriptor(std::exchange(w.held, std::move(held)));
    w.stamp = st;
    w.content = std::move(content);
  }

  void forget(const std::filesystem::path& file) {
    const std::lock_guard lock(mutex_);
    forget_locked(file);
  }

 private:
  static constexpr std::size_t kMostFiles = 8;

  struct Written {
    Fd held;  // keeps the inode from being reused while it is remembered
    struct stat stamp {};
    std::optional<FileContent> content;  // none while a change has it
  };

  static bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
  static bool same_file(const struct stat& now, const struct stat& then) {
    return now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_size == then.st_size &&
           now.st_mode == then.st_mode && same_time(now.st_mtim, then.st_mtim) &&
           same_time(now.st_ctim, then.st_ctim);
  }

  void forget_parent() { clear_in_child(pid_, files_); }
  void forget_locked(const std::filesystem::path& file) {
    const auto found = files_.find(file.string());
    if (found == files_.end()) return;
    release_descriptor(std::move(found->second.held));
    files_.erase(found);
  }

  std::mutex mutex_;
  pid_t pid_ = 0;
  std::unordered_map<std::string, Written> files_;
};

WrittenFiles& written_files() {
  static WrittenFiles written;
  return written;
}

// Holds the exclusive lock of one INI file. The lock lives on a side file,
// because the INI file itself is replaced by every change.
class WriteLock {
 public:
  // wait false: a lock held by another writer is not waited for, and not
  // taken (held() false, errno EWOULDBLOCK).
  explicit WriteLock(const std::filesystem::path& file, bool wait = true)
      : fd_(open_file(file.string() + ".lock", O_RDONLY | O_CREAT | O_CLOEXEC, 0600)) {
    if (!fd_.ok()) return;
    // A lock made by root beside a user's file is the user's, or the user's
    // own programs could not open it and no change of theirs would go in.
    struct stat lock_st {};
    struct stat file_st {};
    if (::geteuid() == 0 && ::fstat(fd_.get(), &lock_st) == 0 && ::stat(file.c_str(), &file_st) == 0 &&
        (lock_st.st_uid != file_st.st_uid || lock_st.st_gid != file_st.st_gid)) {
      // Refused, the lock stays root's: the change under it goes on.
      const int given = ::fchown(fd_.get(), file_st.st_uid, file_st.st_gid);
      (void)given;
    }
    while (::flock(fd_.get(), LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
      if (errno != EINTR) {
        fd_.reset();
        return;
      }
    }
  }
  bool held() const { return fd_.ok(); }

 private:
  Fd fd_;  // closing it releases the lock
};

enum class Change { done, unchanged, failed };

// Read-modify-write of one file under its lock: edit changes the file's
// content in place.
template <typename EditFn>
bool modify(const std::filesystem::path& named, bool create, EditFn edit,
            Durability durability = Durability::durable, bool wait_for_lock = true) {
  if (!create) {
    struct stat st {};
    if (::stat(named.c_str(), &st) != 0 && errno == ENOENT) return true;  // nothing to remove
  }
  // A link is written through: the file it leads to is locked, read and
  // replaced as if it had been named, so writers that reach it by other
  // names share its lock.
  const system::ReplaceTarget target = system::replace_target(named);
  if (target.error != 0) {
    errno = target.error;
    return false;
  }
  const std::filesystem::path& file = target.file;
  WriteLock lock(file, wait_for_lock);
  if (!lock.held()) return false;
  WrittenFiles& written = written_files();
  std::optional<FileContent> remembered = written.take(file);
  const bool was_remembered = remembered.has_value();
  FileContent content = was_remembered ? std::move(*remembered) : read_file(file);
  if (content.state == FileContent::State::failed) return false;
  if (content.state == FileContent::State::missing && !create) return true;
  // A file its owner made read-only is not changed, as a write to it would
  // fail. The rename would otherwise go through because the folder is
  // writable, and a process that may write anything (root) would pass an
  // access() test, so the mode bits decide.
  if (content.state == FileContent::State::present && (content.mode & 0222) == 0) {
    written.forget(file);
    errno = EACCES;
    return false;
  }
  switch (edit(content)) {
    case Change::failed:
      written.forget(file);
      return false;
    case Change::unchanged:
      if (content.state == FileContent::State::present) {
        if (was_remembered) written.give_back(file, std::move(content));
        return true;
      }
      break;
    case Change::done:
      break;
  }
  content.state = FileContent::State::present;
  Fd held;
  const auto replace = [&] {
    return replace_file(file, content.bytes, content.mode, content.found, durability, &held);
  };
  SweptFiles& swept = swept_files();
  int removed = 0;
  bool replaced = false;
  if (swept.needs_sweep(file)) {
    if (remove_stale_temps(file, removed)) swept.mark_swept(file);
    replaced = replace();
  } else {
    // What a crash left since the first sweep may be what made the change
    // fail (a full disk): sweep again and try once more.
    replaced = replace() || (remove_stale_temps(file, removed) && removed > 0 && replace());
  }
  if (replaced) {
    // The next change replaces this file, with its owner and mode.
    struct stat st {};
    if (held.ok() && ::fstat(held.get(), &st) == 0) content.found = st;
    written.remember(file, std::move(held), std::move(content));
  } else {
    const int error = errno;  // the caller's cause
    written.forget(file);
    errno = error;
  }
  return replaced;
}

// Applies the edits line by line on the parsed document.
Change apply_to_document(std::string& bytes, std::span<const Edit> edits) {
  IniDocument doc = IniDocument::parse(bytes);
  bool any = false;
  for (const Edit& e : edits) {
    switch (e.kind) {
      case Edit::Kind::set: {
        const auto changed = doc.set(e.section, e.key, e.value);
        if (!changed) return Change::failed;
        any = any || *changed;
        break;
      }
      case Edit::Kind::delete_key:
        any = doc.remove_key(e.section, e.key) || any;
        break;
      case Edit::Kind::delete_section:
        any = doc.remove_section(e.section) || any;
        break;
    }
  }
  if (!any) return Change::unchanged;
  bytes = doc.bytes_to_store();
  return Change::done;
}

// A few edits of a UTF-8 file change only their own lines' bytes, without
// parsing the whole file: a tick's change (or its finding that nothing is
// to change) then costs little more in a large file than in a small one.
// Each such edit searches the file anew, so a long batch goes through the
// parsed document.
constexpr std::size_t kMostEditsInPlace = 16;

Change apply_edits(FileContent& content, std::span<const Edit> edits) {
  std::string& bytes = content.bytes;
  std::optional<IniText> text;
  if (edits.size() <= kMostEditsInPlace) text = content.utf8 ? IniText::of_utf8(bytes) : IniText::of(bytes);
  if (!text) {
    // The document may store the file in GB18030.
    content.utf8 = false;
    return apply_to_document(bytes, edits);
  }
  // UTF-8 it stays: every section, key and value written is checked.
  content.utf8 = true;
  bool any = false;
  for (const Edit& e : edits) {
    switch (e.kind) {
      case Edit::Kind::set:
        any = text->set(bytes, e.section, e.key, e.value) || any;
        break;
      case Edit::Kind::delete_key:
        any = text->remove_key(bytes, e.section, e.key) || any;
        break;
      case Edit::Kind::delete_section:
        any = text->remove_section(bytes, e.section) || any;
        break;
    }
  }
  return any ? Change::done : Change::unchanged;
}

bool valid_edit(const Edit& e) {
  if (!valid_section(e.section)) return false;
  switch (e.kind) {
    case Edit::Kind::set:
      return valid_key(e.key) && valid_value(e.value);
    case Edit::Kind::delete_key:
      return valid_key(e.key);
    case Edit::Kind::delete_section:
      return true;
  }
  return false;
}

std::string_view strip_quotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value.remove_prefix(1);
    value.remove_suffix(1);
  }
  return value;
}

}  // namespace

std::string Profile::storable_value(std::string_view value) {
  std::string text = detail::utf8_repaired(value);
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return text;
}

namespace {

// A found value as Profile::read gives it.
std::string value_of(std::optional<std::string_view> value, std::string_view default_value) {
  if (!value) return std::string(default_value);
  std::string_view text = strip_quotes(*value);
  text = text.substr(0, detail::utf8_prefix_length(text, Profile::kMaxValueChars));
  if (text.empty()) return std::string(default_value);
  return std::string(text);
}

// The value of key in section of a file's bytes, as Profile::read gives it.
std::string lookup(std::string_view bytes, std::string_view section, std::string_view key,
                   std::string_view default_value) {
  // A UTF-8 file is looked up on its bytes; only GB18030 needs the parse.
  if (const auto text = IniText::of(bytes)) return value_of(text->find(section, key), default_value);
  return value_of(IniDocument::parse(bytes).find(section, key), default_value);
}

}  // namespace

std::string Profile::read(const std::filesystem::path& file, std::string_view section, std::string_view key,
                          std::string_view default_value) const {
  const FileContent content = read_file(file);
  if (content.state != FileContent::State::present) return std::string(default_value);
  return lookup(content.bytes, section, key, default_value);
}

std::string Profile::take(const std::filesystem::path& file, std::string_view section, std::string_view key,
                          std::string_view default_value, bool wait_for_lock) const {
  std::string value(default_value);
  const Edit edit = Edit::remove_section(section);
  if (!valid_edit(edit)) return value;
  modify(file, false, [&](FileContent& content) {
    // A UTF-8 file is checked once for both the lookup and the removal.
    std::string& bytes = content.bytes;
    if (std::optional<IniText> text = content.utf8 ? IniText::of_utf8(bytes) : IniText::of(bytes)) {
      content.utf8 = true;
      value = value_of(text->find(section, key), default_value);
      return text->remove_section(bytes, section) ? Change::done : Change::unchanged;
    }
    value = lookup(bytes, section, key, default_value);
    return apply_edits(content, std::span<const Edit>(&edit, 1));
  }, Durability::durable, wait_for_lock);
  return value;
}

std::vector<Entry> Profile::read_section(const std::filesystem::path& file, std::string_view section) const {
  const FileContent content = read_file(file);
  if (content.state != FileContent::State::present) return {};
  return IniDocument::parse(content.bytes).entries(section);
}

bool Profile::write(const std::filesystem::path& file, std::string_view section, std::string_view key,
                    std::string_view value, Durability durability) const {
  const Edit edit = Edit::set(section, key, value);
  return apply(file, std::span<const Edit>(&edit, 1), durability);
}

bool Profile::apply(const std::filesystem::path& file, std::span<const Edit> edits, Durability durability) const {
  if (!std::all_of(edits.begin(), edits.end(), valid_edit)) return false;
  const bool create =
      std::any_of(edits.begin(), edits.end(), [](const Edit& e) { return e.kind == Edit::Kind::set; });
  if (edits.empty()) return true;
  return modify(
      file, create, [&](FileContent& content) { return apply_edits(content, edits); }, durability);
}

std::string Profile::failure_cause(const std::filesystem::path& file, int error) {
  if (error == 0) return "refused";
  // The words of the file system facility's refusal of such a link.
  const system::ReplaceTarget target = system::replace_target(file);
  if (target.error != 0) return "the link leads nowhere (" + std::generic_category().message(target.error) + ")";
  return std::generic_category().message(error);
}

std::uint64_t Profile::synced_replacements() { return g_synced_replacements.load(std::memory_order_relaxed); }

bool Profile::delete_key(const std::filesystem::path& file, std::string_view section,
                         std::string_view key) const {
  const Edit edit = Edit::remove_key(section, key);
  return apply(file, std::span<const Edit>(&edit, 1));
}

bool Profile::delete_section(const std::filesystem::path& file, std::string_view section) const {
  const Edit edit = Edit::remove_section(section);
  return apply(file, std::span<const Edit>(&edit, 1));
}

}  // namespace platform::profile
