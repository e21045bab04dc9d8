#pragma once
// The records the statistics page lists, kept as they were read (the
// cells' numbers and bytes packed one row after another), and each row's
// shown fields and text made only when the list asks for them: a table of
// a million runs is listed without a text made for each.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database/database.h"
#include "platform/forms/list_rows.h"
#include "platform/forms/row_arena.h"

namespace settings {

// A record's shown fields: the number as "000", the set and used time as
// "hh:mm:ss", the overtime and paused time as "h:mm:ss", the file name as
// stored. A time text that is no time of day (24 hours or more) shows as
// it is stored.
std::vector<std::string> stats_fields(const platform::database::RowView& row);

class StatsRows final : public platform::forms::RowSource {
 public:
  // The cells a record keeps: the six shown and `ID_auto`.
  static constexpr std::size_t kCells = 7;
  static constexpr std::size_t kIdAutoField = 6;

  // `gap` joins a row's shown fields into its text.
  explicit StatsRows(std::string gap) : gap_(std::move(gap)) {}

  // Keeps the record's cells as the statement gives them (a missing cell
  // as Null).
  void append(const platform::database::RowView& row);

  std::size_t size() const override { return rows_.size(); }
  // The six shown fields joined by the gap.
  std::string_view text(std::size_t i, std::string& spare) const override;
  // The six shown fields, then `ID_auto` as stored.
  Record record(std::size_t i) const override;
  // The bytes of rows taken out stay held until the rows are read again.
  void erase_marked(const std::vector<bool>& gone) override;
  // Row i's `ID_auto` as the delete binds it: a whole number as a number.
  platform::database::Value key(std::size_t i) const;

 private:
  // A row's cells as read, their texts viewing the packed row or, for a
  // time, `clocks`.
  struct Cells {
    std::array<platform::database::CellView, kCells> cells;
    std::array<std::array<char, 8>, kCells> clocks;
  };
  void cells(std::size_t i, Cells& out) const;

  std::string gap_;
  std::vector<const char*> rows_;
  // Blocks of a mebibyte hold some ten thousand records each.
  platform::forms::RowArena arena_{std::size_t{1} << 20, std::size_t{1} << 20};
};

}  // namespace settings
