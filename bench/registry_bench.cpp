// The SQLite registry store on its hot paths: the idle poll reads about ten
// values several times a second, and the clock writes a few values per second.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/registry/registry.h"

namespace reg = platform::registry;

namespace {

// A fresh store in its own temporary folder, removed afterwards.
class Store {
 public:
  Store() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zorvia-bench-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
    registry_ = reg::make_native_registry(dir_ / "registry.db");
    registry_->create_key(reg::kCurrentUser, "Velmora");
    for (int i = 0; i < 10; ++i) {
      registry_->set_value(reg::kCurrentUser, "Velmora", "value" + std::to_string(i),
                           i % 2 ? reg::kRegDword : reg::kRegSz,
                           i % 2 ? reg::Value(i) : reg::Value(std::string("Zorvia 计时")));
    }
  }
  ~Store() {
    registry_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  reg::Registry& registry() { return *registry_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<reg::Registry> registry_;
};

void BM_ReadOne(benchmark::State& state) {
  Store store;
  reg::Value v;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.registry().query_value(reg::kCurrentUser, "Velmora", "value1", v));
  }
}
BENCHMARK(BM_ReadOne);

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

}  // namespace

BENCHMARK_MAIN();
