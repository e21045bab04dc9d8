#pragma once
// How many changes the calling thread has written to files: INI files
// replaced and registry store changes committed (an in-memory store counts
// its changes as the store on disk would). A thread that must never wait
// for the disk (the window thread while a clock counts) can be checked by
// it.

#include <cstdint>

namespace platform::system {

namespace disk_writes_detail {
inline thread_local std::uint64_t count = 0;
}  // namespace disk_writes_detail

// Called by the file layers for each change they write.
inline void note_disk_write() { ++disk_writes_detail::count; }

// The changes written by the calling thread so far.
inline std::uint64_t disk_writes_on_this_thread() { return disk_writes_detail::count; }

}  // namespace platform::system
