#pragma once
// Fakes of the system interfaces for tests. All of them live in memory:
//
// - FakeEnvironment: variables set by the test; nothing else is visible.
//   The install folder functions take it too (set ZORVIA_HOME).
// - FakeInstanceLocks: locks of this fake only; set_running() plays another
//   process that holds a program's lock.
// - RecordingLauncher: records every start and open. A start succeeds only
//   for a program the test added with add_program() (as a file that exists),
//   and calls on_start, so a test can let the started program "run".
// - FakeProcessList: answers the names the test set.
// - FakeFileSystem: files and folders in memory; paths are compared after
//   lexical normalisation. fail_writes makes every change fail.

#include <map>
#include <memory>
#include <set>

#include "platform/system/system.h"

namespace platform::system {

class FakeEnvironment final : public Environment {
 public:
  FakeEnvironment() = default;
  FakeEnvironment(std::initializer_list<std::pair<const std::string, std::string>> vars) : vars_(vars) {}

  void set(std::string name, std::string value) { vars_[std::move(name)] = std::move(value); }
  void unset(const std::string& name) { vars_.erase(name); }
  std::optional<std::string> get(std::string_view name) const override;

 private:
  std::map<std::string, std::string, std::less<>> vars_;
};

class FakeInstanceLocks final : public InstanceLocks {
 public:
  FakeInstanceLocks();
  // Another process starts (true) or ends (false) holding `program`'s lock.
  void set_running(std::string_view program, bool running);

  LockResult try_acquire(std::string_view program) override;
  bool is_running(std::string_view program) override;
  // Ends another process's hold (as that process ending would) and records
  // the program's name in `ended`.
  Status end_holder(std::string_view program) override;
  std::vector<std::string> ended;

 private:
  struct State {
    std::set<std::string> elsewhere;
    std::set<std::string> here;
  };
  std::shared_ptr<State> state_;
};

struct StartRecord {
  std::filesystem::path program;  // as resolved against the install folder
  std::vector<std::string> args;
  friend bool operator==(const StartRecord&, const StartRecord&) = default;
};

class RecordingLauncher final : public Launcher {
 public:
  explicit RecordingLauncher(std::filesystem::path install_folder = "/opt/zorvia")
      : install_folder_(std::move(install_folder)) {}

  // Makes `program` (relative: in the install folder) a file that starts.
  void add_program(const std::filesystem::path& program);

  using Launcher::start_program;
  StartResult start_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const StartOptions& options) override;
  Status open_with_desktop(std::string_view target) override;
  // Fails as the desktop would: no application for the type in
  // `applications`, or fail_opens (the opener ends with an error). The
  // opener runs for `opener_waits` steps of `while_waiting` first, and
  // `opener_running()` is true during them.
  Status show_with_desktop(std::string_view target, std::string_view mime_type,
                           const WaitStep& while_waiting = {}) override;
  bool opener_running() const { return opener_running_; }
  int opener_waits = 0;
  bool has_application_for(std::string_view mime_type, const WaitStep& while_waiting = {}) override {
    (void)while_waiting;
    return applications.count(std::string(mime_type)) != 0;
  }

  std::vector<StartRecord> starts;   // successful starts, in order
  std::vector<StartOptions> start_options;  // what each of them got besides its arguments
  std::vector<std::string> opens;    // successful opens, in order
  // The opener ends with an error: open_with_desktop, which does not wait
  // for it, still succeeds (and opens nothing); show_with_desktop fails.
  bool fail_opens = false;
  // The MIME types the desktop has an application for.
  std::set<std::string> applications;
  std::function<void(const StartRecord&)> on_start;

 private:
  std::filesystem::path resolve(const std::filesystem::path& program) const;
  std::filesystem::path install_folder_;
  std::set<std::filesystem::path> programs_;
  std::int64_t next_pid_ = 1000;
  bool opener_running_ = false;
};

class FakeProcessList final : public ProcessList {
 public:
  std::vector<std::string> running_process_names() override { return names; }
  std::vector<std::int64_t> processes_of(const std::filesystem::path& executable) override;
  // The variables `environments` gives the process (none: it was started
  // with an empty environment); nothing for a process not in `executables`.
  std::unique_ptr<Environment> start_environment(std::int64_t pid) override;
  // Removes the process from `executables` and records it in `ended`.
  Status end_process(std::int64_t pid) override;
  std::filesystem::path own_executable() override { return own_executable_path; }
  std::vector<std::string> names;
  // The running program's file, as the test places it.
  std::filesystem::path own_executable_path = "/proc/self/exe";
  // The test's processes: executable -> process ids.
  std::map<std::filesystem::path, std::vector<std::int64_t>> executables;
  // The environment each of them was started with.
  std::map<std::int64_t, std::map<std::string, std::string>> environments;
  std::vector<std::int64_t> ended;
};

class FakeFileSystem final : public FileSystem {
 public:
  // Puts a file (and its folders) in place, whatever fail_writes says.
  void add_file(const std::filesystem::path& p, std::string bytes);
  void add_folder(const std::filesystem::path& p);
  // Takes the write bits off a file, as chmod a-w: it can no longer be written.
  void set_read_only(const std::filesystem::path& p);

  bool is_file(const std::filesystem::path& p) const override;
  bool is_folder(const std::filesystem::path& p) const override;
  std::optional<std::uint64_t> file_size(const std::filesystem::path& p) const override;
  using FileSystem::read_file;
  std::optional<std::string> read_file(const std::filesystem::path& p, std::string& why) const override;
  Status write_file(const std::filesystem::path& p, std::string_view bytes) override;
  // Reads the content the file had when it was opened, as a descriptor of
  // a file that is later replaced does.
  std::unique_ptr<FileReader> open_reader(const std::filesystem::path& p) const override;
  Status write_file_from(const std::filesystem::path& p, FileReader& source) override;
  Status remove(const std::filesystem::path& p) override;
  Status make_folders(const std::filesystem::path& p) override;
  std::optional<std::vector<FolderEntry>> list_folder(const std::filesystem::path& p) const override;
  // There are no links here: an existing file or folder is where it is.
  std::optional<std::filesystem::path> resolve(const std::filesystem::path& p) const override;
  // One path, or two files with the same contents.
  bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) const override;

  bool fail_writes = false;

 private:
  static std::filesystem::path key(const std::filesystem::path& p);
  std::map<std::filesystem::path, std::string> files_;
  std::set<std::filesystem::path> folders_;
  std::set<std::filesystem::path> read_only_;
};

}  // namespace platform::system
