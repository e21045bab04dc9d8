// .xls (BIFF8) workbooks with freexl, and the choice of reader by extension.
#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "platform/spreadsheet/export.h"
#include "platform/spreadsheet/import.h"
#include "platform/spreadsheet/import_detail.h"

namespace platform::spreadsheet {

namespace {

constexpr std::string_view kNotReadableXls = "无法读取的 .xls 工作簿：";

class XlsFile {
 public:
  explicit XlsFile(const std::filesystem::path& path) : rc_(detail::xls_container_check(path)) {
    if (rc_ == FREEXL_OK && detail::xls_largest_sheet_span(path) > detail::kMaxCells) too_large_ = true;
    if (rc_ == FREEXL_OK && !too_large_) rc_ = freexl_open(path.c_str(), &handle_);
  }
  ~XlsFile() {
    if (handle_) freexl_close(handle_);
  }
  XlsFile(const XlsFile&) = delete;
  XlsFile& operator=(const XlsFile&) = delete;

  ReadResult status() const {
    if (too_large_) return {false, kListRefused, std::string(kNotReadableXls) + std::string(detail::kTooManyCells)};
    if (rc_ == FREEXL_OK) return {};
    return {false, rc_, "无法读取的 .xls 工作簿（freexl 错误 " + std::to_string(rc_) + "）"};
  }
  const void* handle() const { return handle_; }

 private:
  const void* handle_ = nullptr;
  int rc_;
  bool too_large_ = false;  // a sheet spans more cells than a sheet may hold
};

ReadResult failed(int rc, const char* what) {
  return {false, rc, std::string(kNotReadableXls) + what + "（freexl 错误 " + std::to_string(rc) + "）"};
}

// ---- the container, checked before freexl sees it ----
// freexl converts a directory entry's name with the length the entry claims,
// from a 64-byte buffer: a longer claim makes it read past the buffer. Such a
// file is refused here, so freexl is never handed one. The walk follows the
// directory's sector chain as the container format lays it out, and a chain
// it cannot follow is refused as well, since freexl would read the same
// sectors.

struct Container {
  int fd = -1;
  std::uint64_t size = 0;
  std::uint32_t sector = 512;
  bool read(std::uint64_t at, void* out, std::size_t n) const {
    if (at > size || n > size - at) return false;
    auto* p = static_cast<char*>(out);
    while (n > 0) {
      const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      p += got;
      at += static_cast<std::uint64_t>(got);
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }
  bool read_sector(std::uint32_t index, std::string& out) const {
    out.resize(sector);
    return read((static_cast<std::uint64_t>(index) + 1) * sector, out.data(), sector);
  }
  std::uint64_t sectors() const { return size / sector; }
};

std::uint32_t u32_at(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}
std::uint16_t u16_at(std::string_view b, std::size_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::size_t kDirectoryEntry = 128;
constexpr std::uint16_t kMaxEntryName = 64;  // 31 UTF-16 characters and the NUL

// The FAT's own sectors: 109 in the header, the rest on the DIFAT chain.
int fat_sectors_of(const Container& in, std::string_view header, std::vector<std::uint32_t>& fat_sectors) {
  const std::uint64_t sectors = in.sectors();
  const std::uint32_t per_sector = in.sector / 4;
  const std::uint32_t fat_count = u32_at(header, 0x2C);
  if (fat_count > sectors) return FREEXL_CFBF_ILLEGAL_FAT_ENTRY;
  for (std::uint32_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i) fat_sectors.push_back(u32_at(header, 0x4C + 4 * i));
  std::uint32_t difat = u32_at(header, 0x44);
  std::string block;
  for (std::uint64_t hops = 0; fat_sectors.size() < fat_count; ++hops) {
    if (hops > sectors || difat >= sectors || !in.read_sector(difat, block)) return FREEXL_CFBF_ILLEGAL_FAT_ENTRY;
    for (std::uint32_t i = 0; i + 1 < per_sector && fat_sectors.size() < fat_count; ++i) {
      fat_sectors.push_back(u32_at(block, 4 * i));
    }
    difat = u32_at(block, 4 * (per_sector - 1));
  }
  return FREEXL_OK;
}

int check_container(const Container& c) {
  std::string header(512, '\0');
  if (!c.read(0, header.data(), header.size())) return FREEXL_INVALID_CFBF_HEADER;
  // Anything else is freexl's to refuse: it reads nothing but this container.
  if (header.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") != 0) return FREEXL_OK;
  const std::uint16_t shift = u16_at(header, 0x1E);
  if (shift != 9 && shift != 12) return FREEXL_CFBF_INVALID_SECTOR_SIZE;
  Container in = c;
  in.sector = 1u << shift;
  const std::uint64_t sectors = in.sectors();
  const std::uint32_t per_sector = in.sector / 4;
  std::vector<std::uint32_t> fat_sectors;
  if (const int rc = fat_sectors_of(in, header, fat_sectors); rc != FREEXL_OK) return rc;
  std::string block;
  const auto next = [&](std::uint32_t s, std::uint32_t& out) {
    const std::uint32_t holder = s / per_sector;
    if (holder >= fat_sectors.size() || fat_sectors[holder] >= sectors || !in.read_sector(fat_sectors[holder], block)) {
      return false;
    }
    out = u32_at(block, 4 * (s % per_sector));
    return true;
  };
  std::uint32_t s = u32_at(header, 0x30);
  for (std::uint64_t hops = 0; s != kEndOfChain; ++hops) {
    if (hops > sectors || s >= sectors) return FREEXL_CFBF_ILLEGAL_FAT_ENTRY;
    std::string dir;
    if (!in.read_sector(s, dir)) return FREEXL_CFBF_READ_ERROR;
    for (std::size_t e = 0; e + kDirectoryEntry <= dir.size(); e += kDirectoryEntry) {
      if (u16_at(dir, e + 0x40) > kMaxEntryName) return FREEXL_CFBF_ILLEGAL_FAT_ENTRY;
    }
    if (!next(s, s)) return FREEXL_CFBF_ILLEGAL_FAT_ENTRY;
  }
  return FREEXL_OK;
}

// ---- the worksheets' extent, read before freexl sees the file ----
// freexl lays out, as it opens a workbook, a table of every row and column
// each worksheet's dimensions record spans, however few cells hold
// something: a file of a few KB can claim 65,536 rows by 256 columns and
// cost seconds and hundreds of MB, and a workbook of more cells than a
// sheet may hold is read whole before a cell could be counted. The records
// are read here first, from the container's stream.

// A stream of the container, read through its chain of (mini) sectors.
class ContainerStream {
 public:
  ContainerStream(const Container& c, std::vector<std::uint64_t> places, std::uint32_t unit, std::uint64_t size)
      : c_(c), places_(std::move(places)), unit_(unit), size_(std::min<std::uint64_t>(size, places_.size() * std::uint64_t{unit})) {}
  std::uint64_t size() const { return size_; }
  // n bytes at `at`; false past the stream's end.
  bool read(std::uint64_t at, void* out, std::size_t n) {
    if (at > size_ || n > size_ - at) return false;
    auto* p = static_cast<char*>(out);
    while (n > 0) {
      const std::uint64_t index = at / unit_;
      if (index != cached_) {
        cache_.resize(unit_);
        if (!c_.read(places_[index], cache_.data(), unit_)) return false;
        cached_ = index;
      }
      const std::size_t within = static_cast<std::size_t>(at % unit_);
      const std::size_t take = std::min<std::size_t>(n, unit_ - within);
      std::memcpy(p, cache_.data() + within, take);
      p += take;
      at += take;
      n -= take;
    }
    return true;
  }

 private:
  const Container& c_;
  std::vector<std::uint64_t> places_;  // where each unit stands in the file
  std::uint32_t unit_;
  std::uint64_t size_;
  std::string cache_;
  std::uint64_t cached_ = ~std::uint64_t{0};
};

// The chain from `start` through `table`; empty when it breaks or loops.
std::vector<std::uint32_t> chain(const std::vector<std::uint32_t>& table, std::uint32_t start) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t s = start; s != kEndOfChain; s = table[s]) {
    if (s >= table.size() || out.size() >= table.size()) return {};
    out.push_back(s);
  }
  return out;
}

// The cells the largest worksheet's dimensions span (rows times columns,
// from the first); 0 when the file shows none.
std::uint64_t largest_sheet_span(const Container& c) {
  std::string header(512, '\0');
  if (!c.read(0, header.data(), header.size())) return 0;
  if (header.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") != 0) return 0;
  const std::uint16_t shift = u16_at(header, 0x1E);
  const std::uint16_t mini_shift = u16_at(header, 0x20);
  if ((shift != 9 && shift != 12) || mini_shift != 6) return 0;
  Container in = c;
  in.sector = 1u << shift;
  const std::uint32_t per_sector = in.sector / 4;
  std::vector<std::uint32_t> fat_sectors;
  if (fat_sectors_of(in, header, fat_sectors) != FREEXL_OK) return 0;
  std::string block;
  std::vector<std::uint32_t> fat;
  for (const std::uint32_t f : fat_sectors) {
    if (!in.read_sector(f, block)) return 0;
    for (std::uint32_t i = 0; i < per_sector; ++i) fat.push_back(u32_at(block, 4 * i));
  }
  fat.resize(std::min<std::uint64_t>(fat.size(), in.sectors()));
  const auto places = [&](const std::vector<std::uint32_t>& sectors) {
    std::vector<std::uint64_t> out;
    for (const std::uint32_t s : sectors) out.push_back((std::uint64_t{s} + 1) * in.sector);
    return out;
  };
  const std::vector<std::uint32_t> dir_chain = chain(fat, u32_at(header, 0x30));
  ContainerStream dir(in, places(dir_chain), in.sector, dir_chain.size() * std::uint64_t{in.sector});
  // The root entry (the first) holds the mini stream; the workbook's entry
  // is named "Workbook" (or "Book" before BIFF8).
  std::string entry(kDirectoryEntry, '\0');
  std::uint32_t root_start = kEndOfChain;
  std::optional<std::pair<std::uint32_t, std::uint64_t>> book;  // start, size
  for (std::uint64_t at = 0; dir.read(at, entry.data(), entry.size()); at += kDirectoryEntry) {
    std::string name;
    const std::uint16_t length = std::min<std::uint16_t>(u16_at(entry, 0x40), kMaxEntryName);
    for (std::size_t i = 0; i + 2 < length; i += 2) name += static_cast<char>(std::tolower(static_cast<unsigned char>(entry[i])));
    const auto type = static_cast<unsigned char>(entry[0x42]);
    if (at == 0) root_start = u32_at(entry, 0x74);
    if (type == 2 && (name == "workbook" || name == "book")) {
      book = {u32_at(entry, 0x74), u32_at(entry, 0x78)};
      if (name == "workbook") break;
    }
  }
  if (!book) return 0;
  std::optional<ContainerStream> stream;
  if (book->second < u32_at(header, 0x38)) {
    // A small stream lives in 64-byte pieces of the mini stream, which the
    // root entry's chain holds.
    std::vector<std::uint32_t> mini_fat;
    for (const std::uint32_t f : chain(fat, u32_at(header, 0x3C))) {
      if (!in.read_sector(f, block)) return 0;
      for (std::uint32_t i = 0; i < per_sector; ++i) mini_fat.push_back(u32_at(block, 4 * i));
    }
    const std::vector<std::uint32_t> root = chain(fat, root_start);
    std::vector<std::uint64_t> pieces;
    for (const std::uint32_t m : chain(mini_fat, book->first)) {
      const std::uint64_t offset = std::uint64_t{m} * 64;
      if (offset / in.sector >= root.size()) return 0;
      pieces.push_back((std::uint64_t{root[offset / in.sector]} + 1) * in.sector + offset % in.sector);
    }
    stream.emplace(in, std::move(pieces), 64, book->second);
  } else {
    stream.emplace(in, places(chain(fat, book->first)), in.sector, book->second);
  }
  // Records: a type and a length, two bytes each, then the data. The
  // globals list each sheet's place (BOUNDSHEET); a sheet's records carry
  // its extent (DIMENSIONS) before its cells.
  constexpr std::uint16_t kBoundSheet = 0x0085;
  constexpr std::uint16_t kDimensions = 0x0200;
  constexpr std::uint16_t kEof = 0x000A;
  std::string record;
  const auto next = [&](std::uint64_t& at, std::uint16_t& type) {
    char head[4];
    if (!stream->read(at, head, sizeof head)) return false;
    type = u16_at(std::string_view(head, 4), 0);
    record.resize(u16_at(std::string_view(head, 4), 2));
    if (!stream->read(at + 4, record.data(), record.size())) return false;
    at += 4 + record.size();
    return true;
  };
  constexpr std::uint16_t kRow = 0x0208;
  // A sheet's extent stands among its first few records, before its rows.
  constexpr int kMaxRecordsBeforeExtent = 1024;
  std::vector<std::uint32_t> sheets;
  std::uint16_t type = 0;
  for (std::uint64_t at = 0; sheets.size() <= kMaxSheets && next(at, type) && type != kEof;) {
    if (type == kBoundSheet && record.size() >= 4) sheets.push_back(u32_at(record, 0));
  }
  std::uint64_t largest = 0;
  for (const std::uint32_t start : sheets) {
    int records = 0;
    for (std::uint64_t at = start; ++records <= kMaxRecordsBeforeExtent && next(at, type) && type != kEof && type != kRow;) {
      if (type != kDimensions) continue;
      // BIFF8 counts rows in 32 bits, earlier versions in 16.
      const bool wide = record.size() >= 14;
      if (record.size() < 10) break;
      const std::uint64_t rows = wide ? u32_at(record, 4) : u16_at(record, 2);
      const std::uint64_t columns = u16_at(record, wide ? 10 : 6);
      largest = std::max(largest, rows * columns);
      break;
    }
  }
  return largest;
}

// ---- the reading itself, run in the reader program ----

ReadResult sheet_names_of(const XlsFile& xls, std::vector<std::string>& names) {
  if (ReadResult r = xls.status(); !r) return r;
  unsigned int count = 0;
  if (const int rc = freexl_get_info(xls.handle(), FREEXL_BIFF_SHEET_COUNT, &count); rc != FREEXL_OK) {
    return failed(rc, "没有工作表");
  }
  if (count > kMaxSheets) return detail::too_many_sheets();
  names.clear();
  for (unsigned int i = 0; i < count; ++i) {
    const char* name = nullptr;
    if (const int rc = freexl_get_worksheet_name(xls.handle(), static_cast<unsigned short>(i), &name); rc != FREEXL_OK) {
      return failed(rc, "无法读取工作表名称");
    }
    names.emplace_back(name ? name : "");
  }
  return {};
}

ReadResult sheet_names_here(const std::filesystem::path& path, std::vector<std::string>& names) {
  const XlsFile xls(path);
  return sheet_names_of(xls, names);
}

// Makes the workbook's sheet `index` the one read, and gives its extent.
ReadResult select_sheet(const XlsFile& xls, unsigned short index, unsigned int& rows, unsigned short& columns) {
  if (const int rc = freexl_select_active_worksheet(xls.handle(), index); rc != FREEXL_OK) return failed(rc, "无法选择工作表");
  if (const int rc = freexl_worksheet_dimensions(xls.handle(), &rows, &columns); rc != FREEXL_OK) {
    return failed(rc, "无法读取工作表大小");
  }
  return {};
}

// The cells of the sheet select_sheet chose, of its extent.
ReadResult read_selected(const XlsFile& xls, unsigned int rows, unsigned short columns, SheetCells& sheet) {
  sheet.cells.clear();
  detail::SheetBudget budget;
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue v{};
      if (const int rc = freexl_get_cell_value(xls.handle(), r, c, &v); rc != FREEXL_OK) return failed(rc, "无法读取单元格");
      std::string text;
      switch (v.type) {
        case FREEXL_CELL_INT:
          text = std::to_string(v.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          text = number_text(v.value.double_value);
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          text = v.value.text_value ? v.value.text_value : "";
          break;
        default:
          break;
      }
      if (text.empty()) continue;
      if (!budget.take_cell(text.size())) {
        sheet.cells.clear();
        return {false, kListRefused, std::string(kNotReadableXls) + std::string(budget.refusal())};
      }
      sheet.cells.push_back({r, c, std::move(text)});
    }
  }
  return {};
}

ReadResult read_sheet_here(const std::filesystem::path& path, std::string_view name, SheetCells& sheet) {
  const XlsFile xls(path);
  std::vector<std::string> names;
  if (ReadResult r = sheet_names_of(xls, names); !r) return r;
  const auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return {false, 2, "没有工作表 " + std::string(name)};
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (ReadResult r = select_sheet(xls, static_cast<unsigned short>(it - names.begin()), rows, columns); !r) return r;
  return read_selected(xls, rows, columns, sheet);
}

NamesFound later_sheets_hold_names_here(const std::filesystem::path& path, std::size_t skipped) {
  const XlsFile xls(path);
  std::vector<std::string> names;
  if (!sheet_names_of(xls, names)) return NamesFound::no;
  std::uint64_t left = detail::kMaxLookCells;
  for (std::size_t i = skipped; i < names.size(); ++i) {
    if (left < detail::kLookSheetCells) return NamesFound::undecided;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (!select_sheet(xls, static_cast<unsigned short>(i), rows, columns)) continue;
    // A sheet spanning more than is left of the look is not read.
    const std::uint64_t span = std::uint64_t{rows} * columns;
    if (span > left) return NamesFound::undecided;
    left -= std::max(span, detail::kLookSheetCells);
    SheetCells cells;
    if (!read_selected(xls, rows, columns, cells) || !check_names_column(cells)) continue;
    const std::vector<std::string> found = sheet_names_column(cells);
    if (std::any_of(found.begin(), found.end(), [](const std::string& n) { return holds_name(n); })) {
      return NamesFound::yes;
    }
  }
  return NamesFound::no;
}

// ---- the reader's process ----
// freexl reads outside its own buffers on some damaged files; it runs in a
// process of its own, the reader, so such a file costs a failed read, never
// the program. The reader writes its answer to its standard output.

void put_u32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
bool get_u32(std::string_view& in, std::uint32_t& v) {
  if (in.size() < sizeof v) return false;
  std::memcpy(&v, in.data(), sizeof v);
  in.remove_prefix(sizeof v);
  return true;
}
void put_text(std::string& out, std::string_view t) {
  put_u32(out, static_cast<std::uint32_t>(t.size()));
  out.append(t);
}
bool get_text(std::string_view& in, std::string& t) {
  std::uint32_t n = 0;
  if (!get_u32(in, n) || in.size() < n) return false;
  t.assign(in.substr(0, n));
  in.remove_prefix(n);
  return true;
}

void put_result(std::string& out, const ReadResult& r) {
  put_u32(out, r.ok ? 1 : 0);
  put_u32(out, static_cast<std::uint32_t>(r.code));
  put_text(out, r.description);
}
bool get_result(std::string_view& in, ReadResult& r) {
  std::uint32_t ok = 0;
  std::uint32_t code = 0;
  if (!get_u32(in, ok) || !get_u32(in, code) || !get_text(in, r.description)) return false;
  // A refusal always says why; anything else is not an answer the reader made.
  if (ok > 1 || (ok == 0 && r.description.empty())) return false;
  r.ok = ok == 1;
  r.code = static_cast<int>(code);
  return true;
}

// A cell's place and length take 12 bytes of the answer.
constexpr std::size_t kMaxAnswerBytes = detail::kMaxSheetBytes + 12 * detail::kMaxCells + (1u << 20);
// The reader stops itself at kXlsReaderCpuSeconds of processor time; this
// guards against a reader that waits without using any (a file that never
// ends): a busy machine stretches those seconds, so it is generous.
constexpr int kReaderWallSeconds = 300;

std::mutex reader_mutex;
std::filesystem::path& reader_setting() {
  static std::filesystem::path program;
  return program;
}

// What the reader wrote, or why it gave no answer.
struct ReaderRun {
  std::optional<std::string> answer;
  std::string why;
  bool cancelled = false;  // ended because its caller asked to stop
};

// How long the wait for the reader's answer goes without looking whether
// its caller asked to stop.
constexpr int kStopLookMs = 50;

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

// Runs the reader with `args` and collects its answer. The reader is a
// program of its own, started by posix_spawn: no code of this (threaded)
// process runs in the child, which could otherwise wait forever on a lock
// another thread held at the moment of a fork. A stop requested ends the
// reader.
ReaderRun run_reader(const std::vector<std::string>& args, const std::stop_token& stop) {
  if (stop.stop_requested()) return {std::nullopt, {}, true};
  const std::string program = xls_reader().string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {std::nullopt, "无法启动读取程序（" + std::generic_category().message(errno) + "）"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // Default handling of every signal, processor time's included, and none
  // blocked, whatever this process does with them.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return {std::nullopt, "无法启动读取程序 " + program + "（" + std::generic_category().message(rc) + "）"};
  }
  std::string out;
  enum class Stopped { no, waited, answered_too_much, asked } stopped = Stopped::no;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kReaderWallSeconds);
  std::string buf(1 << 16, '\0');
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (stop.stop_requested()) {
      stopped = Stopped::asked;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const auto wait = std::min<std::chrono::milliseconds::rep>(left.count(), kStopLookMs);
    const int ready = wait > 0 ? ::poll(&p, 1, static_cast<int>(wait)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0 && left.count() > kStopLookMs) continue;
    if (ready <= 0) {
      stopped = Stopped::waited;
      break;
    }
    const ssize_t n = ::read(fds[0], buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf.data(), static_cast<std::size_t>(n));
    // A sound answer stays within the sheet budget and its framing.
    if (out.size() > kMaxAnswerBytes) {
      stopped = Stopped::answered_too_much;
      break;
    }
  }
  ::close(fds[0]);
  if (stopped != Stopped::no) ::kill(pid, SIGKILL);
  int status = 0;
  rusage used{};
  while (::wait4(pid, &status, 0, &used) < 0 && errno == EINTR) {
  }
  const double cpu = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                     static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
  switch (stopped) {
    case Stopped::asked:
      return {std::nullopt, {}, true};
    case Stopped::waited:
      return {std::nullopt, "读取程序 " + std::to_string(kReaderWallSeconds) + " 秒内没有作答，已被终止"};
    case Stopped::answered_too_much:
      return {std::nullopt, "读取程序的回答超过 " + std::to_string(kMaxAnswerBytes) + " 字节，已被终止"};
    case Stopped::no:
      break;
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    // The reader's own limit: SIGXCPU at the limit, SIGKILL a second later.
    if (sig == SIGXCPU || (sig == SIGKILL && cpu >= detail::kXlsReaderCpuSeconds)) {
      return {std::nullopt, "读取程序用完了处理器时间（上限 " + std::to_string(detail::kXlsReaderCpuSeconds) + " 秒），已被终止"};
    }
    return {std::nullopt, "读取程序崩溃（信号 " + std::to_string(sig) + "，用了 " + seconds_text(cpu) + " 秒处理器时间）"};
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == detail::kXlsReaderOutOfMemory) {
    return {std::nullopt, "读取程序内存不足"};
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return {std::nullopt, "读取程序异常退出（退出码 " + std::to_string(WEXITSTATUS(status)) + "）"};
  }
  return {std::move(out), {}};
}

// The result and the item count that open the reader's answer; `in` is left
// at the items. False when there is no answer or it is cut short.
bool answer_head(std::string_view answer, std::string_view& in, ReadResult& r, std::uint32_t& count) {
  in = answer;
  return get_result(in, r) && get_u32(in, count);
}

// What `check` finds in the file's container; nothing when the file cannot
// be opened.
template <class Check>
auto on_container(const std::filesystem::path& path, Check check) -> std::optional<decltype(check(Container{}))> {
  Container c;
  c.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (c.fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<decltype(check(Container{}))> found;
  if (::fstat(c.fd, &st) == 0) {
    c.size = static_cast<std::uint64_t>(st.st_size);
    found = check(c);
  }
  ::close(c.fd);
  return found;
}

ReadResult reader_failed(std::string_view why) {
  return {false, kReaderStopped, std::string(kNotReadableXls) + std::string(why)};
}
// An answer that does not read as one: the reader ended part-way through.
ReadResult answer_cut_short() { return reader_failed("读取程序的回答不完整"); }
ReadResult reader_cancelled() { return {false, kReadCancelled, "读取已取消"}; }

}  // namespace

namespace detail {

int xls_container_check(const std::filesystem::path& path) {
  return on_container(path, check_container).value_or(FREEXL_FILE_NOT_FOUND);
}

std::uint64_t xls_largest_sheet_span(const std::filesystem::path& path) {
  return on_container(path, largest_sheet_span).value_or(0);
}

std::string xls_names_answer(const std::filesystem::path& path) {
  std::vector<std::string> found;
  const ReadResult r = sheet_names_here(path, found);
  return xls_encode_names(r, found);
}

std::string xls_encode_names(const ReadResult& r, const std::vector<std::string>& names) {
  std::string out;
  put_result(out, r);
  put_u32(out, static_cast<std::uint32_t>(names.size()));
  for (const std::string& n : names) put_text(out, n);
  return out;
}

ReadResult xls_names_from_answer(std::optional<std::string_view> answer, std::vector<std::string>& names) {
  std::string_view in;
  ReadResult r;
  std::uint32_t count = 0;
  if (!answer) return reader_failed("读取程序没有作答");
  if (!answer_head(*answer, in, r, count)) return answer_cut_short();
  std::vector<std::string> found;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string n;
    if (!get_text(in, n)) return answer_cut_short();
    found.push_back(std::move(n));
  }
  if (!in.empty()) return answer_cut_short();
  if (r) names = std::move(found);
  return r;
}

std::string xls_sheet_answer(const std::filesystem::path& path, std::string_view name) {
  SheetCells cells;
  const ReadResult r = read_sheet_here(path, name, cells);
  return xls_encode_sheet(r, cells);
}

std::string xls_encode_sheet(const ReadResult& r, const SheetCells& sheet) {
  std::string out;
  put_result(out, r);
  put_u32(out, static_cast<std::uint32_t>(sheet.cells.size()));
  for (const CellText& c : sheet.cells) {
    put_u32(out, c.row);
    put_u32(out, c.column);
    put_text(out, c.text.view());
  }
  return out;
}

ReadResult xls_sheet_from_answer(std::optional<std::string_view> answer, SheetCells& sheet) {
  std::string_view in;
  ReadResult r;
  std::uint32_t count = 0;
  if (!answer) return reader_failed("读取程序没有作答");
  if (!answer_head(*answer, in, r, count)) return answer_cut_short();
  SheetCells cells;
  SheetBudget budget;
  for (std::uint32_t i = 0; i < count; ++i) {
    CellText c;
    std::string text;
    if (!get_u32(in, c.row) || !get_u32(in, c.column) || !get_text(in, text)) return answer_cut_short();
    if (!budget.take_cell(text.size())) return answer_cut_short();
    c.text = std::move(text);
    cells.cells.push_back(std::move(c));
  }
  if (!in.empty()) return answer_cut_short();
  if (r) sheet = std::move(cells);
  return r;
}

std::string xls_later_answer(const std::filesystem::path& path, std::size_t skipped) {
  std::string out;
  put_result(out, {});
  put_u32(out, static_cast<std::uint32_t>(later_sheets_hold_names_here(path, skipped)));
  return out;
}

NamesFound xls_later_from_answer(std::optional<std::string_view> answer) {
  std::string_view in;
  ReadResult r;
  std::uint32_t found = 0;
  // A reader that could not tell, or gave no answer, leaves it undecided.
  if (!answer || !answer_head(*answer, in, r, found) || !in.empty() || !r) return NamesFound::undecided;
  for (const NamesFound said : {NamesFound::yes, NamesFound::no}) {
    if (found == static_cast<std::uint32_t>(said)) return said;
  }
  return NamesFound::undecided;
}

NamesFound xls_later_sheets_hold_names(const std::filesystem::path& path, std::size_t skipped,
                                       const std::stop_token& stop) {
  const ReaderRun run = run_reader({std::string(kXlsReaderLater), path.string(), std::to_string(skipped)}, stop);
  return xls_later_from_answer(run.answer);
}

ReadResult xls_sheet_names(const std::filesystem::path& path, std::vector<std::string>& names,
                           const std::stop_token& stop) {
  const ReaderRun run = run_reader({std::string(kXlsReaderNames), path.string()}, stop);
  if (run.cancelled) return reader_cancelled();
  if (!run.answer) return reader_failed(run.why);
  return xls_names_from_answer(*run.answer, names);
}

ReadResult xls_read_sheet(const std::filesystem::path& path, std::string_view name, SheetCells& sheet,
                          const std::stop_token& stop) {
  const ReaderRun run = run_reader({std::string(kXlsReaderSheet), path.string(), std::string(name)}, stop);
  if (run.cancelled) return reader_cancelled();
  if (!run.answer) return reader_failed(run.why);
  return xls_sheet_from_answer(*run.answer, sheet);
}

}  // namespace detail

void set_xls_reader(std::filesystem::path program) {
  const std::lock_guard lock(reader_mutex);
  reader_setting() = std::move(program);
}

std::filesystem::path xls_reader() {
  {
    const std::lock_guard lock(reader_mutex);
    if (!reader_setting().empty()) return reader_setting();
  }
  std::error_code ec;
  std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  // A program replaced while it runs is still this one: its folder counts.
  constexpr std::string_view kDeleted = " (deleted)";
  if (self.ends_with(kDeleted)) self.resize(self.size() - kDeleted.size());
  return std::filesystem::path(self).parent_path() / kXlsReaderName;
}

WorkbookKind workbook_kind(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".xlsx") return WorkbookKind::xlsx;
  if (ext == ".xls") return WorkbookKind::xls;
  return WorkbookKind::other;
}

ReadResult read_sheet_names(const std::filesystem::path& path, std::vector<std::string>& names,
                            const std::stop_token& stop) {
  switch (workbook_kind(path)) {
    case WorkbookKind::xlsx:
      return detail::xlsx_sheet_names(path, names, stop);
    case WorkbookKind::xls:
      return detail::xls_sheet_names(path, names, stop);
    default:
      return {false, 3, "不是工作簿：" + path.filename().string()};
  }
}

NamesFound later_sheets_hold_names(const std::filesystem::path& path, std::size_t skipped,
                                   const std::stop_token& stop) {
  switch (workbook_kind(path)) {
    case WorkbookKind::xlsx:
      return detail::xlsx_later_sheets_hold_names(path, skipped, stop);
    case WorkbookKind::xls:
      return detail::xls_later_sheets_hold_names(path, skipped, stop);
    default:
      return NamesFound::no;
  }
}

ReadResult read_names_column(const std::filesystem::path& path, std::string_view name, std::vector<std::string>& names,
                             const std::stop_token& stop) {
  if (workbook_kind(path) == WorkbookKind::xlsx) return detail::xlsx_read_names(path, name, names, stop);
  SheetCells cells;
  if (ReadResult r = read_sheet(path, name, cells, stop); !r) return r;
  names = sheet_names_column(cells);
  return {};
}

ReadResult read_sheet(const std::filesystem::path& path, std::string_view name, SheetCells& sheet,
                      const std::stop_token& stop) {
  SheetCells read;
  ReadResult r;
  switch (workbook_kind(path)) {
    case WorkbookKind::xlsx:
      r = detail::xlsx_read_sheet(path, name, read, stop);
      break;
    case WorkbookKind::xls:
      r = detail::xls_read_sheet(path, name, read, stop);
      break;
    default:
      return {false, 3, "不是工作簿：" + path.filename().string()};
  }
  if (r) r = check_names_column(read);
  if (r) sheet = std::move(read);
  return r;
}

}  // namespace platform::spreadsheet
