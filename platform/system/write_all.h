#pragma once
// Writes every byte to a descriptor, going on after a short write or an
// interrupted call; false on any other failure.

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace platform::system {

inline bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace platform::system
