#include "settings/talk_list_two.h"

#include <algorithm>
#include <cstdint>

#include "platform/convert/convert.h"
#include "platform/forms/busy_cursor.h"
#include "platform/forms/canvas.h"
#include "platform/random/random.h"
#include "settings/Frm_about.h"
#include "settings/Frm_set_center.h"
#include "settings/fun_ml.h"
#include "settings/list_export.h"

namespace settings {

namespace forms = platform::forms;
namespace sheet = platform::spreadsheet;
namespace convert = platform::convert;

namespace {

constexpr const char* kTitle = "Zorvia";
// One tab stop at 96 pixels per inch, in dialog units.
constexpr int kResultTabStop = 165;

// The import's own test for a CSV list: the path ends in "csv".
bool is_csv_list(const std::string& path) { return path.size() >= 3 && path.compare(path.size() - 3, 3, "csv") == 0; }

std::string number_text_of(const std::string& caption) {
  return std::to_string(static_cast<long long>(convert::round_half_even(convert::leading_number(caption))));
}

forms::Picture title_picture(const char* title) {
  forms::Canvas strip(200, 24, forms::rgb(70, 110, 170));
  strip.set_pen(forms::rgb(255, 255, 255));
  strip.text(0, 0, 200, 24, forms::Canvas::TextAlign::centre, title);
  return std::move(strip).picture();
}

}  // namespace

sheet::ExportSheet result_sheet(const std::vector<DrawResult>& results) {
  sheet::ExportSheet table(0, 2);
  table.add_row({"抽签人", "顺序号"});
  for (const DrawResult& r : results) {
    table.add_row({r.name, r.number});
    if (const auto n = convert::to_int32(r.number)) table.at(table.rows() - 1, 1) = static_cast<double>(*n);
  }
  return table;
}

std::optional<std::filesystem::path> write_results_csv(platform::Services& s, const std::filesystem::path& imported,
                                                       const std::vector<DrawResult>& results, std::string* error) {
  // The results end with their last line, as the page's CSV layout has it.
  const std::string text = sheet::csv_text(result_sheet(results), sheet::CsvEnd::last_row);
  if (is_csv_list(imported.string())) {
    // The imported CSV file itself takes the results.
    if (s.files().write_file(imported, text)) return imported;
  }
  const auto now = s.clock().local_now();
  const std::string stem = imported.stem().string() + "_抽签结果";
  auto target = sheet::new_export_path(imported.parent_path(), stem, now, ".csv");
  sheet::WriteResult w = sheet::write_new_csv(target, result_sheet(results), sheet::CsvEnd::last_row);
  if (!w) {
    target = sheet::new_export_path(s.install_folder(), stem, now, ".csv");
    w = sheet::write_new_csv(target, result_sheet(results), sheet::CsvEnd::last_row);
  }
  if (!w) {
    if (error) *error = w.description;
    return std::nullopt;
  }
  return target;
}

talk_list_two::talk_list_two(Frm_set_center& main)
    : Form(main.toolkit(), "talk_list_two"),
      main_(main),
      s_(main.services()),
      edit_(main.services(), Label4, Text3, Label5, Shape3, "list", kDefaultSentence) {
  set_caption("名单抽签");
  move(0, 0, 7140, 7530);
  Picture1.move(200, 650, 2000, 350);
  List1.move(245, 1000, 1900, 4700);
  Picture2.move(2300, 3500, 4600, 350);
  List2.move(2340, 3850, 4560, 1850);
  Label4.move(240, 150, 3800, 400);
  Label4.set_auto_size(true);
  Label4.set_font(font_spec("宋体", 15.75, false));
  Label4.set_fore_color(forms::kHighlightColor);
  Label5.set_auto_size(true);
  Label5.set_caption("为：");
  Label5.set_visible(false);
  Text3.move(1800, 150, 1200, 400);
  Text3.set_font(font_spec("宋体", 12, false));
  Text3.set_visible(false);
  Shape3.set_visible(false);
  Lab_name.move(2300, 900, 3000, 1800);
  Lab_name.set_alignment(forms::Alignment::Center);
  Lab_name.set_font(font_spec("宋体", kNameSize, true));
  Lab_name.set_fore_color(0x000000FFu);
  Lab_No.move(5300, 650, 1700, 2700);
  Lab_No.set_alignment(forms::Alignment::Center);
  Lab_No.set_font(font_spec("宋体", kNumberSize, true));
  Lab_No.set_fore_color(0x000000FFu);
  Text_path.move(240, 5900, 4300, 300);
  Text_path.set_visible(false);
  Combo1.move(4700, 5850, 2200, 330);
  Combo1.set_style(2);
  const struct {
    forms::CommandButton& button;
    const char* caption;
  } buttons[] = {{Command1, "设置"},  {Com_select, "选择"},       {Comm_chouqian, "抽签"},
                 {Com_next, "下一个"}, {output_excel, "导回excel"}, {Cmd_exit, "关闭"}};
  double left = 200;
  for (const auto& b : buttons) {
    b.button.move(left, 6500, 1050, 450);
    b.button.set_caption(b.caption);
    left += 1130;
  }
  for (forms::CommandButton* b : {&Com_select, &Comm_chouqian, &Com_next, &output_excel, &Cmd_exit}) b->press_on_enter();
  Command1.on_click = [this] { edit_.toggle(); };
  Com_select.on_click = [this] { Com_select_Click(); };
  Comm_chouqian.on_click = [this] { Comm_chouqian_Click(); };
  Com_next.on_click = [this] { Com_next_Click(); };
  output_excel.on_click = [this] { output_excel_Click(); };
  Cmd_exit.on_click = [this] { Cmd_exit_Click(); };
  Combo1.on_click = [this] { Combo1_Click(); };
  List2.on_click = [this] { List2_Click(); };
  Timer1.on_timer = [this] { Timer1_Timer(); };
  on_load = [this] { Form_Load(); };
  // A read under way is for this page alone: closed, the page (or the
  // program, which closes it) does not wait for it.
  on_unload = [this] { read_stop_.request_stop(); };
  on_mouse_move = [this](int, int, double, double) { main_.clear_panel_highlight(); };
}

void talk_list_two::Form_Load() {
  // A page opened again starts as new; only the sentence is kept.
  Timer1.set_enabled(false);
  List1.clear();
  List2.clear();
  Combo1.clear();
  loaded_sheet_ = -1;
  listed_book_.clear();
  list_sheet_.clear();
  show_pair("", "");
  Text_path.set_caption("");
  Text_path.set_visible(false);
  Combo1.set_visible(true);
  record_request_ = false;
  sorted_ = false;
  shown_index_ = 0;
  set_buttons();
  List2.set_tab_stops({kResultTabStop});
  Label4.set_caption(edit_.stored());
  Picture1.move(List1.left() - 45, Picture1.top(), List1.width() + 115, Picture1.height());
  Picture1.paint_picture(title_picture("抽签名单"), 0, 0, Picture1.scale_width(), Picture1.scale_height());
  List1.set_top(Picture1.top() + Picture1.height() - 35);
  Picture2.move(List2.left() - 40, Picture2.top(), List2.width() + 78, Picture2.height());
  Picture2.paint_picture(title_picture("抽签结果"), 0, 0, Picture2.scale_width(), Picture2.scale_height());
  List2.set_top(Picture2.top() + Picture2.height() - 40);
}

std::optional<std::vector<DrawResult>> talk_list_two::Listdata() const {
  if (List2.list_count() == 0) return std::nullopt;
  std::vector<DrawResult> out;
  for (int i = 0; i < List2.list_count(); ++i) {
    const auto& record = List2.item_data(i);
    out.push_back({record.size() > 0 ? record[0] : "", record.size() > 1 ? record[1] : ""});
  }
  return out;
}

std::vector<int> talk_list_two::FieldNam(int n) const {
  std::vector<std::string> given;
  for (int i = 0; i < List2.list_count(); ++i) {
    const auto& record = List2.item_data(i);
    given.push_back(record.size() > 1 ? record[1] : "");
  }
  return free_numbers(n + List2.list_count(), given);
}

talk_list_two::Round talk_list_two::round() const {
  if (Timer1.enabled()) return Round::rolling;
  if (List1.list_count() == 0) return List2.list_count() > 0 ? Round::over : Round::empty;
  return List2.list_count() > 0 ? Round::stopped : Round::names_loaded;
}

void talk_list_two::set_buttons() {
  // A new import only before the first draw or once the round is over, and
  // the results written back only then: a list whose names are still being
  // drawn is never replaced.
  if (reading_) {
    for (forms::CommandButton* b : {&Com_select, &Comm_chouqian, &Com_next, &output_excel, &Cmd_exit}) {
      b->set_enabled(false);
    }
    Combo1.set_enabled(false);
    return;
  }
  Combo1.set_enabled(true);
  const Round now = round();
  const bool rolling = now == Round::rolling;
  Com_select.set_enabled(now == Round::empty || now == Round::names_loaded || now == Round::over);
  Comm_chouqian.set_enabled(!rolling && List1.list_count() >= 2);
  Com_next.set_enabled(rolling);
  output_excel.set_enabled(now == Round::over);
  Cmd_exit.set_enabled(!rolling);
  // The sentence's word box keeps the keyboard while its edit is open: it
  // can be opened while a list is read or a round rolls, and the keys typed
  // into it then must stay there when that ends.
  if (edit_.open()) return;
  if (rolling) {
    Com_next.set_focus();
  } else if (Comm_chouqian.enabled()) {
    Comm_chouqian.set_focus();
  } else {
    Com_select.set_focus();
  }
}

void talk_list_two::start_rolling() {
  Text_path.set_visible(false);
  Combo1.set_visible(false);
  Timer1.set_enabled(true);
  set_buttons();
}

void talk_list_two::show_pair(const std::string& name, const std::string& number) {
  name_fit_.show(name);
  number_fit_.show(number);
}

void talk_list_two::record_last_name() {
  const std::vector<int> free = FieldNam(1);
  if (free.empty()) {
    number_fit_.show("");
    return;
  }
  show_pair(List1.list(0), std::to_string(free[0]));
  std::string last = List1.list(0);
  trim_line_end(last);
  List1.remove_item(0);
  add_result(last, std::to_string(free[0]));
}

void talk_list_two::after_import() {
  if (List1.list_count() == 1) record_last_name();
  set_buttons();
}

void talk_list_two::fill_names(std::vector<std::string> names) {
  List1.clear();
  List2.clear();
  // The names move into the list's rows: none is copied.
  auto to_items = [](auto first, auto last) {
    std::vector<forms::ListBox::Item> items;
    items.reserve(static_cast<std::size_t>(last - first));
    for (auto it = first; it != last; ++it) items.push_back({std::move(*it), {}});
    return items;
  };
  if (names.size() <= kLongNameList) {
    List1.add_items(to_items(names.begin(), names.end()));
    return;
  }
  forms::BusyCursor busy;
  // Parts of one size: each costs the same however many names are listed
  // already, so the window paints between them and the fill is linear in
  // the names.
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t part = std::min(kLongNameList, names.size() - at);
    const auto first = names.begin() + static_cast<std::ptrdiff_t>(at);
    List1.add_items(to_items(first, first + static_cast<std::ptrdiff_t>(part)));
    at += part;
    busy.paint_pending();
  }
}

void talk_list_two::add_result(const std::string& name, const std::string& number) {
  List2.add_item(name + "\t" + number, {name, number});
}

void talk_list_two::Comm_chouqian_Click() {
  edit_.commit();
  sorted_ = false;
  // A new roll shows nothing until its first step, so an early "下一个"
  // becomes a record request instead of recording the last pair again.
  show_pair("", "");
  shown_index_ = 0;
  start_rolling();
}

void talk_list_two::Timer1_Timer() {
  // One tick runs a whole pass: a step per name not drawn, each a name
  // picked uniformly among them and a number among those not given. The
  // pass runs without pausing, so only its last pair stays on screen, and a
  // "下一个" that came before any pair was shown is carried out at its end.
  const int n = List1.list_count();
  const std::vector<int> free = FieldNam(n);
  if (free.empty() || n == 0) {
    number_fit_.show("");
    Timer1.set_enabled(false);
    set_buttons();
    return;
  }
  std::size_t a = 0, b = 0;
  for (int step = 0; step < n; ++step) {
    a = platform::random::pick(s_.random().next(), static_cast<std::size_t>(n));
    b = platform::random::pick(s_.random().next(), free.size());
  }
  shown_index_ = static_cast<int>(a);
  show_pair(List1.list(shown_index_), std::to_string(free[b]));
  if (record_request_) {
    record_request_ = false;
    Com_next_Click();
  }
}

void talk_list_two::Com_next_Click() {
  edit_.commit();
  if (List1.list_count() == 0) {
    Com_next.set_enabled(false);
    return;
  }
  if (name_fit_.text().empty() || convert::leading_number(number_fit_.text()) == 0) {
    record_request_ = true;
    return;
  }
  if (shown_index_ < 0 || shown_index_ >= List1.list_count()) {
    // The pair shown is gone: the roll goes on.
    start_rolling();
    return;
  }
  // The name whole: the label may show it on two lines or cut short.
  std::string name = name_fit_.text();
  trim_line_end(name);
  const std::string number = number_text_of(number_fit_.text());
  Timer1.set_enabled(false);
  List1.remove_item(shown_index_);
  add_result(name, number);
  if (List1.list_count() == 1) record_last_name();
  set_buttons();
}

void talk_list_two::List2_Click() {
  if (List2.list_count() == 0 || List2.sel_count() == 0 || sorted_) return;
  int clicked = List2.list_index();
  if (clicked < 0 || !List2.selected(clicked)) {
    for (clicked = 0; clicked < List2.list_count() && !List2.selected(clicked); ++clicked) {
    }
  }
  const std::string clicked_number = List2.item_data(clicked)[1];
  std::vector<DrawResult> table = *Listdata();
  std::stable_sort(table.begin(), table.end(), [](const DrawResult& a, const DrawResult& b) {
    return convert::leading_number(a.number) < convert::leading_number(b.number);
  });
  int found = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (convert::leading_number(table[i].number) == convert::leading_number(clicked_number)) {
      found = static_cast<int>(i);
      break;
    }
  }
  List2.clear();
  for (const DrawResult& r : table) add_result(r.name, number_text_of(r.number));
  sorted_ = true;
  if (List2.list_count() > 1) List2.set_selected(found, true);
}

void talk_list_two::Cmd_exit_Click() {
  if (List1.list_count() >= 2 &&
      s_.toolkit().message_boxes().show("抽签没有完成，确定要退出吗？", forms::kYesNo | forms::kCritical, "提示") !=
          forms::kAnswerYes) {
    return;
  }
  Timer1.set_enabled(false);
  main_.about().set_focus();
  unload();
}

// ---- import -----------------------------------------------------------------

namespace {

// The largest CSV list or .xls workbook that is read: a list of the most
// names a list may hold fits with room to spare, and nothing larger is
// held in memory.
constexpr std::uint64_t kMaxListFileBytes = std::uint64_t{64} << 20;

sheet::ReadResult too_large_file() {
  return {false, sheet::kListRefused, "文件大于 " + std::to_string(kMaxListFileBytes >> 20) + " MiB，不能导入"};
}

}  // namespace

// What reading a chosen file gave. Made beside the window: it holds no
// window's state.
struct talk_list_two::ListRead {
  enum class Outcome {
    names,     // the names read, maybe none
    no_text,   // a CSV file that is no text list
    no_list,   // not readable as a list: the import's fallback
    refused,   // beyond a limit, or a sheet that cannot be read: `read` says why
  };
  Outcome outcome = Outcome::names;
  sheet::ReadResult read;
  std::vector<std::string> names;
  std::vector<std::string> sheets;  // a workbook's, in tab order
  // Whether a sheet after the first holds a name, when the first has none.
  sheet::NamesFound later_names = sheet::NamesFound::no;
  bool lone_cr = false;             // a text whose lines end in CR alone
};

template <class Work>
auto talk_list_two::read_beside(Work work) {
  const Frm_set_center::PageWait kept(main_, *this);
  // The window answers meanwhile; the buttons that would change the lists
  // stay off until the read is done.
  struct Reading {
    talk_list_two& page;
    explicit Reading(talk_list_two& p) : page(p) {
      page.reading_ = true;
      page.set_buttons();
    }
    ~Reading() { page.reading_ = false; }
  } reading(*this);
  read_stop_ = std::stop_source();
  forms::BusyCursor busy(forms::BusyCursor::Kind::working);
  return busy.answer_while([work = std::move(work), stop = read_stop_.get_token()] { return work(stop); });
}

void talk_list_two::Com_select_Click() {
  edit_.commit();
  import_list();
  set_buttons();
}

void talk_list_two::begin_new_list(const std::string& path) {
  show_pair("", "");
  record_request_ = false;
  Text_path.set_caption(path);
  Text_path.set_visible(true);
  Combo1.set_visible(true);
  listed_book_.clear();
  list_sheet_.clear();
}

void talk_list_two::import_list() {
  // Nothing on the page changes until a file has been read and gave names:
  // a cancelled, failed or empty import keeps the names, the results, the
  // path and the buttons.
  // Our readers stand in for a spreadsheet program of version 16.
  const bool wps = wps_version(s_);
  forms::FileRequest request;
  request.title = "导入文件名称";
  request.filter = "excel文件(*.xls,*.xlsx,*.csv)|*.xls;*.xlsx;*.csv";
  request.initial_dir = s_.install_folder().string();
  const std::vector<std::string> chosen = s_.toolkit().dialogs().open_files(request);
  auto& boxes = s_.toolkit().message_boxes();
  if (chosen.empty()) {
    boxes.show("没有选择文件。", forms::kQuestion, kTitle);
    return;
  }
  if (chosen.size() > 1) {
    boxes.show("只能选择一个excel文件", forms::kQuestion, kTitle);
    return;
  }
  const std::string& path = chosen.front();
  if (wps && sheet::workbook_kind(path) == sheet::WorkbookKind::xlsx) {
    boxes.show("WPS只能导入扩展名为.csv，.xls文件中数据", forms::kOkOnly, "导入错误提示");
    return;
  }
  if (!is_csv_list(path)) {
    if (!list_workbook(path)) import_fallback(path);
    return;
  }
  platform::system::FileSystem& files = s_.files();
  ListRead got = read_beside([&files, &path](const std::stop_token& stop) {
    ListRead r;
    const auto size = files.file_size(path);
    if (size && *size > kMaxListFileBytes) {
      r.outcome = ListRead::Outcome::refused;
      r.read = too_large_file();
      return r;
    }
    auto bytes = files.read_file(path);
    if (!bytes) {
      r.outcome = ListRead::Outcome::no_list;
      return r;
    }
    if (bytes->size() > kMaxListFileBytes) {  // it grew since
      r.outcome = ListRead::Outcome::refused;
      r.read = too_large_file();
      return r;
    }
    auto text = sheet::decode_csv_text(std::move(*bytes));
    bytes.reset();  // the list is held once at a time
    if (!text) {
      r.outcome = ListRead::Outcome::no_text;
      return r;
    }
    r.read = sheet::read_csv_names(*text, r.names, stop);
    if (!r.read) {
      r.outcome = ListRead::Outcome::refused;
      return r;
    }
    r.lone_cr = text->find('\n') == std::string::npos && text->find('\r') != std::string::npos;
    text.reset();
    sheet::end_names_at_line_breaks(r.names);
    return r;
  });
  if (!loaded()) return;
  switch (got.outcome) {
    case ListRead::Outcome::no_text:
      // No text list (a picture, a program): refused, so it is never
      // taken for a list whose results would be written over it.
      boxes.show("程序只能导入扩展名为.csv中数据", forms::kOkOnly, "导入错误提示");
      return;
    case ListRead::Outcome::refused:
      show_refusal(path, got.read);
      return;
    case ListRead::Outcome::no_list:
      import_fallback(path);
      return;
    case ListRead::Outcome::names:
      break;
  }
  if (got.names.empty()) {
    // Lines ended by CR alone make one line, no list.
    if (got.lone_cr) {
      import_fallback(path);
    } else {
      show_empty();
    }
    return;
  }
  begin_new_list(path);
  Combo1.clear();
  loaded_sheet_ = -1;
  fill_names(std::move(got.names));
  after_import();
}

bool talk_list_two::list_workbook(const std::string& path) {
  // The sheet names and the first sheet are read before anything on the
  // page changes: a workbook found damaged once its sheet names were read,
  // or one none of whose sheets gives a name, keeps the names, the results,
  // the path and the buttons as they were.
  const bool xlsx_refused = wps_version(s_) && sheet::workbook_kind(path) == sheet::WorkbookKind::xlsx;
  platform::system::FileSystem& files = s_.files();
  ListRead got = read_beside([&files, &path, xlsx_refused](const std::stop_token& stop) {
    ListRead r;
    if (sheet::workbook_kind(path) == sheet::WorkbookKind::xls) {
      const auto size = files.file_size(path);
      if (size && *size > kMaxListFileBytes) {
        r.outcome = ListRead::Outcome::refused;
        r.read = too_large_file();
        return r;
      }
    }
    r.read = sheet::read_sheet_names(path, r.sheets, stop);
    if (!r.read) {
      // Beyond the limits it says so, and a reader stopped on the file says
      // what stopped it; any other failure is no list.
      const bool says_why = r.read.code == sheet::kListRefused || r.read.code == sheet::kReaderStopped;
      r.outcome = says_why ? ListRead::Outcome::refused : ListRead::Outcome::no_list;
      return r;
    }
    if (r.sheets.empty() || xlsx_refused) return r;
    r.read = sheet::read_names_column(path, r.sheets.front(), r.names, stop);
    if (!r.read) {
      r.outcome = ListRead::Outcome::refused;
      return r;
    }
    sheet::end_names_at_line_breaks(r.names);
    if (r.names.empty() && r.sheets.size() > 1) r.later_names = sheet::later_sheets_hold_names(path, 1, stop);
    return r;
  });
  if (!loaded()) return true;
  switch (got.outcome) {
    case ListRead::Outcome::no_list:
    case ListRead::Outcome::no_text:
      return false;
    case ListRead::Outcome::refused:
      show_refusal(path, got.read);
      return true;
    case ListRead::Outcome::names:
      break;
  }
  if (xlsx_refused) return true;
  // A workbook none of whose sheets gives a name changes nothing; one with
  // a sheet of names opens on its first sheet, even one without names, and
  // the names are a choice of sheet away. So does one too large to tell.
  const bool first_empty = got.names.empty();
  if (first_empty && got.later_names == sheet::NamesFound::no) {
    show_empty();
    return true;
  }
  Combo1.clear();
  for (const std::string& name : got.sheets) Combo1.add_item(name);
  loaded_sheet_ = 0;
  Combo1.set_list_index(0);  // the sheet already read: nothing is read again
  Combo1.set_visible(true);
  if (first_empty) {
    // Only the sheets are listed: the names, the results (a round not
    // written out yet among them) and the path stay those of the list
    // before until a sheet that gives names is chosen.
    listed_book_ = path;
    show_empty();
    return true;
  }
  begin_new_list(path);
  list_sheet_ = got.sheets.front();
  show_sheet(std::move(got.names));
  return true;
}

void talk_list_two::import_fallback(const std::string& path) {
  auto& boxes = s_.toolkit().message_boxes();
  if (!wps_version(s_)) {
    boxes.show("程序只能导入扩展名为.csv中数据", forms::kOkOnly, "导入错误提示");
    return;
  }
  switch (sheet::workbook_kind(path)) {
    case sheet::WorkbookKind::xlsx:
      boxes.show("WPS只能导入扩展名为.xls，.csv数据", forms::kOkOnly, "导入错误提示");
      break;
    case sheet::WorkbookKind::xls:
      (void)list_workbook(path);
      break;
    default:
      break;
  }
}

void talk_list_two::Combo1_Click() {
  if (Combo1.list_index() == loaded_sheet_) return;
  const std::string path = listed_book_.empty() ? Text_path.caption() : listed_book_;
  auto names = loadsheet(path, Combo1.text());
  if (!loaded()) return;
  if (names && names->empty()) show_empty();
  if (!names || names->empty()) {
    // A sheet that cannot be read or holds no names leaves the names of
    // the sheet before, and the list names that sheet again.
    Combo1.set_list_index(loaded_sheet_);
    set_buttons();
    return;
  }
  // The first sheet of names chosen in a workbook listed over another
  // list imports that workbook.
  if (!listed_book_.empty()) begin_new_list(path);
  loaded_sheet_ = Combo1.list_index();
  list_sheet_ = Combo1.text();
  show_sheet(std::move(*names));
}

std::optional<std::vector<std::string>> talk_list_two::loadsheet(const std::string& path,
                                                                  const std::string& sheet_name) {
  auto& boxes = s_.toolkit().message_boxes();
  if (!s_.files().is_file(path)) {
    boxes.show("文件不存在，请建立并添加名称", forms::kOkOnly, kTitle);
    return std::nullopt;
  }
  if (wps_version(s_) && sheet::workbook_kind(path) == sheet::WorkbookKind::xlsx) return std::nullopt;
  ListRead got = read_beside([&path, &sheet_name](const std::stop_token& stop) {
    ListRead r;
    r.read = sheet::read_names_column(path, sheet_name, r.names, stop);
    if (r.read) sheet::end_names_at_line_breaks(r.names);
    return r;
  });
  if (!got.read) {
    if (loaded()) show_refusal(path, got.read);
    return std::nullopt;
  }
  return std::move(got.names);
}

void talk_list_two::show_refusal(const std::string& path, const sheet::ReadResult& read) {
  // The log keeps what stopped the reader, and on which file.
  if (read.code == sheet::kReaderStopped) s_.log().warning("name list " + path + " not read: " + read.description);
  s_.toolkit().message_boxes().show(std::to_string(read.code) + " - " + read.description + "(可能你打开的是空表)",
                                    forms::kOkOnly, "提示");
}

void talk_list_two::show_empty() {
  s_.toolkit().message_boxes().show("0 - (可能你打开的是空表)", forms::kOkOnly, "提示");
}

void talk_list_two::show_sheet(std::vector<std::string> names) {
  fill_names(std::move(names));
  after_import();
}

// ---- export -----------------------------------------------------------------

void talk_list_two::output_excel_Click() {
  edit_.commit();
  const auto results = Listdata();
  if (!results) {
    output_excel.set_enabled(false);
    return;
  }
  const std::filesystem::path imported = Text_path.caption();
  if (is_csv_list(imported.string())) {
    export_csv(*results);
    return;
  }
  const auto now = s_.clock().local_now();
  const std::string stem = imported.stem().string() + "_抽签结果";
  const std::string sheet_name = list_sheet_.empty() ? "Sheet1" : list_sheet_;
  const sheet::ExportSheet table = result_sheet(*results);
  // A new workbook beside the imported file, else in the install folder;
  // the imported file itself is never written.
  auto target = sheet::new_export_path(imported.parent_path(), stem, now, ".xlsx");
  sheet::WriteResult w = sheet::write_xlsx(target, sheet_name, table);
  if (!w) {
    target = sheet::new_export_path(s_.install_folder(), stem, now, ".xlsx");
    w = sheet::write_xlsx(target, sheet_name, table);
  }
  if (!w) {
    s_.toolkit().message_boxes().show(w.description, forms::kOkOnly, kTitle);
    return;
  }
  show_exported_file(s_, target, kWorkbookMime);
}

void talk_list_two::export_csv(const std::vector<DrawResult>& results) {
  auto& boxes = s_.toolkit().message_boxes();
  std::string error;
  const auto written = write_results_csv(s_, Text_path.caption(), results, &error);
  if (!written) {
    boxes.show(error, forms::kOkOnly, kTitle);
    return;
  }
  show_exported_file(s_, *written, kCsvMime);
}

}  // namespace settings
