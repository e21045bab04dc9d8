// Opening a presentation in the stand-in host: the file read, the package's
// slide list and every slide's title, and the presentation added to the host
// model. A 200-slide deck should open in well under 100 ms.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/presentation_file.h"
#include "platform/office/host_model.h"
#include "platform/system/system.h"
#include "tests/host/pptx_maker.h"

namespace {

void BM_OpenPptx(benchmark::State& state) {
  const int slides = static_cast<int>(state.range(0));
  std::vector<std::string> titles;
  for (int i = 1; i <= slides; ++i) titles.push_back("第 " + std::to_string(i) + " 页 Slide title number " + std::to_string(i));
  std::string tmpl = (std::filesystem::temp_directory_path() / "zorvia-bench-XXXXXX").string();
  const std::filesystem::path dir = ::mkdtemp(tmpl.data());
  const auto file = dir / "deck.pptx";
  auto files = platform::system::make_system_file_system();
  if (!files->write_file(file, zorvia_test::make_pptx(titles))) state.SkipWithError("cannot write the deck");
  platform::office::MemoryHost host({platform::office::HostPath::powerpoint, "16.0", "/opt/Office"});
  for (auto _ : state) {
    const auto bytes = files->read_file(file);
    auto read = zorvia_host::read_presentation("deck.pptx", *bytes);
    if (!read.content || read.content->titles.size() != static_cast<std::size_t>(slides)) {
      state.SkipWithError("the deck did not open");
      break;
    }
    auto& d = host.app().open(file, std::move(read.content->titles));
    benchmark::DoNotOptimize(d.SlidesCount());
    d.Close();
  }
  std::filesystem::remove_all(dir);
}
// 2,500 and 10,000 slides: opening grows with the parts, not their square.
BENCHMARK(BM_OpenPptx)->Arg(3)->Arg(200)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

// A few KB of package whose slide 2 inflates to a 60 MiB title: refused once
// the titles pass their budget, in about the time inflating 16 MB takes.
void BM_OpenPptxHugeTitle(benchmark::State& state) {
  const std::string bytes = zorvia_test::make_pptx({"First", std::string(60u << 20, 'x'), "Third"});
  for (auto _ : state) {
    const auto read = zorvia_host::read_presentation("big.pptx", bytes);
    if (read.content) {
      state.SkipWithError("the deck was not refused");
      break;
    }
  }
  state.counters["package_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_OpenPptxHugeTitle)->Unit(benchmark::kMillisecond);

// A package of some 250 KB whose four slides each carry an attribute of
// 60 MiB: refused at the first, without scanning the attribute again and
// again as it is inflated.
void BM_OpenPptxHugeAttribute(benchmark::State& state) {
  const std::string bytes = zorvia_test::make_pptx({"First", "Second", "Third", "Fourth"}, 60u << 20);
  for (auto _ : state) {
    if (zorvia_host::read_presentation("token.pptx", bytes).content) {
      state.SkipWithError("the deck was not refused");
      break;
    }
  }
  state.counters["package_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_OpenPptxHugeAttribute)->Unit(benchmark::kMillisecond);

// A package of a few KB whose slide holds 8 or 33 MiB of characters between
// its XML declaration and its root element: refused at the first MiB, not
// scanned again at every piece inflated.
void BM_OpenPptxPrologRun(benchmark::State& state) {
  const std::string bytes = zorvia_test::make_pptx({"First"}, 0, static_cast<std::size_t>(state.range(0)) << 20);
  for (auto _ : state) {
    if (zorvia_host::read_presentation("prolog.pptx", bytes).content) {
      state.SkipWithError("the deck was not refused");
      break;
    }
  }
  state.counters["package_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_OpenPptxPrologRun)->Arg(8)->Arg(33)->Unit(benchmark::kMillisecond);

// A package of some 20 KB whose slide 2 holds a 15 MB title, within the
// budget: read, the title cut to what a slide shows.
void BM_OpenPptxLongTitle(benchmark::State& state) {
  const std::string bytes = zorvia_test::make_pptx({"First", std::string(15'000'000, 'y'), "Third"});
  for (auto _ : state) {
    const auto read = zorvia_host::read_presentation("long.pptx", bytes);
    if (!read.content || read.content->titles[1].size() > 4 * zorvia_host::kMaxTitleChars + 3) {
      state.SkipWithError("the title was not read cut");
      break;
    }
  }
  state.counters["package_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_OpenPptxLongTitle)->Unit(benchmark::kMillisecond);

// Outlines of 0.5 M to 2 M lines, and one line of 60 MiB (refused): the
// reading grows with the lines, not their square.
void BM_OpenOutline(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  std::string text;
  // Short lines, so that 2 M of them stay within the titles' budget.
  for (std::size_t i = 1; i <= lines; ++i) text += std::to_string(i % 100000) + "\n";
  for (auto _ : state) {
    const auto read = zorvia_host::read_presentation("outline.txt", text);
    if (!read.content || read.content->titles.size() != lines) {
      state.SkipWithError("the outline was not read");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
}
BENCHMARK(BM_OpenOutline)->Arg(500'000)->Arg(1'000'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

void BM_OpenOutlineHugeLine(benchmark::State& state) {
  const std::string text = "First\n" + std::string(60u << 20, 'x') + "\n";
  for (auto _ : state) {
    if (zorvia_host::read_presentation("big.txt", text).content) {
      state.SkipWithError("the outline was not refused");
      break;
    }
  }
}
BENCHMARK(BM_OpenOutlineHugeLine)->Unit(benchmark::kMillisecond);

// The same outline as the host opens it, from its file: most of the time to
// its refusal is the reading of 60 MiB.
void BM_ReadOutlineFileHugeLine(benchmark::State& state) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zorvia-bench-XXXXXX").string();
  const std::filesystem::path dir = ::mkdtemp(tmpl.data());
  const auto file = dir / "big.txt";
  auto files = platform::system::make_system_file_system();
  if (!files->write_file(file, std::string(60u << 20, 'x') + "\n")) state.SkipWithError("cannot write the outline");
  for (auto _ : state) {
    const auto bytes = files->read_file(file);
    if (!bytes || zorvia_host::read_presentation("big.txt", *bytes).content) {
      state.SkipWithError("the outline was not read and refused");
      break;
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadOutlineFileHugeLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
