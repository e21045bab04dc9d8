#pragma once
// SQLite's own file layer with every sync counted by the thread that asked
// for it. While an object lives it is the default layer of every connection
// opened in the process; it hands everything to the layer it replaced.

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace registry_test {

class SyncCountingVfs {
 public:
  SyncCountingVfs();
  ~SyncCountingVfs();
  SyncCountingVfs(const SyncCountingVfs&) = delete;
  SyncCountingVfs& operator=(const SyncCountingVfs&) = delete;

  bool installed() const { return installed_; }
  int syncs_on(std::thread::id thread) const;
  int syncs_elsewhere(std::thread::id thread) const;

  // Called by the files' methods.
  void count_sync();
  sqlite3_vfs* real() const { return real_; }

 private:
  sqlite3_vfs vfs_{};
  sqlite3_vfs* real_ = nullptr;
  bool installed_ = false;
  mutable std::mutex mutex_;
  std::map<std::thread::id, int> syncs_;
};

}  // namespace registry_test
