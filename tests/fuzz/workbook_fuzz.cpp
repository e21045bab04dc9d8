// Workbook readers on any bytes: every sheet a file lists can be asked
// for, and nothing crashes, leaks or reads out of bounds. Built twice, for
// .xlsx (ZORVIA_FUZZ_XLS 0) and .xls (1); the bytes go through an anonymous
// in-memory file, since both readers open files by path.
//
// The .xls reader runs freexl in a program of its own and reads its answer
// from a pipe. A report in that program would neither fail the run nor give
// the fuzzer coverage, so here our parts of that road run in this process:
// the check of the container that decides whether freexl may see the file,
// the reading of whatever the reader sends (one that dies half-way hands it
// any prefix), and answers made from the bytes, written and read back
// whole. freexl itself is not run here: it is not our code, its faults
// on damaged files are what the reader's process is for, and in one process it stops
// the run within seconds on faults of its own.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "platform/spreadsheet/import.h"
#include "platform/spreadsheet/import_detail.h"

namespace sheet = platform::spreadsheet;

namespace {

#if ZORVIA_FUZZ_XLS
void read_xls(const std::string& path, const std::uint8_t* data, std::size_t size) {
  (void)sheet::detail::xls_container_check(path);
  (void)sheet::detail::xls_largest_sheet_span(path);

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names;
  sheet::SheetCells cells;
  // Any bytes: refused with a reason or read.
  for (const auto& r : {sheet::detail::xls_names_from_answer(bytes, names),
                        sheet::detail::xls_sheet_from_answer(bytes, cells),
                        sheet::detail::xls_names_from_answer(std::nullopt, names)}) {
    if (!r.ok && r.description.empty()) std::abort();
  }
  (void)sheet::detail::xls_later_from_answer(bytes);

  // Answers the reader could send, from the bytes; each reads back as sent.
  FuzzedDataProvider in(data, size);
  sheet::ReadResult r;
  r.ok = in.ConsumeBool();
  r.code = in.ConsumeIntegral<int>();
  r.description = in.ConsumeRandomLengthString(64);
  if (!r.ok && r.description.empty()) r.description = "x";
  std::vector<std::string> sent_names;
  sheet::SheetCells sent_cells;
  while (in.remaining_bytes() > 0 && sent_names.size() < 64) {
    sent_names.push_back(in.ConsumeRandomLengthString(40));
    sent_cells.cells.push_back({in.ConsumeIntegral<std::uint32_t>(), in.ConsumeIntegral<std::uint32_t>(),
                                in.ConsumeRandomLengthString(40)});
  }
  std::vector<std::string> got_names;
  sheet::SheetCells got_cells;
  const auto names_back = sheet::detail::xls_names_from_answer(sheet::detail::xls_encode_names(r, sent_names), got_names);
  const auto cells_back = sheet::detail::xls_sheet_from_answer(sheet::detail::xls_encode_sheet(r, sent_cells), got_cells);
  for (const auto& back : {names_back, cells_back}) {
    if (back.ok != r.ok || back.code != r.code || back.description != r.description) std::abort();
  }
  if (r.ok && (got_names != sent_names || got_cells.cells != sent_cells.cells)) std::abort();
}
#else
// A refusal says why.
void require_readable(const sheet::ReadResult& r) {
  if (!r.ok && r.description.empty()) std::abort();
}

void read_xlsx(const std::string& path) {
  std::vector<std::string> names;
  const sheet::ReadResult listed = sheet::detail::xlsx_sheet_names(path, names);
  require_readable(listed);
  if (!listed) return;
  bool later_names = false;  // a sheet after the first gives a name
  for (std::size_t i = 0; i < names.size() && i < 4; ++i) {
    sheet::SheetCells cells;
    const sheet::ReadResult read = sheet::detail::xlsx_read_sheet(path, names[i], cells);
    require_readable(read);
    // The names column read alone is the one the cells give, refused alike;
    // only a sheet whose cells together hold more than a sheet's cells may
    // be read further alone (cells beside the names are not counted), to
    // its names or to a refusal of its own.
    std::vector<std::string> alone;
    const sheet::ReadResult read_alone = sheet::detail::xlsx_read_names(path, names[i], alone);
    require_readable(read_alone);
    const sheet::ReadResult checked = read ? sheet::check_names_column(cells) : read;
    const bool cells_over_budget = !read && (read.description.ends_with(sheet::detail::kTooMuchText) ||
                                             read.description.ends_with(sheet::detail::kTooManyCells));
    const bool alike = read_alone.ok == checked.ok && read_alone.description == checked.description;
    if (!alike && !cells_over_budget) std::abort();
    const auto is_name = [](const std::string& n) { return sheet::holds_name(n); };
    if (i > 0 && read_alone && std::any_of(alone.begin(), alone.end(), is_name)) later_names = true;
    if (!read) continue;
    // Cells whose text is the workbook's shared copy outlive the reading;
    // a cell is kept only when it shows something.
    for (const sheet::CellText& c : cells.cells) {
      if (c.text.view().empty()) std::abort();
    }
    if (checked && alone != sheet::sheet_names_column(cells)) std::abort();
  }
  // The look through the later sheets finds what reading them by name
  // finds, where each name is one sheet's.
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return;
  const sheet::NamesFound look = sheet::detail::xlsx_later_sheets_hold_names(path, 1);
  if (look == sheet::NamesFound::no && later_names) std::abort();
  if (look == sheet::NamesFound::yes && !later_names && names.size() <= 4) std::abort();
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("workbook", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
#if ZORVIA_FUZZ_XLS
  read_xls(path, data, size);
#else
  read_xlsx(path);
#endif
  ::close(fd);
  return 0;
}
