#pragma once
// The rows of a list box: each row's text and record packed into one run of
// bytes, in a store that grows a block at a time. A list of a million rows
// costs about its characters and a pointer a row, not an object a field
// (every new page of memory is slow to come by, and a long list touches
// hundreds of thousands of them).
//
// A row whose text is its record's first fields with one gap between them
// (a table's columns, say) keeps the gap in place of the text, which is
// made again when it is read.
//
// Texts handed out as views stay valid until the next change of the rows
// or the next use of the spare string they were made in.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/row_arena.h"

namespace platform::forms {

// Rows as a list box reads them: each row's text and record, made when the
// list asks for them (a row painted, measured or read), however the owner
// keeps them.
class RowSource {
 public:
  using Record = std::vector<std::string>;

  virtual ~RowSource() = default;
  virtual std::size_t size() const = 0;
  // The text of row i; a text that is not held as it is shown is made in
  // `spare`.
  virtual std::string_view text(std::size_t i, std::string& spare) const = 0;
  virtual Record record(std::size_t i) const = 0;
  // Keeps, in order, the rows whose `gone` entry is false.
  virtual void erase_marked(const std::vector<bool>& gone) = 0;
};

class ListRows final : public RowSource {
 public:
  std::size_t size() const override { return rows_.size(); }
  std::string_view text(std::size_t i, std::string& spare) const override;
  Record record(std::size_t i) const override;

  // Inserts the row before row `at` (size() appends).
  void insert(std::size_t at, std::string_view text, const Record& record);
  void push_back(std::string_view text, const Record& record) { insert(size(), text, record); }
  void set_text(std::size_t i, std::string_view text);
  void set_record(std::size_t i, const Record& record);
  void erase(std::size_t i);
  void erase_marked(const std::vector<bool>& gone) override;
  void clear();

 private:
  // A packed row, its numbers 7 bits a byte, low bits first, the top bit
  // set where more follow: the text's length times two, or the number of
  // fields it joins times two plus one and then the gap (its length and its
  // bytes); the number of fields and each one's length; the text's bytes
  // (unless joined) and the fields' bytes.
  struct Unpacked;
  struct Join;
  static Join find_join(std::string_view text, const Record& record);
  static Unpacked unpack(const char* row);
  const char* pack(std::string_view text, const Record& record);
  // Counts the bytes of a row no longer listed as given up.
  void drop(const char* row);
  // Packs the rows again once more than half the store is given-up bytes.
  void repack_if_sparse();

  std::vector<const char*> rows_;
  static constexpr std::size_t kFirstBlock = 4096;
  static constexpr std::size_t kLargestBlock = std::size_t{1} << 20;
  RowArena arena_{kFirstBlock, kLargestBlock};
  std::size_t held_ = 0;     // bytes of every row packed since the last repack
  std::size_t dropped_ = 0;  // of them, bytes of rows no longer listed
};

}  // namespace platform::forms
