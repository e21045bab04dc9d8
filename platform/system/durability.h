#pragma once
// How far a change must have reached the disk when the call that made it
// returns. The INI files and the registry store tell their writers apart by
// it: what a person saved, and records, are durable; the values a counting
// clock or a running show rewrite many times a second are run-time values.

namespace platform::system {

enum class Durability {
  // On the disk, content and name, when the call returns: a power cut right
  // after it keeps the change.
  durable,
  // Whole but not waited for: a power cut may bring back an earlier value
  // (never a torn or empty one); the change reaches the disk with the next
  // sync of the file system or the store.
  run_time,
};

}  // namespace platform::system
