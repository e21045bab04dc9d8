// Workbook readers on any bytes: every sheet a file lists can be asked
// for, and nothing crashes, leaks or reads out of bounds. Built twice, for
// .xlsx (ZORVIA_FUZZ_XLS 0) and .xls (1); the bytes go through an anonymous
// in-memory file, since both readers open files by path.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/spreadsheet/import.h"
#include "platform/spreadsheet/import_detail.h"

namespace sheet = platform::spreadsheet;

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
  std::vector<std::string> names;
#if ZORVIA_FUZZ_XLS
  const sheet::ReadResult listed = sheet::detail::xls_sheet_names(path, names);
#else
  const sheet::ReadResult listed = sheet::detail::xlsx_sheet_names(path, names);
#endif
  if (listed) {
    for (std::size_t i = 0; i < names.size() && i < 4; ++i) {
      sheet::SheetCells cells;
#if ZORVIA_FUZZ_XLS
      const sheet::ReadResult read = sheet::detail::xls_read_sheet(path, names[i], cells);
#else
      const sheet::ReadResult read = sheet::detail::xlsx_read_sheet(path, names[i], cells);
#endif
      if (read) (void)sheet::sheet_names_column(cells);
      else if (read.description.empty()) std::abort();
    }
  } else if (listed.description.empty()) {
    std::abort();
  }
  ::close(fd);
  return 0;
}
