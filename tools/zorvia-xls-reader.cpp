// Reads one .xls workbook for the programs, in a process of its own: freexl
// reads outside its own buffers on some damaged files, and a file can make
// it work for long, so the reader bounds itself before it opens the file and
// the program that started it loses nothing but the read.
//   zorvia-xls-reader names FILE        the workbook's sheet names
//   zorvia-xls-reader sheet FILE SHEET  the cells of the sheet SHEET
//   zorvia-xls-reader later FILE N      whether a sheet after the first N
//                                       holds a name
// The answer goes to the standard output (its format in
// platform/spreadsheet/import_detail.h); the exit status is 0 once it is
// written whole.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "platform/spreadsheet/import_detail.h"

namespace {

namespace detail = platform::spreadsheet::detail;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

bool limit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit l{soft, hard};
  return ::setrlimit(resource, &l) == 0;
}

// No core file of a crash; SIGXCPU at the processor-time limit and SIGKILL
// a second later; the address space bounded where no sanitizer maps its
// shadow.
bool limit_self() {
  const auto cpu = static_cast<rlim_t>(detail::kXlsReaderCpuSeconds);
  if (!limit(RLIMIT_CORE, 0, 0) || !limit(RLIMIT_CPU, cpu, cpu + 1)) return false;
  if (kSanitized) return true;
  const auto space = static_cast<rlim_t>(detail::kXlsReaderAddressSpace);
  return limit(RLIMIT_AS, space, space);
}

bool write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view what = argc > 1 ? argv[1] : "";
  const bool names = argc == 3 && what == detail::kXlsReaderNames;
  const bool sheet = argc == 4 && what == detail::kXlsReaderSheet;
  const bool later = argc == 4 && what == detail::kXlsReaderLater;
  std::size_t skipped = 0;
  if (later) {
    char* end = nullptr;
    errno = 0;
    skipped = std::strtoull(argv[3], &end, 10);
    if (errno != 0 || end == argv[3] || *end != '\0') skipped = SIZE_MAX;
  }
  if ((!names && !sheet && !later) || skipped == SIZE_MAX) {
    std::fputs("usage: zorvia-xls-reader names FILE | sheet FILE SHEET | later FILE N\n", stderr);
    return 2;
  }
  if (!limit_self()) {
    std::perror("zorvia-xls-reader: setrlimit");
    return 1;
  }
  std::string answer;
  try {
    answer = names   ? detail::xls_names_answer(argv[2])
             : later ? detail::xls_later_answer(argv[2], skipped)
                     : detail::xls_sheet_answer(argv[2], argv[3]);
  } catch (const std::bad_alloc&) {
    return detail::kXlsReaderOutOfMemory;
  }
  return write_all(answer) ? 0 : 1;
}
