// Importing a name list of 100,000 names into the list-drawing page: the
// file read, decoded, split into names and listed; and lists past what a
// name list holds, refused.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "bench/bench_services.h"
#include "platform/spreadsheet/import.h"
#include "settings/Frm_set_center.h"
#include "settings/Main.h"
#include "settings/talk_list_two.h"

namespace {

constexpr int kNames = 100000;

std::string name_list() {
  std::string list = "姓名,部门\r\n";
  for (int i = 0; i < kNames; ++i) list += "讲者" + std::to_string(i) + ",部门" + std::to_string(i % 40) + "\r\n";
  return list;
}

void BM_ListPageImports100000NameCsv(benchmark::State& state) {
  bench::BenchServices s;
  settings::Program program;
  if (settings::Main(s, program) != settings::StartOutcome::shown) {
    state.SkipWithError("the settings program did not start");
    return;
  }
  const auto path = s.install_folder() / "names.csv";
  if (!s.files().write_file(path, name_list())) {
    state.SkipWithError("cannot write the list");
    return;
  }
  settings::talk_list_two page(*program.window);
  page.load();
  for (auto _ : state) {
    s.fake_dialogs().open_answers.push_back({path.string()});
    page.Com_select.press();
    if (page.List1.list_count() != kNames) state.SkipWithError("not every name listed");
  }
}
BENCHMARK(BM_ListPageImports100000NameCsv)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The reading alone: decoding and splitting the file into names.
void BM_CsvNames100000(benchmark::State& state) {
  const std::string bytes = name_list();
  for (auto _ : state) {
    const auto text = platform::spreadsheet::decode_csv_text(bytes);
    const auto names = platform::spreadsheet::csv_names(*text);
    if (names.size() != kNames) state.SkipWithError("not every name read");
    benchmark::DoNotOptimize(names.data());
  }
}
BENCHMARK(BM_CsvNames100000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// ---- hostile lists ---------------------------------------------------------------
// Files past what a name list holds, chosen on the page: each is refused,
// before it is read when it is larger than a list file may be. Each
// benchmark reports the process's peak resident memory (run one at a time
// to see each file's own).

// Writes `lines` lines of `line` after a header, in parts, so the writer
// never holds the file in memory.
void write_list(const std::filesystem::path& path, std::string_view first_name, const std::string& line,
                std::uint64_t lines) {
  std::ofstream out(path, std::ios::binary);
  out << "姓名\r\n" << first_name << "\r\n";
  std::string part;
  for (std::uint64_t i = 0; i < lines; ++i) {
    part += line;
    if (part.size() >= (1u << 20)) {
      out << part;
      part.clear();
    }
  }
  out << part;
}

// One name of `chars` letters, written in parts.
void write_long_name(const std::filesystem::path& path, std::uint64_t chars) {
  std::ofstream out(path, std::ios::binary);
  out << "姓名\r\na\r\n";
  const std::string part(1u << 20, 'x');
  for (std::uint64_t left = chars; left > 0;) {
    const std::uint64_t n = std::min<std::uint64_t>(left, part.size());
    out.write(part.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  out << "\r\n";
}

double peak_rss_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

enum class Hostile { csv_65mib, one_long_name_200mb, names_20m, one_long_name_64mib, names_64mib };

void BM_ListPageRefusesAHostileList(benchmark::State& state) {
  const auto kind = static_cast<Hostile>(state.range(0));
  bench::BenchServices s;
  settings::Program program;
  if (settings::Main(s, program) != settings::StartOutcome::shown) {
    state.SkipWithError("the settings program did not start");
    return;
  }
  const auto path = s.install_folder() / "hostile.csv";
  const std::uint64_t mib = 1u << 20;
  std::string says;  // the start of the refusal
  switch (kind) {
    case Hostile::csv_65mib:  // a list of ordinary names, too large a file
      write_list(path, "讲者", "讲者名字" + std::string(50, 'x') + ",部门\r\n", 65 * mib / 70 + 1);
      says = "5 - 文件大于 64 MiB";
      break;
    case Hostile::one_long_name_200mb:
      write_long_name(path, 200000000);
      says = "5 - 文件大于 64 MiB";
      break;
    case Hostile::names_20m:  // 20,000,000 names, 189 MB
      write_list(path, "n", "n0000000\r\n", 20000000);
      says = "5 - 文件大于 64 MiB";
      break;
    case Hostile::one_long_name_64mib:  // read: the one name refused
      write_long_name(path, 64 * mib - 32);
      says = "5 - ";
      break;
    case Hostile::names_64mib:  // read: more names than a list holds
      write_list(path, "n", "n0000\r\n", (64 * mib - 32) / 7);
      says = "5 - ";
      break;
  }
  settings::talk_list_two page(*program.window);
  page.load();
  for (auto _ : state) {
    s.fake_message_boxes().clear();
    s.fake_dialogs().open_answers.push_back({path.string()});
    page.Com_select.press();
    const auto& calls = s.fake_message_boxes().calls();
    if (calls.size() != 1 || !calls[0].text.starts_with(says) || page.List1.list_count() != 0) {
      state.SkipWithError("the list was not refused as it should be");
    }
  }
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_ListPageRefusesAHostileList)
    ->Arg(static_cast<int>(Hostile::csv_65mib))
    ->Arg(static_cast<int>(Hostile::one_long_name_200mb))
    ->Arg(static_cast<int>(Hostile::names_20m))
    ->Arg(static_cast<int>(Hostile::one_long_name_64mib))
    ->Arg(static_cast<int>(Hostile::names_64mib))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
