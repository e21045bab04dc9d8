#pragma once
// Makes a folder that nobody can write, root included (the tests run as
// root, whom missing write bits do not stop): the folder's immutable flag,
// as `chattr +i` sets it. Cleared again when the guard ends.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace zorvia::test {

class UnwritableFolder {
 public:
  explicit UnwritableFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    if (!set_flag(true)) return;
    if (::access(folder_.c_str(), W_OK) == 0) {
      (void)set_flag(false);
      why_ = "the folder stays writable with its immutable flag set";
      return;
    }
    set_ = true;
  }
  ~UnwritableFolder() {
    if (set_) (void)set_flag(false);
  }
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;

  // False where the file system or the user's rights allow no immutable
  // folder; why() then says why.
  bool ok() const { return set_; }
  const std::string& why() const { return why_; }

 private:
  bool set_flag(bool on) {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail("cannot open the folder");
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    const int error = errno;
    ::close(fd);
    if (!done) {
      errno = error;
      return fail("the immutable flag cannot be set");
    }
    return true;
  }
  bool fail(const char* what) {
    why_ = std::string(what) + " (" + std::strerror(errno) + ")";
    return false;
  }

  std::filesystem::path folder_;
  bool set_ = false;
  std::string why_;
};

}  // namespace zorvia::test
