#include "platform/notify/notify.h"

namespace platform::notify {

bool FakeFileWatch::watch(const std::vector<std::filesystem::path>& files, std::function<void()> on_change) {
  files_ = files;
  on_change_ = std::move(on_change);
  return watching();
}

void FakeFileWatch::stop() {
  files_.clear();
  on_change_ = nullptr;
}

bool FakeFileWatch::announce_change() {
  if (!watching()) return false;
  // A copy: the watcher may replace or stop the watch from its handler.
  const std::function<void()> call = on_change_;
  call();
  return true;
}

}  // namespace platform::notify
