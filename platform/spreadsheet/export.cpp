/*
 * Turns a table of text and number cells into a CSV file or an .xlsx workbook on disk. Both
 * writers create their target exclusively and remove it again on failure, so they neither
 * overwrite an earlier export nor leave half of a new one. The CSV is built whole in memory and
 * then written through one descriptor; the workbook goes through the xlsxwriter library into a
 * temporary file that takes the target's place at the end. A caller can get a free, time-stamped
 * name first and pass it to a writer, which still checks that the name is free.
 */
#include "platform/spreadsheet/export.h"

#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/system/replace_file.h"

namespace platform::spreadsheet {

namespace fs = std::filesystem;

namespace {

WriteResult failure(std::string why, int code) { return {false, std::move(why), code}; }

std::string errno_text(int e) { return std::generic_category().message(e); }

// Creates `path` empty and exclusively: an existing file is never touched.
WriteResult reserve(const fs::path& path) {
  // O_EXCL makes the check and the creation one step, so of two exports racing for a name one
  // fails with EEXIST. Mode 0600 lets only the owner read the list.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return failure("cannot create " + path.string() + ": " + errno_text(errno), errno);
  ::close(fd);
  return {};
}

// A write may take only part of the bytes, so the view shrinks by what was taken until it is
// empty; a write interrupted by a signal before it took anything is tried again.
WriteResult write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failure(errno_text(errno), errno);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

bool needs_quotes(std::string_view s) { return s.find_first_of(",\"\r\n") != std::string_view::npos; }

bool starts_formula(std::string_view s) {
  return !s.empty() && (s[0] == '=' || s[0] == '+' || s[0] == '-' || s[0] == '@' || s[0] == '\t' || s[0] == '\r');
}

// Only texts get the apostrophe: the number -5 is written as -5, the text "-5" as '-5. The
// apostrophe goes in before the quoting, so it lands inside the quotes: =A,"b" becomes
// "'=A,""b""".
void append_csv_cell(std::string& out, const Cell& cell) {
  if (const double* d = std::get_if<double>(&cell)) {
    out += number_text(*d);
    return;
  }
  std::string text = std::get<std::string>(cell);
  if (starts_formula(text)) text.insert(0, 1, '\'');
  if (!needs_quotes(text)) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

const char* lxw_text(lxw_error e) { return lxw_strerror(e); }

}  // namespace

// The sheet's column count stays fixed: with 2 columns, three texts lose the last and one text
// gains an empty cell. A sheet of no columns takes nothing.
void ExportSheet::add_row(const std::vector<std::string>& texts) {
  for (std::size_t c = 0; c < columns_; ++c) cells_.emplace_back(c < texts.size() ? texts[c] : std::string());
}

std::string number_text(double v) {
  // Below 1e15 a whole number has at most 15 digits, which fit the buffer with a sign. 3.0 gives
  // "3"; 0.5 goes to the shortest form below, as do 1e15 ("1e+15"), infinities and NaN.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
    // Whole: every digit, as "%.0f" prints them, "-0" included.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
    return std::string(buf, r.ptr);
  }
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string csv_text(const ExportSheet& sheet, CsvEnd end) {
  std::string out = "\xEF\xBB\xBF";
  for (std::size_t r = 0; r < sheet.rows(); ++r) {
    for (std::size_t c = 0; c < sheet.columns(); ++c) {
      if (c > 0) out += ',';
      append_csv_cell(out, sheet.at(r, c));
    }
    out += "\r\n";
  }
  if (end == CsvEnd::empty_line) out += "\r\n";
  return out;
}

WriteResult write_new_csv(const fs::path& path, const ExportSheet& sheet, CsvEnd end) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return failure("cannot create " + path.string() + ": " + errno_text(errno), errno);
  WriteResult w = write_all(fd, csv_text(sheet, end));
  // The sync runs only after a full write, so the first error is the one reported.
  if (w && ::fsync(fd) != 0) w = failure(errno_text(errno), errno);
  ::close(fd);
  if (!w) {
    ::unlink(path.c_str());
    return failure("cannot write " + path.string() + ": " + w.description, w.code);
  }
  return {};
}

WriteResult write_xlsx(const fs::path& path, std::string_view sheet_name, const ExportSheet& sheet) {
  // Checked before the name is reserved, so a refused table leaves no file behind.
  if (sheet.rows() > kWorksheetMaxRows) return failure("the table has more rows than a worksheet holds", EFBIG);
  if (WriteResult r = reserve(path); !r) return r;
  // The workbook is written beside the reserved name and takes its place
  // only when it is complete.
  std::string tmp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  // Replaces the XXXXXX in tmp with a unique suffix; the library later opens the file by that
  // name.
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    // Kept before the unlink, which may change errno.
    const int e = errno;
    ::unlink(path.c_str());
    return failure("cannot write in " + path.parent_path().string() + ": " + errno_text(e), e);
  }
  ::close(fd);
  // For failures from here on: both the temporary file and the reserved, still empty target must
  // go, or the name would stay taken.
  auto give_up = [&](std::string why, int code) {
    ::unlink(tmp.c_str());
    ::unlink(path.c_str());
    return failure("cannot write " + path.string() + ": " + why, code);
  };

  lxw_workbook_options options{};
  // In this mode a row is flushed once a later one begins, so cells must be written in row order,
  // as the loop below does.
  options.constant_memory = LXW_TRUE;  // rows go out as they are written
  const std::string tmpdir = path.parent_path().string();
  options.tmpdir = const_cast<char*>(tmpdir.c_str());
  lxw_workbook* wb = workbook_new_opt(tmp.c_str(), &options);
  if (!wb) return give_up("the workbook cannot be created", ENOMEM);

  std::string name(sheet_name);
  if (name.empty() || workbook_validate_sheet_name(wb, name.c_str()) != LXW_NO_ERROR) name = "Sheet1";
  lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
  lxw_format* text_format = workbook_add_format(wb);
  format_set_num_format(text_format, "@");
  // The columns are text columns, so what the user types later stays text;
  // the numbers written here keep the general format of a number.
  lxw_format* number_format = workbook_add_format(wb);
  format_set_num_format(number_format, "General");
  // With no columns, columns() - 1 would wrap around, so column 0 is used.
  if (ws) worksheet_set_column(ws, 0, static_cast<lxw_col_t>(sheet.columns() ? sheet.columns() - 1 : 0), LXW_DEF_COL_WIDTH, text_format);

  lxw_error err = ws ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
  for (std::size_t r = 0; r < sheet.rows() && err == LXW_NO_ERROR; ++r) {
    for (std::size_t c = 0; c < sheet.columns() && err == LXW_NO_ERROR; ++c) {
      const Cell& cell = sheet.at(r, c);
      const auto row = static_cast<lxw_row_t>(r);
      const auto col = static_cast<lxw_col_t>(c);
      if (const double* d = std::get_if<double>(&cell)) {
        err = worksheet_write_number(ws, row, col, *d, number_format);
      } else {
        const std::string& s = std::get<std::string>(cell);
        // An empty text is no cell at all.
        if (!s.empty()) err = worksheet_write_string(ws, row, col, s.c_str(), text_format);
      }
    }
  }
  if (err != LXW_NO_ERROR) {
    const std::string why = lxw_text(err);
    // Closing also frees the workbook, so it is needed on this path too; the earlier error is the
    // one told.
    workbook_close(wb);
    return give_up(why, static_cast<int>(err));
  }
  if (const lxw_error e = workbook_close(wb); e != LXW_NO_ERROR) return give_up(lxw_text(e), static_cast<int>(e));
  // The library wrote and closed the file by its name; it is opened again
  // for its sync.
  const int written = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
  if (written < 0) return give_up(errno_text(errno), errno);
  const system::Placement placed = system::put_in_place(written, tmp, path, system::Durability::durable, true);
  ::close(written);
  if (!placed) return give_up(std::string(placed.failed) + ": " + errno_text(placed.error), placed.error);
  return {};
}

std::string time_stamp(const clock::LocalDateTime& t) {
  char buf[32];
  // Zero-padded fields make names sort by time: 5 March 2024, 9:07:02 gives 20240305-090702.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

fs::path new_export_path(const fs::path& folder, std::string_view stem, const clock::LocalDateTime& now,
                         std::string_view extension) {
  const std::string base = std::string(stem) + "-" + time_stamp(now);
  fs::path p = folder / (base + std::string(extension));
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as taken, as it does for
  // O_EXCL. A status that cannot be read ends the search. The name is not reserved here.
  for (int n = 2; fs::exists(fs::symlink_status(p, ec)); ++n) {
    p = folder / (base + "-" + std::to_string(n) + std::string(extension));
  }
  return p;
}

}  // namespace platform::spreadsheet
