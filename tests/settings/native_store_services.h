#pragma once
// Fake services on the program's own registry store, for tests that run a
// step in a forked child and kill it.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/registry/registry.h"
#include "platform/services/fake_services.h"

namespace settings::testing {

// The fake services with the program's own store (SQLite in a private
// folder) in place of the in-memory registry, so that another process can
// write the record and a reader finds what that process left.
class NativeStoreServices : public platform::FakeServices {
 public:
  explicit NativeStoreServices(bool with_database = false) : FakeServices(with_database) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zorvia-record-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
    reopen_registry();
  }
  ~NativeStoreServices() {
    registry_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  NativeStoreServices(const NativeStoreServices&) = delete;
  NativeStoreServices& operator=(const NativeStoreServices&) = delete;
  // A connection of this process's own. A forked child must neither use
  // nor close its parent's: it lets it go unclosed.
  void reopen_registry(bool in_child = false) {
    if (in_child) {
      (void)registry_.release();
    } else {
      registry_.reset();
    }
    registry_ = platform::registry::make_native_registry(store());
  }
  std::filesystem::path store() const { return dir_ / "registry.db"; }

 private:
  std::filesystem::path dir_;
};

}  // namespace settings::testing
