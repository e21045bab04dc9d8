#pragma once
// A zip package held in memory, as minizip's stream: read by the host's
// package reader, written by the tests that make packages.

#include <ioapi.h>

#include <cstdint>
#include <string>

namespace zorvia_host {

struct ZipMemory {
  std::string bytes;
  std::uint64_t pos = 0;
};

// Streams over `memory`; it must outlive the zip handle opened with them.
zlib_filefunc64_def zip_memory_io(ZipMemory& memory);

}  // namespace zorvia_host
