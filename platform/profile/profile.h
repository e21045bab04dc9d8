#pragma once
// The INI (private-profile) files of the programs: TimeData.db and Config.ini
// in the install folder, shared by every program of the system.
//
// Lookup: section and key names compare with ASCII letters folded (other
// characters, Chinese included, must match exactly), blanks around names are
// ignored, and the first matching section and, in it, the first matching key
// win. Values read lose the blanks around them and one pair of enclosing
// quotes ("..." or '...'), end at a NUL, and are cut to 9999 characters.
//
// Files are UTF-8 (a UTF-8 byte order mark is skipped on read and kept on
// write); a file that is not valid UTF-8 is read as GB18030 and new lines are
// written to it in GB18030. A change after which such a file would pass for
// UTF-8 (its last line that UTF-8 cannot hold removed) writes the whole file
// in UTF-8 instead, so every value still reads back as written. Otherwise
// lines a change does not touch keep their bytes, comments and unrelated
// lines included, and the file keeps its line ends (new files and new lines
// in a file without line ends use LF).
//
// Changes are read-modify-write under an exclusive lock (flock on
// "<file>.lock" beside the file) and replace the file atomically (temporary
// file "<file>.tmp-XXXXXX" in the same folder, fsync, rename over the old
// file, fsync of the folder), so writers in different processes lose
// nothing, a reader sees either the old or the new file, and so does the
// disk after a power cut at any moment (a run-time write skips the sync where the file system writes a
// replacing file's data before its rename, see Durability); a change that
// leaves every line as it was does not replace the file at all. A process
// also removes the temporary files of changes to the same file that a crash
// cut short, at its first change of the file and again when a change fails.
// A new file is readable by its owner only; an existing file keeps its mode,
// and its owner and group where the writer may give them (root).
// A file without any write bit (made read-only by its owner) is never
// changed: every change fails, with errno EACCES, whoever runs it (root too).
// A file named by a symbolic link is changed through it: the file the link
// leads to is locked and replaced in its own folder (its temporary file
// there, that folder synced), and the link stays a link. A link that leads
// nowhere is not followed to make a file: a change that would make one
// fails (failure_cause says why), one that only removes is no error.
// Reads take no lock. A change that cannot be made returns false and leaves
// the file as it was; only a folder that cannot be synced after the rename
// leaves the new file in place, reported as a failure all the same, since
// a power cut may take it back. Nothing throws.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/durability.h"

namespace platform::profile {

// How far a change must have reached the disk when the call returns:
//  - durable (settings and records): the new file is synced before it
//    replaces the old, and its folder after, so the change is on the disk,
//    name and content, when the call returns.
//  - run_time (values rewritten many times a second while a clock counts,
//    which lose nothing if a crash brings back an earlier one): the caller
//    does not wait for the disk where renaming over the old file writes the
//    new file's data out first (ext4 in its ordered data mode); elsewhere,
//    and for a file made for the first time, the data is synced. After a
//    power cut the file holds the old content or the new, never an empty or
//    partial file.
using Durability = system::Durability;

// One change of a batch (see Profile::apply).
struct Edit {
  enum class Kind { set, delete_key, delete_section };
  Kind kind = Kind::set;
  std::string section;
  std::string key;    // unused by delete_section
  std::string value;  // used by set only

  static Edit set(std::string_view section, std::string_view key, std::string_view value) {
    return {Kind::set, std::string(section), std::string(key), std::string(value)};
  }
  static Edit remove_key(std::string_view section, std::string_view key) {
    return {Kind::delete_key, std::string(section), std::string(key), {}};
  }
  static Edit remove_section(std::string_view section) {
    return {Kind::delete_section, std::string(section), {}, {}};
  }
};

struct Entry {
  std::string key;    // as the file spells it
  std::string value;  // blanks around it removed; quotes kept

  friend bool operator==(const Entry&, const Entry&) = default;
};

class Profile {
 public:
  static constexpr std::size_t kMaxValueChars = 9999;

  // The value of key in section, or default_value when the file, section or
  // key is missing or the value is empty.
  std::string read(const std::filesystem::path& file, std::string_view section, std::string_view key,
                   std::string_view default_value = {}) const;

  // The key=value lines of section in file order (lines without "=" and
  // comments left out); empty when the file or section is missing.
  std::vector<Entry> read_section(const std::filesystem::path& file, std::string_view section) const;

  // Sets key in section to value, creating the file, section or key as
  // needed. Refused: section or key empty, holding a line break or NUL or not
  // UTF-8; a section name holding "]"; a key holding "=" or starting with "["
  // or ";"; a value holding a line break or NUL or not UTF-8 (none of them
  // would read back as written). The folder must exist.
  bool write(const std::filesystem::path& file, std::string_view section, std::string_view key,
             std::string_view value, Durability durability = Durability::durable) const;

  // Applies the edits in order under one lock and replaces the file once, so
  // a reader sees all of them or none. Each edit is checked as the single
  // calls check it; one refused edit refuses the whole batch and leaves the
  // file as it was. A batch of deletions only does not create the file.
  bool apply(const std::filesystem::path& file, std::span<const Edit> edits,
             Durability durability = Durability::durable) const;

  // The nearest value that write accepts: line breaks and NULs become
  // blanks, bytes that are not UTF-8 become U+FFFD.
  static std::string storable_value(std::string_view value);

  // Reads key of section as read() does and removes every section of that
  // name, in one change under the file's lock: a value another process
  // writes is either returned here or still in the file afterwards, never
  // lost between the read and the removal. A file without the section is
  // read once and left as it is. Without wait_for_lock, a file whose lock
  // another writer holds (this process's included) is not waited for: the
  // value stays for a later take, and default_value comes back.
  std::string take(const std::filesystem::path& file, std::string_view section, std::string_view key,
                   std::string_view default_value = {}, bool wait_for_lock = true) const;

  // Removes every line of key in the first section of that name. A missing
  // file, section or key is no error.
  bool delete_key(const std::filesystem::path& file, std::string_view section, std::string_view key) const;

  // Removes every section of that name with all its lines. A missing file or
  // section is no error.
  bool delete_section(const std::filesystem::path& file, std::string_view section) const;

  // Why a change of file that failed, leaving errno `error`, did not take,
  // for a line of a log: the error's text, or that file is a link that
  // leads nowhere; "refused" for a change refused before the file was
  // looked at (error 0).
  static std::string failure_cause(const std::filesystem::path& file, int error);

  // How many times, in this process, a changed file was synced to the disk
  // before it replaced the old one.
  static std::uint64_t synced_replacements();
};

}  // namespace platform::profile
