#include "platform/forms/list_rows.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/forms/varint.h"

namespace platform::forms {

namespace {

// Blocks double from a page up to a mebibyte: a short list holds a page, a
// long one a block per few thousand rows.

std::size_t length_size(std::size_t n) { return varint::size(n); }

char* put_length(char* out, std::size_t n) { return varint::put(out, n); }

std::size_t get_length(const char*& in) { return static_cast<std::size_t>(varint::get(in)); }

char* put_bytes(char* out, std::string_view s) {
  if (!s.empty()) std::memcpy(out, s.data(), s.size());
  return out + s.size();
}

}  // namespace

struct ListRows::Unpacked {
  std::size_t joined = 0;         // fields the text joins; 0: the text is kept
  std::string_view gap;           // between joined fields
  std::string_view text;          // a kept text
  std::size_t fields = 0;
  const char* lengths = nullptr;  // the fields' lengths, packed
  const char* bytes = nullptr;    // the first field's bytes
  std::size_t size = 0;           // of the whole packed row
};

struct ListRows::Join {
  std::size_t fields = 0;  // 0: the text is no join of the record's fields
  std::string_view gap;
};

ListRows::Unpacked ListRows::unpack(const char* row) {
  Unpacked u;
  const char* p = row;
  const std::size_t head = get_length(p);
  std::size_t text_size = 0;
  if (head & 1) {
    u.joined = head >> 1;
    const std::size_t gap_size = get_length(p);
    u.gap = std::string_view(p, gap_size);
    p += gap_size;
  } else {
    text_size = head >> 1;
  }
  u.fields = get_length(p);
  u.lengths = p;
  std::size_t field_bytes = 0;
  for (std::size_t k = 0; k < u.fields; ++k) field_bytes += get_length(p);
  u.text = std::string_view(p, text_size);
  u.bytes = p + text_size;
  u.size = static_cast<std::size_t>(u.bytes - row) + field_bytes;
  return u;
}

std::string_view ListRows::text(std::size_t i, std::string& spare) const {
  const Unpacked u = unpack(rows_[i]);
  if (u.joined == 0) return u.text;
  spare.clear();
  const char* length = u.lengths;
  const char* at = u.bytes;
  for (std::size_t k = 0; k < u.joined; ++k) {
    if (k > 0) spare += u.gap;
    const std::size_t n = get_length(length);
    spare.append(at, n);
    at += n;
  }
  return spare;
}

ListRows::Record ListRows::record(std::size_t i) const {
  const Unpacked u = unpack(rows_[i]);
  Record out;
  out.reserve(u.fields);
  const char* length = u.lengths;
  const char* at = u.bytes;
  for (std::size_t k = 0; k < u.fields; ++k) {
    const std::size_t n = get_length(length);
    out.emplace_back(at, n);
    at += n;
  }
  return out;
}

// The most leading fields the text is, joined by one gap: the gap's length
// follows from the fields' lengths, and the text is then compared whole.
ListRows::Join ListRows::find_join(std::string_view text, const Record& record) {
  if (record.empty() || !text.starts_with(record[0])) return {};
  std::size_t fields_size = 0;
  for (const std::string& field : record) fields_size += field.size();
  for (std::size_t n = record.size(); n >= 1; --n) {
    if (n < record.size()) fields_size -= record[n].size();
    if (fields_size > text.size()) continue;
    const std::size_t gaps = text.size() - fields_size;
    if (n == 1 ? gaps != 0 : gaps % (n - 1) != 0) continue;
    const std::string_view gap = text.substr(record[0].size(), n == 1 ? 0 : gaps / (n - 1));
    std::size_t at = record[0].size();
    bool same = true;
    for (std::size_t k = 1; same && k < n; ++k) {
      same = text.compare(at, gap.size(), gap) == 0 && text.compare(at + gap.size(), record[k].size(), record[k]) == 0;
      at += gap.size() + record[k].size();
    }
    if (same) return {n, gap};
  }
  return {};
}

// The text and fields may be views of rows already packed: the new row is
// written to room of its own and no block moves meanwhile.
const char* ListRows::pack(std::string_view text, const Record& record) {
  const Join join = find_join(text, record);
  const std::size_t head = join.fields > 0 ? join.fields << 1 | 1 : text.size() << 1;
  std::size_t size = length_size(head) + length_size(record.size());
  size += join.fields > 0 ? length_size(join.gap.size()) + join.gap.size() : text.size();
  for (const std::string& field : record) size += length_size(field.size()) + field.size();
  char* row = arena_.room(size);
  char* p = put_length(row, head);
  if (join.fields > 0) p = put_bytes(put_length(p, join.gap.size()), join.gap);
  p = put_length(p, record.size());
  for (const std::string& field : record) p = put_length(p, field.size());
  if (join.fields == 0) p = put_bytes(p, text);
  for (const std::string& field : record) p = put_bytes(p, field);
  held_ += size;
  return row;
}

void ListRows::insert(std::size_t at, std::string_view text, const Record& record) {
  const char* row = pack(text, record);
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(std::min(at, rows_.size())), row);
}

void ListRows::set_text(std::size_t i, std::string_view text) {
  const char* was = rows_[i];
  rows_[i] = pack(text, record(i));
  drop(was);
  repack_if_sparse();
}

void ListRows::set_record(std::size_t i, const Record& record) {
  const char* was = rows_[i];
  std::string spare;
  rows_[i] = pack(text(i, spare), record);
  drop(was);
  repack_if_sparse();
}

void ListRows::erase(std::size_t i) {
  const char* was = rows_[i];
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
  drop(was);
  repack_if_sparse();
}

void ListRows::erase_marked(const std::vector<bool>& gone) {
  std::size_t to = 0;
  for (std::size_t from = 0; from < rows_.size(); ++from) {
    if (from < gone.size() && gone[from]) {
      drop(rows_[from]);
    } else {
      rows_[to++] = rows_[from];
    }
  }
  rows_.resize(to);
  repack_if_sparse();
}

void ListRows::clear() {
  std::vector<const char*>().swap(rows_);
  arena_.clear();
  held_ = dropped_ = 0;
}

void ListRows::drop(const char* row) { dropped_ += unpack(row).size; }

void ListRows::repack_if_sparse() {
  if (dropped_ * 2 <= held_ || dropped_ < kFirstBlock) return;
  RowArena old = std::exchange(arena_, RowArena(kFirstBlock, kLargestBlock));
  held_ = dropped_ = 0;
  for (const char*& row : rows_) {
    const std::size_t size = unpack(row).size;
    char* copy = arena_.room(size);
    std::memcpy(copy, row, size);
    row = copy;
    held_ += size;
  }
}

}  // namespace platform::forms
