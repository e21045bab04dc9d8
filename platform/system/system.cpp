#include "platform/system/system.h"

#include "platform/system/huge_pages.h"
#include "platform/system/replace_file.h"
#include "platform/system/replace_owner.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <thread>

namespace platform::system {
namespace fs = std::filesystem;

namespace {

std::string errno_text(int err) { return std::generic_category().message(err); }

// ---- environment ----

class SystemEnvironment final : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) const override {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  }
};

std::optional<fs::path> home_override(const Environment& env) {
  std::optional<std::string> home = env.get("ZORVIA_HOME");
  if (!home || home->empty()) return std::nullopt;
  std::error_code ec;
  fs::path p = fs::absolute(*home, ec);
  if (ec) return std::nullopt;
  return p.lexically_normal();
}

std::string strip_deleted(std::string s) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (s.size() > kDeleted.size() && s.compare(s.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
    s.resize(s.size() - kDeleted.size());
  }
  return s;
}

// The absolute file of the mapping that holds `address`, from the kernel's
// own list (a library loaded by a relative name still shows its full path).
std::optional<fs::path> mapped_file_of(const void* address) {
  std::ifstream maps("/proc/self/maps");
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long lo = 0, hi = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx", &lo, &hi) != 2) continue;
    if (a < lo || a >= hi) continue;
    std::size_t slash = line.find('/');
    if (slash == std::string::npos) return std::nullopt;
    return fs::path(strip_deleted(line.substr(slash)));
  }
  return std::nullopt;
}

// ---- single instance ----

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Makes `dir` (parents as needed) and insists that only its user can use
// it: this user or, for root, the owner of the folder it lies in, to whom
// root gives it (give_to_folder_owner).
Status private_folder(const fs::path& dir) {
  if (Status s = make_private_folders(dir.parent_path()); !s) return s;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return Status::failure("cannot make " + dir.string() + ": " + errno_text(errno));
  }
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Status::failure(dir.string() + " is not a folder");
  give_to_folder_owner(fd, dir.parent_path());
  struct stat st {};
  struct stat parent {};
  Status out = Status::success();
  if (::fstat(fd, &st) != 0) {
    out = Status::failure("cannot look at " + dir.string() + ": " + errno_text(errno));
  } else if (st.st_uid != ::geteuid() &&
             !(::geteuid() == 0 && ::stat(dir.parent_path().c_str(), &parent) == 0 && st.st_uid == parent.st_uid)) {
    out = Status::failure(dir.string() + " belongs to another user");
  } else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    out = Status::failure("cannot make " + dir.string() + " private");
  }
  ::close(fd);
  return out;
}

std::string read_small_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class FileLock final : public InstanceLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {}
  ~FileLock() override { ::close(fd_); }
  int descriptor() const override { return fd_; }

 private:
  int fd_;
};

// Open-file-description locks: like flock they belong to the open file and go
// with the last descriptor (so with the process, however it ends), and unlike
// flock they can be tested without being taken, so a look never makes a
// program that starts at that moment believe it is a second instance.
class SystemInstanceLocks final : public InstanceLocks {
 public:
  explicit SystemInstanceLocks(const Environment& env) : env_(env) {}

  LockResult try_acquire(std::string_view program) override {
    LockResult out;
    fs::path file;
    if (Status s = lock_file(program, file); !s) {
      out.message = s.message;
      return out;
    }
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      out.message = "cannot open " + file.string() + ": " + errno_text(errno);
      return out;
    }
    give_to_folder_owner(fd, file.parent_path());
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) {
      // The holder's process id, so another program can end this one by
      // its lock rather than by its name.
      const std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The lock still holds; only ending the holder by its lock fails.
      }
      out.state = LockState::acquired;
      out.lock = std::make_unique<FileLock>(fd);
      return out;
    }
    const int err = errno;
    ::close(fd);
    if (err == EAGAIN || err == EACCES) {
      out.state = LockState::held_elsewhere;
    } else {
      out.message = "cannot lock " + file.string() + ": " + errno_text(err);
    }
    return out;
  }

  bool is_running(std::string_view program) override {
    fs::path file;
    if (!lock_file(program, file)) return false;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;  // never started since the folder was made
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
  }

  Status end_holder(std::string_view program) override {
    fs::path file;
    if (Status s = lock_file(program, file); !s) return s;
    if (!is_running(program)) return Status::failure(std::string(program) + " is not running");
    std::string text = read_small_file(file);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        text.size() > 9) {
      return Status::failure("the lock of " + std::string(program) + " names no process");
    }
    const pid_t pid = static_cast<pid_t>(std::stol(text));
    if (pid <= 1 || pid == ::getpid()) return Status::failure("the lock of " + std::string(program) + " names no other process");
    if (::kill(pid, SIGTERM) != 0) return Status::failure("cannot end process " + text + ": " + errno_text(errno));
    return Status::success();
  }

 private:
  Status lock_file(std::string_view program, fs::path& file) {
    if (!plain_name(program)) return Status::failure("not a program name: " + std::string(program));
    fs::path dir;
    std::optional<std::string> runtime = env_.get("XDG_RUNTIME_DIR");
    std::error_code ec;
    if (runtime && !runtime->empty() && fs::path(*runtime).is_absolute() &&
        fs::is_directory(*runtime, ec)) {
      dir = fs::path(*runtime) / "zorvia";
    } else {
      std::optional<std::string> cache = env_.get("XDG_CACHE_HOME");
      std::optional<std::string> home = env_.get("HOME");
      if (cache && !cache->empty() && fs::path(*cache).is_absolute()) {
        dir = fs::path(*cache) / "zorvia" / "locks";
      } else if (home && !home->empty() && fs::path(*home).is_absolute()) {
        dir = fs::path(*home) / ".cache" / "zorvia" / "locks";
      } else {
        return Status::failure("no folder for lock files (XDG_RUNTIME_DIR and HOME unset)");
      }
    }
    if (Status s = private_folder(dir); !s) return s;
    file = dir / (lower_ascii(program) + ".lock");
    return Status::success();
  }

  const Environment& env_;
};

// ---- starting programs ----

// The argument vector posix_spawn takes, pointing into `argv_text`.
std::vector<char*> spawn_argv(const std::vector<std::string>& argv_text) {
  std::vector<char*> argv;
  argv.reserve(argv_text.size() + 1);
  for (const std::string& a : argv_text) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// This process's environment with `changes` set over it, as "NAME=value"
// texts.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    if (std::none_of(changes.begin(), changes.end(), [&](const auto& c) { return c.first == name; })) {
      out.emplace_back(entry);
    }
  }
  for (const auto& [name, value] : changes) out.push_back(name + "=" + value);
  return out;
}

// Starts a process in a process group of its own (the terminal's interrupt
// does not reach it) with default signal handling and no standard input; a
// background thread collects its exit so it leaves no zombie behind. It
// stays in the starter's session: a session of its own would also put it in
// a scheduling group of its own, which a kernel that groups by session (the
// "autogroup") lets wait whole seconds for a processor on a busy machine
// whenever it wakes, while the starter's programs run on; the clock's face
// would come that late at a show's begin.
StartResult spawn(const std::string& file, const std::vector<std::string>& argv_text, bool search_path,
                  const StartOptions& options = {}) {
  std::vector<char*> argv = spawn_argv(argv_text);
  std::vector<std::string> env_text;
  std::vector<char*> envp;
  if (!options.environment.empty()) {
    env_text = environment_with(options.environment);
    envp = spawn_argv(env_text);
  }

  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_init(&actions);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2}) {
    sigaddset(&defaults, sig);
  }
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // A descriptor duplicated onto itself loses its close-on-exec flag in the
  // child only, so the lock passes on without leaking into other starts.
  for (const InstanceLock* lock : options.shared_locks) {
    if (lock && lock->descriptor() > 2) {
      posix_spawn_file_actions_adddup2(&actions, lock->descriptor(), lock->descriptor());
    }
  }

  char** const env = envp.empty() ? environ : envp.data();
  pid_t pid = 0;
  int rc = search_path ? posix_spawnp(&pid, file.c_str(), &actions, &attr, argv.data(), env)
                       : posix_spawn(&pid, file.c_str(), &actions, &attr, argv.data(), env);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);

  StartResult out;
  if (rc != 0) {
    out.message = "cannot start " + file + ": " + errno_text(rc);
    return out;
  }
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  out.ok = true;
  out.pid = pid;
  return out;
}

// Runs a program found on PATH and collects what it writes to its standard
// output (up to 64 KiB), waiting at most `limit` and running `while_waiting`
// between its looks. Once the program has ended, what it wrote is read and
// the rest not waited for (a process it left behind may hold the output
// open). False when it cannot start, fails, or still runs at the limit: it
// is ended then, with whatever it started.
bool run_for_output(const std::string& file, const std::vector<std::string>& argv_text, std::chrono::milliseconds limit,
                    const Launcher::WaitStep& while_waiting, std::string& out) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  std::vector<char*> argv = spawn_argv(argv_text);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, file.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return false;
  }
  // Reads what is there now; true at the end of the output.
  const auto drain = [&] {
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno != EAGAIN;
      if (n == 0) return true;
      if (out.size() < 65536) out.append(buf, static_cast<std::size_t>(n));
    }
  };
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r < 0 && errno != EINTR) {
      ::close(fds[0]);
      return false;
    }
    const bool ended = drain();
    if (r == pid) break;
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(-pid, SIGKILL);
      ::close(fds[0]);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return false;
    }
    if (while_waiting) while_waiting();
    if (ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else {
      pollfd p{fds[0], POLLIN, 0};
      (void)::poll(&p, 1, while_waiting ? 10 : 20);
    }
  }
  ::close(fds[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a program found on PATH and waits for it, at most `limit`, running
// `while_waiting` between its looks at the program. The status: 0 for a program still running at the limit (it is left to run and
// reaped later), its exit status otherwise, -1 when it cannot start or is
// ended by a signal.
int run_and_wait(const std::string& file, const std::vector<std::string>& argv_text,
                 std::chrono::milliseconds limit, const Launcher::WaitStep& while_waiting, std::string& why) {
  std::vector<char*> argv = spawn_argv(argv_text);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, file.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    why = "cannot start " + file + ": " + errno_text(rc);
    return -1;
  }
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) != 0) why = file + " ended with status " + std::to_string(WEXITSTATUS(status));
        return WEXITSTATUS(status);
      }
      why = file + " was ended by a signal";
      return -1;
    }
    if (r < 0 && errno != EINTR) {
      why = "lost " + file + ": " + errno_text(errno);
      return -1;
    }
    if (std::chrono::steady_clock::now() >= until) break;
    // The caller's window keeps answering while the opener runs.
    if (while_waiting) while_waiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(while_waiting ? 10 : 20));
  }
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}

class SystemLauncher final : public Launcher {
 public:
  SystemLauncher(fs::path install_folder, std::string opener)
      : install_folder_(std::move(install_folder)), opener_(std::move(opener)) {}

  using Launcher::start_program;
  StartResult start_program(const fs::path& program, const std::vector<std::string>& args,
                            const StartOptions& options) override {
    StartResult out;
    if (program.empty()) {
      out.message = "no program given";
      return out;
    }
    const fs::path file = program.is_absolute() ? program : install_folder_ / program;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
      out.message = "program not found: " + file.string();
      return out;
    }
    if (!S_ISREG(st.st_mode) || ::access(file.c_str(), X_OK) != 0) {
      out.message = "not a program that can be run: " + file.string();
      return out;
    }
    std::vector<std::string> argv;
    argv.reserve(args.size() + 1);
    argv.push_back(file.string());
    argv.insert(argv.end(), args.begin(), args.end());
    return spawn(file.string(), argv, false, options);
  }

  Status open_with_desktop(std::string_view target) override {
    if (target.empty()) return Status::failure("nothing to open");
    if (target.front() == '-') return Status::failure("refused to open a name starting with \"-\"");
    if (target.find('\0') != std::string_view::npos) return Status::failure("refused to open a name with NUL");
    StartResult r = spawn(opener_, {opener_, std::string(target)}, true);
    return r.ok ? Status::success() : Status::failure(r.message);
  }

  Status show_with_desktop(std::string_view target, std::string_view mime_type,
                           const WaitStep& while_waiting) override {
    if (target.empty()) return Status::failure("nothing to open");
    if (target.front() == '-') return Status::failure("refused to open a name starting with \"-\"");
    if (target.find('\0') != std::string_view::npos) return Status::failure("refused to open a name with NUL");
    if (!has_application_for(mime_type, while_waiting)) {
      return Status::failure("no application for " + std::string(mime_type));
    }
    std::string why;
    const int status = run_and_wait(opener_, {opener_, std::string(target)}, kDesktopHelperLimit, while_waiting, why);
    return status == 0 ? Status::success() : Status::failure(why);
  }

  bool has_application_for(std::string_view mime_type, const WaitStep& while_waiting) override {
    // The opener's own query names the desktop file of the default
    // application, or nothing. A query that takes longer than the limit
    // counts as no application.
    std::string out;
    if (!run_for_output("xdg-mime", {"xdg-mime", "query", "default", std::string(mime_type)}, kDesktopHelperLimit,
                        while_waiting, out)) {
      return false;
    }
    return out.find(".desktop") != std::string::npos;
  }

 private:
  fs::path install_folder_;
  std::string opener_;
};

// ---- processes ----

// A process's environment as it was read once.
class StartEnvironment final : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) const override {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::string, std::string, std::less<>> vars;
};

// More than the system lets a program's arguments and environment take
// together: what is longer is no environment.
constexpr std::size_t kMaxEnvironmentBytes = 16 * 1024 * 1024;

class SystemProcessList final : public ProcessList {
 public:
  std::vector<std::string> running_process_names() override {
    std::vector<std::string> names;
    DIR* d = ::opendir("/proc");
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
      std::string_view pid(e->d_name);
      if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        continue;
      }
      const fs::path base = fs::path("/proc") / pid;
      std::string comm = read_small_file(base / "comm");
      while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0')) comm.pop_back();
      if (comm.empty()) continue;  // gone meanwhile
      names.push_back(comm);
      char buf[4096];
      const std::string exe_link = (base / "exe").string();
      ssize_t n = ::readlink(exe_link.c_str(), buf, sizeof buf - 1);
      if (n > 0) {
        std::string exe = strip_deleted(std::string(buf, static_cast<std::size_t>(n)));
        std::string name = fs::path(exe).filename().string();
        if (!name.empty() && name != comm) names.push_back(name);
      }
    }
    ::closedir(d);
    return names;
  }

  std::vector<std::int64_t> processes_of(const fs::path& executable) override {
    std::vector<std::int64_t> pids;
    DIR* d = ::opendir("/proc");
    if (!d) return pids;
    const uid_t me = ::getuid();
    while (dirent* e = ::readdir(d)) {
      std::string_view pid(e->d_name);
      if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        continue;
      }
      const fs::path base = fs::path("/proc") / pid;
      struct stat st {};
      if (::stat(base.c_str(), &st) != 0 || st.st_uid != me) continue;
      char buf[4096];
      const std::string exe_link = (base / "exe").string();
      ssize_t n = ::readlink(exe_link.c_str(), buf, sizeof buf - 1);
      if (n <= 0) continue;
      if (fs::path(strip_deleted(std::string(buf, static_cast<std::size_t>(n)))) == executable.lexically_normal()) {
        pids.push_back(std::stoll(std::string(pid)));
      }
    }
    ::closedir(d);
    return pids;
  }

  std::unique_ptr<Environment> start_environment(std::int64_t pid) override {
    if (pid <= 0) return nullptr;
    const fs::path base = fs::path("/proc") / std::to_string(pid);
    const int fd = ::open((base / "environ").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    std::string bytes;
    bool whole = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid();
    char buf[8192];
    while (whole) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || bytes.size() > kMaxEnvironmentBytes) whole = false;
      if (n <= 0) break;
      bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!whole) return nullptr;
    auto env = std::make_unique<StartEnvironment>();
    std::string_view rest(bytes);
    while (!rest.empty()) {
      const std::string_view entry = rest.substr(0, rest.find('\0'));
      rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
      const std::size_t eq = entry.find('=');
      // The first of two entries of one name is the one getenv finds.
      if (eq != std::string_view::npos && eq > 0) env->vars.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return env;
  }

  Status end_process(std::int64_t pid) override {
    if (pid <= 1 || pid == ::getpid()) return Status::failure("not a process to end");
    if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0) return Status::failure(errno_text(errno));
    return Status::success();
  }

  fs::path own_executable() override { return "/proc/self/exe"; }
};

// ---- files ----

class MemoryReader final : public FileReader {
 public:
  explicit MemoryReader(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::optional<std::size_t> read_at(std::uint64_t offset, char* buf, std::size_t n) override {
    if (offset >= bytes_.size()) return 0;
    return bytes_.copy(buf, n, static_cast<std::size_t>(offset));
  }

 private:
  std::string_view bytes_;
};

class SystemFileReader final : public FileReader {
 public:
  SystemFileReader(int fd, const struct stat& opened) : fd_(fd), opened_(opened) {}
  ~SystemFileReader() override { ::close(fd_); }
  SystemFileReader(const SystemFileReader&) = delete;
  SystemFileReader& operator=(const SystemFileReader&) = delete;
  std::uint64_t size() const override { return static_cast<std::uint64_t>(opened_.st_size); }
  std::optional<std::size_t> read_at(std::uint64_t offset, char* buf, std::size_t n) override {
    // A file written over in place since it was opened no longer holds what
    // was read of it: a reader would mix the two.
    struct stat now {};
    if (::fstat(fd_, &now) != 0 || now.st_size != opened_.st_size || now.st_mtim.tv_sec != opened_.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != opened_.st_mtim.tv_nsec) {
      return std::nullopt;
    }
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(fd_, buf + got, n - got, static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return std::nullopt;
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    return got;
  }

 private:
  int fd_;
  struct stat opened_;
};

class SystemFileSystem final : public FileSystem {
 public:
  bool is_file(const fs::path& p) const override {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
  }
  bool is_folder(const fs::path& p) const override {
    std::error_code ec;
    return fs::is_directory(p, ec);
  }
  std::optional<std::uint64_t> file_size(const fs::path& p) const override {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    auto n = fs::file_size(p, ec);
    if (ec) return std::nullopt;
    return static_cast<std::uint64_t>(n);
  }
  using FileSystem::read_file;
  std::optional<std::string> read_file(const fs::path& p, std::string& why) const override {
    // Only a plain file is opened: a pipe or a device could keep the
    // reader waiting.
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) {
      why = errno_text(errno);
      return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
      why = S_ISDIR(st.st_mode) ? errno_text(EISDIR) : "not a plain file";
      return std::nullopt;
    }
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      why = errno_text(errno);
      return std::nullopt;
    }
    // Read straight into the string, sized once from the file's size (one
    // byte more shows that it ended there): a file of tens of MB is copied
    // once, not through a buffer and again at every growth.
    std::string out;
    out.reserve(::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
    prefer_huge_pages(out.data(), out.capacity());
    out.resize(out.capacity());
    std::size_t size = 0;
    for (;;) {
      if (size == out.size()) out.resize(out.size() * 2);  // it grew meanwhile
      const ssize_t n = ::read(fd, out.data() + size, out.size() - size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = errno_text(errno);
        ::close(fd);
        return std::nullopt;
      }
      if (n == 0) break;
      size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(size);
    return out;
  }

  Status write_file(const fs::path& p, std::string_view bytes) override {
    return replace_with(p, [&](int fd) { return write_bytes(fd, bytes); });
  }

  std::unique_ptr<FileReader> open_reader(const fs::path& p) const override {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<SystemFileReader>(fd, st);
  }

  Status write_file_from(const fs::path& p, FileReader& source) override {
    return replace_with(p, [&](int fd) -> std::string {
      std::string piece(std::size_t{1} << 20, '\0');
      for (std::uint64_t at = 0; at < source.size();) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), source.size() - at));
        const auto got = source.read_at(at, piece.data(), want);
        if (!got || *got == 0) return "the file it copies was changed since it was opened, or cannot be read";
        if (std::string why = write_bytes(fd, std::string_view(piece.data(), *got)); !why.empty()) return why;
        at += *got;
      }
      return {};
    });
  }

  Status remove(const fs::path& p) override {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(p, ec))) return Status::failure("not found: " + p.string());
    if (!fs::remove(p, ec) || ec) return Status::failure("cannot remove " + p.string() + ": " + ec.message());
    return Status::success();
  }

  Status make_folders(const fs::path& p) override {
    std::error_code ec;
    fs::create_directories(p, ec);
    if (ec || !is_folder(p)) {
      return Status::failure("cannot make " + p.string() + (ec ? ": " + ec.message() : ""));
    }
    return Status::success();
  }

  std::optional<std::vector<FolderEntry>> list_folder(const fs::path& p) const override {
    std::error_code ec;
    fs::directory_iterator it(p, ec);
    if (ec) return std::nullopt;
    std::vector<FolderEntry> out;
    // Stepped with an error code: the iterator's own ++ throws.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code ec2;
      out.push_back({it->path().filename().string(), it->is_directory(ec2)});
    }
    if (ec) return std::nullopt;
    std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return out;
  }

  std::optional<fs::path> resolve(const fs::path& p) const override {
    if (!p.is_absolute()) return std::nullopt;
    char* real = ::realpath(p.c_str(), nullptr);
    if (!real) return std::nullopt;
    fs::path out(real);
    std::free(real);
    return out;
  }

  bool same_file(const fs::path& a, const fs::path& b) const override {
    struct stat sa {};
    struct stat sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
    if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size) return false;
    std::ifstream fa(a, std::ios::binary);
    std::ifstream fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    std::vector<char> ba(65536);
    std::vector<char> bb(65536);
    for (;;) {
      fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
      fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
      const std::streamsize n = fa.gcount();
      if (fa.bad() || fb.bad() || n != fb.gcount() || std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(n)) != 0) {
        return false;
      }
      // The sizes are equal, so a short read is the end of both.
      if (n < static_cast<std::streamsize>(ba.size())) return true;
    }
  }

 private:
  // Replaces (or makes) the file in one step, as write_file says, with what
  // `fill` writes to the new file's descriptor; `fill` says why it failed,
  // or nothing.
  template <class Fill>
  Status replace_with(const fs::path& p, Fill&& fill) {
    // A symbolic link is written through (replace_target).
    const ReplaceTarget through = replace_target(p);
    if (through.error != 0) {
      return Status::failure("cannot write " + p.string() + ": the link leads nowhere (" + errno_text(through.error) +
                             ")");
    }
    const fs::path& target = through.file;
    struct stat st {};
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!is_folder(dir)) return Status::failure("no such folder: " + dir.string());
    if (is_folder(target)) return Status::failure(target.string() + " is a folder");
    std::optional<struct stat> old;
    if (::stat(target.c_str(), &st) == 0) {
      // A file its owner made read-only is never replaced, also by root,
      // whom the system would let; nor is a file this user may not write,
      // which a rename in a writable folder would replace all the same.
      if ((st.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0) {
        return Status::failure("cannot write " + p.string() + ": the file is read-only");
      }
      old = st;
    }
    std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return Status::failure("cannot write in " + dir.string() + ": " + errno_text(errno));
    // A new file is 0644; one written back keeps its owner and mode.
    std::string why = (old ? keep_owner_and_mode(fd, *old) : ::fchmod(fd, 0644) == 0) ? fill(fd) : errno_text(errno);
    const bool ok = why.empty();
    const Placement placed = ok ? put_in_place(fd, tmpl, target, Durability::durable, old.has_value()) : Placement{};
    ::close(fd);
    if (!ok || !placed) {
      if (!placed.in_place) ::unlink(tmpl.c_str());
      return Status::failure("cannot write " + p.string() + ": " +
                             (ok ? std::string(placed.failed) + ": " + errno_text(placed.error) : why));
    }
    return Status::success();
  }

  // Every byte to the descriptor; why it failed, or nothing.
  static std::string write_bytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return errno_text(n < 0 ? errno : EIO);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }
};

}  // namespace

std::unique_ptr<Environment> make_system_environment() { return std::make_unique<SystemEnvironment>(); }

std::optional<fs::path> program_install_folder(const Environment& env) {
  if (auto home = home_override(env)) return home;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return fs::path(strip_deleted(exe.string())).parent_path();
}

std::optional<fs::path> library_install_folder(const Environment& env, const void* anchor) {
  if (auto home = home_override(env)) return home;
  if (auto file = mapped_file_of(anchor)) return file->parent_path();
  Dl_info info{};
  if (anchor && ::dladdr(anchor, &info) != 0 && info.dli_fname && info.dli_fname[0] == '/') {
    return fs::path(info.dli_fname).parent_path();
  }
  return std::nullopt;
}

std::unique_ptr<InstanceLocks> make_system_instance_locks(const Environment& env) {
  return std::make_unique<SystemInstanceLocks>(env);
}

std::unique_ptr<Launcher> make_system_launcher(fs::path install_folder, std::string opener) {
  return std::make_unique<SystemLauncher>(std::move(install_folder), std::move(opener));
}

std::unique_ptr<ProcessList> make_system_process_list() { return std::make_unique<SystemProcessList>(); }

std::unique_ptr<FileReader> make_memory_reader(std::string_view bytes) {
  return std::make_unique<MemoryReader>(bytes);
}

std::unique_ptr<FileSystem> make_system_file_system() { return std::make_unique<SystemFileSystem>(); }

Status make_private_folders(const fs::path& dir) {
  if (dir.empty()) return Status::success();
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return Status::success();
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    if (Status s = make_private_folders(dir.parent_path()); !s) return s;
  }
  if (::mkdir(dir.c_str(), 0700) != 0) {
    if (errno == EEXIST) return Status::success();
    return Status::failure("cannot create folder " + dir.string() + ": " + errno_text(errno));
  }
  if (::geteuid() == 0) {
    // Opened without following a link: one put in its place meanwhile is
    // not given away.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      give_to_folder_owner(fd, dir.parent_path());
      ::close(fd);
    }
  }
  return Status::success();
}

void give_to_folder_owner(int fd, const fs::path& folder) {
  if (::geteuid() != 0) return;
  struct stat owner {};
  struct stat made {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &owner) != 0 || ::fstat(fd, &made) != 0) return;
  // Only what root made: a folder, or a file of one name (a file of root's
  // linked into the user's folder by another name is not given away).
  if (made.st_uid != 0 || !(S_ISDIR(made.st_mode) || (S_ISREG(made.st_mode) && made.st_nlink == 1))) return;
  if (made.st_uid == owner.st_uid && made.st_gid == owner.st_gid) return;
  // Refused, it stays root's: what it was made for goes on.
  if (::fchown(fd, owner.st_uid, owner.st_gid) != 0) return;
}

}  // namespace platform::system

#include <sys/prctl.h>

namespace platform::system {

Status set_process_name(std::string_view name) {
  if (name.empty() || name.size() > 15 || name.find('\0') != std::string_view::npos) {
    return Status::failure("a process name has 1 to 15 bytes");
  }
  const std::string text(name);
  if (prctl(PR_SET_NAME, text.c_str(), 0, 0, 0) != 0) return Status::failure("the system refused the name");
  return Status::success();
}

void settle_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number: this one.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace platform::system
