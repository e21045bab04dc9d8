// The longest name lists a worksheet holds, as people's programs write
// them: a header and 1,048,575 rows of a name and a second column, saved by
// openpyxl (Chinese and Latin text), by the program's own export and, where
// it is installed, by LibreOffice. Each should be read as the name-list page
// reads it within 2 s of processor time and 200 MB. Beside each, Python's
// openpyxl reads the same file's names with its read-only workbook.
//
// Counters: longest_cpu_s, the processor time of the longest read;
// part_MB, the size of the worksheet part inflated;
// peak_growth_MiB, how far a read in a child process grows the resident
// size; python_cpu_s and python_peak_MiB, openpyxl's processor time and the
// peak size of its process; cpu_to_python, longest_cpu_s over python_cpu_s.
//
// ZORVIA_BENCH_SHEETS names a folder that keeps the workbooks between runs
// (making them takes a minute); ZORVIA_BENCH_ALONE=1 runs the reads alone,
// without the child read or Python, for a measurement of the whole process
// (/usr/bin/time -v) once the workbooks are kept.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/spreadsheet/export.h"
#include "platform/spreadsheet/import.h"
#include "tests/support/memory_growth.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace sheet = platform::spreadsheet;

constexpr std::size_t kRows = 1048576;

enum class Writer { openpyxl_chinese, openpyxl_latin, exporter, libreoffice };
const char* const kWriterNames[] = {"openpyxl-chinese", "openpyxl-latin", "export", "libreoffice"};

// The folder the workbooks are made in, kept when ZORVIA_BENCH_SHEETS names it.
const fs::path& folder() {
  static std::unique_ptr<zorvia::test::TempDir> temp;
  static const fs::path path = [] {
    if (const char* kept = std::getenv("ZORVIA_BENCH_SHEETS"); kept && *kept) {
      fs::create_directories(kept);
      return fs::path(kept);
    }
    temp = std::make_unique<zorvia::test::TempDir>();
    return temp->path();
  }();
  return path;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

bool have_program(const char* name) { return run(std::string("command -v ") + name + " >/dev/null 2>&1"); }

// The names each writer is given, and what the first and the last read back.
std::string name_of(Writer w, std::size_t i) {
  return (w == Writer::openpyxl_latin ? "Student" : "学生") + std::to_string(i);
}

bool make_export(const fs::path& file) {
  sheet::ExportSheet table(0, 2);
  table.reserve_rows(kRows);
  table.add_row({"抽签人", "顺序号"});
  for (std::size_t i = 1; i < kRows; ++i) {
    table.add_row({name_of(Writer::exporter, i), ""});
    table.at(i, 1) = static_cast<double>(i);
  }
  return static_cast<bool>(sheet::write_xlsx(file, "名单", table));
}

// The workbook of `w`, made once; nothing when it cannot be made here.
std::optional<fs::path> workbook(Writer w, std::string& why) {
  const fs::path file = folder() / (std::string(kWriterNames[static_cast<int>(w)]) + ".xlsx");
  if (fs::exists(file)) return file;
  const std::string script = "/usr/bin/python3 " + quoted(ZORVIA_LONG_LIST_SCRIPT) + " ";
  bool made = false;
  switch (w) {
    case Writer::openpyxl_chinese:
      made = run(script + quoted(file) + " chinese");
      break;
    case Writer::openpyxl_latin:
      made = run(script + quoted(file) + " latin");
      break;
    case Writer::exporter:
      made = make_export(file);
      break;
    case Writer::libreoffice: {
      if (!have_program("soffice")) {
        why = "LibreOffice (soffice) is not installed";
        return std::nullopt;
      }
      // LibreOffice saves openpyxl's workbook again in its own way: shared
      // strings, styles on every cell.
      std::string from_why;
      const auto from = workbook(Writer::openpyxl_chinese, from_why);
      const fs::path out = folder() / "libreoffice-out";
      made = from && run("soffice --headless --convert-to xlsx --outdir " + quoted(out) + " " + quoted(*from) +
                         " >/dev/null 2>&1");
      std::error_code ec;
      if (made) fs::rename(out / from->filename(), file, ec);
      made = made && !ec;
      break;
    }
  }
  if (!made) {
    fs::remove(file);
    why = "cannot make the workbook";
    return std::nullopt;
  }
  return file;
}

// The size of the first worksheet part inflated, in MB, as Python's
// zipfile reads the package's directory.
double part_mb(const fs::path& file) {
  const std::string command =
      "/usr/bin/python3 -c 'import sys, zipfile; "
      "print(min((i.filename, i.file_size) for i in zipfile.ZipFile(sys.argv[1]).infolist() "
      "if i.filename.startswith(\"xl/worksheets/sheet\"))[1])' " + quoted(file);
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return 0;
  double bytes = 0;
  if (std::fscanf(p, "%lf", &bytes) != 1) bytes = 0;
  ::pclose(p);
  return bytes / 1e6;
}

// Reads the names as the name-list page does: the sheets listed, the first
// one's names column, each name ended at a line break.
bool read_names(const fs::path& file, Writer w, std::string& why) {
  std::vector<std::string> sheets;
  std::vector<std::string> names;
  sheet::ReadResult r = sheet::read_sheet_names(file, sheets);
  if (r && sheets.empty()) r = {false, 0, "no sheets"};
  if (r) r = sheet::read_names_column(file, sheets.front(), names);
  if (!r) {
    why = r.description;
    return false;
  }
  sheet::end_names_at_line_breaks(names);
  why = "read " + std::to_string(names.size()) + " names";
  return names.size() == kRows - 1 && names.front() == name_of(w, 1) && names.back() == name_of(w, kRows - 1);
}

// The processor time of this process so far, all its threads.
double process_cpu_s() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct PythonReading {
  double cpu_s = 0;
  double peak_mib = 0;
};
std::optional<PythonReading> python_reading(const fs::path& file) {
  FILE* p = ::popen(("/usr/bin/python3 " + quoted(ZORVIA_SHEET_ROWS_PYTHON) + " " + quoted(file)).c_str(), "r");
  if (!p) return std::nullopt;
  PythonReading took;
  std::size_t names = 0;
  const bool read = std::fscanf(p, "%lf %lf %zu", &took.cpu_s, &took.peak_mib, &names) == 3;
  if (::pclose(p) != 0 || !read || names != kRows - 1) return std::nullopt;
  return took;
}

void BM_ReadLongestList(benchmark::State& state) {
  const auto w = static_cast<Writer>(state.range(0));
  state.SetLabel(kWriterNames[state.range(0)]);
  std::string why;
  const auto file = workbook(w, why);
  if (!file) {
    state.SkipWithError(why.c_str());
    return;
  }
  const bool alone = std::getenv("ZORVIA_BENCH_ALONE") != nullptr;
  zorvia::test::Growth growth;
  if (!alone) {
    growth = zorvia::test::memory_growth([&](std::string& note) { return read_names(*file, w, note); });
    if (!growth.ran || !growth.result) {
      state.SkipWithError(("not read as expected: " + std::string(growth.note)).c_str());
      return;
    }
  }
  double cpu_s = 0;  // the longest read's processor time
  for (auto _ : state) {
    const double before = process_cpu_s();
    if (!read_names(*file, w, why)) {
      state.SkipWithError(("not read as expected: " + why).c_str());
      return;
    }
    cpu_s = std::max(cpu_s, process_cpu_s() - before);
  }
  state.counters["longest_cpu_s"] = cpu_s;
  state.counters["part_MB"] = part_mb(*file);
  if (alone) return;
  state.counters["peak_growth_MiB"] = static_cast<double>(growth.peak_mib);
  if (const auto python = python_reading(*file)) {
    state.counters["python_cpu_s"] = python->cpu_s;
    state.counters["python_peak_MiB"] = python->peak_mib;
    state.counters["cpu_to_python"] = cpu_s / python->cpu_s;
  }
}
BENCHMARK(BM_ReadLongestList)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

// Worksheet parts just under the 1 GiB a part may be, of what neither the
// rows nor the names count: cells that hold nothing (written plainly, or
// with a character reference), blanks between the rows, comments and
// processing instructions; and cells written in the shapes a reading of
// tags ahead of the XML parser may leave to it: values of
// references, blanks and characters past ASCII, many attributes, names past
// ASCII, namespace declarations, and a part in UTF-16. Cells short enough
// to pass the bound on elements are refused for it, and parts past a bound
// on what the parser is left or decodes (elements expat opens, a part in
// UTF-16, references in values, attributes) for that; the other parts are
// read and give no names. How long that takes is the most any sheet part
// costs.
struct Filler {
  const char* name;
  const char* says;  // a part of the refusal; empty: read
};
const Filler kFillers[] = {{"cells", "个元素"},
                           {"blanks", ""},
                           {"comments", ""},
                           {"referred-cells", "字符引用"},
                           {"instructions", ""},
                           {"rich-cells", "字符引用"},
                           {"wide-cells", "个属性"},
                           {"foreign-cells", "逐字解析"},
                           {"declaring-cells", ""},
                           {"utf16-cells", "UTF-16"}};

bool make_filled_sheet(const fs::path& file, const char* filler) {
  const std::string script = R"(import sys, zipfile
path, kind = sys.argv[1], sys.argv[2]
ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
head = ('<worksheet xmlns="' + ns + '"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>姓名</t></is></c></row>'
        '<row r="2">').encode()
tail = b"</row></sheetData></worksheet>"
unit = {"cells": b'<c r="B2"/>', "blanks": b" " * 64, "comments": b"<!--" + b"x" * 1000 + b"-->",
        "referred-cells": b'<c r="B&#50;"/>', "instructions": b"<?x y?>",
        "rich-cells": '<c r="B2" u="\u00e9&amp;\t&#x4e2d;\r\n"/>'.encode(),
        "wide-cells": ('<c r="B2"' + "".join(' a%d=""' % k for k in range(20)) + "/>").encode(),
        "foreign-cells": '<\u00e7 r="B2"/>'.encode(), "declaring-cells": ('<c xmlns="' + ns + '" r="B2"/>').encode(),
        "utf16-cells": '<c r="B2"/>'.encode("utf-16-le")}[kind]
if kind.startswith("utf16"):
    head, tail = b"\xff\xfe" + head.decode().encode("utf-16-le"), tail.decode().encode("utf-16-le")
count = ((1 << 30) - 4096 - len(head) - len(tail)) // len(unit)
block = unit * ((1 << 20) // len(unit))
per = (1 << 20) // len(unit)
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("xl/workbook.xml", '<workbook xmlns="' + ns + '" xmlns:r="' + rel + '"><sheets>'
               '<sheet name="名单" sheetId="1" r:id="s1"/></sheets></workbook>')
    z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="' + pkg + '"><Relationship Id="s1" Type="' + rel +
               '/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
    with z.open("xl/worksheets/sheet1.xml", "w") as f:
        f.write(head)
        for _ in range(count // per):
            f.write(block)
        f.write(unit * (count % per))
        f.write(tail)
)";
  FILE* p = ::popen(("/usr/bin/python3 - " + quoted(file) + " " + filler).c_str(), "w");
  if (!p) return false;
  std::fwrite(script.data(), 1, script.size(), p);
  return ::pclose(p) == 0;
}

void BM_ReadSheetPartNearItsLimit(benchmark::State& state) {
  const Filler& filler = kFillers[state.range(0)];
  state.SetLabel(filler.name);
  const fs::path file = folder() / (std::string("filled-") + filler.name + ".xlsx");
  if (!fs::exists(file) && !make_filled_sheet(file, filler.name)) {
    state.SkipWithError("cannot make the workbook");
    return;
  }
  const auto read = [&](std::string& why) {
    std::vector<std::string> names;
    const sheet::ReadResult r = sheet::read_names_column(file, "名单", names);
    why = r ? "read " + std::to_string(names.size()) + " names" : r.description;
    if (*filler.says != '\0') return !r && r.description.find(filler.says) != std::string::npos;
    return r && names.empty();
  };
  std::string why;
  double cpu_s = 0;
  for (auto _ : state) {
    const double before = process_cpu_s();
    if (!read(why)) {
      state.SkipWithError(("not read as expected: " + why).c_str());
      return;
    }
    cpu_s = std::max(cpu_s, process_cpu_s() - before);
  }
  state.counters["longest_cpu_s"] = cpu_s;
  state.counters["part_MB"] = part_mb(file);
  if (std::getenv("ZORVIA_BENCH_ALONE")) return;
  const auto growth = zorvia::test::memory_growth(read);
  state.counters["peak_growth_MiB"] = static_cast<double>(growth.peak_mib);
}
BENCHMARK(BM_ReadSheetPartNearItsLimit)
    ->DenseRange(0, static_cast<int>(std::size(kFillers)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
