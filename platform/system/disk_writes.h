#pragma once
// How many changes the calling thread has written to files (INI files
// replaced and registry store changes committed; an in-memory store counts
// its changes as the store on disk would), and how many files it has opened
// and closed through the file layers (INI files and their locks, database
// connections). A thread that must never wait for the disk (the window
// thread while a clock counts) can be checked by them: an open can wait for
// the disk, and so can a close that lets go of a file replaced meanwhile.

#include <cstdint>

namespace platform::system {

namespace disk_writes_detail {
inline thread_local std::uint64_t count = 0;
inline thread_local std::uint64_t file_uses = 0;
inline thread_local std::uint64_t replacements = 0;
}  // namespace disk_writes_detail

// Called by the file layers for each change they write.
inline void note_disk_write() { ++disk_writes_detail::count; }

// The changes written by the calling thread so far.
inline std::uint64_t disk_writes_on_this_thread() { return disk_writes_detail::count; }

// Called by the file layers for each file they replace (INI files), which
// also counts as a change written.
inline void note_file_replaced() {
  ++disk_writes_detail::count;
  ++disk_writes_detail::replacements;
}

// The files replaced by the calling thread so far: each is written, synced
// where the file system needs it, and renamed over the old one.
inline std::uint64_t file_replacements_on_this_thread() { return disk_writes_detail::replacements; }

// Called by the file layers for each open (tried) and each close of a file.
inline void note_file_use() { ++disk_writes_detail::file_uses; }

// The opens and closes of files by the calling thread so far.
inline std::uint64_t file_uses_on_this_thread() { return disk_writes_detail::file_uses; }

}  // namespace platform::system
