// Cost of one INI key write (locked read-modify-write with atomic replace),
// durable and as the counting clock writes (run time), and one key read, on
// a TimeData.db-like file of about 4 KB.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/profile/profile.h"

namespace {

namespace fs = std::filesystem;

class IniFile {
 public:
  IniFile() {
    std::string pattern = (fs::temp_directory_path() / "zorvia-profile-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    std::string text;
    for (int s = 0; text.size() < 4096; ++s) {
      text += "[section" + std::to_string(s) + "]\n";
      for (int k = 0; k < 8 && text.size() < 4096; ++k) {
        text += "key" + std::to_string(k) + "=value of key " + std::to_string(k) + " in " + std::to_string(s) + "\n";
      }
    }
    std::ofstream(file()) << text;
  }
  ~IniFile() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path file() const { return dir_ / "TimeData.db"; }

 private:
  fs::path dir_;
};

void BM_ProfileWrite(benchmark::State& state) {
  IniFile ini;
  const platform::profile::Profile profile;
  long i = 0;
  for (auto _ : state) {
    // A new value each time, so every write really replaces the file.
    if (!profile.write(ini.file(), "section3", "key4", std::to_string(++i))) {
      state.SkipWithError("write failed");
      break;
    }
  }
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(ini.file()));
}
BENCHMARK(BM_ProfileWrite)->Unit(benchmark::kMicrosecond);

// The remaining time as the counting clock publishes it every other second.
void BM_ProfileRunTimeWrite(benchmark::State& state) {
  IniFile ini;
  const platform::profile::Profile profile;
  long i = 0;
  for (auto _ : state) {
    if (!profile.write(ini.file(), "time", "time", std::to_string(++i), platform::profile::Durability::run_time)) {
      state.SkipWithError("write failed");
      break;
    }
  }
}
BENCHMARK(BM_ProfileRunTimeWrite)->Unit(benchmark::kMicrosecond);

void BM_ProfileRead(benchmark::State& state) {
  IniFile ini;
  const platform::profile::Profile profile;
  for (auto _ : state) {
    benchmark::DoNotOptimize(profile.read(ini.file(), "section3", "key4", "0"));
  }
}
BENCHMARK(BM_ProfileRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
