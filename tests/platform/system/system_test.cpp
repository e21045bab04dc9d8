#include "platform/system/system.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/system/fake.h"
#include "tests/support/env_guard.h"
#include "tests/support/temp_dir.h"
#include "tests/support/file_bytes.h"

namespace platform::system {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using zorvia::test::EnvGuard;
using zorvia::test::TempDir;

fs::path test_folder() { return *program_install_folder(FakeEnvironment{}); }
fs::path helper() { return test_folder() / "system_test_helper"; }

std::string read_bytes(const fs::path& p) {
  return zorvia::test::file_bytes(p);
}

// Waits for a file that another process makes; gives up after a long time
// (only a broken run ever waits that long).
bool wait_for_file(const fs::path& p) {
  for (int i = 0; i < 2000; ++i) {
    if (fs::exists(p)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The helper with `args`, in this process's environment and the variables
// `more` besides.
pid_t spawn_helper(const std::vector<std::string>& args, const std::vector<std::string>& more = {}) {
  std::vector<std::string> all = {helper().string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text(more);
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, all[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

int run_helper(const std::vector<std::string>& args) {
  pid_t pid = spawn_helper(args);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> split_nul(const std::string& bytes) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : bytes) {
    if (c == '\0') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

// ---- environment and install folder ----------------------------------------

TEST(EnvironmentTest, ReadsTheProcessEnvironment) {
  auto env = make_system_environment();
  ::setenv("ZORVIA_SYSTEM_TEST_VAR", "a b;c", 1);
  EXPECT_EQ(env->get("ZORVIA_SYSTEM_TEST_VAR"), "a b;c");
  ::unsetenv("ZORVIA_SYSTEM_TEST_VAR");
  EXPECT_EQ(env->get("ZORVIA_SYSTEM_TEST_VAR"), std::nullopt);
}

// A program started with closed standard descriptors, or with its standard
// error a pipe whose reader has gone: no file it opens takes number 2, and a
// write to the pipe fails instead of ending it. (In a child: the test
// program's own descriptors stay.)
TEST(SettleStandardStreamsTest, ClosedDescriptorsGoToDevNullAndAGoneReaderEndsNothing) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(STDIN_FILENO);
    ::close(STDERR_FILENO);
    settle_standard_streams();
    for (int fd : {STDIN_FILENO, STDERR_FILENO}) {
      if (::fcntl(fd, F_GETFD) == -1) ::_exit(10);
    }
    if (::open("/dev/null", O_RDONLY) <= STDERR_FILENO) ::_exit(11);
    int p[2];
    if (::pipe(p) != 0) ::_exit(12);
    ::close(p[0]);
    if (::write(p[1], "x", 1) != -1 || errno != EPIPE) ::_exit(13);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: a descriptor left closed, 11: a file took number 0-2, 13: no EPIPE";
}

TEST(InstallFolderTest, FollowsZorviaHomeElseTheFolderOfTheCode) {
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  ASSERT_EQ(exe.filename(), "test_platform_system");

  void* lib = dlopen(ZORVIA_TEST_ANCHOR, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  const void* anchor = dlsym(lib, "zorvia_test_anchor");
  ASSERT_NE(anchor, nullptr);
  const fs::path lib_folder = fs::path(ZORVIA_TEST_ANCHOR).parent_path();

  const struct {
    std::optional<std::string> home;
    fs::path program;
    fs::path library;
  } cases[] = {
      {std::nullopt, exe.parent_path(), lib_folder},
      {"", exe.parent_path(), lib_folder},
      {"/srv/zorvia", "/srv/zorvia", "/srv/zorvia"},
      {"/srv/zorvia/", "/srv/zorvia/", "/srv/zorvia/"},
      {"portable/zorvia", fs::current_path() / "portable/zorvia", fs::current_path() / "portable/zorvia"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.home.value_or("(unset)"));
    FakeEnvironment env;
    if (c.home) env.set("ZORVIA_HOME", *c.home);
    EXPECT_EQ(program_install_folder(env), c.program);
    EXPECT_EQ(library_install_folder(env, anchor), c.library);
  }
  dlclose(lib);
}

// ---- single instance ----------------------------------------------------------

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(runtime.path().empty()); }
  TempDir runtime;
  FakeEnvironment env{{"XDG_RUNTIME_DIR", runtime.path().string()}};
  std::unique_ptr<InstanceLocks> locks = make_system_instance_locks(env);
};

TEST_F(InstanceLockTest, OneHolderAcrossProcessesUntilReleased) {
  EXPECT_FALSE(locks->is_running("tavrel"));
  LockResult mine = locks->try_acquire("tavrel");
  ASSERT_EQ(mine.state, LockState::acquired) << mine.message;

  EXPECT_TRUE(locks->is_running("tavrel"));
  EXPECT_TRUE(locks->is_running("TAVREL"));
  EXPECT_FALSE(locks->is_running("Mernoc"));
  EXPECT_EQ(run_helper({"lock", runtime.path().string(), "tavrel"}), 1);
  EXPECT_EQ(run_helper({"lock", runtime.path().string(), "Mernoc"}), 0);
  EXPECT_EQ(locks->try_acquire("Tavrel").state, LockState::held_elsewhere);

  mine.lock.reset();
  EXPECT_FALSE(locks->is_running("tavrel"));
  EXPECT_EQ(run_helper({"lock", runtime.path().string(), "tavrel"}), 0);

  struct stat st {};
  ASSERT_EQ(::stat((runtime.path() / "zorvia").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(InstanceLockTest, AHolderThatEndsGivesTheLockBack) {
  const fs::path ready = runtime.path() / "ready";
  pid_t holder = spawn_helper({"hold", runtime.path().string(), "tavrel", ready.string()});
  ASSERT_GT(holder, 0);
  ASSERT_TRUE(wait_for_file(ready));

  EXPECT_TRUE(locks->is_running("tavrel"));
  EXPECT_EQ(locks->try_acquire("tavrel").state, LockState::held_elsewhere);

  ::kill(holder, SIGKILL);
  int status = 0;
  ::waitpid(holder, &status, 0);
  EXPECT_FALSE(locks->is_running("tavrel"));
  EXPECT_EQ(locks->try_acquire("tavrel").state, LockState::acquired);
}

TEST_F(InstanceLockTest, TheHolderIsEndedThroughItsLockAndFoundByItsExecutable) {
  const fs::path ready = runtime.path() / "ready";
  pid_t holder = spawn_helper({"hold", runtime.path().string(), "Mernoc", ready.string()});
  ASSERT_GT(holder, 0);
  ASSERT_TRUE(wait_for_file(ready));
  auto processes = make_system_process_list();
  const auto found = processes->processes_of(fs::canonical(helper()));
  EXPECT_NE(std::find(found.begin(), found.end(), holder), found.end());
  EXPECT_TRUE(processes->processes_of("/no/such/program").empty());

  // No one holds "tavrel": nothing to end.
  EXPECT_FALSE(locks->end_holder("tavrel"));
  ASSERT_TRUE(locks->end_holder("Mernoc"));
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_FALSE(locks->is_running("Mernoc"));

  // This process's own lock is never ended through it.
  LockResult mine = locks->try_acquire("Mernoc");
  ASSERT_EQ(mine.state, LockState::acquired);
  EXPECT_FALSE(locks->end_holder("Mernoc"));
}

TEST_F(InstanceLockTest, LookingNeverMakesAStartingProgramGiveUp) {
  std::atomic<bool> stop{false};
  std::thread looker([&] {
    auto other = make_system_instance_locks(env);
    while (!stop) other->is_running("tavrel");
  });
  int refused = 0;
  for (int i = 0; i < 500; ++i) {
    LockResult r = locks->try_acquire("tavrel");
    if (r.state != LockState::acquired) ++refused;
  }
  stop = true;
  looker.join();
  EXPECT_EQ(refused, 0);
}

TEST_F(InstanceLockTest, BadNamesAndMissingFoldersFail) {
  for (const char* name : {"", ".", "..", "a/b", "../tavrel"}) {
    LockResult r = locks->try_acquire(name);
    EXPECT_EQ(r.state, LockState::failed) << name;
    EXPECT_FALSE(r.message.empty());
    EXPECT_FALSE(locks->is_running(name));
  }

  FakeEnvironment bare;
  EXPECT_EQ(make_system_instance_locks(bare)->try_acquire("tavrel").state, LockState::failed);

  // Without a runtime folder the lock lives in a private folder of the cache.
  FakeEnvironment home_only{{"HOME", runtime.path().string()}};
  auto fallback = make_system_instance_locks(home_only);
  LockResult r = fallback->try_acquire("tavrel");
  ASSERT_EQ(r.state, LockState::acquired) << r.message;
  EXPECT_TRUE(fs::exists(runtime.path() / ".cache/zorvia/locks/tavrel.lock"));
  struct stat st {};
  ASSERT_EQ(::stat((runtime.path() / ".cache/zorvia/locks").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A program run as root with a user's runtime folder (sudo from the user's
// session) makes its lock folder and lock the user's: the user's own
// program takes the lock after it, and root's next start still does. The
// folders of the cache, where the locks live without a runtime folder, too.
TEST_F(InstanceLockTest, MadeByRootInAUsersFolderItIsTheUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes what another user is to own";
  constexpr uid_t kUser = 12345;
  constexpr gid_t kGroup = 23456;
  const fs::path base = runtime.path();
  ASSERT_EQ(::chown(base.c_str(), kUser, kGroup), 0);
  LockResult root = locks->try_acquire("Mernoc");
  ASSERT_EQ(root.state, LockState::acquired) << root.message;
  FakeEnvironment home_only{{"HOME", base.string()}};
  LockResult cached = make_system_instance_locks(home_only)->try_acquire("tavrel");
  ASSERT_EQ(cached.state, LockState::acquired) << cached.message;
  for (const fs::path& made : {base / "zorvia", base / "zorvia" / "mernoc.lock", base / ".cache",
                               base / ".cache" / "zorvia", base / ".cache" / "zorvia" / "locks",
                               base / ".cache" / "zorvia" / "locks" / "tavrel.lock"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(made.c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_uid, kUser) << made;
    EXPECT_EQ(st.st_gid, kGroup) << made;
  }
  root.lock.reset();
  cached.lock.reset();

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kGroup) != 0 || ::setuid(kUser) != 0) std::_Exit(2);
    const LockResult user = make_system_instance_locks(env)->try_acquire("Mernoc");
    std::_Exit(user.state == LockState::acquired ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the user's program did not take its lock";
  EXPECT_EQ(locks->try_acquire("Mernoc").state, LockState::acquired);
}

// The fake and the system's locks behave alike: one holder at a time,
// whichever process it is in, found by name in any letter case, given back
// when the holder lets go or ends. "Another process" is the fake's
// set_running for the fake and a real helper process for the system's.
class LockBackend {
 public:
  virtual ~LockBackend() = default;
  virtual InstanceLocks& locks() = 0;
  // Another process takes the lock and keeps it until released or ended.
  virtual void hold_elsewhere(std::string_view program) = 0;
  virtual void end_elsewhere() = 0;
  // After end_holder ended that process: what is left of it is collected.
  virtual void collect_ended() {}
};

class SystemLockBackend final : public LockBackend {
 public:
  SystemLockBackend() : env_{{"XDG_RUNTIME_DIR", runtime_.path().string()}}, locks_(make_system_instance_locks(env_)) {}
  ~SystemLockBackend() override { end_elsewhere(); }
  InstanceLocks& locks() override { return *locks_; }
  void hold_elsewhere(std::string_view program) override {
    const fs::path ready = runtime_.path() / "ready";
    fs::remove(ready);
    holder_ = spawn_helper({"hold", runtime_.path().string(), std::string(program), ready.string()});
    ASSERT_GT(holder_, 0);
    ASSERT_TRUE(wait_for_file(ready));
  }
  void end_elsewhere() override {
    if (holder_ <= 0) return;
    ::kill(holder_, SIGKILL);
    collect_ended();
  }
  void collect_ended() override {
    int status = 0;
    if (holder_ > 0) ::waitpid(holder_, &status, 0);
    holder_ = 0;
  }

 private:
  TempDir runtime_;
  FakeEnvironment env_;
  std::unique_ptr<InstanceLocks> locks_;
  pid_t holder_ = 0;
};

class FakeLockBackend final : public LockBackend {
 public:
  InstanceLocks& locks() override { return locks_; }
  void hold_elsewhere(std::string_view program) override {
    held_ = program;
    locks_.set_running(program, true);
  }
  void end_elsewhere() override { locks_.set_running(held_, false); }

 private:
  FakeInstanceLocks locks_;
  std::string held_;
};

struct LockBackendUnderTest {
  std::string name;
  std::function<std::unique_ptr<LockBackend>()> make;
};
void PrintTo(const LockBackendUnderTest& p, std::ostream* os) { *os << p.name; }

class InstanceLockContract : public ::testing::TestWithParam<LockBackendUnderTest> {
 protected:
  std::unique_ptr<LockBackend> backend = GetParam().make();
  InstanceLocks& locks = backend->locks();
};

TEST_P(InstanceLockContract, OneHolderAtATimeUntilItLetsGo) {
  EXPECT_FALSE(locks.is_running("Drosk"));
  LockResult mine = locks.try_acquire("Drosk");
  ASSERT_EQ(mine.state, LockState::acquired) << mine.message;
  ASSERT_TRUE(mine.lock);
  EXPECT_TRUE(locks.is_running("drosk"));
  EXPECT_FALSE(locks.is_running("tavrel"));
  // A second holder, even in this process, waits its turn.
  LockResult again = locks.try_acquire("DROSK");
  EXPECT_EQ(again.state, LockState::held_elsewhere);
  EXPECT_FALSE(again.lock);
  EXPECT_EQ(locks.try_acquire("tavrel").state, LockState::acquired);
  // This process's own lock is never ended through it.
  EXPECT_FALSE(locks.end_holder("Drosk"));
  EXPECT_TRUE(locks.is_running("Drosk"));

  mine.lock.reset();
  EXPECT_FALSE(locks.is_running("Drosk"));
  EXPECT_EQ(locks.try_acquire("Drosk").state, LockState::acquired);
}

TEST_P(InstanceLockContract, AnotherProcessHoldsItUntilItEnds) {
  backend->hold_elsewhere("Drosk");
  EXPECT_TRUE(locks.is_running("Drosk"));
  EXPECT_EQ(locks.try_acquire("drosk").state, LockState::held_elsewhere);
  backend->end_elsewhere();
  EXPECT_FALSE(locks.is_running("Drosk"));
  EXPECT_EQ(locks.try_acquire("Drosk").state, LockState::acquired);

  // Ended through its lock.
  backend->hold_elsewhere("Mernoc");
  EXPECT_FALSE(locks.end_holder("tavrel"));  // no one holds it
  ASSERT_TRUE(locks.end_holder("mernoc"));
  backend->collect_ended();
  EXPECT_FALSE(locks.is_running("Mernoc"));
  EXPECT_EQ(locks.try_acquire("Mernoc").state, LockState::acquired);
}

TEST_P(InstanceLockContract, NamesThatAreNoProgramFail) {
  for (const char* name : {"", ".", "..", "a/b", "../tavrel"}) {
    LockResult r = locks.try_acquire(name);
    EXPECT_EQ(r.state, LockState::failed) << name;
    EXPECT_FALSE(r.message.empty()) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, InstanceLockContract,
                         ::testing::Values(LockBackendUnderTest{"native",
                                                                [] { return std::unique_ptr<LockBackend>(
                                                                         std::make_unique<SystemLockBackend>()); }},
                                           LockBackendUnderTest{"fake",
                                                                [] { return std::unique_ptr<LockBackend>(
                                                                         std::make_unique<FakeLockBackend>()); }}),
                         [](const auto& param_info) { return param_info.param.name; });

// The fake and the system's process list answer alike: the processes of a
// program found by its file and ended one by one, and nothing to end where
// no such process runs. A process is a helper process for the system's list
// and one the test makes for the fake.
class ProcessBackend {
 public:
  virtual ~ProcessBackend() = default;
  virtual ProcessList& processes() = 0;
  virtual fs::path program() = 0;
  // Starts one more process of program(), with the variables `env` ("NAME=value")
  // in its environment; its id.
  virtual std::int64_t start(const std::vector<std::string>& env = {}) = 0;
  // After end_process ended it: what is left of it is collected.
  virtual void collect(std::int64_t) {}
};

class SystemProcessBackend final : public ProcessBackend {
 public:
  ~SystemProcessBackend() override {
    for (pid_t pid : started_) {
      ::kill(pid, SIGKILL);
      collect(pid);
    }
  }
  ProcessList& processes() override { return *processes_; }
  fs::path program() override { return fs::canonical(helper()); }
  std::int64_t start(const std::vector<std::string>& env) override {
    const std::string name = "P" + std::to_string(started_.size());
    const fs::path ready = runtime_.path() / (name + ".ready");
    const pid_t pid = spawn_helper({"hold", runtime_.path().string(), name, ready.string()}, env);
    if (pid > 0) started_.push_back(pid);
    EXPECT_TRUE(pid > 0 && wait_for_file(ready));
    return pid;
  }
  void collect(std::int64_t pid) override {
    const auto it = std::find(started_.begin(), started_.end(), pid);
    if (it == started_.end()) return;
    int status = 0;
    ::waitpid(*it, &status, 0);
    started_.erase(it);
  }

 private:
  TempDir runtime_;
  std::unique_ptr<ProcessList> processes_ = make_system_process_list();
  std::vector<pid_t> started_;
};

class FakeProcessBackend final : public ProcessBackend {
 public:
  ProcessList& processes() override { return processes_; }
  fs::path program() override { return "/opt/zorvia/tavrel"; }
  std::int64_t start(const std::vector<std::string>& env) override {
    processes_.executables[program()].push_back(next_);
    for (const std::string& e : env) {
      const std::size_t eq = e.find('=');
      processes_.environments[next_].emplace(e.substr(0, eq), e.substr(eq + 1));
    }
    return next_++;
  }

 private:
  FakeProcessList processes_;
  std::int64_t next_ = 4000;
};

struct ProcessBackendUnderTest {
  std::string name;
  std::function<std::unique_ptr<ProcessBackend>()> make;
};
void PrintTo(const ProcessBackendUnderTest& p, std::ostream* os) { *os << p.name; }

class ProcessListContract : public ::testing::TestWithParam<ProcessBackendUnderTest> {
 protected:
  std::unique_ptr<ProcessBackend> backend = GetParam().make();
  ProcessList& list = backend->processes();
};

TEST_P(ProcessListContract, FindsAndEndsTheProcessesOfAProgram) {
  const std::int64_t first = backend->start();
  const std::int64_t second = backend->start();
  EXPECT_THAT(list.processes_of(backend->program()), ::testing::IsSupersetOf({first, second}));
  EXPECT_THAT(list.processes_of(backend->program().parent_path() / "no-such-program"), IsEmpty());

  ASSERT_TRUE(list.end_process(first));
  backend->collect(first);
  const auto left = list.processes_of(backend->program());
  EXPECT_THAT(left, ::testing::Not(Contains(first)));
  EXPECT_THAT(left, Contains(second));
  ASSERT_TRUE(list.end_process(second));
  backend->collect(second);
  EXPECT_THAT(list.processes_of(backend->program()), ::testing::Not(Contains(second)));

  // Nothing to end: the first process of the system, one that does not run.
  EXPECT_FALSE(list.end_process(1));
  EXPECT_FALSE(list.end_process(0x7ffffff0));
}

// The environment a process was started with is read back as it was given,
// a value holding "=" or nothing included; a process that has ended has none.
TEST_P(ProcessListContract, ReadsTheEnvironmentAProcessWasStartedWith) {
  const std::int64_t pid = backend->start({"ZORVIA_REGISTRY=/run/one=two/registry.db", "ZORVIA_TEST_EMPTY="});
  auto env = list.start_environment(pid);
  ASSERT_TRUE(env);
  EXPECT_EQ(env->get("ZORVIA_REGISTRY"), "/run/one=two/registry.db");
  EXPECT_EQ(env->get("ZORVIA_TEST_EMPTY"), "");
  EXPECT_EQ(env->get("ZORVIA_TEST_NOT_SET"), std::nullopt);

  ASSERT_TRUE(list.end_process(pid));
  backend->collect(pid);
  EXPECT_EQ(list.start_environment(pid), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Backends, ProcessListContract,
                         ::testing::Values(ProcessBackendUnderTest{"native",
                                                                   [] { return std::unique_ptr<ProcessBackend>(
                                                                            std::make_unique<SystemProcessBackend>()); }},
                                           ProcessBackendUnderTest{"fake",
                                                                   [] { return std::unique_ptr<ProcessBackend>(
                                                                            std::make_unique<FakeProcessBackend>()); }}),
                         [](const auto& param_info) { return param_info.param.name; });

// ---- starting programs ----------------------------------------------------------

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(install.path().empty());
    fs::create_symlink(helper(), install.path() / "echo-argv");
    fs::create_symlink(helper(), install.path() / "opener-argv");
  }
  TempDir install;
};

TEST_F(LauncherTest, ArgumentsReachTheProgramVerbatim) {
  auto launcher = make_system_launcher(install.path());
  const std::vector<std::string> args = {
      "two words", "quo\"te", "it's", "a;b && rm -rf x", "$HOME", "*", "", "中文 参数",
      "line\nbreak", "--flag", "back\\slash", "`id`"};
  StartResult r = launcher->start_program("echo-argv", args);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_GT(r.pid, 0);
  const fs::path out = install.path() / "echo-argv.out";
  ASSERT_TRUE(wait_for_file(out));
  EXPECT_EQ(split_nul(read_bytes(out)), args);

  // Started without arguments, as the programs start each other.
  fs::remove(out);
  ASSERT_TRUE(launcher->start_program(install.path() / "echo-argv", {}).ok);
  ASSERT_TRUE(wait_for_file(out));
  EXPECT_THAT(split_nul(read_bytes(out)), IsEmpty());
}

TEST_F(LauncherTest, RefusesWhatCannotBeStarted) {
  auto launcher = make_system_launcher(install.path());
  std::ofstream(install.path() / "plain.txt") << "#!/bin/sh\necho hi\n";
  fs::permissions(install.path() / "plain.txt", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory(install.path() / "folder");
  for (const fs::path& p : {fs::path("tavrel"), fs::path("plain.txt"), fs::path("folder"),
                            fs::path(), fs::path("/nonexistent/prog")}) {
    StartResult r = launcher->start_program(p, {"x"});
    EXPECT_FALSE(r.ok) << p;
    EXPECT_FALSE(r.message.empty());
  }
  // No search of PATH: a system program is not found by its bare name.
  EXPECT_FALSE(launcher->start_program("sh", {"-c", "true"}).ok);
}

// A started program leads a process group of its own but stays in the
// starter's session (and so in its scheduling group where the kernel groups
// by session).
TEST_F(LauncherTest, AStartedProgramLeadsItsOwnGroupInTheStartersSession) {
  const fs::path noted = install.path() / "ids";
  // The child's pid, process group and session, from its own stat line.
  std::ofstream(install.path() / "ids-child") << "#!/bin/sh\n"
                                              << "read -r pid _ _ _ pgrp sid _ < /proc/$$/stat\n"
                                              << "echo \"$pid $pgrp $sid\" > '" << noted.string() << ".tmp'\n"
                                              << "mv '" << noted.string() << ".tmp' '" << noted.string() << "'\n";
  fs::permissions(install.path() / "ids-child", fs::perms::owner_all);
  auto launcher = make_system_launcher(install.path());
  StartResult r = launcher->start_program("ids-child", {});
  ASSERT_TRUE(r.ok) << r.message;
  ASSERT_TRUE(wait_for_file(noted));
  long pid = 0, pgrp = 0, sid = 0;
  std::istringstream(read_bytes(noted)) >> pid >> pgrp >> sid;
  EXPECT_EQ(pid, r.pid);
  EXPECT_EQ(pgrp, r.pid);
  EXPECT_EQ(sid, static_cast<long>(::getsid(0)));
}

TEST_F(LauncherTest, AStartedProgramGetsTheVariablesAndHoldsTheSharedLockAfterTheStarterLetsGo) {
  FakeEnvironment env{{"XDG_RUNTIME_DIR", install.path().string()}};
  auto locks = make_system_instance_locks(env);
  LockResult held = locks->try_acquire("Drosk");
  ASSERT_EQ(held.state, LockState::acquired) << held.message;
  LockResult other = locks->try_acquire("Mernoc");
  ASSERT_EQ(other.state, LockState::acquired) << other.message;
  // The child notes the variable and waits until told to end (or until its
  // folder is gone with a test that failed).
  const fs::path noted = install.path() / "noted";
  const fs::path go = install.path() / "go";
  std::ofstream(install.path() / "child") << "#!/bin/sh\n"
                                          << "printf '%s' \"$ZORVIA_MARK\" > '" << noted.string() << ".tmp'\n"
                                          << "mv '" << noted.string() << ".tmp' '" << noted.string() << "'\n"
                                          << "while [ ! -e '" << go.string() << "' ] && [ -d '" << install.path().string()
                                          << "' ]; do sleep 0.05; done\n";
  fs::permissions(install.path() / "child", fs::perms::owner_all);
  auto launcher = make_system_launcher(install.path());
  StartOptions options;
  options.environment = {{"ZORVIA_MARK", "from the starter"}};
  options.shared_locks = {held.lock.get()};
  ASSERT_TRUE(launcher->start_program("child", {}, options).ok);
  ASSERT_TRUE(wait_for_file(noted));
  EXPECT_EQ(read_bytes(noted), "from the starter");

  // The starter lets go; the child still holds the shared lock, and only it.
  held.lock.reset();
  other.lock.reset();
  EXPECT_TRUE(locks->is_running("Drosk"));
  EXPECT_EQ(locks->try_acquire("Drosk").state, LockState::held_elsewhere);
  EXPECT_FALSE(locks->is_running("Mernoc"));

  // Its end gives the lock back.
  std::ofstream(go) << "";
  bool released = false;
  for (int i = 0; i < 2000 && !released; ++i) {
    released = !locks->is_running("Drosk");
    if (!released) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(released);
  EXPECT_EQ(locks->try_acquire("Drosk").state, LockState::acquired);
}

TEST_F(LauncherTest, TheDesktopOpenerGetsTheTargetAsOneArgument) {
  auto launcher = make_system_launcher(install.path(), (install.path() / "opener-argv").string());
  const std::string target = "/tmp/my report; final (2).pdf";
  ASSERT_TRUE(launcher->open_with_desktop(target).ok);
  const fs::path out = install.path() / "opener-argv.out";
  ASSERT_TRUE(wait_for_file(out));
  EXPECT_THAT(split_nul(read_bytes(out)), ElementsAre(target));

  EXPECT_FALSE(launcher->open_with_desktop("--help").ok);
  EXPECT_FALSE(launcher->open_with_desktop("").ok);
  auto no_opener = make_system_launcher(install.path(), "zorvia-no-such-opener");
  EXPECT_FALSE(no_opener->open_with_desktop("/tmp/x.pdf").ok);
}

// A plain desktop made in `home` for the time of a test: the desktop's
// queries read its folders and nothing the machine itself has installed.
class PlainDesktop {
 public:
  explicit PlainDesktop(const fs::path& home)
      : data_((home / "data").string()),
        config_((home / "config").string()),
        system_data_((home / "system-data").string()),
        system_config_((home / "system-config").string()),
        home_(home.string()) {
    for (const std::string* d : {&data_, &config_, &system_data_, &system_config_}) fs::create_directories(*d);
    fs::create_directories(home / "data" / "applications");
  }

 private:
  std::string data_, config_, system_data_, system_config_, home_;
  EnvGuard guards_[7] = {{"XDG_DATA_HOME", data_.c_str()},
                         {"XDG_CONFIG_HOME", config_.c_str()},
                         {"XDG_DATA_DIRS", system_data_.c_str()},
                         {"XDG_CONFIG_DIRS", system_config_.c_str()},
                         {"XDG_CURRENT_DESKTOP", "X-Generic"},
                         {"XDG_MENU_PREFIX", nullptr},
                         {"HOME", home_.c_str()}};
};

// The desktop's own answer, asked of xdg-mime in a desktop of our making:
// nothing registered, then one handler installed as a desktop file.
TEST(LauncherDesktopQueryTest, AnswersYesOnlyOnceAHandlerIsRegistered) {
  bool found = false;
  if (const char* path = ::getenv("PATH")) {
    std::string dirs = path;
    for (std::size_t at = 0; at <= dirs.size() && !found;) {
      const std::size_t end = std::min(dirs.find(':', at), dirs.size());
      const fs::path candidate = fs::path(dirs.substr(at, end - at)) / "xdg-mime";
      found = ::access(candidate.c_str(), X_OK) == 0;
      at = end + 1;
    }
  }
  if (!found) GTEST_SKIP() << "xdg-mime is not installed (Debian package xdg-utils)";

  TempDir home;
  const PlainDesktop desktop(home.path());
  const std::string sheet_type = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
  auto launcher = make_system_launcher(home.path());
  EXPECT_FALSE(launcher->has_application_for(sheet_type));
  EXPECT_FALSE(launcher->has_application_for("text/csv"));

  std::ofstream(home.path() / "data/applications/zorvia-test-sheets.desktop")
      << "[Desktop Entry]\nType=Application\nName=Sheets\nExec=true %f\nMimeType=" << sheet_type << ";\n";
  EXPECT_TRUE(launcher->has_application_for(sheet_type));
  EXPECT_FALSE(launcher->has_application_for("text/csv"));
}

// The desktop's query of applications stands first on PATH as a script: one
// that hangs, one that answers and leaves a process holding its output, one
// that answers at once. The caller's steps run while it is asked; a query
// that hangs is given up (counted as no application, so the caller shows the
// page itself), an answer is taken once the query has ended.
TEST(LauncherDesktopQueryTest, AQueryThatHangsIsGivenUpAndTheCallerRunsOn) {
  struct Case {
    const char* what;
    const char* script;
    bool known;
  };
  const Case cases[] = {
      {"a query that hangs", "sleep 60\necho browser.desktop\n", false},
      {"a process left holding the output", "echo browser.desktop\n(sleep 60; echo late) &\nexit 0\n", true},
      {"a plain answer", "echo browser.desktop\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home;
    const fs::path bin = home.path() / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-mime") << "#!/bin/sh\n" << c.script;
    fs::permissions(bin / "xdg-mime", fs::perms::owner_all);
    const char* path = ::getenv("PATH");
    const std::string search = bin.string() + ":" + (path ? path : "/usr/bin:/bin");
    EnvGuard on_path("PATH", search.c_str());
    fs::path opener = home.path() / "opener";
    std::ofstream(opener) << "#!/bin/sh\nexit 0\n";
    fs::permissions(opener, fs::perms::owner_all);
    auto launcher = make_system_launcher(home.path(), opener.string());
    int steps = 0;
    EXPECT_EQ(launcher->has_application_for("text/html", [&] { ++steps; }), c.known);
    if (!c.known) {
      EXPECT_GT(steps, 0) << "the caller stood still while the query hung";
    }
    const Status shown = launcher->show_with_desktop("/opt/zorvia/Zorvia.chm/index.htm", "text/html", [&] { ++steps; });
    EXPECT_EQ(shown.ok, c.known) << shown.message;
  }
}

// Showing a help page: the system launcher on a desktop of our making (an
// HTML application registered or not, an opener that ends with a status)
// and the fake set up alike must agree on whether the page was shown.
struct ShowCase {
  const char* what;
  bool html_application;
  int opener_status;  // -1: no opener at all
  bool shown;
};

const ShowCase kShowCases[] = {
    {"no HTML application", false, 0, false},
    {"the opener fails", true, 4, false},
    {"no opener", true, -1, false},
    {"the opener shows it", true, 0, true},
};

TEST(LauncherShowContract, TheSystemLauncherWaitsForTheOpenersAnswer) {
  if (::access("/usr/bin/xdg-mime", X_OK) != 0) GTEST_SKIP() << "xdg-mime is not installed (Debian package xdg-utils)";
  for (const ShowCase& c : kShowCases) {
    TempDir home;
    const PlainDesktop desktop(home.path());
    if (c.html_application) {
      std::ofstream(home.path() / "data/applications/zorvia-test-browser.desktop")
          << "[Desktop Entry]\nType=Application\nName=Browser\nExec=true %f\nMimeType=text/html;\n";
    }
    fs::path opener = home.path() / "opener";
    if (c.opener_status >= 0) {
      std::ofstream(opener) << "#!/bin/sh\nexit " << c.opener_status << "\n";
      fs::permissions(opener, fs::perms::owner_all);
    }
    auto launcher = make_system_launcher(home.path(), opener.string());
    const Status r = launcher->show_with_desktop("/opt/zorvia/Zorvia.chm/index.htm", "text/html");
    EXPECT_EQ(r.ok, c.shown) << c.what << ": " << r.message;
    if (!c.shown) {
      EXPECT_FALSE(r.message.empty()) << c.what;
    }
  }
}

// The caller runs on while the opener runs: an opener that waits for the
// caller's third step ends only because the steps ran, and its status still
// decides.
TEST(LauncherShowContract, TheCallerRunsOnWhileTheOpenerRuns) {
  if (::access("/usr/bin/xdg-mime", X_OK) != 0) GTEST_SKIP() << "xdg-mime is not installed (Debian package xdg-utils)";
  for (const int opener_status : {0, 4}) {
    SCOPED_TRACE(opener_status);
    TempDir home;
    const PlainDesktop desktop(home.path());
    std::ofstream(home.path() / "data/applications/zorvia-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Browser\nExec=true %f\nMimeType=text/html;\n";
    const fs::path go = home.path() / "go";
    const fs::path opener = home.path() / "opener";
    // It gives up after a while, so a caller that never steps leaves nothing running.
    std::ofstream(opener) << "#!/bin/sh\nn=0\nwhile [ ! -e '" << go.string()
                          << "' ] && [ $n -lt 1500 ]; do sleep 0.02; n=$((n+1)); done\nexit " << opener_status << "\n";
    fs::permissions(opener, fs::perms::owner_all);
    auto launcher = make_system_launcher(home.path(), opener.string());
    int steps = 0;
    const Status r = launcher->show_with_desktop("/opt/zorvia/Zorvia.chm/index.htm", "text/html", [&] {
      if (++steps == 3) std::ofstream(go) << "go";
    });
    EXPECT_GE(steps, 3);
    EXPECT_EQ(r.ok, opener_status == 0) << r.message;
  }
}

TEST(LauncherShowContract, TheFakeFailsWhereTheSystemLauncherFails) {
  for (const ShowCase& c : kShowCases) {
    RecordingLauncher launcher;
    if (c.html_application) launcher.applications.insert("text/html");
    launcher.fail_opens = c.opener_status != 0;
    const Status r = launcher.show_with_desktop("/opt/zorvia/Zorvia.chm/index.htm", "text/html");
    EXPECT_EQ(r.ok, c.shown) << c.what;
    EXPECT_EQ(launcher.opens.size(), c.shown ? 1U : 0U) << c.what;
  }
  RecordingLauncher launcher;
  launcher.applications.insert("text/html");
  EXPECT_FALSE(launcher.show_with_desktop("-x", "text/html").ok);
}

// ---- processes ---------------------------------------------------------------

TEST(ProcessListTest, ContainsThisProgram) {
  auto names = make_system_process_list()->running_process_names();
  EXPECT_THAT(names, Contains("test_platform_system"));
  EXPECT_THAT(names, Contains("test_platform_s"));  // the kernel's short name
}

// ---- files -------------------------------------------------------------------

struct FileSystemUnderTest {
  std::string name;
  std::function<std::pair<std::unique_ptr<FileSystem>, fs::path>(const fs::path& temp)> make;
  // Takes the write bits off a file, as chmod 0444 does.
  std::function<void(FileSystem&, const fs::path&)> make_read_only;
};

void PrintTo(const FileSystemUnderTest& p, std::ostream* os) { *os << p.name; }

class FileSystemContract : public ::testing::TestWithParam<FileSystemUnderTest> {
 protected:
  void SetUp() override {
    auto [made_files, made_root] = GetParam().make(temp.path());
    files = std::move(made_files);
    root = made_root;
  }
  TempDir temp;
  std::unique_ptr<FileSystem> files;
  fs::path root;
};

TEST_P(FileSystemContract, KeepsFilesAndFolders) {
  const fs::path dir = root / "a" / "b";
  const fs::path file = dir / "名单.csv";
  const std::string bytes("x\0y\r\n", 5);

  EXPECT_FALSE(files->write_file(file, bytes).ok);  // no folder yet
  ASSERT_TRUE(files->make_folders(dir).ok);
  EXPECT_TRUE(files->make_folders(dir).ok);
  EXPECT_TRUE(files->is_folder(dir));
  EXPECT_FALSE(files->is_file(dir));

  ASSERT_TRUE(files->write_file(file, bytes).ok);
  EXPECT_TRUE(files->is_file(file));
  EXPECT_EQ(files->read_file(file), bytes);
  EXPECT_EQ(files->file_size(file), 5u);
  ASSERT_TRUE(files->write_file(file, "new").ok);
  EXPECT_EQ(files->read_file(file), "new");
  ASSERT_TRUE(files->write_file(root / "a" / "top.txt", "").ok);
  EXPECT_EQ(files->file_size(root / "a" / "top.txt"), 0u);

  EXPECT_THAT(files->list_folder(root / "a").value_or(std::vector<FolderEntry>{}),
              ElementsAre(FolderEntry{"b", true}, FolderEntry{"top.txt", false}));
  EXPECT_THAT(files->list_folder(dir).value_or(std::vector<FolderEntry>{}),
              ElementsAre(FolderEntry{"名单.csv", false}));

  // What cannot be read says why, as the system says it.
  std::string why;
  EXPECT_EQ(files->read_file(dir / "missing", why), std::nullopt);
  EXPECT_EQ(why, "No such file or directory");
  EXPECT_EQ(files->read_file(dir, why), std::nullopt);
  EXPECT_EQ(why, "Is a directory");
  EXPECT_EQ(files->file_size(dir), std::nullopt);
  EXPECT_EQ(files->list_folder(file), std::nullopt);
  EXPECT_FALSE(files->write_file(dir, "x").ok);           // a folder is no file
  EXPECT_FALSE(files->make_folders(file / "sub").ok);     // nor a file a folder
  EXPECT_FALSE(files->remove(dir).ok);                    // not empty
  EXPECT_TRUE(files->remove(file).ok);
  EXPECT_FALSE(files->remove(file).ok);                   // already gone
  EXPECT_FALSE(files->is_file(file));
  EXPECT_TRUE(files->remove(dir).ok);
  EXPECT_FALSE(files->is_folder(dir));
}

TEST_P(FileSystemContract, ResolvesPathsThatLeadSomewhere) {
  ASSERT_TRUE(files->make_folders(root / "a" / "b").ok);
  ASSERT_TRUE(files->write_file(root / "a" / "run", "#!").ok);
  const auto real_root = files->resolve(root);
  ASSERT_TRUE(real_root.has_value());
  EXPECT_TRUE(real_root->is_absolute());
  struct Case {
    fs::path path;
    std::optional<fs::path> leads_to;  // below the resolved root
  };
  const Case cases[] = {
      {root / "a" / "run", fs::path("a/run")},
      {root / "a" / "." / "b" / ".." / "run", fs::path("a/run")},
      {root / "a" / "b" / "", fs::path("a/b")},
      {root / "a" / "missing", std::nullopt},
      {root / "a" / "missing" / ".." / "run", std::nullopt},  // a part that is not there
      {root / "a" / "run" / ".." / "run", std::nullopt},      // a file is no folder
      {"a/run", std::nullopt},                                // relative
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const auto got = files->resolve(c.path);
    if (c.leads_to) {
      EXPECT_EQ(got, *real_root / *c.leads_to);
    } else {
      EXPECT_EQ(got, std::nullopt);
    }
  }
}

TEST_P(FileSystemContract, TheSameFileIsOnePathOrTheSameContents) {
  ASSERT_TRUE(files->make_folders(root / "sub").ok);
  ASSERT_TRUE(files->write_file(root / "Drosk", "\x7f" "ELF the program").ok);
  ASSERT_TRUE(files->write_file(root / "sub" / "helper", "\x7f" "ELF the program").ok);  // a copy
  ASSERT_TRUE(files->write_file(root / "sub" / "other", "\x7f" "ELF the progrAm").ok);   // same size
  ASSERT_TRUE(files->write_file(root / "sub" / "longer", "\x7f" "ELF the program!").ok);
  struct Case {
    fs::path a, b;
    bool same;
  };
  const Case cases[] = {
      {root / "Drosk", root / "Drosk", true},
      {root / "Drosk", root / "sub" / ".." / "Drosk", true},
      {root / "Drosk", root / "sub" / "helper", true},
      {root / "Drosk", root / "sub" / "other", false},
      {root / "Drosk", root / "sub" / "longer", false},
      {root / "Drosk", root / "missing", false},
      {root / "missing", root / "missing", false},
      {root / "Drosk", root / "sub", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files->same_file(c.a, c.b), c.same) << c.a << " " << c.b;
  }
}

// A file whose owner took its write bits away is refused and left as it
// was, also when the suite runs as root, whom the system would let write;
// the folder's write bit changes nothing. Writable files beside it are
// written as before.
TEST_P(FileSystemContract, AReadOnlyFileIsRefusedAndKept) {
  const fs::path list = root / "names.csv";
  const fs::path other = root / "other.csv";
  ASSERT_TRUE(files->write_file(list, "姓名\r\nP0\r\n").ok);
  ASSERT_TRUE(files->write_file(other, "old").ok);
  GetParam().make_read_only(*files, list);
  const Status refused = files->write_file(list, "抽签人,顺序号\r\nP0,1\r\n");
  EXPECT_FALSE(refused.ok);
  EXPECT_THAT(refused.message, HasSubstr("read-only"));
  EXPECT_EQ(files->read_file(list), "姓名\r\nP0\r\n");
  EXPECT_TRUE(files->write_file(other, "new").ok);
  EXPECT_EQ(files->read_file(other), "new");
  EXPECT_THAT(files->list_folder(root).value_or(std::vector<FolderEntry>{}),
              ElementsAre(FolderEntry{"names.csv", false}, FolderEntry{"other.csv", false}));
}

// A file opened for reading by offset reads what it held when it was opened,
// also after it was replaced or removed; copied from that reader, another
// file takes those bytes. What is no plain file opens no reader.
TEST_P(FileSystemContract, AnOpenedFileReadsAsOpenedAndCopiesWhole) {
  const fs::path deck = root / "deck.pptx";
  const fs::path copy = root / "copy.pptx";
  std::string opened;
  for (int i = 0; i < 300'000; ++i) opened += static_cast<char>('a' + i % 26);  // pieces of the copy
  ASSERT_TRUE(files->write_file(deck, opened).ok);
  auto reader = files->open_reader(deck);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(files->write_file(deck, "replaced").ok);
  EXPECT_EQ(reader->size(), opened.size());
  struct Case {
    std::uint64_t offset;
    std::size_t n;
    std::string got;
  };
  const Case cases[] = {
      {0, 4, "abcd"},
      {26 * 1000 + 24, 4, "yzab"},
      {opened.size() - 2, 8, opened.substr(opened.size() - 2)},  // fewer at the end
      {opened.size(), 4, ""},
      {opened.size() + 100, 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::string buf(c.n, '\0');
    const auto got = reader->read_at(c.offset, buf.data(), buf.size());
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(buf.substr(0, *got), c.got);
  }
  ASSERT_TRUE(files->remove(deck).ok);
  ASSERT_TRUE(files->write_file_from(copy, *reader).ok);
  EXPECT_TRUE(files->read_file(copy) == opened);
  ASSERT_TRUE(files->write_file_from(deck, *reader).ok);  // as a save after the file went
  EXPECT_TRUE(files->read_file(deck) == opened);

  EXPECT_FALSE(files->open_reader(root / "missing"));
  EXPECT_FALSE(files->open_reader(root));
}

INSTANTIATE_TEST_SUITE_P(
    Backends, FileSystemContract,
    ::testing::Values(
        FileSystemUnderTest{"native",
                            [](const fs::path& temp) {
                              return std::make_pair(make_system_file_system(), temp);
                            },
                            [](FileSystem&, const fs::path& p) {
                              fs::permissions(p, fs::perms::owner_read | fs::perms::group_read |
                                                     fs::perms::others_read);
                            }},
        FileSystemUnderTest{"fake",
                            [](const fs::path&) {
                              auto f = std::make_unique<FakeFileSystem>();
                              f->add_folder("/home/user/zorvia");
                              return std::make_pair(std::unique_ptr<FileSystem>(std::move(f)),
                                                    fs::path("/home/user/zorvia"));
                            },
                            [](FileSystem& f, const fs::path& p) {
                              dynamic_cast<FakeFileSystem&>(f).set_read_only(p);
                            }}),
    [](const auto& param_info) { return param_info.param.name; });

// A file is read whole whatever its size, also one whose size the system
// reports as 0 although it holds text (the kernel's own files).
TEST(SystemFileSystemTest, ReadsFilesWholeAtAnySize) {
  TempDir temp;
  auto files = make_system_file_system();
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                                 std::size_t{65537}, std::size_t{3u << 20}}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
    const fs::path file = temp.path() / ("f" + std::to_string(size));
    ASSERT_TRUE(files->write_file(file, bytes).ok);
    const auto read = files->read_file(file);
    ASSERT_TRUE(read) << size;
    EXPECT_EQ(read->size(), size);
    EXPECT_TRUE(*read == bytes) << size;
  }
  ASSERT_EQ(fs::file_size("/proc/self/status"), 0u);
  const auto status = files->read_file("/proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->starts_with("Name:")) << *status;
  EXPECT_NE(status->find("\nPid:"), std::string::npos);
}

// A pipe is not opened (its reader would wait for a writer), and a file its
// reader may not read says so.
TEST(SystemFileSystemTest, WhatIsNoReadableFileSaysWhy) {
  TempDir temp;
  auto files = make_system_file_system();
  const fs::path pipe = temp.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string why;
  EXPECT_EQ(files->read_file(pipe, why), std::nullopt);
  EXPECT_EQ(why, "not a plain file");
  const fs::path secret = temp.path() / "secret.txt";
  ASSERT_TRUE(files->write_file(secret, "x").ok);
  fs::permissions(secret, fs::perms::none);
  if (::access(secret.c_str(), R_OK) == 0) GTEST_SKIP() << "this user reads files without read bits (root)";
  EXPECT_EQ(files->read_file(secret, why), std::nullopt);
  EXPECT_EQ(why, "Permission denied");
}

TEST(SystemFileSystemTest, ResolvingFollowsEverySymbolicLink) {
  TempDir temp;
  auto files = make_system_file_system();
  const fs::path root = fs::canonical(temp.path());
  fs::create_directories(root / "in" / "deep");
  fs::create_directories(root / "out");
  std::ofstream(root / "out" / "prog") << "x";
  std::ofstream(root / "in" / "deep" / "own") << "x";
  fs::create_symlink(root / "out" / "prog", root / "in" / "to-prog");
  fs::create_symlink("../out/prog", root / "in" / "relative-link");
  fs::create_symlink(root / "in" / "to-prog", root / "in" / "chain");
  fs::create_directory_symlink(root / "out", root / "in" / "dir-link");
  fs::create_symlink("deep/own", root / "in" / "inside");
  fs::create_symlink(root / "gone", root / "in" / "dangling");
  fs::create_symlink("loop", root / "in" / "loop");
  struct Case {
    const char* path;
    std::optional<fs::path> leads_to;
  };
  const Case cases[] = {
      {"in/to-prog", root / "out" / "prog"},  {"in/relative-link", root / "out" / "prog"},
      {"in/chain", root / "out" / "prog"},    {"in/dir-link/prog", root / "out" / "prog"},
      {"in/dir-link/../in/deep/own", root / "in" / "deep" / "own"},  // ".." after the link's target
      {"in/inside", root / "in" / "deep" / "own"},
      {"in/dangling", std::nullopt},          {"in/loop", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files->resolve(root / c.path), c.leads_to) << c.path;
  }
}

TEST(SystemFileSystemTest, TheSameFileUnderAnotherNameOrBeyondALinkOrAsTheRunningProgram) {
  TempDir temp;
  auto files = make_system_file_system();
  const fs::path root = temp.path();
  // Larger than one block of the comparison, differing only at the very end.
  std::string bytes(200000, 'x');
  std::ofstream(root / "prog", std::ios::binary) << bytes;
  fs::create_hard_link(root / "prog", root / "hard");
  fs::create_symlink("prog", root / "soft");
  bytes.back() = 'y';
  std::ofstream(root / "late-difference", std::ios::binary) << bytes;
  EXPECT_TRUE(files->same_file(root / "prog", root / "hard"));
  EXPECT_TRUE(files->same_file(root / "soft", root / "hard"));
  EXPECT_FALSE(files->same_file(root / "prog", root / "late-difference"));

  // The running program's own file, by the path the process list gives.
  auto processes = make_system_process_list();
  const fs::path self = fs::read_symlink("/proc/self/exe");
  fs::copy_file(self, root / "copy-of-self");
  EXPECT_TRUE(files->same_file(processes->own_executable(), self));
  EXPECT_TRUE(files->same_file(processes->own_executable(), root / "copy-of-self"));
  EXPECT_FALSE(files->same_file(processes->own_executable(), helper()));
}

TEST(SystemFileSystemTest, ReplacingAFileKeepsItsModeAndLeavesNoTemporaryFile) {
  TempDir temp;
  auto files = make_system_file_system();
  const fs::path p = temp.path() / "TimeData.db";
  ASSERT_TRUE(files->write_file(p, "[a]\n").ok);
  fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(files->write_file(p, "[b]\n").ok);
  EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_THAT(*files->list_folder(temp.path()), ElementsAre(FolderEntry{"TimeData.db", false}));
}

// A file written over in place after it was opened (cut short, or grown
// with other bytes) no longer holds what was read of it: reading it fails,
// and so does a copy of it, which keeps the file it was to replace and
// leaves no temporary file.
TEST(SystemFileSystemTest, AFileWrittenOverInPlaceIsNeitherReadNorCopied) {
  TempDir temp;
  auto files = make_system_file_system();
  const fs::path source = temp.path() / "deck.pptx";
  const fs::path target = temp.path() / "saved.pptx";
  const std::function<void()> changes[] = {
      [&] { fs::resize_file(source, 10); },
      [&] { std::ofstream(source, std::ios::binary | std::ios::app) << "more"; },
  };
  for (const auto& change : changes) {
    ASSERT_TRUE(files->write_file(source, std::string(100'000, 'd')).ok);
    ASSERT_TRUE(files->write_file(target, "kept").ok);
    auto reader = files->open_reader(source);
    ASSERT_TRUE(reader);
    char byte = 0;
    EXPECT_EQ(reader->read_at(0, &byte, 1), 1u);
    change();
    EXPECT_EQ(reader->read_at(0, &byte, 1), std::nullopt);
    const Status copied = files->write_file_from(target, *reader);
    EXPECT_FALSE(copied.ok);
    EXPECT_THAT(copied.message, HasSubstr("was changed since it was opened"));
    EXPECT_EQ(files->read_file(target), "kept");
    EXPECT_THAT(*files->list_folder(temp.path()),
                ElementsAre(FolderEntry{"deck.pptx", false}, FolderEntry{"saved.pptx", false}));
  }
}

// A user's list written back by a program run as root stays the user's,
// with its mode: the file replacing it takes the old one's owner and group,
// also behind a symbolic link.
TEST(SystemFileSystemTest, ReplacingAUsersFileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  constexpr uid_t kUser = 1234;
  constexpr gid_t kGroup = 2345;
  TempDir temp;
  auto files = make_system_file_system();
  const fs::path list = temp.path() / "名单.csv";
  fs::create_symlink(list.filename(), temp.path() / "link.csv");
  for (const fs::path& written : {list, temp.path() / "link.csv"}) {
    SCOPED_TRACE(written.filename().string());
    std::ofstream(list) << "姓名\r\nP0\r\n";
    ASSERT_EQ(::chown(list.c_str(), kUser, kGroup), 0);
    ASSERT_EQ(::chmod(list.c_str(), 0644), 0);
    ASSERT_TRUE(files->write_file(written, "抽签人,顺序号\r\nP0,1\r\n").ok);
    struct stat st {};
    ASSERT_EQ(::stat(list.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(st.st_gid, kGroup);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(files->read_file(list), "抽签人,顺序号\r\nP0,1\r\n");
  }
}

// A symbolic link is written through: the file it leads to takes the new
// bytes, keeps its mode, and the link stays a link; a read-only file behind
// a link is refused like the file itself, and a link that leads nowhere is
// refused without making a file where it points.
TEST(SystemFileSystemTest, WritesThroughSymbolicLinks) {
  TempDir temp;
  auto files = make_system_file_system();
  const fs::path root = temp.path();
  fs::create_directories(root / "real");
  std::ofstream(root / "real" / "names.csv") << "old";
  fs::permissions(root / "real" / "names.csv", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real/names.csv", root / "link.csv");
  fs::create_symlink(root / "link.csv", root / "chain.csv");
  std::ofstream(root / "real" / "locked.csv") << "kept";
  fs::permissions(root / "real" / "locked.csv", fs::perms::owner_read);
  fs::create_symlink("real/locked.csv", root / "locked-link.csv");
  fs::create_symlink("real/gone.csv", root / "dangling.csv");

  ASSERT_TRUE(files->write_file(root / "link.csv", "through the link").ok);
  ASSERT_TRUE(fs::is_symlink(root / "link.csv"));
  EXPECT_EQ(files->read_file(root / "real" / "names.csv"), "through the link");
  EXPECT_EQ(fs::status(root / "real" / "names.csv").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(files->write_file(root / "chain.csv", "through two links").ok);
  EXPECT_TRUE(fs::is_symlink(root / "chain.csv"));
  EXPECT_TRUE(fs::is_symlink(root / "link.csv"));
  EXPECT_EQ(files->read_file(root / "real" / "names.csv"), "through two links");

  EXPECT_FALSE(files->write_file(root / "locked-link.csv", "x").ok);
  EXPECT_EQ(files->read_file(root / "real" / "locked.csv"), "kept");
  EXPECT_TRUE(fs::is_symlink(root / "locked-link.csv"));
  EXPECT_FALSE(files->write_file(root / "dangling.csv", "x").ok);
  EXPECT_TRUE(fs::is_symlink(root / "dangling.csv"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "real" / "gone.csv")));
  // No temporary file is left in either folder.
  EXPECT_THAT(*files->list_folder(root / "real"),
              ElementsAre(FolderEntry{"locked.csv", false}, FolderEntry{"names.csv", false}));
  EXPECT_THAT(*files->list_folder(root),
              ElementsAre(FolderEntry{"chain.csv", false}, FolderEntry{"dangling.csv", false},
                          FolderEntry{"link.csv", false}, FolderEntry{"locked-link.csv", false},
                          FolderEntry{"real", true}));
}

// ---- fakes -------------------------------------------------------------------------

TEST(FakesTest, LauncherRecordsAndStartedProgramsCanRun) {
  FakeInstanceLocks locks;
  RecordingLauncher launcher("/opt/zorvia");
  launcher.add_program("tavrel");
  launcher.on_start = [&](const StartRecord& r) { locks.set_running(r.program.filename().string(), true); };

  EXPECT_FALSE(launcher.start_program("Mernoc", {}).ok);
  ASSERT_TRUE(launcher.start_program("tavrel", {"a b"}).ok);
  EXPECT_THAT(launcher.starts, ElementsAre(StartRecord{"/opt/zorvia/tavrel", {"a b"}}));
  EXPECT_TRUE(locks.is_running("tavrel"));
  EXPECT_EQ(locks.try_acquire("tavrel").state, LockState::held_elsewhere);

  ASSERT_TRUE(launcher.open_with_desktop("/opt/zorvia/Zorvia.chm").ok);
  EXPECT_FALSE(launcher.open_with_desktop("-x").ok);
  EXPECT_THAT(launcher.opens, ElementsAre("/opt/zorvia/Zorvia.chm"));
}

TEST(FakesTest, LocksAreGivenBackWithTheHandle) {
  FakeInstanceLocks locks;
  LockResult a = locks.try_acquire("Mernoc");
  ASSERT_EQ(a.state, LockState::acquired);
  EXPECT_EQ(locks.try_acquire("mernoc").state, LockState::held_elsewhere);
  a.lock.reset();
  EXPECT_FALSE(locks.is_running("Mernoc"));
  EXPECT_EQ(locks.try_acquire("Mernoc").state, LockState::acquired);
  EXPECT_EQ(locks.try_acquire("a/b").state, LockState::failed);
}

TEST(FakesTest, FileSystemWritesCanFail) {
  FakeFileSystem files;
  files.add_file("/opt/zorvia/Config.ini", "[Configs]\n");
  files.fail_writes = true;
  EXPECT_FALSE(files.write_file("/opt/zorvia/Config.ini", "x").ok);
  EXPECT_FALSE(files.remove("/opt/zorvia/Config.ini").ok);
  EXPECT_EQ(files.read_file("/opt/zorvia/Config.ini"), "[Configs]\n");
}

}  // namespace
}  // namespace platform::system

