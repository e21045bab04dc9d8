// `zorvia-reg export` of a store the size of a well-used one: about 9,000
// keys, three levels deep, two values each. Each export lists every key's
// values and subkeys, so it shows at once when a listing stops using the
// parent index and walks the whole root instead.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "platform/registry/registry.h"
#include "tools/registry_export.h"

namespace reg = platform::registry;

namespace {

constexpr int kVendors = 20;
constexpr int kProducts = 20;
constexpr int kLeaves = 21;  // 20 + 20 x 20 + 20 x 20 x 21 = 8,820 keys under HKCU\Software

class TreeStore {
 public:
  TreeStore() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zorvia-bench-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
    registry_ = reg::make_native_registry(dir_ / "registry.db");
    for (int v = 0; v < kVendors; ++v) {
      for (int p = 0; p < kProducts; ++p) {
        for (int l = 0; l < kLeaves; ++l) {
          std::string key("Software\\Vendor");
          key.append(std::to_string(v)).append("\\Product").append(std::to_string(p));
          key.append("\\Entry").append(std::to_string(l));
          std::string name("Zorvia 计时 ");
          name.append(std::to_string(l));
          registry_->create_key(reg::kCurrentUser, key);
          registry_->set_value(reg::kCurrentUser, key, "DisplayName", reg::kRegSz, name);
          registry_->set_value(reg::kCurrentUser, key, "LoadBehavior", reg::kRegDword, l);
        }
      }
    }
  }
  ~TreeStore() {
    registry_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  reg::Registry& registry() { return *registry_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<reg::Registry> registry_;
};

// Built once for all benchmarks and repetitions.
TreeStore& tree() {
  static TreeStore store;
  return store;
}

void BM_ExportTreeOf9000Keys(benchmark::State& state) {
  TreeStore& store = tree();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out;
    if (zorvia_reg::export_registry(store.registry(), out) != reg::kSuccess) {
      state.SkipWithError("export failed");
      break;
    }
    bytes = out.str().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportTreeOf9000Keys)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// One step of a walk by index over a key with 21 subkeys.
void BM_EnumSubkeyByIndex(benchmark::State& state) {
  TreeStore& store = tree();
  std::string name;
  std::uint32_t index = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.registry().enum_subkey(reg::kCurrentUser, "Software\\Vendor7\\Product3",
                                                          index, name));
    index = (index + 1) % (kLeaves + 1);
  }
}
BENCHMARK(BM_EnumSubkeyByIndex);

}  // namespace

BENCHMARK_MAIN();
