#pragma once
// The test bundle with the native registry store (SQLite in a private
// temporary folder) in place of the in-memory one, for benchmarks that must
// pay what the running program pays. The INI files are real files already.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "common/zhucebiao.h"
#include "platform/registry/registry.h"
#include "platform/services/fake_services.h"

namespace bench {

class BenchServices : public platform::FakeServices {
 public:
  // The store's commits as the program measured makes them: the clock's
  // (run_time) wait for no disk, the settings program's (durable) are synced.
  explicit BenchServices(platform::system::Durability store = platform::system::Durability::durable) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zorvia-bench-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
    registry_ = platform::registry::make_native_registry(dir_ / "registry.db");
    registry_->set_durability(store);
    common::reg_create_key(registry(), common::kHkcu, common::kVelmora);
    common::reg_create_key(registry(), common::kHkcu, common::kRIRorividez);
    fake_desktop().add_window({.class_name = "PPTFrameClass", .title = "deck.pptx - PowerPoint"});
  }
  ~BenchServices() {
    registry_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  BenchServices(const BenchServices&) = delete;
  BenchServices& operator=(const BenchServices&) = delete;

 private:
  std::filesystem::path dir_;
};

}  // namespace bench
