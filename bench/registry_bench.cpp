// The SQLite registry store on its hot paths: the idle poll reads about ten
// values several times a second, and the clock writes a few values per second;
// and a whole export, and a walk by index, over a store of about 9,000 keys.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "platform/registry/registry.h"
#include "tools/registry_export.h"

namespace reg = platform::registry;

namespace {

// A fresh store in its own temporary folder, removed afterwards.
class TempStore {
 public:
  TempStore() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zorvia-bench-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
    registry_ = reg::make_native_registry(file());
  }
  ~TempStore() {
    registry_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempStore(const TempStore&) = delete;
  TempStore& operator=(const TempStore&) = delete;
  reg::Registry& registry() { return *registry_; }
  std::filesystem::path file() const { return dir_ / "registry.db"; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<reg::Registry> registry_;
};

// The clock's key with ten values.
class Store : public TempStore {
 public:
  Store() {
    registry().create_key(reg::kCurrentUser, "Velmora");
    for (int i = 0; i < 10; ++i) {
      registry().set_value(reg::kCurrentUser, "Velmora", "value" + std::to_string(i),
                           i % 2 ? reg::kRegDword : reg::kRegSz,
                           i % 2 ? reg::Value(i) : reg::Value(std::string("Zorvia 计时")));
    }
  }
};

// Nothing changed since the previous read: served from memory after one
// look at the store's change watch.
void BM_ReadOne(benchmark::State& state) {
  Store store;
  reg::Value v;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.registry().query_value(reg::kCurrentUser, "Velmora", "value1", v));
  }
}
BENCHMARK(BM_ReadOne);

// Another connection (as another process would) wrote a value of the key
// before every read: the read waits out commits under way, drops what it
// held and reads the store. The other connection's write is not timed.
void BM_ReadOneChangedByAnother(benchmark::State& state) {
  Store store;
  auto other = reg::make_native_registry(store.file());
  reg::Value v;
  std::int32_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    other->set_value(reg::kCurrentUser, "Velmora", "value3", reg::kRegDword, ++n);
    state.ResumeTiming();
    benchmark::DoNotOptimize(store.registry().query_value(reg::kCurrentUser, "Velmora", "value1", v));
  }
}
BENCHMARK(BM_ReadOneChangedByAnother);

// The clock's own write of one value, then a read of another: the cache
// learns that only its own connection wrote and keeps the value.
void BM_WriteOneThenReadAnother(benchmark::State& state) {
  Store store;
  reg::Value v;
  std::int32_t n = 0;
  for (auto _ : state) {
    store.registry().set_value(reg::kCurrentUser, "Velmora", "time", reg::kRegDword, ++n);
    benchmark::DoNotOptimize(store.registry().query_value(reg::kCurrentUser, "Velmora", "value1", v));
  }
}
BENCHMARK(BM_WriteOneThenReadAnother);

void BM_WriteOne(benchmark::State& state) {
  Store store;
  std::int32_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        store.registry().set_value(reg::kCurrentUser, "Velmora", "time", reg::kRegDword, ++n));
  }
}
BENCHMARK(BM_WriteOne);

void BM_IdlePollTenReads(benchmark::State& state) {
  Store store;
  const std::string names[10] = {"value0", "value1", "value2", "value3", "value4",
                                 "value5", "value6", "value7", "value8", "value9"};
  reg::Value v;
  for (auto _ : state) {
    for (const auto& name : names) {
      benchmark::DoNotOptimize(store.registry().query_value(reg::kCurrentUser, "Velmora", name, v));
    }
  }
}
BENCHMARK(BM_IdlePollTenReads);

// The shell path reads the same store after parsing the full path.
void BM_ShellReadOne(benchmark::State& state) {
  Store store;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.registry().shell_read("HKEY_CURRENT_USER\\Velmora\\value1"));
  }
}
BENCHMARK(BM_ShellReadOne);

// `zorvia-reg export` of a store the size of a well-used one. Each export
// lists every key's values and subkeys, so it shows at once when a listing
// stops using the parent index and walks the whole root instead.

constexpr int kVendors = 20;
constexpr int kProducts = 20;
constexpr int kLeaves = 21;  // 20 + 20 x 20 + 20 x 20 x 21 = 8,820 keys under HKCU\Software

// About 9,000 keys, three levels deep, two values each.
class TreeStore : public TempStore {
 public:
  TreeStore() {
    for (int v = 0; v < kVendors; ++v) {
      for (int p = 0; p < kProducts; ++p) {
        for (int l = 0; l < kLeaves; ++l) {
          std::string key("Software\\Vendor");
          key.append(std::to_string(v)).append("\\Product").append(std::to_string(p));
          key.append("\\Entry").append(std::to_string(l));
          std::string name("Zorvia 计时 ");
          name.append(std::to_string(l));
          registry().create_key(reg::kCurrentUser, key);
          registry().set_value(reg::kCurrentUser, key, "DisplayName", reg::kRegSz, name);
          registry().set_value(reg::kCurrentUser, key, "LoadBehavior", reg::kRegDword, l);
        }
      }
    }
  }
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
