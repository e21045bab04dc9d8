/*
 * Answers the system interfaces from maps and sets held in memory, so a test decides what exists,
 * what runs and what fails. Lock names are folded to lower case and paths are normalised lexically
 * before a lookup, so different spellings meet in one entry. Starts, opens and ended holders or
 * processes go into public lists that the test reads afterwards. A lock object works on the table
 * of the object that issued it, and the file system keeps the folders above each stored path
 * stored too, which removal relies on.
 */
#include "platform/system/fake.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>

namespace platform::system {
namespace fs = std::filesystem;

namespace {
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because std::tolower is undefined for a negative char,
  // which bytes above 127 are where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

// ---- environment ----

std::optional<std::string> FakeEnvironment::get(std::string_view name) const {
  // The map's transparent std::less<> lets find() take the string_view without building a string.
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

// ---- locks ----

namespace {
// A held lock, released by its destructor. It watches the issuing object's state through a weak
// pointer, so it may outlive that object: the release then does nothing.
class FakeLock final : public InstanceLock {
 public:
  FakeLock(std::weak_ptr<void> owner, std::set<std::string>* here, std::string name)
      : owner_(std::move(owner)), here_(here), name_(std::move(name)) {}
  ~FakeLock() override {
    if (auto alive = owner_.lock()) here_->erase(name_);
  }

 private:
  std::weak_ptr<void> owner_;
  // Points into the state owner_ watches, so it may be followed only while owner_.lock() succeeds.
  std::set<std::string>* here_;
  std::string name_;
};
}  // namespace

FakeInstanceLocks::FakeInstanceLocks() : state_(std::make_shared<State>()) {}

void FakeInstanceLocks::set_running(std::string_view program, bool running) {
  if (running) {
    state_->elsewhere.insert(lower_ascii(program));
  } else {
    state_->elsewhere.erase(lower_ascii(program));
  }
}

// A refused name gets a message and no lock. A name held by this same object also counts as
// held_elsewhere: after "Clock" is acquired, "clock" is refused until the first lock is destroyed.
LockResult FakeInstanceLocks::try_acquire(std::string_view program) {
  LockResult out;
  if (program.empty() || program.find('/') != std::string_view::npos || program == "." || program == "..") {
    out.message = "not a program name: " + std::string(program);
    return out;
  }
  const std::string name = lower_ascii(program);
  if (state_->elsewhere.count(name) || state_->here.count(name)) {
    out.state = LockState::held_elsewhere;
    return out;
  }
  state_->here.insert(name);
  out.state = LockState::acquired;
  // The lock gets the folded name, the same string just inserted, so its destructor erases the
  // right entry.
  out.lock = std::make_unique<FakeLock>(std::weak_ptr<void>(state_), &state_->here, name);
  return out;
}

bool FakeInstanceLocks::is_running(std::string_view program) {
  const std::string name = lower_ascii(program);
  return state_->elsewhere.count(name) > 0 || state_->here.count(name) > 0;
}

// Ends only a hold made by set_running(); a lock handed out by try_acquire() stays and gives a
// failure here. The name is recorded in lower case.
Status FakeInstanceLocks::end_holder(std::string_view program) {
  const std::string name = lower_ascii(program);
  if (state_->elsewhere.erase(name) == 0) return Status::failure(std::string(program) + " is not held elsewhere");
  ended.push_back(name);
  return Status::success();
}

// Only the path asked for is normalised, so the keys of `executables` must already be in normal
// form: "/opt/x/../b" finds the key "/opt/b".
std::vector<std::int64_t> FakeProcessList::processes_of(const fs::path& executable) {
  const auto it = executables.find(executable.lexically_normal());
  return it == executables.end() ? std::vector<std::int64_t>{} : it->second;
}

std::unique_ptr<Environment> FakeProcessList::start_environment(std::int64_t pid) {
  const bool runs = std::any_of(executables.begin(), executables.end(), [&](const auto& program) {
    return std::find(program.second.begin(), program.second.end(), pid) != program.second.end();
  });
  if (!runs) return nullptr;
  auto env = std::make_unique<FakeEnvironment>();
  if (const auto it = environments.find(pid); it != environments.end()) {
    for (const auto& [name, value] : it->second) env->set(name, value);
  }
  return env;
}

// Returns right after the erase, so the invalidated iterator is not used again. The executable
// keeps its entry, perhaps with an empty list.
Status FakeProcessList::end_process(std::int64_t pid) {
  for (auto& [exe, pids] : executables) {
    const auto it = std::find(pids.begin(), pids.end(), pid);
    if (it == pids.end()) continue;
    pids.erase(it);
    ended.push_back(pid);
    return Status::success();
  }
  return Status::failure("no such process");
}

// ---- launcher ----

fs::path RecordingLauncher::resolve(const fs::path& program) const {
  // add_program() and start_program() both come through here, so "bin/../clock" starts a program
  // added as "clock".
  return (program.is_absolute() ? program : install_folder_ / program).lexically_normal();
}

void RecordingLauncher::add_program(const fs::path& program) { programs_.insert(resolve(program)); }

StartResult RecordingLauncher::start_program(const fs::path& program, const std::vector<std::string>& args,
                                             const StartOptions& options) {
  StartResult out;
  if (program.empty()) {
    out.message = "no program given";
    return out;
  }
  const fs::path file = resolve(program);
  if (!programs_.count(file)) {
    out.message = "program not found: " + file.string();
    return out;
  }
  // on_start gets this local record, not an element of `starts`, so a callback that starts another
  // program may grow that vector without harm. The record is stored first, so the callback finds
  // its own start there.
  StartRecord record{file, args};
  starts.push_back(record);
  start_options.push_back(options);
  out.ok = true;
  // Only a successful start uses up an id: the first gets 1000, the next 1001.
  out.pid = next_pid_++;
  if (on_start) on_start(record);
  return out;
}

Status RecordingLauncher::open_with_desktop(std::string_view target) {
  if (target.empty()) return Status::failure("nothing to open");
  if (target.front() == '-') return Status::failure("refused to open a name starting with \"-\"");
  // The opener is started and left to run: how it ends is never known here.
  if (!fail_opens) opens.emplace_back(target);
  return Status::success();
}

Status RecordingLauncher::show_with_desktop(std::string_view target, std::string_view mime_type,
                                            const WaitStep& while_waiting) {
  if (!has_application_for(mime_type)) return Status::failure("no application for " + std::string(mime_type));
  // Such targets are refused before any waiting; open_with_desktop() supplies the failure message.
  if (target.empty() || target.front() == '-') return open_with_desktop(target);
  opener_running_ = true;
  for (int i = 0; i < opener_waits && while_waiting; ++i) while_waiting();
  opener_running_ = false;
  // Read after the waiting, so a `while_waiting` step can still decide how the opener ends.
  if (fail_opens) return Status::failure("the opener ended with an error");
  return open_with_desktop(target);
}

// ---- files ----

fs::path FakeFileSystem::key(const fs::path& p) {
  // "/a/b/../c/" becomes "/a/c/", whose empty file name is then cut to give "/a/c". The root has
  // no relative part and stays "/".
  fs::path k = p.lexically_normal();
  if (!k.has_filename() && k.has_relative_path()) k = k.parent_path();
  return k;
}

void FakeFileSystem::add_folder(const fs::path& p) {
  // Stores the folder and those above it: "/a/b" adds "/a/b" and "/a". The root is never stored;
  // is_folder() answers for it.
  for (fs::path k = key(p); !k.empty() && k != k.root_path(); k = k.parent_path()) folders_.insert(k);
}

void FakeFileSystem::add_file(const fs::path& p, std::string bytes) {
  const fs::path k = key(p);
  add_folder(k.parent_path());
  files_[k] = std::move(bytes);
}

void FakeFileSystem::set_read_only(const fs::path& p) { read_only_.insert(key(p)); }

bool FakeFileSystem::is_file(const fs::path& p) const { return files_.count(key(p)) > 0; }

bool FakeFileSystem::is_folder(const fs::path& p) const {
  const fs::path k = key(p);
  // The empty path is the parent of a bare relative name, so "a.txt" can be written without adding
  // a folder first.
  return k.empty() || k == k.root_path() || folders_.count(k) > 0;
}

std::optional<std::uint64_t> FakeFileSystem::file_size(const fs::path& p) const {
  auto it = files_.find(key(p));
  if (it == files_.end()) return std::nullopt;
  return it->second.size();
}

std::optional<std::string> FakeFileSystem::read_file(const fs::path& p, std::string& why) const {
  auto it = files_.find(key(p));
  if (it == files_.end()) {
    why = std::generic_category().message(is_folder(p) ? EISDIR : ENOENT);
    return std::nullopt;
  }
  return it->second;
}

// Unlike add_file(), this does not make missing folders. A read-only mark counts only once the
// file exists, so it does not stop the first write.
Status FakeFileSystem::write_file(const fs::path& p, std::string_view bytes) {
  const fs::path k = key(p);
  if (fail_writes) return Status::failure("cannot write " + k.string() + ": writes fail");
  if (!is_folder(k.parent_path())) return Status::failure("no such folder: " + k.parent_path().string());
  if (folders_.count(k)) return Status::failure(k.string() + " is a folder");
  if (files_.count(k) && read_only_.count(k)) return Status::failure("cannot write " + k.string() + ": the file is read-only");
  files_[k] = std::string(bytes);
  return Status::success();
}

namespace {

class HeldReader final : public FileReader {
 public:
  explicit HeldReader(std::string bytes) : bytes_(std::move(bytes)), reader_(make_memory_reader(bytes_)) {}
  std::uint64_t size() const override { return reader_->size(); }
  std::optional<std::size_t> read_at(std::uint64_t offset, char* buf, std::size_t n) override {
    return reader_->read_at(offset, buf, n);
  }

 private:
  // Must stay declared before reader_, which is built from it: members are initialised in
  // declaration order.
  std::string bytes_;
  std::unique_ptr<FileReader> reader_;
};

}  // namespace

std::unique_ptr<FileReader> FakeFileSystem::open_reader(const fs::path& p) const {
  auto it = files_.find(key(p));
  if (it == files_.end()) return nullptr;
  return std::make_unique<HeldReader>(it->second);
}

Status FakeFileSystem::write_file_from(const fs::path& p, FileReader& source) {
  // The source is read whole before anything is stored, so a short read, say 7 of 10 bytes, leaves
  // the old file as it was.
  std::string bytes(static_cast<std::size_t>(source.size()), '\0');
  const auto got = source.read_at(0, bytes.data(), bytes.size());
  if (!got || *got != bytes.size()) {
    return Status::failure("cannot write " + key(p).string() +
                           ": the file it copies was changed since it was opened, or cannot be read");
  }
  return write_file(p, bytes);
}

Status FakeFileSystem::remove(const fs::path& p) {
  const fs::path k = key(p);
  if (fail_writes) return Status::failure("cannot remove " + k.string() + ": writes fail");
  if (files_.erase(k)) {
    // A read-only file can be removed; dropping its mark lets a new file of that name be written
    // again.
    read_only_.erase(k);
    return Status::success();
  }
  if (!folders_.count(k)) return Status::failure("not found: " + k.string());
  // Direct children are enough to look for: with "/a/b/c.txt" stored, "/a/b" is stored too and
  // keeps "/a" from being removed.
  auto child = [&](const fs::path& q) { return q.parent_path() == k; };
  if (std::any_of(files_.begin(), files_.end(), [&](const auto& f) { return child(f.first); }) ||
      std::any_of(folders_.begin(), folders_.end(), child)) {
    return Status::failure("folder not empty: " + k.string());
  }
  folders_.erase(k);
  return Status::success();
}

Status FakeFileSystem::make_folders(const fs::path& p) {
  const fs::path k = key(p);
  if (fail_writes) return Status::failure("cannot make " + k.string() + ": writes fail");
  // The whole chain is checked before add_folder() runs, so a failure adds nothing: with a file
  // "/a/b", asking for "/a/b/c" stops at "/a/b".
  for (fs::path q = k; !q.empty() && q != q.root_path(); q = q.parent_path()) {
    if (files_.count(q)) return Status::failure(q.string() + " is a file");
  }
  add_folder(k);
  return Status::success();
}

std::optional<std::vector<FolderEntry>> FakeFileSystem::list_folder(const fs::path& p) const {
  if (!is_folder(p)) return std::nullopt;
  const fs::path k = key(p);
  std::vector<FolderEntry> out;
  for (const auto& [f, bytes] : files_) {
    if (f.parent_path() == k) out.push_back({f.filename().string(), false});
  }
  for (const fs::path& d : folders_) {
    if (d.parent_path() == k) out.push_back({d.filename().string(), true});
  }
  // Files and folders were gathered separately; the sort merges them into one order by name.
  std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return out;
}

// Walks part by part because key() would hide a missing folder: "/a/gone/../b" normalises to
// "/a/b", but here it gives nothing unless "/a/gone" is a folder.
std::optional<fs::path> FakeFileSystem::resolve(const fs::path& p) const {
  if (!p.is_absolute()) return std::nullopt;
  // Like realpath, ".." steps back only from a folder that is there.
  fs::path at = p.root_path();
  for (const fs::path& part : p.relative_path()) {
    if (part.empty() || part == ".") continue;
    if (!is_folder(at)) return std::nullopt;
    at = part == ".." ? at.parent_path() : at / part;
  }
  if (!is_folder(at) && !is_file(at)) return std::nullopt;
  return key(at);
}

bool FakeFileSystem::same_file(const fs::path& a, const fs::path& b) const {
  const auto fa = files_.find(key(a));
  const auto fb = files_.find(key(b));
  // Unless both are files, only one and the same existing folder matches; a missing path does not
  // even match itself.
  if (fa == files_.end() || fb == files_.end()) return is_folder(a) && key(a) == key(b);
  return fa == fb || fa->second == fb->second;
}

}  // namespace platform::system
