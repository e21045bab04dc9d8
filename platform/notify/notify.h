#pragma once
// Word that files changed: the waiting clock learns of a write to the
// registry store at once instead of at its next poll. A notice only says
// "look again"; the files themselves stay the truth, read afresh each time.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace platform::notify {

class FileWatch {
 public:
  virtual ~FileWatch() = default;

  // Watches files (replacing what was watched before): on_change runs on the
  // UI thread soon after any process wrote, created, replaced or removed one
  // of them; several changes in a row may give one call. A file need not
  // exist yet, but its folder must. False when nothing can be watched; the
  // caller's own polling then carries on alone.
  virtual bool watch(const std::vector<std::filesystem::path>& files, std::function<void()> on_change) = 0;
  // Stops watching; on_change is not called afterwards.
  virtual void stop() = 0;
};

// inotify on the files' folders, read on the Qt event loop of the running
// QCoreApplication.
std::unique_ptr<FileWatch> make_inotify_watch();

// For tests: a change is announced by hand.
class FakeFileWatch final : public FileWatch {
 public:
  bool watch(const std::vector<std::filesystem::path>& files, std::function<void()> on_change) override;
  void stop() override;

  // What is watched now, and whether anything is.
  const std::vector<std::filesystem::path>& files() const { return files_; }
  bool watching() const { return static_cast<bool>(on_change_); }
  // Calls the watcher as a change would; false when nothing is watched.
  bool announce_change();

 private:
  std::vector<std::filesystem::path> files_;
  std::function<void()> on_change_;
};

}  // namespace platform::notify
