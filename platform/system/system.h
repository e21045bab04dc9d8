#pragma once
// Processes, environment, install folder and files.
//
// Logic above platform/ reaches the operating system only through these
// interfaces: it never calls getenv, starts a process, or touches a file
// itself. Each interface has a native backend (make_system_*) and a fake in
// platform/system/fake.h.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::system {

// The outcome of an operation that gives nothing back.
struct Status {
  bool ok = true;
  std::string message;  // why it failed; empty on success

  static Status success() { return {}; }
  static Status failure(std::string why) { return {false, std::move(why)}; }
  explicit operator bool() const { return ok; }
};

// ---- environment --------------------------------------------------------

class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's value; nothing when it is not set.
  virtual std::optional<std::string> get(std::string_view name) const = 0;
};

std::unique_ptr<Environment> make_system_environment();

// ---- install folder -----------------------------------------------------

// The folder that holds the programs and their data files: ZORVIA_HOME when
// it is set and not empty, otherwise the folder of the running program.
// Nothing when neither can be found.
std::optional<std::filesystem::path> program_install_folder(const Environment& env);

// The same for a shared library (the add-in): ZORVIA_HOME, otherwise the
// folder of the library that holds `anchor` (the address of any function or
// object of that library).
std::optional<std::filesystem::path> library_install_folder(const Environment& env,
                                                            const void* anchor);

// ---- single instance ----------------------------------------------------

// A held per-user lock; it is given back when the object goes, or when the
// process ends in any way.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
  // The system's descriptor of the held lock, which a started program can
  // inherit; -1 when there is none to pass on.
  virtual int descriptor() const { return -1; }
};

enum class LockState {
  acquired,        // this process now holds the lock
  held_elsewhere,  // another process (or another holder in this one) has it
  failed,          // the lock could not be made (bad name, no private folder)
};

struct LockResult {
  LockState state = LockState::failed;
  std::unique_ptr<InstanceLock> lock;  // set when acquired
  std::string message;                 // set when failed
};

// "Is the program running" means "does some process hold its lock". Program
// names compare without regard to ASCII letter case ("tavrel", "Mernoc").
class InstanceLocks {
 public:
  virtual ~InstanceLocks() = default;
  // Takes the lock of `program` for this process, without waiting.
  virtual LockResult try_acquire(std::string_view program) = 0;
  // True while some process holds the lock of `program`. Only looks: a
  // program starting at the same moment still gets its lock.
  virtual bool is_running(std::string_view program) = 0;
  // Ends the process that holds the lock of `program` (the lock records its
  // holder's process id). Fails when no process holds it.
  virtual Status end_holder(std::string_view program) = 0;
};

// Lock files live in $XDG_RUNTIME_DIR/zorvia, or, without it, in
// ${XDG_CACHE_HOME:-$HOME/.cache}/zorvia/locks; the folder is made private
// (0700) to the user.
std::unique_ptr<InstanceLocks> make_system_instance_locks(const Environment& env);

// ---- starting programs and opening documents -----------------------------

struct StartResult {
  bool ok = false;
  std::int64_t pid = 0;
  std::string message;  // why it failed
  explicit operator bool() const { return ok; }
};

// What a started program gets besides its arguments.
struct StartOptions {
  // Variables set in its environment (over this process's own).
  std::vector<std::pair<std::string, std::string>> environment;
  // Locks it holds too: each stays held until this process, the program and
  // whatever the program passes it on to have all ended.
  std::vector<const InstanceLock*> shared_locks;
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts `program` with `args` as its arguments, each passed as it is (no
  // shell, no splitting, no quoting). A relative `program` is taken from the
  // install folder; there is no search of PATH. The program runs on its own
  // and may outlive the caller. Fails when the file is missing or cannot be
  // run.
  StartResult start_program(const std::filesystem::path& program, const std::vector<std::string>& args) {
    return start_program(program, args, StartOptions{});
  }
  virtual StartResult start_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                                    const StartOptions& options) = 0;
  // Opens a file, folder or address with the desktop's opener, as one
  // argument. A target starting with "-" is refused, so it can never be taken
  // for an option.
  virtual Status open_with_desktop(std::string_view target) = 0;
  // Shows a document of type `mime_type` with the desktop's opener and waits
  // for the opener to finish, at most 5 seconds. Fails when the desktop has
  // no application for the type, the opener cannot be started, or it ends
  // with a non-zero status; an opener still running after 5 seconds counts
  // as showing the document. The target is checked as open_with_desktop
  // checks it. `while_waiting` runs again and again while the opener runs
  // (a program lets its windows paint and answer there).
  using WaitStep = std::function<void()>;
  virtual Status show_with_desktop(std::string_view target, std::string_view mime_type,
                                   const WaitStep& while_waiting = {}) = 0;
  // Whether the desktop has an application that opens files of this MIME
  // type (nothing is opened). Without a way to ask, or without an answer
  // within 5 seconds: false. `while_waiting` runs as for show_with_desktop.
  virtual bool has_application_for(std::string_view mime_type, const WaitStep& while_waiting = {}) {
    (void)mime_type;
    (void)while_waiting;
    return false;
  }
};

// How long the desktop's helpers (the opener, its query of applications)
// are waited for.
inline constexpr std::chrono::milliseconds kDesktopHelperLimit{5000};

// `opener` is the program that opens documents (found on PATH).
std::unique_ptr<Launcher> make_system_launcher(std::filesystem::path install_folder,
                                               std::string opener = "xdg-open");

// ---- running processes -----------------------------------------------------

class ProcessList {
 public:
  virtual ~ProcessList() = default;
  // The names of the running processes as the system gives them: for each
  // process its short name (/proc/<pid>/comm, at most 15 bytes) and, where it
  // can be read and differs, the file name of its executable. Callers compare
  // against these themselves.
  virtual std::vector<std::string> running_process_names() = 0;
  // The current user's processes whose executable is exactly `executable`
  // (an absolute path), by process id.
  virtual std::vector<std::int64_t> processes_of(const std::filesystem::path& executable) = 0;
  // The environment that the current user's process `pid` was started with
  // (/proc/<pid>/environ): what it inherited or was given at its start, not
  // what it has changed inside itself since. Nothing when it cannot be read:
  // the process has gone, or is another user's.
  virtual std::unique_ptr<Environment> start_environment(std::int64_t pid) = 0;
  // Asks one process to end (it may take a moment).
  virtual Status end_process(std::int64_t pid) = 0;
  // A path that leads to the running program's own file, also after that
  // file was renamed or replaced.
  virtual std::filesystem::path own_executable() = 0;
};

std::unique_ptr<ProcessList> make_system_process_list();

// ---- files -------------------------------------------------------------------

struct FolderEntry {
  std::string name;
  bool is_folder = false;
  friend bool operator==(const FolderEntry&, const FolderEntry&) = default;
};

// A plain file opened for reading by offset: a reader of packages takes
// the parts it needs and never holds the whole file. It reads the file it
// opened, also after that file was replaced (write_file) or removed; once
// that file is written over in place, reads fail.
class FileReader {
 public:
  virtual ~FileReader() = default;
  // The size when it was opened.
  virtual std::uint64_t size() const = 0;
  // Up to `n` bytes from `offset`: how many were read, fewer only at the
  // end; nothing when the file cannot be read.
  virtual std::optional<std::size_t> read_at(std::uint64_t offset, char* buf, std::size_t n) = 0;
};

// Reads `bytes`, which must outlive the reader, as a file.
std::unique_ptr<FileReader> make_memory_reader(std::string_view bytes);

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool is_file(const std::filesystem::path& p) const = 0;
  virtual bool is_folder(const std::filesystem::path& p) const = 0;
  // Size in bytes of a plain file; nothing for anything else.
  virtual std::optional<std::uint64_t> file_size(const std::filesystem::path& p) const = 0;
  // The whole content of a plain file; nothing when it cannot be read, and
  // then `why` says why, as the system says it ("Permission denied").
  virtual std::optional<std::string> read_file(const std::filesystem::path& p, std::string& why) const = 0;
  // The same, for a caller that needs no reason.
  std::optional<std::string> read_file(const std::filesystem::path& p) const {
    std::string why;
    return read_file(p, why);
  }
  // Replaces (or makes) the file in one step: readers see the old content or
  // the new, never a part, and so does the disk after a power cut; the new
  // content is on the disk when it returns (replace_file.h). An existing file keeps its permissions. The folder
  // must exist. A read-only file (its owner's write bit off, even for root)
  // is refused and left as it was; a symbolic link is written through to the
  // file it leads to and stays a link.
  virtual Status write_file(const std::filesystem::path& p, std::string_view bytes) = 0;
  // Opens a plain file for reading by offset; nothing for anything else or
  // when it cannot be opened.
  virtual std::unique_ptr<FileReader> open_reader(const std::filesystem::path& p) const = 0;
  // As write_file with the whole of `source` from its start, copied in
  // pieces, so a large file is never held whole. Fails, leaving the file
  // as it was, when the source cannot be read whole.
  virtual Status write_file_from(const std::filesystem::path& p, FileReader& source) = 0;
  // Removes a file or an empty folder; a missing one is an error.
  virtual Status remove(const std::filesystem::path& p) = 0;
  // Makes the folder and any missing parents; an existing folder is fine.
  virtual Status make_folders(const std::filesystem::path& p) = 0;
  // The entries of a folder, sorted by name; nothing when it is no folder.
  virtual std::optional<std::vector<FolderEntry>> list_folder(const std::filesystem::path& p) const = 0;
  // Where an absolute path really leads: every symbolic link followed and no
  // "." or ".." part left (realpath). Nothing when it leads nowhere (a part
  // is missing, a link dangles) or the path is relative.
  virtual std::optional<std::filesystem::path> resolve(const std::filesystem::path& p) const = 0;
  // Whether two paths (links followed) lead to one file: the same device and
  // inode, or two plain files with the same contents.
  virtual bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) const = 0;
};

std::unique_ptr<FileSystem> make_system_file_system();

// Makes `dir` and any missing parents, each folder made here private to the
// user (0700); folders that exist are left as they are. A folder that root
// makes belongs to the owner of the folder it is made in (give_to_folder_owner).
Status make_private_folders(const std::filesystem::path& dir);

// A program run as root with a user's folders (started with sudo from the
// user's session) gives what it makes in them, a folder or a file open as
// `fd` in `folder` (opened without following a link), to the owner and
// group of `folder`: left root's, its log, lock or data would lock the
// user's own programs out. For anyone else nothing changes.
void give_to_folder_owner(int fd, const std::filesystem::path& folder);

}  // namespace platform::system

namespace platform::system {

// Sets the name the process list shows for this process (at most 15 bytes
// are kept); a stand-in program takes the name of the program it stands in
// for. Call it from the main thread.
Status set_process_name(std::string_view name);

// What every program does before anything else: a standard descriptor (0, 1
// or 2) that was closed is opened onto /dev/null, so no file opened later
// takes its number (a log file on descriptor 2 would get each line twice);
// and SIGPIPE is ignored, so a write to a pipe whose reader has gone fails
// and is dropped instead of ending the program.
void settle_standard_streams();

}  // namespace platform::system
