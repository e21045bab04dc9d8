#include "settings/Frm_data_sum.h"

#include <algorithm>

#include "common/fun_ml.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "platform/forms/busy_cursor.h"
#include "platform/forms/canvas.h"
#include "settings/Frm_about.h"
#include "settings/Frm_set_center.h"
#include "settings/list_export.h"
#include "settings/settings_entry.h"

namespace settings {

namespace forms = platform::forms;
namespace convert = platform::convert;

namespace {

constexpr const char* kTitle = "Zorvia";
constexpr const char* kLiteSystem = "操作系统是精简版本，不支持本功能";
constexpr const char* kUseNewest = "请使用最新版本的程序";
constexpr const char* kTables[2] = {"timesum", "pagesum"};
constexpr const char* kSwitches[2] = {"Time_Record", "Page_Record"};
constexpr const char* kBoxCaptions[2] = {"整体计时统计", "单页计时统计"};
constexpr const char* kHeaders[6] = {"页码", "设置时间", "实用时间", "超时时间", "暂停时间", "文件名称"};
constexpr double kSelectedHeight = 400;
constexpr double kTabHeight = 375;

std::string hint_text(int tab) {
  return tab == 0 ? "\r\n整体计时统计未启用\r\n\r\n暂停整体计时数据记录统计"
                  : "\r\n单页计时统计未启用\r\n\r\n暂停单页计时数据记录统计";
}

// The column titles over the list: a grey strip with six framed cells.
platform::forms::Picture header_strip() {
  namespace forms = platform::forms;
  forms::Canvas strip(461, 29, forms::rgb(240, 240, 240));
  strip.set_pen(forms::rgb(97, 97, 97));
  strip.line(0, 0, 460, 0);
  strip.line(0, 0, 0, 28);
  strip.line(460, 0, 460, 28);
  strip.set_pen(forms::rgb(162, 162, 162));
  strip.line(0, 28, 460, 28);
  const int dividers[] = {43, 104, 165, 226, 287};
  for (int x : dividers) strip.line(x, 1, x, 27);
  strip.set_pen(forms::rgb(0, 0, 0));
  strip.set_font_pixel_size(12);
  const int edges[] = {0, 43, 104, 165, 226, 287, 460};
  for (int i = 0; i < 6; ++i) {
    strip.text(edges[i] + 1, 1, edges[i + 1] - edges[i] - 1, 27, forms::Canvas::TextAlign::centre, kHeaders[i]);
  }
  return std::move(strip).picture();
}

// Deletes the records whose ID_auto is in `keys` from `table` in one
// transaction, a batch of keys to a statement; false, with every record
// kept and the cause in `failure`, when any part fails.
bool delete_records(platform::database::Connection& db, const char* table, const platform::database::Params& keys,
                    platform::database::Error& failure) {
  if (auto begun = db.execute("begin"); !begun) {
    failure = begun.error();
    return false;
  }
  constexpr std::size_t kBatch = 500;
  platform::database::Params batch;
  bool done = true;
  for (std::size_t at = 0; at < keys.size() && done; at += batch.size()) {
    const auto first = keys.begin() + static_cast<std::ptrdiff_t>(at);
    batch.assign(first, first + static_cast<std::ptrdiff_t>(std::min(kBatch, keys.size() - at)));
    std::string sql = std::string("delete from ") + table + " where ID_auto in (?";
    for (std::size_t k = 1; k < batch.size(); ++k) sql += ",?";
    sql += ")";
    auto deleted = db.execute(sql, batch);
    if (!deleted) failure = deleted.error();
    done = static_cast<bool>(deleted);
  }
  if (done) {
    auto committed = db.execute("commit");
    if (!committed) failure = committed.error();
    done = static_cast<bool>(committed);
  }
  if (!done) (void)db.execute("rollback");
  return done;
}

}  // namespace

Frm_data_sum::Frm_data_sum(Frm_set_center& main) : Form(main.toolkit(), "Frm_data_sum"), main_(main), s_(main.services()) {
  set_caption("计时统计");
  move(0, 0, 7140, 7530);
  Label6[0].move(502, 142, 720, 180);
  Label6[1].move(1742, 142, 720, 180);
  for (int i = 0; i < 2; ++i) {
    Image1[i].set_stretch(true);
    Label6[i].set_back_style(0);
    Label6[i].set_auto_size(true);
    Label6[i].set_caption(i == 0 ? "整体计时" : "单页计时");
    Image1[i].on_click = [this, i] { Image1_Click(i); };
    Label6[i].on_click = [this, i] { Image1_Click(i); };
    Image1[i].on_mouse_move = [this, i](int, int, double, double) { Image1_MouseMove(i); };
    Label6[i].on_mouse_move = [this, i](int, int, double, double) { Image1_MouseMove(i); };
  }
  Picture10.move(40, 412, 7290, 6615);
  Picture10.set_border_style(0);
  Picture1.move(50, -22, 6915, 435);
  Picture1.set_border_style(0);
  Picture1.on_mouse_move = [this](int, int, double, double) { clear_hover(); };
  List1.move(100, 410, 6850, 6180);
  Text1.move(1040, 2040, 3975, 1215);
  Text1.set_alignment(forms::Alignment::Center);
  Text1.set_word_wrap(true);
  Text1.set_back_color(0x008080FFu);  // red 255, green 128, blue 128
  Text1.set_font_name("宋体");
  Text1.set_font_size(10.5);
  Check1.move(240, 7120, 1700, 255);
  Check1.set_caption(kBoxCaptions[0]);
  Check1.set_enabled(false);
  Check1.on_click = [this] { Check1_Click(); };
  Label3.move(240, 7080, 1215, 180);
  Label3.set_visible(false);
  Label3.set_auto_size(true);
  const struct {
    forms::CommandButton& button;
    double left;
    const char* caption;
  } buttons[] = {{Command3, 3840, "删除"}, {Command1, 4980, "导出"}, {Command2, 6120, "关闭"}};
  for (const auto& b : buttons) {
    b.button.move(b.left, 7080, 850, 375);
    b.button.set_caption(b.caption);
  }
  Command3.on_click = [this] { Command3_Click(); };
  Command1.on_click = [this] { Command1_Click(); };
  Command2.on_click = [this] { Command2_Click(); };
  Timer1.on_timer = [this] { Timer1_Timer(); };
  fill_timer.on_timer = [this] { fill_step(); };
  on_load = [this] { Form_Load(); };
  on_unload = [this] { stop_fill(); };
  on_mouse_move = [this](int, int, double, double) {
    clear_hover();
    main_.clear_panel_highlight();
  };
}

bool Frm_data_sum::database_exists() const { return s_.files().is_file(s_.install_file("testData.db")); }

void Frm_data_sum::Form_Load() {
  // A page opened again starts from its design state.
  Image1[0].move(240, 45, 1245, kTabHeight);
  Image1[1].move(1475, 45, 1245, kTabHeight);
  Check1.set_enabled(false);
  Check1.set_caption(kBoxCaptions[0]);
  Text1.set_caption("");
  Text1.set_visible(true);
  Timer1.set_enabled(true);
  mark_tab(0, true);
  measure_column_gap();
  lay_out_header();
  if (!database_exists()) return;
  if (fill_stats_list(0)) {
    Check1.set_value(read_switch(0) == 1 ? 1 : 0);  // disabled: nothing is written
    Check1.set_enabled(true);
  }
  Text1.set_caption(hint_text(0));
  hint_rule();
}

void Frm_data_sum::measure_column_gap() {
  Label3.set_caption("001 03:00:00 03:00:00 3:00:00 3:00:00 1234.ppt");
  int i = 2;
  for (; i <= 50; ++i) {
    if (Label3.width() / List1.width() >= 5040.0 / 6850.0) break;
    Label3.set_caption(Label3.caption() + "     ");
  }
  column_gap_ = std::string(static_cast<std::size_t>(i - 1), ' ');
}

void Frm_data_sum::lay_out_header() {
  List1.clear();
  Picture1.move(List1.left() - 25, Picture1.top(), List1.width() + 70, Picture1.height());
  Picture1.paint_picture(header_strip(), 0, 0, Picture1.scale_width(), Picture1.scale_height());
  List1.set_top(Picture1.top() + Picture1.height() - 30);
}

void Frm_data_sum::mark_tab(int index, bool at_load) {
  const forms::Picture normal = main_.Image3[1].picture();
  const forms::Picture selected = main_.Image3[3].picture();
  for (int i = 0; i < 2; ++i) {
    if (!at_load) Image1[i].move(Image1[i].left(), 85, Image1[i].width(), kTabHeight);
    Image1[i].set_picture(normal);
  }
  Image1[index].move(Image1[index].left(), at_load ? 20 : 60, Image1[index].width(), kSelectedHeight);
  Image1[index].set_picture(selected);
}

int Frm_data_sum::selected_tab() {
  for (int i = 0; i < 2; ++i) {
    if (Image1[i].height() == kSelectedHeight) return i;
  }
  return -1;
}

void Frm_data_sum::Image1_MouseMove(int index) {
  clear_hover();
  if (Image1[index].height() == kTabHeight) Image1[index].set_picture(main_.Image3[2].picture());
}

void Frm_data_sum::clear_hover() {
  for (int i = 0; i < 2; ++i) {
    if (Image1[i].height() == kTabHeight) Image1[i].set_picture(main_.Image3[1].picture());
  }
}

bool Frm_data_sum::fill_stats_list(int tab) {
  stop_fill();
  Fill fill;
  fill.tab = tab;
  List1.show_source(std::make_unique<StatsRows>(column_gap_));
  std::optional<bool> more;
  {
    forms::BusyCursor busy;
    if (auto db = s_.open_database(common::db_connection_text(s_))) {
      fill.db = std::move(*db);
      more = read_fill_step(fill);
    }
  }
  if (!more) {
    s_.toolkit().message_boxes().show(kLiteSystem, forms::kOkOnly, kTitle);
    return false;
  }
  if (*more) {
    // More rows than one step: the rest follow step by step, the window
    // answering in between.
    fill_.emplace(std::move(fill));
    fill_busy_.emplace(forms::BusyCursor::Kind::working);
    fill_timer.set_enabled(true);
  }
  return true;
}

std::optional<bool> Frm_data_sum::read_fill_step(Fill& fill) {
  StatsRows* rows = shown_rows();
  if (!rows) return false;  // the list was cleared: nothing is filled into it
  // The rows in the key's order, a step at a time from the last row listed.
  std::string sql = std::string("select * from ") + kTables[fill.tab];
  platform::database::Params params;
  if (fill.after) {
    sql += " where ID_auto > ?";
    params.emplace_back(static_cast<long long>(*fill.after));
  }
  sql += " order by ID_auto ASC limit " + std::to_string(kFillStep);
  std::optional<std::int64_t> last;
  // Each record is kept as read; its texts are made when the list shows it.
  const auto read = fill.db.query_each_view(sql, params, [&](const platform::database::RowView& row) {
    rows->append(row);
    last = row[kIdAutoField].value().integer();
  });
  if (!read) return std::nullopt;
  const bool more = *read == kFillStep && last;
  if (more) fill.after = *last;
  List1.source_grew();
  return more;
}

StatsRows* Frm_data_sum::shown_rows() const { return dynamic_cast<StatsRows*>(List1.source()); }

bool Frm_data_sum::next_fill_step() {
  if (!fill_) return true;
  const std::optional<bool> more = read_fill_step(*fill_);
  if (!more || !*more) fill_.reset();
  return more.has_value();
}

void Frm_data_sum::fill_step() {
  const bool read = next_fill_step();
  if (fill_) return;
  stop_fill();
  if (!read) s_.toolkit().message_boxes().show(kLiteSystem, forms::kOkOnly, kTitle);
}

bool Frm_data_sum::finish_fill() {
  if (!fill_) return true;
  // The cursors come back in the order they came: the fill's goes first.
  fill_busy_.reset();
  fill_timer.set_enabled(false);  // the steps are taken here, the window painting in between
  bool read = true;
  {
    forms::BusyCursor busy;
    while (fill_ && read) {
      read = next_fill_step();
      if (fill_) busy.paint_pending();
    }
  }
  stop_fill();
  if (!read) s_.toolkit().message_boxes().show(kLiteSystem, forms::kOkOnly, kTitle);
  return read;
}

void Frm_data_sum::stop_fill() {
  fill_timer.set_enabled(false);
  fill_.reset();
  fill_busy_.reset();
}

void Frm_data_sum::Image1_Click(int index) {
  stop_fill();
  mark_tab(index, false);
  if (!database_exists()) return;
  List1.clear();
  Check1.set_caption(kBoxCaptions[index]);
  Text1.set_caption(hint_text(index));
  if (!fill_stats_list(index)) return;
  // A changed state writes itself back (Check1_Click) when the box is enabled.
  Check1.set_value(read_switch(index) == 1 ? 1 : 0);
  hint_rule();
  Timer1.set_enabled(true);
}

std::int16_t Frm_data_sum::read_switch(int tab) {
  std::int16_t value = 0;
  common::regfallback(s_.registry(),
                      [&](common::RegOps& ops) { ops.read_int16(common::kVelmora, kSwitches[tab], value); });
  return value;
}

void Frm_data_sum::Check1_Click() {
  if (!Check1.enabled()) return;
  const int tab = selected_tab();
  if (tab >= 0) {
    // The program's registry: a write that does not take is logged.
    common::reg_fallback_write(s_, common::kVelmora, kSwitches[tab], common::Value(Check1.value()), common::REG_DWORD);
  }
  hint_rule();
  Timer1.set_enabled(true);
}

void Frm_data_sum::hint_rule() { Text1.set_visible(Check1.value() == 0); }

void Frm_data_sum::Timer1_Timer() {
  Timer1.set_enabled(false);
  Text1.set_visible(false);
}

void Frm_data_sum::Command3_Click() {
  auto& boxes = s_.toolkit().message_boxes();
  if (List1.list_count() == 0) {
    boxes.timed_message("没有记录可删除", kTitle, 800);
    return;
  }
  const std::vector<int> chosen = List1.selected_rows();
  if (chosen.empty()) {
    boxes.timed_message("请鼠标选中待删除的行\r\r同时按下shift按钮可连续多选\r\r同时按下Ctrl按钮可间隔多选", kTitle, 5000);
    return;
  }
  const int s = chosen.back();
  if (boxes.show("确定删除数据吗？", forms::kYesNo | forms::kQuestion, "提示") != forms::kAnswerYes) return;
  const int tab = selected_tab();
  if (tab < 0 || !database_exists()) return;
  // Every selected row goes in one transaction: a table of many thousand
  // rows is deleted at once, and a failure leaves the table and the list as
  // they were.
  platform::database::Params keys;
  keys.reserve(chosen.size());
  const StatsRows* shown = shown_rows();
  for (auto row = chosen.rbegin(); row != chosen.rend() && shown; ++row) {
    keys.push_back(shown->key(static_cast<std::size_t>(*row)));
  }
  bool failed = false;
  platform::database::Error failure;
  {
    forms::BusyCursor busy;
    // The table is worked on beside the window, which paints meanwhile; the
    // fill waits, so the chosen rows stay where they were taken.
    fill_timer.set_enabled(false);
    auto db = s_.open_database(common::db_connection_text(s_));
    if (!db) failure = db.error();
    failed = !db || !busy.paint_while([&] { return delete_records(*db, kTables[tab], keys, failure); });
    if (!failed) {
      List1.remove_items(chosen);
      busy.paint_pending();  // before the row in their place is selected and shown
    }
    if (fill_) fill_timer.set_enabled(true);
  }
  if (failed) {
    if (!report_store_refusal(s_, failure, "statistics delete", kUseNewest)) boxes.timed_message(kUseNewest, kTitle, 800);
    return;
  }
  const int n = static_cast<int>(chosen.size());
  const int row = s - n < 1 ? 0 : s - n;
  if (row < List1.list_count()) {
    List1.set_selected(row, true);
    // The focus row goes with it, so the list shows the row.
    List1.set_list_index(row);
  }
}

void Frm_data_sum::Command1_Click() {
  const int tab = selected_tab();
  if (!database_exists()) return;
  if (List1.list_count() == 0) {
    s_.toolkit().message_boxes().timed_message("没有记录导出", kTitle, 800);
    return;
  }
  // The export holds every row, also those a fill has yet to list.
  if (!finish_fill()) return;
  std::optional<platform::spreadsheet::ExportSheet> sheet;
  {
    forms::BusyCursor busy;
    sheet = Listdata(tab, &busy);
  }
  // The program closed its pages while the window painted: it is ending,
  // and the list may be short.
  if (!loaded()) return;
  if (sheet) export_to_excel(s_, "sheet1", *sheet);
}

void Frm_data_sum::Command2_Click() {
  stop_fill();
  main_.about().set_focus();
  unload();
}

std::optional<platform::spreadsheet::ExportSheet> Frm_data_sum::Listdata(int tab, forms::BusyCursor* busy) const {
  const forms::ListBox& list = List1;
  if ((tab != 0 && tab != 1) || list.list_count() == 0) return std::nullopt;
  const int count = list.list_count();
  platform::spreadsheet::ExportSheet sheet(0, 6);
  sheet.reserve_rows(static_cast<std::size_t>(count) + 1);
  sheet.add_row(std::vector<std::string>(std::begin(kHeaders), std::end(kHeaders)));
  for (int r = 0; r < count; ++r) {
    const auto& record = list.item_data(r);
    sheet.add_row(record);
    sheet.at(static_cast<std::size_t>(r) + 1, 0) = convert::leading_number(record.empty() ? "" : record[0]);
    if (busy && (r + 1) % kSheetPart == 0) busy->paint_pending();
  }
  return sheet;
}

}  // namespace settings
