#pragma once
// The per-slide timing editor's work on table page of testData.db: one row
// per slide of a presentation, stored from the editor's input controls,
// listed, filtered, loaded back and deleted. The window Frm_singlepage_two
// shows these controls and forwards its handlers here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database/database.h"
#include "platform/services/services.h"

namespace settings {

// The colour names of the slide clock, by index (pagecolour).
extern const char* const kSlideColours[10];

// One row of table page as the editor's list shows it, with its fields.
struct SlideRow {
  std::string pagename;
  int pageno = 0;
  std::string alltime;     // "mm:ss"
  std::string remaintime;  // "mm:ss"
  std::string colour;      // colour name
  std::string size;
  std::string text;        // pagename TAB "01" gap "03:00" gap "00:30" gap colour gap size
};

class SlideTimingEditor {
 public:
  explicit SlideTimingEditor(platform::Services& s, std::string column_gap = "  ");

  // Input controls, starting as the window opens them.
  // Text2: 0 file, 1 slide or range, 2/3 countdown min/sec, 4/5 flash
  // min/sec, 6 sound, 7 title, 8 text, 9 search.
  std::string Text2[10] = {"", "1", "3", "0", "0", "30", "alarm.wav", "Zorvia", "时间到!", ""};
  std::string Combo1 = "Arial Black";  // font
  int Combo2 = 0;                      // end action 0..3
  int Combo3 = 1;                      // colour index
  std::string Combo4 = "60";           // size
  bool Check1[6] = {true, true, true, false, false, false};

  std::vector<SlideRow> List1;
  std::vector<bool> selected;

  const std::string& column_gap() const { return column_gap_; }
  // The gap the window measured in the list's font (1 to 50 blanks).
  void set_column_gap(std::string gap) { column_gap_ = gap.empty() ? std::string(" ") : std::move(gap); }

  // The list from the table (all rows, or those whose file name holds the
  // search text while "查询" is ticked).
  void Form_Load();
  void clearlistview();
  // "录入": the slide box's own focus rule first (a typed range is put in
  // order), then the checks, then one savepagedata per slide.
  void Command1_Click();
  // A slide refused as already entered sends the focus to the slide box.
  // False when the store refused the row (the message was shown): the rest
  // of a range is not tried.
  bool savepagedata(int pageno);
  bool slide_box_focus = false;
  bool pagenotexist(std::string_view pagename, int pageno);
  // The slide box's LostFocus rule: "8-3" -> "3-8", "1-3-5" -> "1-3" (with
  // its message), "007" -> "7", "" -> "1".
  void slide_box_lost_focus();
  // Loads the selected row back into the controls.
  void List1_DblClick();
  // What "删除" came to; the window moves the focus by it.
  enum class Deletion { none, declined, done };
  // "删除" with the question "确定删除数据吗？".
  Deletion Cmd_del_Click();

  std::string row_text(const SlideRow& r) const;

 private:
  bool database_exists() const;
  void add_row_from_table(const platform::database::Row& r);
  void timed(const std::string& text, int ms);
  int modal(const std::string& text, int flags = 0, const std::string& title = "Zorvia");
  // A failed read or change of the table: logged, and the file named when
  // it cannot be written.
  void refused(const platform::database::Error& e, std::string_view step);

  platform::Services& s_;
  std::string column_gap_;
};

}  // namespace settings
