#pragma once
// The page "计时统计": the runs (`timesum`) and slides (`pagesum`) the clock
// recorded, one tab each, with the tab's recording switch, deleting the
// selected records and exporting the list.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/busy_cursor.h"
#include "platform/forms/forms.h"
#include "platform/services/services.h"
#include "platform/spreadsheet/export.h"
#include "settings/stats_rows.h"

namespace settings {

class Frm_set_center;

class Frm_data_sum : public platform::forms::Form {
 public:
  explicit Frm_data_sum(Frm_set_center& main);

  // The list's table: the headers, then one row per list row (the number
  // as a number, the other five fields as texts); nothing when the list is
  // empty or the tab is not 0 or 1. With `busy` the window paints between
  // parts of a long list.
  std::optional<platform::spreadsheet::ExportSheet> Listdata(int tab,
                                                             platform::forms::BusyCursor* busy = nullptr) const;
  // The blanks that join a row's fields, measured at load.
  const std::string& column_gap() const { return column_gap_; }
  // The selected tab: the first tab image 400 twips high; -1 when none is.
  int selected_tab();

  platform::forms::ControlArray<platform::forms::Image> Image1{this, "Image1", {0, 1}};
  platform::forms::ControlArray<platform::forms::Label> Label6{this, "Label6", {0, 1}};
  platform::forms::PictureBox Picture10{this, "Picture10"};
  platform::forms::PictureBox Picture1{&Picture10, "Picture1"};
  // One row per record; each row's record is its six shown fields and
  // `ID_auto`. The records are kept as read (StatsRows) and a row's texts
  // are made when the list paints, measures or reads it.
  platform::forms::ListBox List1{&Picture10, "List1"};
  // The hint over the list while the tab's recording is off.
  platform::forms::Label Text1{&Picture10, "Text1"};
  platform::forms::CheckBox Check1{this, "Check1"};
  platform::forms::Label Label3{this, "Label3"};
  platform::forms::CommandButton Command3{this, "Command3"};
  platform::forms::CommandButton Command1{this, "Command1"};
  platform::forms::CommandButton Command2{this, "Command2"};
  platform::forms::Timer Timer1{this, "Timer1", 3000, true};
  // Lists the rows of a long table step by step after the first step.
  platform::forms::Timer fill_timer{this, "fill_timer", 1, false};

  // The record field that holds `ID_auto`.
  static constexpr std::size_t kIdAutoField = StatsRows::kIdAutoField;
  // The rows each step of filling the list reads: a step costs the same
  // however many rows are listed already (the list lays out its rows in
  // constant time), so the window answers between steps and the whole fill
  // is linear in the rows.
  static constexpr int kFillStep = 5000;
  // The rows of the export sheet built between two paints.
  static constexpr int kSheetPart = 5000;

 private:
  void Form_Load();
  void Image1_Click(int index);
  void Image1_MouseMove(int index);
  void clear_hover();
  void Check1_Click();
  void Command3_Click();
  void Command1_Click();
  void Command2_Click();
  void Timer1_Timer();
  void measure_column_gap();
  void lay_out_header();
  void mark_tab(int index, bool at_load);
  // Fills List1 from the tab's table: the first step at once, the rest by
  // fill_timer; false after a failure (reported).
  bool fill_stats_list(int tab);
  // Where a fill goes on: the tab, the last key listed (none before the
  // first step) and the connection it reads with.
  struct Fill {
    int tab = 0;
    std::optional<std::int64_t> after;
    platform::database::Connection db;
  };
  // Lists the next rows of the fill's table after its last key (from the
  // first without one) and notes the new last key; true when more may
  // follow, nothing when the table cannot be read.
  std::optional<bool> read_fill_step(Fill& fill);
  // The fill's next step; false when the table cannot be read.
  bool next_fill_step();
  void fill_step();
  // Lists the rest of a fill at once; false when the table cannot be read
  // (reported).
  bool finish_fill();
  void stop_fill();
  // The records List1 shows; null when it shows none.
  StatsRows* shown_rows() const;
  std::int16_t read_switch(int tab);
  void hint_rule();
  bool database_exists() const;

  Frm_set_center& main_;
  platform::Services& s_;
  std::string column_gap_ = " ";
  std::optional<Fill> fill_;
  // Shown while a fill goes on.
  std::optional<platform::forms::BusyCursor> fill_busy_;
};

}  // namespace settings
