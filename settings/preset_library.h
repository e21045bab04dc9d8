#pragma once
// The preset library of the settings program: named clock presets
// (clocksetting), special-timing files (file_list) and second timings
// (twoclock) in testData.db, the three lists that show them, and what the
// library window's buttons do to both. The window Frm_offtensetting_two
// draws these lists and forwards its handlers here; everything that touches
// the tables, the lists' order and numbers, TimeData.db and the reload flag
// lives in this class, so it runs without a window in the tests.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/mod_Setting.h"
#include "platform/database/database.h"
#include "platform/services/services.h"
#include "settings/preset_capture.h"
#include "settings/settings_entry.h"

namespace settings {

// One row of a library list: the text as shown and the fields it was built
// from. The fields travel with the row, so a name holding a run of blanks
// as long as the spacer is never cut when the row is read back.
struct LibraryRow {
  double number = 0;   // shown number: position, stored ID or slide
  std::string name;    // clockname, fliename or filename
  std::string second;  // setdate, or the preset's name
  std::string third;   // remark
  std::string text;    // "007" + id_pad + name + TAB + second + TAB + third
  // The table row shown (its rowid). Deletes, moves and loads address the
  // row by it: the ID column is what the moves rewrite and what 录入 may
  // repeat, and the names compare without letter case, so neither tells two
  // rows apart.
  std::int64_t key = 0;
};

// A list box's content as the library sees it: rows, the selection and the
// focus row (which may be unselected).
struct LibraryList {
  std::vector<LibraryRow> rows;
  std::vector<bool> selected;
  int focus = -1;

  std::size_t size() const { return rows.size(); }
  void clear() {
    rows.clear();
    selected.clear();
    focus = -1;
  }
  void add(LibraryRow row) {
    rows.push_back(std::move(row));
    selected.push_back(false);
  }
  void remove(std::size_t i) {
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
    selected.erase(selected.begin() + static_cast<std::ptrdiff_t>(i));
    if (focus >= static_cast<int>(rows.size())) focus = static_cast<int>(rows.size()) - 1;
  }
  void select_only(int i) {
    selected.assign(rows.size(), false);
    if (i >= 0 && i < static_cast<int>(rows.size())) selected[static_cast<std::size_t>(i)] = true;
    focus = i;
  }
};

// The rows of Listdata: the shown number and the three fields, in list order.
using ListTable = std::vector<LibraryRow>;

// "000": at least three digits.
std::string number_text(double number);
// A date text as "yyyy-mm-dd" when it reads as a date (y-m-d or y/m/d),
// otherwise as stored.
std::string date_text(std::string_view text);
// The shown text of a row.
std::string library_row_text(double number, std::string_view id_pad, std::string_view name,
                             std::string_view second, std::string_view third);

// Takes the open settings page into the record's first 22 values.
using PageCapture = std::function<Capture(common::ClockSettings&)>;

class PresetLibrary {
 public:
  explicit PresetLibrary(platform::Services& s, std::string id_pad = "    ");

  // The three lists and which of them was clicked last.
  LibraryList List1, List2, List3;
  std::string current_list;  // Text3: "List1", "List2", "List3" or ""
  std::string current_row;   // Label7: the index of the last click

  // Input rows: Text1(0..3) presets, Text2(0..3) special files, Text5(0..3)
  // second timings with Check2 "不按名称", and the search (Check1, Text4).
  std::string Text1[4], Text2[4], Text5[4];
  bool Check2 = false;
  bool Check1 = false;
  std::string Text4;

  const std::string& id_pad() const { return id_pad_; }
  // The spacer the window measured in the lists' font (1 to 50 blanks).
  void set_id_pad(std::string pad) { id_pad_ = pad.empty() ? std::string(" ") : std::move(pad); }
  bool database_exists() const;

  // Loading: the three lists from their tables, the input rows' numbers and
  // today's date. False after a failed query (the message was shown).
  bool Form_Load();
  // The search switch: ticked shows the box; unticked empties it and fills
  // the three lists again exactly as loading does.
  void Check1_Click(bool ticked);
  // A change of the search text: filters the current list by name.
  void Text4_Change(std::string text);
  // A click on a list: clears the selection the other current list still
  // shows, then makes `list` current.
  void list_click(std::string_view list, int index);

  // The input box a step sends the focus to, for the window to apply.
  enum class EntryFocus { unchanged, preset_name, second_file };
  EntryFocus entry_focus = EntryFocus::unchanged;

  // Stores the settings page as a preset named by Text1(1) ("录入"). The
  // focus goes to the name box after a missing or taken name and after the
  // store, so the next name is typed there.
  void Cmd_save_Click(const PageCapture& capture);
  // "录入" of the special-file (0) and second-timing (1) rows.
  void Command1_Click(int index);
  void savetodatabase(std::string_view files, std::string_view clockname);
  // Deletes the selected rows of the current list ("删除"), after the
  // question "确定删除数据吗？".
  void Cmd_del_Click();
  // "上移" and "下移": the focus row of List1 or List2 changes place and
  // number with its neighbour.
  void Cmd_up_Click();
  void Cmd_down_Click();

  // The preset row chosen in List1, for applying to a settings page on the
  // first tab (26 columns), or its name put into Text2(2) / Text5(2) on the
  // other tabs (tab 1, 2). Nothing when a message ended the step.
  std::optional<platform::database::Row> Cmd_load_Click(int tab);

  // The second-timing end mode (second_Record) that tab "二次计时" shows:
  // 0 "转正计时", 1 "超时跳转", 2 "转下阶段"; out of range reads 1, missing 0.
  int second_record();
  // A choice in that list is stored at once.
  void Combo1_Click(int index);

  // Rebuilds section flieall, key file of TimeData.db (modes "write" and
  // "del"); `list` receives the joined text. Any other mode writes nothing.
  void getTimeData(std::string_view mode, std::string& list);
  ListTable Listdata(std::string_view name) const;
  // clocksetting and file_list take the numbers the list shows, all in one
  // transaction. False when a row was not found ("找不到该记录", nothing
  // changed) or the database failed (nothing changed either).
  bool clockrenumber();
  bool filerenumber();

  // Duplicate tests; nothing when the database cannot answer.
  std::optional<bool> clocknotexist(std::string_view name);
  std::optional<bool> filenotexist(std::string_view name);
  std::optional<bool> twoclocknotexist(std::string_view name, int slide);

  // What the export of the current list writes: the header row, then the
  // whole table in the export's order, every cell as text. Nothing when
  // there is no current list or the query failed.
  std::optional<std::vector<std::vector<std::string>>> export_rows() const;

 private:
  LibraryList* list_named(std::string_view name);
  platform::database::Result<platform::database::Connection> connect() const;
  // A list row from its table row (ID, name, second field, remark, rowid).
  LibraryRow make_row(const LibraryList& list, const platform::database::Row& r, double number) const;
  // Stores IDs 1 to n in the table's order where they are not so; a store
  // that refuses is logged, and the list is shown all the same.
  void close_gaps(platform::database::Connection& c, std::string_view table);
  bool fill_list(platform::database::Connection& c, LibraryList& list);
  bool fill_all(platform::database::Connection& c);
  bool reload_all();
  std::string today() const;
  enum class Renumbered { done, not_found, failed, no_database };
  Renumbered renumber(std::string_view list);
  // Writes the numbers of `rows` of the list into the table rows they show,
  // all in one transaction (the reload flag raised for presets).
  // `failure` receives the cause of a failed one.
  Renumbered store_numbers(std::string_view list, const std::vector<const LibraryRow*>& rows,
                           platform::database::Error* failure = nullptr);
  // The same writes on `c`, inside the caller's transaction; not_found at
  // the first row no longer stored (the caller says "找不到该记录").
  Renumbered number_rows(platform::database::Connection& c, std::string_view list,
                         const std::vector<const LibraryRow*>& rows, platform::database::Error* failure);
  // A change of testData.db that failed: a file that cannot be written is
  // named, any other failure shows `otherwise` for `ms`; both are logged.
  void store_refused(const platform::database::Error& e, std::string_view step, const char* otherwise, int ms);
  // The clock's reload flag of the presets, raised ahead of a change of them
  // (nothing for the other lists).
  void announce(std::optional<ReloadAnnouncement>& flag, bool presets);
  // The change is stored: the flag stays (kSaveFailed when it cannot).
  void keep_flag(std::optional<ReloadAnnouncement>& flag);
  void move(int step);
  // The first user (a file name, from `sql`'s first column) of the preset
  // stored in `preset`: `sql` lists the rows naming it in any case, with
  // the name they hold second. Empty when none; nothing when it cannot run.
  std::optional<std::string> used_by(std::string_view sql, const LibraryRow& preset, bool every_ppt);
  // True when the query returns no row; nothing when it cannot run.
  std::optional<bool> no_rows(std::string_view sql, const platform::database::Params& params);
  void timed(const std::string& text, int ms, const std::string& title = "Zorvia");
  // flieall of TimeData.db; a failed write says so.
  void write_file_list(const std::string& list);
  int modal(const std::string& text, int flags = 0, const std::string& title = "Zorvia");

  platform::Services& s_;
  std::string id_pad_;
};

}  // namespace settings
