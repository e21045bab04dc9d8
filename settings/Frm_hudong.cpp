/*
 * Lets the user edit five countdown presets and one shared display setting, and stores them in
 * five numbered sections of one file. The controls sit in flat arrays where preset k owns indexes
 * 4k to 4k + 3, and loading, enabling, checking and saving rely on that arithmetic. Form_Load
 * turns the stored texts into control values; hd_apply goes the other way, first checking that the
 * offered durations rise, then writing and reading back. A save closes the page only when the
 * values read back as written and the reload flag was reported as made; otherwise the page stays
 * open with the entries.
 */
#include "settings/Frm_hudong.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "platform/forms/font_list.h"
#include "settings/Frm_about.h"
#include "settings/Frm_set_center.h"
#include "settings/settings_entry.h"
#include "settings/simple_page_rules.h"

namespace settings {

namespace forms = platform::forms;
namespace convert = platform::convert;

namespace {

constexpr forms::Color kWhite = 0x00FFFFFF;
constexpr std::array<const char*, 5> kNames = {"互动一", "互动二", "互动三", "互动四", "互动五"};

std::string section_of(int n) { return "hudongset" + std::to_string(n); }

// The fields of a duration text "h:mm:ss".
std::vector<std::string> time_fields(std::string_view text) {
  // Splits at each colon, so "0:01:00" gives "0", "01" and "00". An empty text gives one empty
  // field, so the result holds at least one.
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const auto cut = text.find(':', start);
    fields.emplace_back(text.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
    if (cut == std::string_view::npos) return fields;
    start = cut + 1;
  }
}

// A number as plain decimal text: whole numbers without a fraction.
std::string number_text(double v) {
  if (std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// The whole-number part without sign; nothing when it does not fit.
std::optional<std::int32_t> unsigned_whole(std::string_view text) {
  // The sign is dropped before the fraction, so "-7.9" becomes 7 and not 8; callers supply their
  // own fallback for a number out of range.
  return convert::to_int32(std::floor(std::fabs(convert::leading_number(text))));
}

void place(forms::Control& c, double left, double top, double width, double height = 300) {
  c.move(left, top, width, height);
}

}  // namespace

// Runs layout before any handler is attached, so placing and captioning the controls calls none of
// this form's handlers.
Frm_hudong::Frm_hudong(Frm_set_center& main) : Form(main.toolkit(), "Frm_hudong"), main_(main), s_(main.services()) {
  layout();
  for (int i = 0; i <= 20; ++i) Check1[i].on_click = [this, i] { Check1_Click(i); };
  for (int k = 0; k <= 4; ++k) {
    for (int j = 0; j <= 2; ++j) {
      const int i = 4 * k + j;
      Text1[i].on_key_press = [](int& key) { digit_key_filter(key); };
      Text1[i].on_change = [this, i] { Text1_Change(i); };
    }
    Command1[k].on_click = [this, k] { Command1_Click(k); };
    refuse_backslash(s_, Text1[4 * k + 3]);
  }
  for (int i = 0; i <= 1; ++i) Option1[i].on_click = [this, i] { Option1_Click(i); };
  Cmd_OK.on_click = [this] { hd_apply(); };
  Cmd_exit.on_click = [this] { leave(); };
  Lab_help.on_click = [this] { open_help_topic(s_, "4.7、互动计时.htm"); };
  on_mouse_move = [this](int, int, double, double) { main_.clear_panel_highlight(); };
  on_load = [this] { Form_Load(); };
}

void Frm_hudong::layout() {
  set_caption("互动计时");
  set_border_style(forms::BorderStyle::None);
  set_back_color(kWhite);
  move(0, 0, 7147, 7545);
  for (int k = 0; k <= 4; ++k) {
    // Each preset takes a band 1000 high: for k = 2 the heading is at 2200, the first row at 2500
    // and the second at 2850.
    const double y = 200 + k * 1000;
    auto& heading = Label1[k + 1];
    heading.set_caption(kNames[static_cast<std::size_t>(k)]);
    heading.set_back_style(0);
    heading.set_font_bold(true);
    heading.set_fore_color(0x00C00000);
    place(heading, 360, y, 1200);
    const double row1 = y + 300;
    const double row2 = y + 650;
    place(Check1[4 * k], 360, row1, 1400);
    Check1[4 * k].set_caption("倒计时时长");
    place(Text1[4 * k], 1800, row1 - 30, 500, 330);
    place(Label2[3 * k], 2340, row1, 300);
    Label2[3 * k].set_caption("分");
    place(Text1[4 * k + 1], 2660, row1 - 30, 500, 330);
    place(Label2[3 * k + 1], 3200, row1, 300);
    Label2[3 * k + 1].set_caption("秒");
    place(Check1[4 * k + 1], 3700, row1, 2200);
    Check1[4 * k + 1].set_caption("运行自动倒计时");
    place(Check1[4 * k + 2], 360, row2, 700);
    Check1[4 * k + 2].set_caption("余");
    place(Text1[4 * k + 2], 1080, row2 - 30, 500, 330);
    place(Label2[3 * k + 2], 1620, row2, 1700);
    Label2[3 * k + 2].set_caption("秒提醒    声音");
    place(Check1[4 * k + 3], 3340, row2, 300);
    place(Text1[4 * k + 3], 3700, row2 - 30, 2000, 330);
    place(Command1[k], 5740, row2 - 30, 400, 330);
    Command1[k].set_caption("..");
  }
  for (int i = 0; i <= 14; ++i) Label2[i].set_back_style(0);
  for (int i = 0; i <= 20; ++i) Check1[i].set_back_color(kWhite);
  Label1[0].set_caption("显示设置");
  Label1[0].set_back_style(0);
  Label1[0].set_font_bold(true);
  Label1[0].set_fore_color(0x00C00000);
  place(Label1[0], 360, 5250, 1200);
  const std::array<const char*, 3> list_labels = {"时钟字体", "大小", "颜色"};
  const std::array<double, 3> label_x = {360, 3000, 4500};
  for (int i = 1; i <= 3; ++i) {
    Label3[i].set_caption(list_labels[static_cast<std::size_t>(i - 1)]);
    Label3[i].set_back_style(0);
    place(Label3[i], label_x[static_cast<std::size_t>(i - 1)], 5620, 900);
  }
  for (forms::ComboBox* list : {&Combo1, &Combo2, &Combo3}) list->set_style(2);
  place(Combo1, 1260, 5580, 1600, 330);
  place(Combo2, 3500, 5580, 900, 330);
  place(Combo3, 5000, 5580, 1100, 330);
  place(Check1[20], 360, 6050, 1400);
  Check1[20].set_caption("提醒闪烁");
  Option1[0].set_caption("全选");
  Option1[1].set_caption("全不选");
  place(Option1[0], 2000, 6050, 900);
  place(Option1[1], 3000, 6050, 1100);
  for (int i = 0; i <= 1; ++i) Option1[i].set_back_color(kWhite);
  Lab_help.set_caption("帮助");
  Lab_help.set_back_style(0);
  Lab_help.set_fore_color(0x00C00000);
  Lab_help.set_mouse_pointer(forms::Control::Pointer::hand);
  place(Lab_help, 420, 6700, 600);
  Cmd_OK.set_caption("应用");
  place(Cmd_OK, 4560, 6600, 1200, 400);
  Cmd_exit.set_caption("关闭");
  place(Cmd_exit, 5880, 6600, 1200, 400);
  Shape1.for_each([](forms::Shape& shape) { shape.set_border_color(0x00E0C090); });
}

// Fills the rows section by section, then the shared controls. font_select and last_check are
// overwritten on each pass, so the values of hudongset5 decide the font, size, colour and blinking
// for the page; hd_apply writes the same shared values to all five sections.
void Frm_hudong::Form_Load() {
  std::string font_select;
  std::string last_check;
  for (int n = 1; n <= 5; ++n) {
    const std::string section = section_of(n);
    const auto read = [&](const char* key, const std::string& fallback) {
      return trim_blanks(common::ini_access(s_, "readpart", common::kTimeData, section, key, fallback));
    };
    // The fallback durations grow with the number, from "0:01:00" to "0:05:00", so they satisfy
    // the rising order that hd_apply demands.
    const std::string sname = read("sname", "0:0" + std::to_string(n) + ":00");
    // One character a switch: the first four are the preset's own boxes and the fifth is the
    // shared Check1(20). "01011" means not offered, starting by itself, no reminder, sound on,
    // blinking on.
    const std::string check = read("checkvalue", "01011");
    const std::string ttime = read("Ttime", "5");
    font_select = read("Fontselect", "Trebuchet MS\\200\\4");
    const std::string sound = read("soundname", "alarm.wav");
    last_check = check;
    const int k = n - 1;
    for (int j = 0; j <= 3; ++j) {
      const std::size_t at = static_cast<std::size_t>(j);
      // A text that is too short, or a character other than 0 and 1, leaves that box as it was.
      if (at < check.size() && (check[at] == '0' || check[at] == '1')) Check1[4 * k + j].set_value(check[at] - '0');
    }
    const auto fields = time_fields(sname);
    // The hours field is skipped: "0:07:05" fills the minutes with 7 and the seconds with 5. With
    // fewer than three fields both boxes keep what they had.
    if (fields.size() >= 3) {
      Text1[4 * k].set_text(number_text(convert::leading_number(fields[1])));
      Text1[4 * k + 1].set_text(number_text(convert::leading_number(fields[2])));
    }
    Text1[4 * k + 2].set_text(number_text(convert::leading_number(ttime)));
    Text1[4 * k + 3].set_text(sound);
  }

  add_face_fonts(s_, Combo1);
  for (int size = 100; size <= 400; size += 10) Combo2.add_item(std::to_string(size));
  for (const std::string& name : color_names()) Combo3.add_item(name);
  // Picks the first entry before the stored values are tried, so a size or colour part that is
  // absent still leaves a selection.
  for (forms::ComboBox* list : {&Combo1, &Combo2, &Combo3}) (void)list->set_list_index(0);

  // The stored text is font, size and colour index joined by backslashes, as hd_apply builds it:
  // "Trebuchet MS\200\4" selects size 200 and colour index 4. The first part is read without a
  // size test, so split_parts must return at least one.
  const auto parts = split_parts(font_select);
  if (!Combo1.set_text(forms::font_entry_of(parts[0]))) (void)Combo1.set_text(forms::kFallbackFaceFont);
  if (parts.size() > 1) {
    if (const auto size = unsigned_whole(parts[1])) (void)Combo2.set_text(std::to_string(*size));
  }
  if (parts.size() > 2) {
    if (const auto colour = unsigned_whole(parts[2])) (void)Combo3.set_list_index(*colour);
  }
  if (last_check.size() >= 5 && (last_check[4] == '0' || last_check[4] == '1')) {
    Check1[20].set_value(last_check[4] - '0');
  }

  for (int i : {0, 4, 8, 12, 16}) Check1_Click(i);
  for (int i = 0; i <= 19; ++i) place_focus_frame(Shape1[i], Text1[i]);
}

void Frm_hudong::Check1_Click(int index) {
  // 20 is divisible by 4 but leads no preset; without the second test k would be 5, and Text1 and
  // Command1 have no elements for that.
  if (index % 4 != 0 || index >= 20) return;
  const int k = index / 4;
  const bool on = Check1[index].value() > 0;
  for (int j = 1; j <= 3; ++j) Check1[index + j].set_enabled(on);
  for (int j = 0; j <= 3; ++j) Text1[index + j].set_enabled(on);
  Command1[k].set_enabled(on);
}

// Index 0 ticks everything and index 1 unticks it; the second loop then ticks the start-by-itself
// box of each preset again, so that switch ends up ticked either way.
void Frm_hudong::Option1_Click(int index) {
  const int value = index == 0 ? 1 : 0;
  for (int i = 0; i <= 20; ++i) Check1[i].set_value(value);
  for (int i : {1, 5, 9, 13, 17}) Check1[i].set_value(1);
}

// Keeps a number box at a whole number from 0 to 59 while it is typed in. Text that is no number
// and values out of range become "0", the latter with a message; accepted text is rewritten in
// plain form, so "07" turns into "7".
void Frm_hudong::Text1_Change(int index) {
  forms::TextBox& box = Text1[index];
  const auto number = whole_number(box.text());
  if (!number) {
    box.set_text("0");
    return;
  }
  if (*number > 59 || *number < 0) {
    timed_message(s_, "取值范围0-59之间", 1000);
    box.set_text("0");
    return;
  }
  box.set_text(std::to_string(static_cast<int>(std::floor(*number))));
}

// The box is emptied before the dialog opens. A placed file fills it with its name, and a name
// holding a backslash brings the previous text back; after the other outcomes it stays empty.
void Frm_hudong::Command1_Click(int row) {
  forms::TextBox& box = Text1[4 * row + 3];
  const std::string previous = box.text();
  box.set_text("");
  const Picked pick = pick_into_folder(s_, "声音文件(*.wav),*.mp3|*.wav;*.mp3", "sounds");
  switch (pick.outcome) {
    case Pick::cancelled:
      page_message(s_, "没有选择文件", forms::kInformation | forms::kOkOnly);
      return;
    case Pick::several:
      timed_message(s_, "请只选择一个文件", 800);
      return;
    case Pick::failed:
      timed_message(s_, "没有进行选择", 800);
      return;
    case Pick::backslash:
      box.set_text(previous);
      timed_message(s_, kNoBackslashInName, 1500);
      return;
    case Pick::skipped:
      return;
    case Pick::placed:
      box.set_text(pick.name);
      return;
  }
}

std::vector<platform::profile::Edit> Frm_hudong::hd_edits(int n, const std::string& sname,
                                                          const std::string& checkvalue, std::int16_t ttime,
                                                          const std::string& fontselect,
                                                          const std::string& soundname) {
  using platform::profile::Edit;
  const std::string section = section_of(n);
  return {Edit::set(section, "id", std::to_string(n)),      Edit::set(section, "sname", sname),
          Edit::set(section, "checkvalue", checkvalue),     Edit::set(section, "Ttime", std::to_string(ttime)),
          Edit::set(section, "Fontselect", fontselect),     Edit::set(section, "soundname", soundname)};
}

void Frm_hudong::hd_save(int n, const std::string& sname, const std::string& checkvalue, std::int16_t ttime,
                         const std::string& fontselect, const std::string& soundname) {
  const auto edits = hd_edits(n, sname, checkvalue, ttime, fontselect, soundname);
  (void)s_.profile().apply(s_.install_file(common::kTimeData), edits);
}

bool Frm_hudong::hd_verify(int n, const std::string& sname, const std::string& checkvalue, std::int16_t ttime,
                           const std::string& fontselect, const std::string& soundname) {
  const std::string section = section_of(n);
  const auto read = [&](const char* key, const std::string& fallback) {
    return trim_blanks(common::ini_access(s_, "readpart", common::kTimeData, section, key, fallback));
  };
  // Compared as a number, so "05" in the file would equal 5; a text that yields no number fails
  // the check.
  const auto stored_ttime = whole_number(read("Ttime", ""));
  return read("id", std::to_string(n)) == std::to_string(n) && read("sname", "") == sname &&
         read("checkvalue", "") == checkvalue && read("Fontselect", "") == fontselect &&
         read("soundname", "") == soundname && stored_ttime && *stored_ttime == ttime;
}

void Frm_hudong::hd_apply() {
  std::array<std::int32_t, 5> minutes{};
  std::array<std::int32_t, 5> seconds{};
  std::array<std::int32_t, 5> length{};
  for (int k = 0; k <= 4; ++k) {
    // An unreadable or oversized number counts as 0; 2 minutes and 30 seconds give a length of
    // 150.
    minutes[k] = unsigned_whole(Text1[4 * k].text()).value_or(0);
    seconds[k] = unsigned_whole(Text1[4 * k + 1].text()).value_or(0);
    length[k] = minutes[k] * 60 + seconds[k];
  }
  std::vector<int> offered;
  for (int k = 0; k <= 4; ++k) {
    if (Check1[4 * k].value() == 1) offered.push_back(k);
  }
  bool refused = false;
  // Comparing neighbours among the offered presets is enough, since each must be strictly longer
  // than the one before. With presets 1, 3 and 5 offered at 60, 180 and 120 seconds, the second
  // pair is refused; equal lengths are refused too. Presets not offered are ignored, and testing i
  // + 1 keeps the bound right when the list is empty.
  for (std::size_t i = 0; i + 1 < offered.size(); ++i) {
    const int a = offered[i];
    const int b = offered[i + 1];
    if (length[b] <= length[a]) {
      timed_message(s_,
                    std::string(kNames[a]) + "设定时长\r\r要比" + kNames[b] + "时长\r\r短，请修改再保存", 1300);
      refused = true;
    }
  }
  if (refused) return;

  const std::string font_select = forms::stored_font_of(Combo1.text()) + "\\" + Combo2.text() + "\\" +
                                  std::to_string(stored_index(Combo3));
  struct Preset {
    std::string sname;
    std::string check;
    std::int16_t ttime;
    std::string sound;
  };
  std::array<Preset, 5> presets;
  std::vector<platform::profile::Edit> edits;
  for (int k = 0; k <= 4; ++k) {
    Preset& p = presets[static_cast<std::size_t>(k)];
    // Appends one digit a box in the order Form_Load reads by position; offered, starting by
    // itself, no reminder, with sound and blinking gives "11011".
    for (int j = 0; j <= 3; ++j) p.check += std::to_string(Check1[4 * k + j].value());
    p.check += std::to_string(Check1[20].value());
    p.ttime = convert::to_int16(convert::leading_number(Text1[4 * k + 2].text())).value_or(0);
    char sname[32];
    // The hours are fixed at 0 and the other fields padded to two digits: 7 minutes 5 seconds
    // becomes "0:07:05", which time_fields splits into three.
    std::snprintf(sname, sizeof sname, "0:%02d:%02d", minutes[k], seconds[k]);
    p.sname = sname;
    // The reader trims blanks, so the name is stored trimmed and compared so.
    p.sound = trim_blanks(Text1[4 * k + 3].text());
    const auto section = hd_edits(k + 1, p.sname, p.check, p.ttime, font_select, p.sound);
    edits.insert(edits.end(), section.begin(), section.end());
  }
  // The clock reloads the timers when it sees the flag.
  ReloadAnnouncement flag(s_, "hd_change");
  // The five presets are one setting: stored in one replacement of the file,
  // so an interrupted save leaves all of them old or all new. Whether it took
  // is told by reading them back.
  const std::filesystem::path file = s_.install_file(common::kTimeData);
  if (!s_.profile().apply(file, edits)) {
    // Nothing of the file changed: the page stays open with the entries.
    report_unwritable(s_, file, "interactive timers", "the file was not replaced");
    return;
  }
  for (int k = 0; k <= 4; ++k) {
    const Preset& p = presets[static_cast<std::size_t>(k)];
    if (!hd_verify(k + 1, p.sname, p.check, p.ttime, font_select, p.sound)) {
      // Not stored: the page stays open with the user's entries and the
      // clock is not told to reload.
      page_message(s_, "账户权限限制，仅能调用，设置需管理员权限", forms::kInformation | forms::kOkOnly);
      return;
    }
  }
  if (!report_store(s_, flag.made())) return;
  leave();
}

void Frm_hudong::leave() {
  main_.about().set_focus();
  unload();
}

}  // namespace settings
