/*
 * Shows the preset library in three tabs and turns clicks and typing into calls on library_, which
 * holds the data. Most actions go through act: take_view copies the controls into the library's
 * fields, a library method works on those, and show_model copies the result back. While show_model
 * writes, showing_ is set so that handlers guarded by it return instead of treating the refresh as
 * input. Tab i (0 to 2) has its entry row in Picture1[i + 1]; tabs 0 and 1 share List2, and tab 2
 * shows List3 in its place.
 */
#include "settings/Frm_offtensetting_two.h"

#include <algorithm>
#include <cmath>

#include "platform/convert/convert.h"
#include "settings/Frm_set_center.h"
#include "settings/Modcomdlg.h"
#include "settings/fun_ml.h"
#include "settings/list_export.h"
#include "settings/settings_entry.h"

namespace settings {

namespace forms = platform::forms;

namespace {

constexpr forms::Color kRed = 255;
constexpr forms::Color kBlue = 16711680;
constexpr forms::Color kGrey = 0x00C0C0C0;
constexpr forms::Color kHelpBlue = 0x00C00000;
constexpr forms::Color kHeaderBack = 0x00F0E8E0;
// Both faces end at the same line, 85 + 375 = 60 + 400 = 460, so the chosen tab grows upwards. The
// two heights must differ, because tab_marks tells the chosen tab by its height.
constexpr double kFaceTop = 85, kFaceHeight = 375, kChosenTop = 60, kChosenHeight = 400;
constexpr const char* kPresentations =
    "演示文稿和放映(*.pptx),*.ppt,*.pptm,*.ppsx,*.pps,*.ppsm)|*.pptx;*.ppt;*.pptm;*.ppsx;*.pps;*.ppsm";

}  // namespace

// Gives the lists' two tab stops for a screen resolution, which Form_Load works out as 1440 twips
// an inch divided by the twips per pixel: 15 gives 96 and so 145 and 230. A resolution of 120
// gives 140 and 216; outside 80 to 150 both stops are 0.
std::array<int, 2> library_tab_stops(int ppi) {
  if (ppi >= 80 && ppi <= 100) return {145, 230};
  if (ppi >= 101 && ppi <= 130) return {140, 216};
  if (ppi >= 131 && ppi <= 150) return {145, 230};
  return {0, 0};
}

Frm_offtensetting_two::Frm_offtensetting_two(Frm_set_center& main)
    : forms::Form(main.services().toolkit(), "Frm_offtensetting_two"),
      main_(main),
      s_(main.services()),
      library_(s_) {
  // The controls are set up before the handlers are attached, so the values given in
  // design_input_rows, such as the scroll bar's, start nothing. library_ is built from s_, so s_
  // has to be declared before it.
  design();
  design_input_rows();
  connect_handlers();
  on_load = [this] { Form_Load(); };
}

// ---- design -----------------------------------------------------------------

void Frm_offtensetting_two::design() {
  set_caption("特殊计时");
  set_border_style(forms::BorderStyle::FixedDialog);
  move(0, 0, 6840, 7560);

  const double face_left[3] = {250, 1490, 2720};
  const double caption_left[3] = {510, 1755, 3012};
  const char* captions[3] = {"常用时钟", "特殊文件", "二次计时"};
  for (int i = 0; i < 3; ++i) {
    Image1[i].set_stretch(true);
    Image1[i].move(face_left[i], kFaceTop, i == 2 ? 1245 : 1250, kFaceHeight);
    Image1[i].set_mouse_pointer(forms::Control::Pointer::hand);
    Label6[i].set_caption(captions[i]);
    Label6[i].set_auto_size(true);
    Label6[i].set_back_style(0);
    Label6[i].set_mouse_pointer(forms::Control::Pointer::hand);
    Label6[i].move(caption_left[i], 180);
  }
  Shape3[4].move(120, 440, 6635, 1320);
  Shape3[4].set_border_color(kGrey);
  Frame1.move(130, 460, 6535, 1270);
  // The three panels lie on top of each other and one is visible at a time; Picture1 counts from 1
  // while the tabs count from 0.
  for (int i = 1; i <= 3; ++i) {
    Picture1[i].set_border_style(0);
    Picture1[i].move(0, 80, i == 3 ? 6555 : 6535, 1180);
  }

  Label3[4].set_caption("双击：");
  Label3[4].set_auto_size(true);
  Label3[4].move(120, 1820);
  Label5.set_caption("【常用时钟】在左侧窗口加载参数，【特殊文件/二次计时】录入时钟名称");
  Label5.set_fore_color(kRed);
  Label5.set_auto_size(true);
  Label5.move(555, 1815);
  Picture2.move(110, 2080, 6660, 435);
  List1.move(140, 2495, 6615, 1860);
  // A hidden ruler: Form_Load puts trial texts into it and reads its width, which works because it
  // sizes itself to its caption.
  Label8.set_caption("Label8");
  Label8.set_auto_size(true);
  Label8.set_visible(false);
  Label8.move(240, 3840);
  Label4.set_caption("特殊计时文件名及对应时钟名称");
  Label4.set_fore_color(kRed);
  Label4.set_auto_size(true);
  Label4.move(120, 4500);
  Picture3.move(120, 4710, 6675, 450);
  Picture4.move(120, 4710, 6675, 450);
  Picture4.set_visible(false);
  List2.move(150, 5135, 6615, 1860);
  List3.move(150, 5135, 6615, 1860);
  List3.set_visible(false);
  Check1.set_caption("查询");
  Check1.move(120, 7140, 680, 255);
  Shape4.move(820, 7080, 1260, 375);
  Shape4.set_border_color(kGrey);
  Shape4.set_visible(false);
  Text4.move(850, 7138, 1200, 300);
  Text4.set_visible(false);
  Lab_help.set_caption(" 帮助");
  Lab_help.set_auto_size(true);
  Lab_help.set_fore_color(kHelpBlue);
  Lab_help.set_mouse_pointer(forms::Control::Pointer::hand);
  // In the gap between "下移" and "删除", clear of the search box.
  Lab_help.move(4200, 7155);
  const char* buttons[4] = {"上移", "下移", "删除", "关闭"};
  CommandButton* b[4] = {&Cmd_up, &Cmd_down, &Cmd_del, &Cmd_close};
  const double b_left[4] = {2160, 3120, 4920, 5880};
  for (int i = 0; i < 4; ++i) {
    b[i]->set_caption(buttons[i]);
    b[i]->move(b_left[i], 7080, 855, 375);
  }
  Cmd_load.set_caption("应用");
  Cmd_load.move(360, 8080, 855, 375);
  Cmd_load.set_visible(false);
  ppt_out.set_visible(false);
}

void Frm_offtensetting_two::design_input_rows() {
  struct Place {
    double left, top, width;
  };
  auto row = [](ControlArray<Label>& labels, ControlArray<TextBox>& boxes, const char* const captions[4],
                const Place label_at[4], const Place box_at[4]) {
    for (int i = 0; i < 4; ++i) {
      labels[i].set_caption(captions[i]);
      labels[i].set_auto_size(true);
      labels[i].move(label_at[i].left, label_at[i].top);
      boxes[i].move(box_at[i].left, box_at[i].top, box_at[i].width, 350);
    }
  };
  const Place labels_at[4] = {{120, 240, 0}, {2760, 240, 0}, {120, 840, 0}, {2760, 840, 0}};

  // Tab 0: number, name, date, remark and "录入".
  const char* const l1[4] = {"序号", "时钟名称", "时间", "备注"};
  const Place t1[4] = {{538, 120, 2060}, {3520, 120, 2950}, {538, 720, 2060}, {3520, 720, 2370}};
  row(Label1, Text1, l1, labels_at, t1);
  Text1[0].set_locked(true);
  Text1[2].set_locked(true);
  Cmd_save.set_caption("录入");
  Cmd_save.move(5920, 710, 580, 375);
  Cmd_save.set_enabled(false);

  // Tab 1: special-timing files.
  const char* const l2[4] = {"序号", "文件名称", "时钟名称", "备注"};
  const Place t2[4] = {{880, 120, 1760}, {3520, 120, 2570}, {880, 720, 1760}, {3520, 720, 2330}};
  row(Label2, Text2, l2, labels_at, t2);
  Text2[0].set_locked(true);
  Text2[2].set_locked(true);
  Command8[0].set_caption("..");
  Command8[0].move(6120, 110, 375, 375);
  Command1[0].set_caption("录入");
  Command1[0].move(5880, 710, 615, 375);
  Command1[0].set_enabled(false);

  // Tab 2: second timings.
  const char* const l3[4] = {"页码", "文件名称", "时钟名称", "备注"};
  const Place l3_at[4] = {{120, 240, 0}, {2500, 240, 0}, {120, 840, 0}, {2600, 805, 0}};
  const Place t5[4] = {{938, 120, 1130}, {3310, 120, 1550}, {938, 720, 1380}, {3310, 720, 1500}};
  row(Label3, Text5, l3, l3_at, t5);
  Text5[2].set_locked(true);
  VScrol1.move(2080, 100, 255, 375);
  // The bar runs against the page number: page = 1000 - value, so value 999 is page 1 and value 1
  // is page 999.
  VScrol1.set_min(1);
  VScrol1.set_max(999);
  VScrol1.set_value(999);
  Command8[1].set_caption("...");
  Command8[1].move(4910, 108, 388, 375);
  Check2.set_caption("不按名称");
  Check2.move(5500, 240, 1000, 255);
  Combo1.set_style(2);
  Combo1.move(5470, 720, 1050, 300);
  Command1[1].set_caption("录入");
  Command1[1].move(4850, 710, 530, 375);
  Command1[1].set_enabled(false);
  for (int k = 0; k < 4; ++k) {
    Shape1[k].set_border_color(kGrey);
    Shape2[k].set_border_color(kGrey);
    Shape3[k].set_border_color(kGrey);
  }
}

void Frm_offtensetting_two::connect_handlers() {
  for (int i = 0; i < 3; ++i) {
    Image1[i].on_click = [this, i] { Image1_Click(i); };
    // The caption lies within the tab's picture, so both carry the same handlers and the whole
    // face reacts.
    Label6[i].on_click = [this, i] { Image1_Click(i); };
    Image1[i].on_mouse_move = [this, i](int, int, double, double) { tab_marks(i); };
    Label6[i].on_mouse_move = [this, i](int, int, double, double) { tab_marks(i); };
  }
  on_mouse_move = [this](int, int, double, double) { tab_marks(-1); };
  for (int i = 1; i <= 3; ++i) Picture1[i].on_mouse_move = [this](int, int, double, double) { tab_marks(-1); };

  Cmd_save.on_click = [this] { act([this] { library_.Cmd_save_Click(on_capture); }); };
  for (int i = 0; i < 2; ++i) {
    Command1[i].on_click = [this, i] { act([this, i] { library_.Command1_Click(i); }); };
    Command8[i].on_click = [this, i] { Command8_Click(i); };
  }
  // After a delete or a move the list it worked on has the focus.
  const auto on_current_list = [this](void (PresetLibrary::*button)()) {
    act([this, button] { (library_.*button)(); });
    // Read after the action, which may have changed it. The names are compared first because
    // current_list can be empty, and back() on an empty text is undefined; "List2" gives 2.
    const std::string& l = library_.current_list;
    if (l == "List1" || l == "List2" || l == "List3") view_of(l.back() - '0').set_focus();
  };
  Cmd_del.on_click = [on_current_list] { on_current_list(&PresetLibrary::Cmd_del_Click); };
  Cmd_up.on_click = [on_current_list] { on_current_list(&PresetLibrary::Cmd_up_Click); };
  Cmd_down.on_click = [on_current_list] { on_current_list(&PresetLibrary::Cmd_down_Click); };
  Cmd_close.on_click = [this] { unload(); };
  Cmd_load.on_click = [this] { Cmd_load_Click(); };
  List1.on_dbl_click = [this] { Cmd_load_Click(); };
  Check1.on_click = [this] { Check1_Click(); };
  Check2.on_click = [this] { Check2_Click(); };
  Combo1.on_click = [this] { Combo1_Click(); };
  Text4.on_change = [this] {
    // show_model writes Text4 itself; without the test, that write would call the library again
    // from within the refresh.
    if (!showing_) act([this] { library_.Text4_Change(Text4.text()); });
  };

  for (int i = 0; i < 4; ++i) {
    Text1[i].on_change = [this] { enable_entries(); };
    Text2[i].on_change = [this] { enable_entries(); };
    if (i > 0) Text5[i].on_change = [this] { enable_entries(); };
  }
  Text5[0].on_change = [this] { Text5_0_Change(); };
  Text5[0].on_key_press = [](int& key) { digit_key_filter(key); };
  VScrol1.on_change = [this] { VScrol1_Change(); };
  Text1[0].on_lost_focus = [this] { number_lost_focus(Text1[0], library_.List1); };
  Text2[0].on_lost_focus = [this] { number_lost_focus(Text2[0], library_.List2); };
  enter_moves(Text1, Cmd_save);
  enter_moves(Text2, Command1[0]);
  const auto double_click_hint = [this] { timed_message(s_, "请双击常用时钟进行录入", 2000); };
  Text2[2].on_click = double_click_hint;
  Text5[2].on_click = double_click_hint;

  for (int l = 1; l <= 3; ++l) {
    view_of(l).on_click = [this, l] {
      // Bypasses act but keeps its order: the selection reaches the library first, then the click,
      // then the redraw. The showing_ test stops the redraw's own selection changes from coming
      // back as clicks.
      if (showing_) return;
      take_view();
      library_.list_click("List" + std::to_string(l), view_of(l).list_index());
      show_model();
    };
    view_of(l).on_mouse_down = [this, l](int button, int, double, double) { list_mouse_down(l, button); };
  }
  out.on_click = [this] { out_Click(); };
  Lab_help.on_click = [this] { Lab_help_Click(); };
}

// ---- loading --------------------------------------------------------------------

void Frm_offtensetting_two::Form_Load() {
  // Beside the main window, as high as it; the settings page stays in view
  // on the left.
  move(main_.left() + main_.width(), main_.top(), width(), main_.height());

  // The spacer lines the names up behind "001" with the headers' first
  // column: 630 of the list's 6615 twips.
  std::string pad = " ";
  // Adds blanks until "001" with the spacer takes the first column's share of the list, about 9.5
  // percent, or 50 blanks are reached. Comparing a ratio, not 630 itself, keeps it right when the
  // controls are scaled. The label must use the list's font, or the measured width would not fit
  // the rows.
  Label8.set_font(List1.font());
  Label8.set_caption("001" + pad);
  for (int n = 2; n <= 50 && Label8.width() / List1.width() < 630.0 / 6615.0; ++n) {
    pad += ' ';
    Label8.set_caption("001" + pad);
  }
  library_.set_id_pad(pad);

  Picture1[2].set_visible(false);
  Picture1[3].set_visible(false);
  const auto stops = library_tab_stops(1440 / forms::Toolkit::twips_per_pixel_x());
  for (int l = 1; l <= 3; ++l) view_of(l).set_tab_stops({stops[0], stops[1]});

  library_.Form_Load();
  show_model();

  for (int i = 0; i < 3; ++i) Image1[i].set_picture(main_.Image3[1].picture());
  Picture2.set_left(List1.left() - 28);
  Picture2.set_width(List1.width() + 42);
  // Each list is moved up under its header bar with an overlap of 23; at the design sizes List1
  // lands at 2080 + 435 - 23 = 2492. The bars get their width before draw_headers prints on them.
  List1.set_top(Picture2.top() + Picture2.height() - 23);
  Picture3.set_left(List2.left() - 25);
  Picture3.set_width(List2.width() + 55);
  List2.set_top(Picture3.top() + Picture3.height() - 23);
  List3.set_top(List2.top());
  Picture4.move(List2.left() - 25, Picture3.top() + 8, List2.width() + 55, Picture4.height());
  draw_headers(List1.text_width("001" + pad));
  Image1[0].move(Image1[0].left(), kChosenTop, Image1[0].width(), kChosenHeight);
  Image1[0].set_picture(main_.Image3[3].picture());
  for (int k = 0; k < 4; ++k) {
    place_focus_frame(Shape1[k], Text1[k]);
    place_focus_frame(Shape2[k], Text2[k]);
    place_focus_frame(Shape3[k], Text5[k]);
  }
  place_focus_frame(Shape4, Text4);
}

// The column titles, at the columns of the lists' rows: the number, the
// name behind the spacer and the two tab stops.
void Frm_offtensetting_two::draw_headers(double first_column) {
  // Stops come in pixels and are turned into twips: 200 pixels at 15 twips put a title at 60 +
  // 3000 = 3060. A list without stops falls back to 3000 and 4800.
  const std::vector<double> stops = List1.tab_stop_pixels();
  const double left_margin = 60;
  const double col[4] = {left_margin, left_margin + first_column,
                         stops.empty() ? 3000 : left_margin + stops[0] * forms::Toolkit::twips_per_pixel_x(),
                         stops.size() < 2 ? 4800 : left_margin + stops[1] * forms::Toolkit::twips_per_pixel_x()};
  const auto draw = [&](PictureBox& bar, const char* const titles[4]) {
    bar.set_auto_redraw(true);
    bar.set_back_color(kHeaderBack);
    bar.cls();
    for (int i = 0; i < 4; ++i) {
      bar.set_current_x(col[i]);
      bar.set_current_y((bar.scale_height() - bar.text_height(titles[i])) / 2);
      bar.print(titles[i], false);
    }
  };
  const char* const presets[4] = {"序号", "时钟名称", "时间", "备注"};
  const char* const files[4] = {"序号", "文件名称", "时钟名称", "备注"};
  const char* const slides[4] = {"页码", "文件名称", "时钟名称", "备注"};
  draw(Picture2, presets);
  draw(Picture3, files);
  draw(Picture4, slides);
}

// ---- model and view ---------------------------------------------------------

forms::ListBox& Frm_offtensetting_two::view_of(int list) { return list == 1 ? List1 : list == 2 ? List2 : List3; }

LibraryList& Frm_offtensetting_two::model_of(int list) {
  return list == 1 ? library_.List1 : list == 2 ? library_.List2 : library_.List3;
}

// Copies the controls' state into the library before it acts. Check1 is not among them: its
// handler passes the new state as an argument, and show_model sets the box from the library.
void Frm_offtensetting_two::take_view() {
  for (int l = 1; l <= 3; ++l) {
    forms::ListBox& v = view_of(l);
    LibraryList& m = model_of(l);
    // Selection is matched by position, so a list whose row count differs from the model's is
    // skipped and the model keeps its own selection and focus.
    if (static_cast<std::size_t>(v.list_count()) != m.size()) continue;
    for (int i = 0; i < v.list_count(); ++i) m.selected[static_cast<std::size_t>(i)] = v.selected(i);
    m.focus = v.list_index();
  }
  for (int i = 0; i < 4; ++i) {
    library_.Text1[i] = Text1[i].text();
    library_.Text2[i] = Text2[i].text();
    library_.Text5[i] = Text5[i].text();
  }
  library_.Check2 = Check2.value() == 1;
  library_.Text4 = Text4.text();
}

void Frm_offtensetting_two::show_list(forms::ListBox& view, const LibraryList& model) {
  if (static_cast<std::size_t>(view.list_count()) == model.size()) {
    // The same number of rows (a move, an edit): only the rows that differ
    // are written, so a move of one preset in a long list redraws two rows.
    for (int i = 0; i < view.list_count(); ++i) {
      const std::string& text = model.rows[static_cast<std::size_t>(i)].text;
      if (view.list(i) != text) view.set_list(i, text);
    }
  } else {
    view.clear();
    std::vector<forms::ListBox::Item> items;
    items.reserve(model.size());
    for (const LibraryRow& r : model.rows) items.push_back({r.text, {}});
    view.add_items(std::move(items));
  }
  for (int i = 0; i < view.list_count(); ++i) view.set_selected(i, model.selected[static_cast<std::size_t>(i)]);
  // A focus past the last row becomes -1, no current row; a focus of 5 in a list of 5 is already
  // past it.
  view.set_list_index(model.focus < view.list_count() ? model.focus : -1);
}

void Frm_offtensetting_two::show_model() {
  showing_ = true;
  for (int l = 1; l <= 3; ++l) show_list(view_of(l), model_of(l));
  for (int i = 0; i < 4; ++i) {
    Text1[i].set_text(library_.Text1[i]);
    Text2[i].set_text(library_.Text2[i]);
    Text5[i].set_text(library_.Text5[i]);
  }
  Check1.set_value(library_.Check1 ? 1 : 0);
  Text4.set_visible(library_.Check1);
  Shape4.set_visible(library_.Check1);
  Text4.set_text(library_.Text4);
  showing_ = false;
  // Called after the flag is cleared, because enable_entries returns at once while it is set;
  // change events of the boxes were ignored meanwhile.
  enable_entries();
}

// Runs one library action between reading and redrawing the controls. entry_focus is reset first
// so that a request from an earlier action is not carried out again, and the focus is set last,
// once the boxes show the new texts.
template <class Action>
void Frm_offtensetting_two::act(Action&& action) {
  take_view();
  library_.entry_focus = PresetLibrary::EntryFocus::unchanged;
  action();
  show_model();
  switch (library_.entry_focus) {
    case PresetLibrary::EntryFocus::preset_name: Text1[1].set_focus(); break;
    case PresetLibrary::EntryFocus::second_file: Text5[1].set_focus(); break;
    case PresetLibrary::EntryFocus::unchanged: break;
  }
}

// ---- input rows -----------------------------------------------------------------

void Frm_offtensetting_two::enable_entries() {
  if (showing_) return;
  Cmd_save.set_enabled(!Text1[1].text().empty());
  Command1[0].set_enabled(!Text2[1].text().empty() && !Text2[2].text().empty());
  // The third tab's button needs a file and a clock name, unless Check2 is ticked; that alone
  // enables it.
  const bool both = !Text5[1].text().empty() && !Text5[2].text().empty();
  Command1[1].set_enabled(both || Check2.value() == 1);
}

// A number box left with no number, or one below 0, takes the list's next
// number; otherwise the whole part of its number.
void Frm_offtensetting_two::number_lost_focus(TextBox& box, const LibraryList& list) {
  // -1 stands for no number, so both cases take one branch: in a list of 7 rows "-2" becomes "8",
  // while a value of 3.7 becomes "3".
  double v = whole_number(box.text()).value_or(-1);
  if (v < 0) v = static_cast<double>(list.size() + 1);
  box.set_text(std::to_string(static_cast<long long>(std::floor(v))));
}

// Enter goes from the number to the name, from the name to the remark and
// from the remark to the row's "录入"; it is never typed.
void Frm_offtensetting_two::enter_moves(ControlArray<TextBox>& row, forms::Control& button) {
  // Zeroing key swallows Enter; other keys pass unchanged. An empty function swallows it without
  // moving. The handlers keep references to the row and the button, so both must live as long as
  // the boxes do.
  const auto on_enter = [](std::function<void()> move) {
    return [move = std::move(move)](int& key) {
      if (key != 13) return;
      key = 0;
      if (move) move();
    };
  };
  row[0].on_key_press = on_enter([&row] { row[1].set_focus(); });
  // Box 2 is passed over because it is locked in both rows this is used for.
  row[1].on_key_press = on_enter([&row] { row[3].set_focus(); });
  row[2].on_key_press = on_enter({});
  row[3].on_key_press = on_enter([&button] { button.set_focus(); });
}

void Frm_offtensetting_two::Text5_0_Change() {
  if (showing_) return;
  static constexpr NumberRange kSlideRange{1, 999, "取值范围1-999之间", 1500, "1"};
  // Typing 5 sets the bar to 995; VScrol1_Change turns that back into "5", finds the box already
  // holds it and writes nothing, which ends the exchange. When check_number_box returns nothing
  // the bar is left alone.
  if (const auto slide = check_number_box(s_, Text5[0], kSlideRange)) VScrol1.set_value(1000 - *slide);
  enable_entries();
}

void Frm_offtensetting_two::VScrol1_Change() {
  const std::string page = std::to_string(1000 - VScrol1.value());
  if (Text5[0].text() != page) Text5[0].set_text(page);
}

void Frm_offtensetting_two::Check2_Click() {
  Text5[1].set_text("");
  const bool every = Check2.value() == 1;
  Command8[1].set_enabled(!every);
  Text5[1].set_enabled(!every);
  Label3[1].set_enabled(!every);
  enable_entries();
}

void Frm_offtensetting_two::Command8_Click(int index) {
  const std::vector<std::string> chosen = file_dialog(s_, false, "导入文件名称", kPresentations);
  if (chosen.empty()) {
    s_.toolkit().message_boxes().show("没有选择文件。", forms::kQuestion, "Zorvia");
    // Only the special-file box is locked by a pick, so only there does cancelling unlock it for
    // typing.
    if (index == 0) {
      picked_files_ = false;
      Text2[1].set_locked(false);
    }
    return;
  }
  if (index == 1 && chosen.size() > 1) {
    timed_message(s_, "二次计时请只选择一个文件", 800);
    return;
  }
  std::vector<std::string> names;
  for (const std::string& path : chosen) names.push_back(file_name_of(path));
  // The names are kept joined by "\": a name holding one would split.
  if (std::any_of(names.begin(), names.end(),
                  [](const std::string& n) { return n.find('\\') != std::string::npos; })) {
    timed_message(s_, kNoBackslashInName, 1500);
    return;
  }
  if (index == 1) {
    Text5[1].set_text(names.front());
    return;
  }
  std::string joined;
  // Two picks give "a.ppt\b.ppt"; the box is then locked so that typing cannot alter the joined
  // names.
  for (std::size_t i = 0; i < names.size(); ++i) joined += (i > 0 ? "\\" : "") + names[i];
  Text2[1].set_text(joined);
  picked_files_ = true;
  Text2[1].set_locked(true);
}

// ---- tabs -----------------------------------------------------------------------

void Frm_offtensetting_two::Image1_Click(int index) {
  for (int i = 0; i < 3; ++i) {
    Image1[i].move(Image1[i].left(), kFaceTop, Image1[i].width(), kFaceHeight);
    Image1[i].set_picture(main_.Image3[1].picture());
  }
  Image1[index].move(Image1[index].left(), kChosenTop, Image1[index].width(), kChosenHeight);
  Image1[index].set_picture(main_.Image3[3].picture());
  for (int i = 1; i <= 3; ++i) Picture1[i].set_visible(false);
  // The library must have the current texts and selection before the lines below overwrite some of
  // them; show_model writes the library's fields back to the controls, and what was not taken
  // would be lost.
  take_view();
  if (LibraryList* current = library_.current_list == "List1"   ? &library_.List1
                             : library_.current_list == "List2" ? &library_.List2
                             : library_.current_list == "List3" ? &library_.List3
                                                                : nullptr) {
    // current_row is a text holding a row index from 0. The selection is cleared only when that
    // row exists: in a list of 5, row 4 passes and row 5 does not.
    const int row = static_cast<int>(platform::convert::leading_number(library_.current_row));
    if (row + 1 <= static_cast<int>(current->size())) current->selected.assign(current->size(), false);
  }
  tab_ = index;
  Picture1[index + 1].set_visible(true);
  // Each tab starts its number field anew, tabs 0 and 1 with one more than their list's length.
  // Tab 0 keeps its other entries, the other two tabs clear theirs.
  if (index == 0) {
    library_.Text1[0] = std::to_string(library_.List1.size() + 1);
  } else if (index == 1) {
    library_.Text2[0] = std::to_string(library_.List2.size() + 1);
    for (int i = 1; i < 4; ++i) library_.Text2[i].clear();
  } else {
    library_.Text5[0] = "1";
    for (int i = 1; i < 4; ++i) library_.Text5[i].clear();
  }
  Picture3.set_visible(index != 2);
  Picture4.set_visible(index == 2);
  List2.set_visible(index != 2);
  List3.set_visible(index == 2);
  Label4.set_caption(index == 2 ? "二次计时文件名及对应时钟名称" : "特殊计时文件名及对应时钟名称");
  Label4.set_fore_color(index == 2 ? kBlue : kRed);
  // Cleared only after the block above has used it; until it is set again, on_current_list gives
  // no list the focus.
  library_.current_list.clear();
  show_model();
  if (index == 2) {
    VScrol1.set_value(999);
    // Combo1_Click returns while the flag is set, so emptying and refilling store nothing. The
    // flag is cleared before the last choice, which has to reach the handler.
    showing_ = true;
    Combo1.clear();
    for (const char* item : {"转正计时", "超时跳转", "转下阶段"}) Combo1.add_item(item);
    // Choosing stores the choice back, so a value out of range is mended.
    Combo1.set_list_index(-1);
    showing_ = false;
    Combo1.set_list_index(library_.second_record());
  }
  if (index == 0) Text1[1].set_focus();
  if (index == 1) Command8[0].set_focus();
  if (index == 2 && Command8[1].enabled()) Command8[1].set_focus();
}

void Frm_offtensetting_two::tab_marks(int hovered) {
  for (int i = 0; i < 3; ++i) {
    // A height of 375 marks a tab that is not chosen. These get the resting picture first, so the
    // highlight leaves the tab the mouse came from; -1 highlights none.
    if (Image1[i].height() == kFaceHeight) Image1[i].set_picture(main_.Image3[1].picture());
  }
  if (hovered >= 0 && Image1[hovered].height() == kFaceHeight) {
    Image1[hovered].set_picture(main_.Image3[2].picture());
  }
}

void Frm_offtensetting_two::Combo1_Click() {
  if (showing_ || Combo1.list_index() < 0) return;
  library_.Combo1_Click(Combo1.list_index());
}

// ---- search, lists, export, help ------------------------------------------------------

void Frm_offtensetting_two::Check1_Click() {
  if (showing_) return;
  place_focus_frame(Shape4, Text4);
  const bool ticked = Check1.value() == 1;
  act([this, ticked] { library_.Check1_Click(ticked); });
}

void Frm_offtensetting_two::Cmd_load_Click() {
  std::optional<platform::database::Row> row;
  act([this, &row] { row = library_.Cmd_load_Click(tab_); });
  // No row means there is nothing to apply, and on_apply may be unset, so both are tested before
  // the call.
  if (row && on_apply) on_apply(*row);
  // A step that ended with its message leaves the focus where it was.
  const std::string& taken = tab_ == 1 ? library_.Text2[2] : library_.Text5[2];
  // taken matters for tabs 1 and 2 only; there a filled clock name moves the focus back to List1
  // although no row came back.
  if (row || (tab_ != 0 && !taken.empty())) List1.set_focus();
}

void Frm_offtensetting_two::list_mouse_down(int list, int button) {
  if (button != 2) return;
  // Noted before the menu opens, because out_Click passes no list to export_rows.
  library_.current_list = "List" + std::to_string(list);
  popup_menu(ppt_out);
}

void Frm_offtensetting_two::out_Click() {
  auto& boxes = s_.toolkit().message_boxes();
  const auto rows = library_.export_rows();
  if (!rows) {
    boxes.show("操作系统是精简版本，不支持本功能", forms::kOkOnly, "Zorvia");
    return;
  }
  // The first row holds the headers, so one row means no records; the test also makes the access
  // to row 0 below valid.
  if (rows->size() <= 1) {
    timed_message(s_, "没有记录可导出", 800);
    return;
  }
  ExportSheet sheet(0, (*rows)[0].size());
  for (const auto& r : *rows) sheet.add_row(r);
  export_to_excel(s_, "sheet1", sheet);
}

void Frm_offtensetting_two::Lab_help_Click() {
  static const char* const topics[3] = {"4.6、特殊计时.htm", "4.6、特殊计时.htm#_4.6.2、特殊文件",
                                        "4.6、特殊计时.htm#_4.6.3、二次计时"};
  int k = 0;
  for (int i = 0; i < 3; ++i) {
    // Picks the help topic by the visible panel and stays at the first one when none is visible.
    if (Picture1[i + 1].visible()) {
      k = i;
      break;
    }
  }
  open_help_topic(s_, topics[k]);
}

}  // namespace settings
