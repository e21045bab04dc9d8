#include "settings/stats_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/convert/convert.h"
#include "platform/forms/varint.h"

namespace settings {

namespace db = platform::database;
namespace varint = platform::forms::varint;

namespace {

// A cell packed: a tag byte, then an integer as a zigzag number 7 bits a
// byte (a record number or key takes a byte or three), a real's 8 bytes,
// a text's length 7 bits a byte and its bytes, or, for a text of the form
// "dd:dd:dd" (every time the clock stores), its three numbers a byte each.
enum Tag : char { kNull, kInteger, kReal, kText, kClock };

constexpr std::size_t kClockSize = 8;  // "dd:dd:dd"

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool clock_form(std::string_view t) {
  return t.size() == kClockSize && t[2] == ':' && t[5] == ':' && is_digit(t[0]) && is_digit(t[1]) &&
         is_digit(t[3]) && is_digit(t[4]) && is_digit(t[6]) && is_digit(t[7]);
}

char two_digits(const char* p) { return static_cast<char>((p[0] - '0') * 10 + (p[1] - '0')); }

std::uint64_t zigzag(std::int64_t n) {
  return (static_cast<std::uint64_t>(n) << 1) ^ static_cast<std::uint64_t>(n >> 63);
}

std::int64_t unzigzag(std::uint64_t n) {
  return static_cast<std::int64_t>(n >> 1) ^ -static_cast<std::int64_t>(n & 1);
}

std::size_t packed_size(const db::CellView& cell) {
  switch (cell.type) {
    case db::Value::Type::integer:
      return 1 + varint::size(zigzag(cell.integer));
    case db::Value::Type::real:
      return 1 + sizeof(double);
    case db::Value::Type::text:
      return clock_form(cell.text) ? 4 : 1 + varint::size(cell.text.size()) + cell.text.size();
    case db::Value::Type::null:
      break;
  }
  return 1;
}

char* pack(char* out, const db::CellView& cell) {
  switch (cell.type) {
    case db::Value::Type::integer:
      *out++ = kInteger;
      return varint::put(out, zigzag(cell.integer));
    case db::Value::Type::real:
      *out++ = kReal;
      std::memcpy(out, &cell.real, sizeof(double));
      return out + sizeof(double);
    case db::Value::Type::text:
      if (clock_form(cell.text)) {
        *out++ = kClock;
        for (std::size_t k = 0; k < kClockSize; k += 3) *out++ = two_digits(cell.text.data() + k);
        return out;
      }
      *out++ = kText;
      out = varint::put(out, cell.text.size());
      if (!cell.text.empty()) std::memcpy(out, cell.text.data(), cell.text.size());
      return out + cell.text.size();
    case db::Value::Type::null:
      break;
  }
  *out++ = kNull;
  return out;
}

// A "dd:dd:dd" text is made again in `clock`, which the cell's text
// views.
db::CellView unpack(const char*& in, std::array<char, kClockSize>& clock) {
  db::CellView cell;
  switch (*in++) {
    case kClock:
      for (std::size_t k = 0; k < kClockSize; k += 3) {
        const auto n = static_cast<unsigned char>(*in++);
        clock[k] = static_cast<char>('0' + n / 10);
        clock[k + 1] = static_cast<char>('0' + n % 10);
        if (k + 2 < kClockSize) clock[k + 2] = ':';
      }
      cell.type = db::Value::Type::text;
      cell.text = std::string_view(clock.data(), clock.size());
      break;
    case kInteger:
      cell.type = db::Value::Type::integer;
      cell.integer = unzigzag(varint::get(in));
      break;
    case kReal:
      cell.type = db::Value::Type::real;
      std::memcpy(&cell.real, in, sizeof(double));
      in += sizeof(double);
      break;
    case kText: {
      cell.type = db::Value::Type::text;
      const auto n = static_cast<std::size_t>(varint::get(in));
      cell.text = std::string_view(in, n);
      in += n;
      break;
    }
    default:
      break;
  }
  return cell;
}

// Appends the cell's stored text: a text cell's own bytes, any other
// cell's text form.
void append_stored(std::string& out, const db::CellView& cell) {
  if (cell.type == db::Value::Type::text) {
    out += cell.text;
  } else if (cell.type != db::Value::Type::null) {
    out += cell.value().text();
  }
}

void append_digits(std::string& out, std::int64_t magnitude) {
  char digits[24];
  const auto length =
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
  if (length < 3) out.append(3 - length, '0');
  out.append(digits, length);
}

// "000": at least three digits of the rounded number.
void append_number_field(std::string& out, const db::CellView& cell) {
  // Every record number: whole, exact in 64 bits.
  constexpr double kExact = 1e15;
  if (cell.type == db::Value::Type::integer && cell.integer > -kExact && cell.integer < kExact) {
    if (cell.integer < 0) out += '-';
    append_digits(out, cell.integer < 0 ? -cell.integer : cell.integer);
    return;
  }
  const db::Value v = cell.value();
  const auto n = v.number();
  if (!n) {
    out += v.text();
    return;
  }
  const double r = std::round(*n);
  const double magnitude = std::fabs(r);
  if (r < 0) out += '-';
  if (magnitude < kExact) {
    append_digits(out, static_cast<std::int64_t>(magnitude));
    return;
  }
  char buf[400];  // the widest double in full
  std::snprintf(buf, sizeof buf, "%.0f", magnitude);
  out += buf;
}

void append_time_field(std::string& out, const db::CellView& cell, bool two_digit_hours) {
  std::string spare;
  std::string_view stored = cell.text;
  if (cell.type != db::Value::Type::text) {
    spare = cell.value().text();
    stored = spare;
  }
  if (!platform::convert::time_from_text(stored)) {  // 24 hours or more: as the clock stored it
    out += stored;
    return;
  }
  // A time of day, "h:mm:ss" or "hh:mm:ss": its digits show as they are,
  // the hour's leading zero added or dropped.
  const bool one_hour_digit = stored.size() == 7;
  if (two_digit_hours && one_hour_digit) out += '0';
  out += !two_digit_hours && !one_hour_digit && stored.front() == '0' ? stored.substr(1) : stored;
}

// Appends the shown field `f` (0 to 5) of a record.
void append_field(std::string& out, std::size_t f, const db::CellView& cell) {
  switch (f) {
    case 0:
      append_number_field(out, cell);
      break;
    case 1:
    case 2:
      append_time_field(out, cell, true);
      break;
    case 3:
    case 4:
      append_time_field(out, cell, false);
      break;
    default:
      append_stored(out, cell);
      break;
  }
}

}  // namespace

std::vector<std::string> stats_fields(const db::RowView& row) {
  std::vector<std::string> fields(StatsRows::kIdAutoField);
  for (std::size_t f = 0; f < fields.size(); ++f) append_field(fields[f], f, row[f]);
  return fields;
}

void StatsRows::append(const db::RowView& row) {
  std::array<db::CellView, kCells> cells;
  std::size_t bytes = 0;
  for (std::size_t c = 0; c < kCells; ++c) {
    cells[c] = row[c];
    bytes += packed_size(cells[c]);
  }
  char* out = arena_.room(bytes);
  rows_.push_back(out);
  for (const db::CellView& cell : cells) out = pack(out, cell);
}

void StatsRows::cells(std::size_t i, Cells& out) const {
  const char* in = rows_[i];
  for (std::size_t c = 0; c < kCells; ++c) out.cells[c] = unpack(in, out.clocks[c]);
}

std::string_view StatsRows::text(std::size_t i, std::string& spare) const {
  Cells read;
  cells(i, read);
  const auto& c = read.cells;
  spare.clear();
  for (std::size_t f = 0; f < kIdAutoField; ++f) {
    if (f > 0) spare += gap_;
    append_field(spare, f, c[f]);
  }
  return spare;
}

StatsRows::Record StatsRows::record(std::size_t i) const {
  Cells read;
  cells(i, read);
  const auto& c = read.cells;
  Record fields(kCells);
  for (std::size_t f = 0; f < kIdAutoField; ++f) append_field(fields[f], f, c[f]);
  append_stored(fields[kIdAutoField], c[kIdAutoField]);
  return fields;
}

void StatsRows::erase_marked(const std::vector<bool>& gone) {
  std::size_t to = 0;
  for (std::size_t from = 0; from < rows_.size(); ++from) {
    if (from >= gone.size() || !gone[from]) rows_[to++] = rows_[from];
  }
  rows_.resize(to);
}

db::Value StatsRows::key(std::size_t i) const {
  Cells read;
  cells(i, read);
  std::string stored;
  append_stored(stored, read.cells[kIdAutoField]);
  db::Value key(std::move(stored));
  if (const auto number = key.integer()) key = db::Value(static_cast<long long>(*number));
  return key;
}

}  // namespace settings
