/*
 * Keeps the rows of table page in step with an in-memory list and one set of input controls.
 * Command1_Click puts the slide box in order, checks the entries and calls savepagedata for each
 * slide, which stores a row and appends it to List1 without reading the table again. List1 and
 * selected run in parallel, one flag per row, so a change to one must be made to the other.
 * Loading back and deleting start from those flags and find the table row by pagename and pageno.
 * The methods that reach the table open a connection of their own.
 */
#include "settings/slide_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "common/fun_ml.h"
#include "platform/convert/convert.h"
#include "platform/forms/dialogs.h"
#include "settings/fun_ml.h"
#include "settings/library_text.h"
#include "settings/settings_entry.h"

namespace settings {

namespace db = platform::database;
namespace convert = platform::convert;

// The position is what the table stores in pagecolour, so reordering the names would change the
// colour shown for rows already saved.
const char* const kSlideColours[10] = {"黑色", "红色", "白色", "黄色", "粉色", "深蓝", "浅蓝", "天蓝", "深绿", "浅绿"};

namespace {

constexpr const char* kFailed = "操作系统是精简版本，不支持本功能";

// Cuts the fraction, then pads to at least two digits: 5.9 gives "05", while 123 stays "123".
std::string two_digits(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(std::trunc(value)));
  return buf;
}

std::string two_digits(std::string_view text) { return two_digits(convert::leading_number(text)); }

// "mm:ss" of a stored "hh:mm:ss"; nothing when it is no time of day.
std::optional<std::string> minutes_seconds(std::string_view stored) {
  // The hour is read but dropped, so "00:03:00" and "01:03:00" both show as "03:00".
  auto t = convert::time_from_text(stored);
  if (!t) return std::nullopt;
  return two_digits(t->minute()) + ":" + two_digits(t->second());
}

std::string plain(double v) { return std::to_string(static_cast<long long>(std::trunc(v))); }

}  // namespace

SlideTimingEditor::SlideTimingEditor(platform::Services& s, std::string column_gap)
    : s_(s), column_gap_(std::move(column_gap)) {
  // An empty gap would run the columns of row_text together, so one blank takes its place.
  if (column_gap_.empty()) column_gap_ = " ";
}

bool SlideTimingEditor::database_exists() const { return s_.files().is_file(s_.install_file("testData.db")); }

void SlideTimingEditor::timed(const std::string& text, int ms) {
  s_.toolkit().message_boxes().timed_message(text, "Zorvia", ms);
}

int SlideTimingEditor::modal(const std::string& text, int flags, const std::string& title) {
  return s_.toolkit().message_boxes().show(text, flags, title);
}

void SlideTimingEditor::refused(const db::Error& e, std::string_view step) {
  // The general message is shown here only when report_store_refusal returns false.
  if (!report_store_refusal(s_, e, step, kFailed)) modal(kFailed);
}

std::string SlideTimingEditor::row_text(const SlideRow& r) const {
  std::string name = r.pagename;
  // Trims a copy, so the row keeps pagename as stored and List1_DblClick can still match it in the
  // table.
  trim_line_end(name);
  return name + "\t" + two_digits(r.pageno) + column_gap_ + r.alltime + column_gap_ + r.remaintime + column_gap_ +
         r.colour + column_gap_ + r.size;
}

// Cells are taken by position from a "select *", so the column order of the table matters: 1 is
// the file name, 2 the slide, 3 and 4 the times, 6 the colour index, 7 the size. Throws before
// touching either list when a cell cannot be shown.
void SlideTimingEditor::add_row_from_table(const db::Row& r) {
  SlideRow row;
  row.pagename = r[1].text();
  row.pageno = static_cast<int>(r[2].integer().value_or(0));
  auto all = minutes_seconds(r[3].text());
  auto remain = minutes_seconds(r[4].text());
  auto colour = r[6].integer();
  auto size = r[7].number();
  // A value that cannot be shown ends the listing, as the reader's failure.
  if (!all || !remain || !colour || *colour < 0 || *colour > 9 || !size) throw std::runtime_error("row");
  row.alltime = *all;
  row.remaintime = *remain;
  row.colour = kSlideColours[*colour];
  row.size = plain(*size);
  // row_text reads the other fields, so it comes after they are all set and before the row is
  // moved away.
  row.text = row_text(row);
  List1.push_back(std::move(row));
  selected.push_back(false);
}

void SlideTimingEditor::Form_Load() {
  if (!database_exists()) {
    modal("文件丢失，请保存程序的完整性");
    return;
  }
  clearlistview();
}

// Checks for the database itself, although Form_Load has done so, because it can also be called
// alone to refresh the list.
void SlideTimingEditor::clearlistview() {
  if (!database_exists()) {
    modal("文件不完整，请保存程序的完整性");
    return;
  }
  auto c = s_.open_database(common::db_connection_text(s_));
  // A failed open is turned into the same result type as a failed query, so one test below handles
  // both.
  auto rows = c ? c->query("select * from page where pagename like ? order by pagename asc, pageno asc",
                           {db::like_contains(Text2[9])})
                : db::Result<db::Rows>(c.error());
  // Emptied before the result is tested: after a failed read the list is empty instead of showing
  // old rows.
  List1.clear();
  selected.clear();
  if (!rows) {
    refused(rows.error(), "slide timing list");
    return;
  }
  try {
    // Rows added before a bad one stay listed: if the third cannot be shown, the first two remain
    // and the message follows.
    for (const db::Row& r : *rows) add_row_from_table(r);
  } catch (const std::runtime_error&) {
    modal(kFailed);
  }
}

// Throws when the table cannot be read, so that a failed lookup is not taken for a free slide
// number.
bool SlideTimingEditor::pagenotexist(std::string_view pagename, int pageno) {
  auto c = s_.open_database(common::db_connection_text(s_));
  if (!c) throw std::runtime_error("open");
  auto r = c->query("select id from page where pagename = ? and pageno = ?", {pagename, pageno});
  if (!r) throw std::runtime_error("query");
  return r->empty();
}

// The result tells the range loop whether to go on, not whether a row was stored. A slide already
// entered also gives true: for 3 to 5 with 4 present, 3 and 5 are still added.
bool SlideTimingEditor::savepagedata(int pageno) {
  if (!database_exists()) {
    modal("文件丢失，请保存程序的完整性");
    return true;
  }
  try {
    if (!pagenotexist(Text2[0], pageno)) {
      timed(Text2[0] + "第" + std::to_string(pageno) + "页已录入，修改请先删除再录入", 1500);
      slide_box_focus = true;
      return true;
    }
  } catch (const std::runtime_error&) {
    modal(kFailed);
    return true;
  }
  std::string alltime = "00:" + two_digits(Text2[2]) + ":" + two_digits(Text2[3]);
  // End action 3 is stored with no countdown, and the two boxes are set to match what was saved.
  if (Combo2 == 3) {
    alltime = "00:00:00";
    Text2[2] = "0";
    Text2[3] = "0";
  }
  const std::string remaintime = "00:" + two_digits(Text2[4]) + ":" + two_digits(Text2[5]);
  std::string check;
  // Five ticks become five characters, "11100" for the starting values; Check1[5] is not part of
  // the string. List1_DblClick reads them back in the same order.
  for (int i = 0; i < 5; ++i) check += Check1[i] ? '1' : '0';
  auto c = s_.open_database(common::db_connection_text(s_));
  // The font choice "LCD数码" is stored as "DS-Digital", and List1_DblClick turns it back.
  auto added = c ? c->append("page", {{"id", static_cast<int>(List1.size()) + 1},
                                      {"pagename", Text2[0]},
                                      {"pageno", pageno},
                                      {"pagealltime", alltime},
                                      {"pageremaintime", remaintime},
                                      {"pageclock", Combo1 == "LCD数码" ? std::string("DS-Digital") : Combo1},
                                      {"pagecolour", Combo3},
                                      {"clocksize", Combo4},
                                      {"pagesound", Text2[6]},
                                      {"pagetitle", Text2[7]},
                                      {"pageword", Text2[8]},
                                      {"pagecheck", check},
                                      {"pageendevent", Combo2}})
                 : db::Result<std::int64_t>(c.error());
  if (!added) {
    refused(added.error(), "slide timing");
    return false;
  }
  SlideRow row;
  row.pagename = Text2[0];
  row.pageno = pageno;
  // Dropping the first three characters removes the hour: "00:03:00" becomes "03:00", the form the
  // list shows.
  row.alltime = alltime.substr(3);
  row.remaintime = remaintime.substr(3);
  // An index outside the ten names gives an empty colour name instead of reading past the array.
  row.colour = Combo3 >= 0 && Combo3 < 10 ? kSlideColours[Combo3] : "";
  row.size = Combo4;
  row.text = row_text(row);
  // Added at the end, so a new row stands out of sorted order until clearlistview reads the table
  // again.
  List1.push_back(std::move(row));
  selected.push_back(false);
  return true;
}

void SlideTimingEditor::slide_box_lost_focus() {
  std::string& box = Text2[1];
  std::vector<std::string> pieces = split_at(box, '-');
  if (pieces.size() >= 3) {
    s_.toolkit().message_boxes().timed_message(box + "最多只能两个数据", "Mernoc", 1200);
    box = pieces[0] + "-" + pieces[1];
    pieces.resize(2);
  }
  if (pieces.size() == 2) {
    // Compared as numbers, because as text "10" would sort before "9": "10-9" becomes "9-10".
    if (convert::leading_number(pieces[1]) < convert::leading_number(pieces[0])) {
      box = pieces[1] + "-" + pieces[0];
    }
  } else if (box.empty()) {
    box = "1";
  } else {
    box = plain(convert::leading_number(box));
  }
  // The box's change rule then judges what the focus rule left ("-3" gives
  // the range message and "1").
  if (box.empty() || box.back() == '-') return;
  // The pieces are split off before the loop starts, so resetting the box does not disturb it.
  // "1000-2000" shows the message twice, once per piece.
  for (const std::string& piece : split_at(box, '-')) {
    const double v = convert::leading_number(piece);
    if (v < 1 || v > 999) {
      timed("单页计时最小页为1，最大页为999", 1000);
      box = "1";
    }
  }
}

void SlideTimingEditor::Command1_Click() {
  // Must run first, since the code below takes Text2[1] to be one number or an ordered pair.
  slide_box_lost_focus();
  if (Text2[0].empty()) {
    timed("没有选择文件名称，请选择", 800);
    return;
  }
  // Only advice: a longer name is still saved.
  if (text_width(Text2[0]) > 20) timed("建议文件名控制在20个字符以内", 1200);
  if (Check1[0]) {
    // Both times are compared in seconds, so 3 min 0 s is 180 and a flash of 0 min 30 s is 30.
    // Equal times pass; only a longer flash is refused.
    const double countdown = std::round(convert::leading_number(Text2[2]) * 60 + convert::leading_number(Text2[3]));
    const double flash = std::round(convert::leading_number(Text2[4]) * 60 + convert::leading_number(Text2[5]));
    if (flash > countdown) {
      timed("闪烁时间超过了总计时", 1200);
      return;
    }
  }
  const std::vector<std::string> parts = split_at(Text2[1], '-');
  // Every slide goes to the number column as a whole number; a part that
  // is none stores nothing.
  const auto a = convert::to_int32(parts[0]);
  if (!a) {
    modal(kFailed);
    return;
  }
  if (parts.size() == 1) {
    savepagedata(*a);
    return;
  }
  const auto b = convert::to_int32(parts[1]);
  if (!b) {
    modal(kFailed);
    return;
  }
  // Both ends are included. Slides stored before a refusal stay stored, as nothing is rolled back.
  for (int slide = *a; slide <= *b; ++slide) {
    if (!savepagedata(slide)) return;
  }
}

void SlideTimingEditor::List1_DblClick() {
  if (!database_exists()) {
    modal(kMissingDatabase);
    return;
  }
  if (List1.empty()) return;
  // With several rows selected, the topmost one is loaded.
  const auto chosen = std::find(selected.begin(), selected.end(), true);
  if (chosen == selected.end()) {
    modal("请选择待加载时钟名称");
    return;
  }
  const SlideRow& row = List1[static_cast<std::size_t>(chosen - selected.begin())];
  // Holds its own copy of the row, since the result and the connection end with the block below.
  std::optional<db::Row> found;
  if (auto c = s_.open_database(common::db_connection_text(s_))) {
    auto rows = c->query("select * from page where pagename = ? and pageno = ? order by rowid",
                         {row.pagename, row.pageno});
    if (rows && !rows->empty()) found = (*rows)[0];
  }
  // Cells up to index 12 are read below, hence the exact count. A failed open, a failed query and
  // a row no longer in the table end here too.
  if (!found || found->size() != 13) {
    timed("请保持文件的完整性，使用新版本的全部文件", 800);
    return;
  }
  const db::Row& r = *found;
  Text2[0] = r[1].text();
  Text2[1] = r[2].text();
  // A time that cannot be read leaves its two boxes as they were. Otherwise they get plain
  // numbers: "00:03:05" gives "3" and "5".
  if (auto t = convert::time_from_text(r[3].text())) {
    Text2[2] = std::to_string(t->minute());
    Text2[3] = std::to_string(t->second());
  }
  if (auto t = convert::time_from_text(r[4].text())) {
    Text2[4] = std::to_string(t->minute());
    Text2[5] = std::to_string(t->second());
  }
  Combo1 = r[5].text() == "DS-Digital" ? std::string("LCD数码") : r[5].text();
  if (auto colour = r[6].integer(); colour && *colour >= 0 && *colour <= 9) Combo3 = static_cast<int>(*colour);
  Combo4 = r[7].text();
  Text2[6] = r[8].text();
  Text2[7] = r[9].text();
  Text2[8] = r[10].text();
  if (auto end = r[12].integer(); end && *end >= 0 && *end <= 3) Combo2 = static_cast<int>(*end);
  const std::string check = r[11].text();
  // A stored string shorter than five leaves the remaining ticks unchanged.
  for (std::size_t i = 0; i < 5 && i < check.size(); ++i) Check1[i] = check[i] == '1';
}

SlideTimingEditor::Deletion SlideTimingEditor::Cmd_del_Click() {
  if (!database_exists()) return Deletion::none;
  if (List1.empty()) {
    timed("没有记录可删除", 800);
    return Deletion::none;
  }
  int last = -1;
  // Searched from the end, because the lowest selected row is both where deleting starts and what
  // the new selection is worked out from.
  for (int i = static_cast<int>(List1.size()) - 1; i >= 0; --i) {
    if (selected[static_cast<std::size_t>(i)]) {
      last = i;
      break;
    }
  }
  if (last < 0) {
    timed("请鼠标选中待删除的行\r\r同时按下shift按钮可连续多选\r\r同时按下Ctrl按钮可间隔多选", 2500);
    return Deletion::none;
  }
  if (modal("确定删除数据吗？", platform::forms::kYesNo + platform::forms::kQuestion, "提示") !=
      platform::forms::kAnswerYes) {
    return Deletion::declined;
  }
  auto c = s_.open_database(common::db_connection_text(s_));
  if (!c) {
    refused(c.error(), "slide timing delete");
    return Deletion::none;
  }
  int deleted = 0;
  // Runs upwards so that erasing a row does not shift the ones still to be visited.
  for (int i = last; i >= 0; --i) {
    if (!selected[static_cast<std::size_t>(i)]) continue;
    const SlideRow& row = List1[static_cast<std::size_t>(i)];
    std::string name = row.pagename;
    trim_line_end(name);
    // The table is changed first and the list entry erased only on success. If a later row fails,
    // the earlier ones stay deleted in both.
    if (auto done = c->execute("delete from page where pagename = ? and pageno = ?", {name, row.pageno}); !done) {
      refused(done.error(), "slide timing delete");
      return Deletion::none;
    }
    List1.erase(List1.begin() + i);
    selected.erase(selected.begin() + i);
    ++deleted;
  }
  selected.assign(List1.size(), false);
  if (List1.empty()) return Deletion::done;
  // Picks the surviving row just above the lowest deleted one. With rows 1, 2 and 4 deleted, 4 - 3
  // = 1, which is the old row 3. Deleting only row 0 gives -1, which becomes 0.
  const int k = last - deleted;
  selected[static_cast<std::size_t>(k < 1 ? 0 : k)] = true;
  return Deletion::done;
}

}  // namespace settings
