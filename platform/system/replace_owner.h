#pragma once
// A file written back in place of an existing one keeps the old file's owner,
// group and mode: the new file is made by the writer, so a user's file
// rewritten by a program run as root would otherwise become root's (and,
// private to its owner, unreadable to the user).

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::system {

// Gives the new file behind fd the owner and group of old (where they
// differ from the writer's) and then old's mode. Only root may give a file
// away: for anyone else the change of owner is refused by the system and the
// file stays the writer's, as any editor leaves it. False when the mode
// cannot be set.
inline bool keep_owner_and_mode(int fd, const struct stat& old) {
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    // Not root: the group alone may still be kept (one the writer is in).
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
        (errno != EPERM || (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM))) {
      return false;
    }
  }
  // After the owner: a change of owner clears the set-id bits.
  return ::fchmod(fd, old.st_mode & 07777) == 0;
}

}  // namespace platform::system
