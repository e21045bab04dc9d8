/*
 * Builds the options page and keeps its six mode switches in step with the registry. Loading the
 * page sizes it for WPS and fills the boxes through read_switches; a click then stores all six
 * values at once and settles which modes exclude each other. Registry reads and writes try the
 * shell route first and fall back to direct access. Frame2's enabled state is the shared guard:
 * the constructor turns it off, and clicks are ignored until the first read has filled the boxes.
 * The page also runs the update check, the links and the hover effects, and passes closing on to
 * the main form.
 */
#include "common/setting_flags.h"
#include "settings/Frm_about.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "common/fun_ml.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "settings/Frm_set_center.h"
#include "settings/fun_ml.h"
#include "settings/menu_ml.h"
#include "settings/mod_Setting.h"
#include "settings/ppt_open_check.h"
#include "settings/zhucebiao.h"

namespace settings {

namespace forms = platform::forms;
using common::kHkcu;
using common::kVelmora;
using common::REG_DWORD;
using common::REG_SZ;
using common::RegOps;

namespace {

// The order matches the Check1 indexes, so box i is stored under entry i. Entry 0 is a text of
// flags, the other five are numbers; code that holds only those five in an array reads name i + 1
// for element i.
constexpr std::array<const char*, 6> kSwitchNames = {"checkvalue", "meeting", "AImode",
                                                     "handmode",   "HideTaskbar", "wpsmbopen"};
// Shown by read_switches when the stored text has 24 characters or fewer. It only fills the boxes
// and is not written back from there.
constexpr const char* kDisplayCheckvalue = "11110000011011101111111110";
// A set top bit selects a system colour by its index; without it the value is a plain colour with
// red in the lowest byte, as in kRed.
constexpr forms::Color kLinkColor = 0x8000000Du;   // highlight
constexpr forms::Color kNoteLinkColor = 0x80000012u;  // button text
constexpr forms::Color kRed = 0x000000FFu;

// The shell functions take root, key and value name as one path, unlike reg_read, which takes them
// separately.
std::string velmora(std::string_view name) { return "HKEY_CURRENT_USER\\Velmora\\" + std::string(name); }

// The leading number of a stored value's text, as a 16-bit number.
std::int16_t leading16(platform::registry::Registry& r, std::string_view name) {
  // Text that gives no number within the 16-bit range ends as 0, which the boxes show as not
  // ticked.
  std::string t = common::value_text(common::reg_read(r, kHkcu, kVelmora, name));
  return platform::convert::to_int16(platform::convert::leading_number(trim_line_end(t))).value_or(0);
}

// The characters 13 to 16 of a text (counted as characters, not bytes).
std::string characters_13_to_16(const std::string& text) {
  // i counts bytes and n counts characters. With twelve three-byte characters before "12.5", start
  // becomes 36, i ends at 40 and the result is "12.5". Fewer than 13 characters leave start unset
  // and give an empty text; 13 to 15 give a shorter one.
  std::size_t i = 0, n = 0, start = std::string::npos;
  std::string out;
  while (i < text.size() && n < 16) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The first byte of a UTF-8 character tells its length, so a Chinese character advances i by
    // three bytes but n by one.
    const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (++n == 13) start = i;
    i += len;
  }
  if (start != std::string::npos) out = text.substr(start, i - start);
  return out;
}

}  // namespace

Frm_about::Frm_about(Frm_set_center& main) : Form(main.toolkit(), "Frm_about"), main_(main), s_(main.services()) {
  set_caption("说明" + version_text(program_version_tenths()));
  set_border_style(forms::BorderStyle::None);
  set_back_color(0x00FFFFFFu);
  move(0, 0, 7147, 7545);

  Label12.set_caption("说明");
  Label12.set_font_size(14);
  Label12.set_font_bold(true);
  Label12.set_back_style(0);
  Label12.move(360, 240, 1500, 420);

  Frame1.move(240, 720, 6660, 2520);
  Frame1.set_back_color(0x00FFFFFFu);
  const std::array<const char*, 5> notes = {"PPT演示计时使用须知：", "一.标准版支持32位PPT,必须是完整版Office",
                                            "二.标准版支持WPS，不用安装VSTO版", "三.VSTO版支持07及更高版本32/64位PPT版本",
                                            "五.应急模式：支持绿色版、精简版和无权限安装程序各种情况PPT计时"};
  const std::array<double, 5> note_tops = {150, 480, 780, 1080, 1680};
  for (int i = 0; i < 5; ++i) {
    Label2[i].set_caption(notes[static_cast<std::size_t>(i)]);
    Label2[i].set_back_style(0);
    Label2[i].move(150, note_tops[static_cast<std::size_t>(i)], 6000, 300);
  }
  Label2[0].set_font_bold(true);
  const std::array<const char*, 5> links = {"四.VSTO版本首次使用需安装net程序", "VSTO支持程序下载", "六.帮助文件",
                                            "使用实例下载", "操作动画链接"};
  const std::array<std::array<double, 2>, 5> link_places = {{{150, 1380}, {3900, 1380}, {150, 1980}, {1800, 1980}, {3600, 1980}}};
  for (int i = 0; i < 5; ++i) {
    auto& l = Label8[i];
    l.set_caption(links[static_cast<std::size_t>(i)]);
    l.set_back_style(0);
    l.set_auto_size(true);
    l.move(link_places[static_cast<std::size_t>(i)][0], link_places[static_cast<std::size_t>(i)][1]);
    // The first entry takes the colour of a note although it can be clicked too; the reset in
    // Frame1's mouse handler must make the same distinction.
    l.set_fore_color(i == 0 ? kNoteLinkColor : kLinkColor);
    l.on_click = [this, i] { Label8_Click(i); };
    l.set_mouse_pointer(forms::Control::Pointer::hand);
    l.on_mouse_move = [this, i](int, int, double, double) { hover_link(i); };
  }
  // The pointer reaches the frame itself only after leaving a link, so this undoes whatever
  // hover_link did, for all five since the last one is not remembered.
  Frame1.on_mouse_move = [this](int, int, double, double) {
    for (int i = 0; i < 5; ++i) {
      Label8[i].set_fore_color(i == 0 ? kNoteLinkColor : kLinkColor);
      auto f = Label8[i].font();
      f.underline = false;
      Label8[i].set_font(f);
    }
  };

  Frame2.move(240, 3480, 6660, 390);
  Frame2.set_back_color(0x00FFFFFFu);
  const std::array<const char*, 6> switches = {"启用计时", "会议模式", "智能计时", "应急模式", "自动隐藏任务栏",
                                               "启动WPS时不打开在线模板(打开空白文档)，重新打开WPS时生效"};
  for (int i = 0; i < 6; ++i) {
    auto& c = Check1[i];
    c.set_caption(switches[static_cast<std::size_t>(i)]);
    c.set_back_color(0x00FFFFFFu);
    // The first five boxes stand 1200 apart, from 60 to 4860, and the last is wider for its longer
    // caption. The WPS box goes on a second row that ends at 610, so it needs the taller frame
    // Form_Load sets.
    if (i < 5) c.move(60 + i * 1200, 60, i == 4 ? 1700 : 1150, 270);
    else c.move(60, 340, 6500, 270);
    c.on_click = [this, i] { Check1_Click(i); };
  }
  Shape2[0].move(180, 600, 6780, 2760);
  Shape2[1].move(180, 3420, 6780, 590);
  Shape2[2].move(5160, 5160, 1560, 1000);
  Shape2[2].set_visible(false);
  for (int i : {0, 1, 2}) Shape2[i].set_border_color(0x00C0C0C0u);

  Label5.set_caption("会议模式:选演示第二个PPT才计时;不选第一个PPT就计时");
  Label5.set_fore_color(kRed);
  Label5.set_back_style(0);
  Label5.move(360, 4080, 6300, 300);
  Label5.set_visible(false);
  Timer1.on_timer = [this] { hide_hint(); };

  Label15.set_caption("检查最新版本");
  Label15.set_fore_color(kLinkColor);
  Label15.set_back_style(0);
  Label15.set_auto_size(true);
  Label15.move(360, 4800);
  Label15.on_click = [this] { Label15_Click(); };
  Label15.set_mouse_pointer(forms::Control::Pointer::hand);

  Label10.set_caption("language");
  Label10.set_back_style(0);
  Label10.set_auto_size(true);
  Label10.move(5400, 4800);
  const std::array<const char*, 3> languages = {"简体中文", "English", "繁体中文"};
  for (int i = 0; i < 3; ++i) {
    Option1[i].set_caption(languages[static_cast<std::size_t>(i)]);
    Option1[i].set_back_color(0x00FFFFFFu);
    Option1[i].move(5280, 5220 + i * 300, 1300, 270);
    Option1[i].set_visible(false);
  }
  // Hovering reveals the language choices and their border; they stay until the pointer moves over
  // the bare form, where Form_MouseMove hides them.
  Label10.on_mouse_move = [this](int, int, double, double) {
    for (int i = 0; i < 3; ++i) Option1[i].set_visible(true);
    Shape2[2].set_visible(true);
  };

  // These two images are never shown. They hold the normal and the hover picture, which Image1
  // takes over as the pointer comes and goes.
  Image2[1].set_picture(forms::load_picture(s_.install_folder() / "resources" / "close.png"));
  Image2[2].set_picture(forms::load_picture(s_.install_folder() / "resources" / "close_hover.png"));
  Image2[1].set_visible(false);
  Image2[2].set_visible(false);
  Image1.set_stretch(true);
  Image1.move(6600, 120, 360, 360);
  Image1.on_click = [this] { main_.Frm_close(); };
  Image1.on_mouse_move = [this](int, int, double, double) { Image1.set_picture(Image2[2].picture()); };

  Lab_set.set_visible(false);
  // Must stay off until read_switches has set the boxes: a changed box raises its click, and
  // Check1_Click would otherwise store half-filled values over the saved ones.
  Frame2.set_enabled(false);
  on_load = [this] { Form_Load(); };
  on_activate = [this] { Form_Activate(); };
  on_mouse_move = [this](int, int, double, double) { Form_MouseMove(); };
}

void Frm_about::Form_Load() {
  reg_create_key(s_, kHkcu, "Velmora");
  // The WPS switch has a row of its own, shown only where WPS is installed.
  const bool wps = wps_version(s_);
  // The three measures belong together: frame, border and hint line all make room for the second
  // row, or close up when it is hidden.
  Frame2.set_height(wps ? 660 : 390);
  Shape2[1].set_height(wps ? 890 : 590);
  Label5.set_top(wps ? 4360 : 4080);
  Check1[5].set_visible(wps);
  read_switches();

  // The 64-bit edition's entry names what its next click does.
  auto& r = s_.registry();
  std::string manifest;
  std::int16_t load_behavior = 0;
  const char* key = "Software\\Microsoft\\Office\\PowerPoint\\Addins\\Quorin64";
  const auto m = r.shell_read(std::string("HKEY_CURRENT_USER\\") + key + "\\Manifest");
  const auto lb = r.shell_read(std::string("HKEY_CURRENT_USER\\") + key + "\\LoadBehavior");
  std::optional<std::int16_t> lb_number;
  if (lb) lb_number = platform::convert::to_int16(platform::convert::leading_number(common::value_text(*lb)));
  // Both values must come from the same route. If either is missing, or LoadBehavior is no 16-bit
  // number, both are read again directly.
  if (m && lb_number) {
    manifest = common::value_text(*m);
    load_behavior = *lb_number;
  } else {
    manifest = common::value_text(common::reg_read(r, kHkcu, key, "Manifest"));
    trim_line_end(manifest);
    std::string t = common::value_text(common::reg_read(r, kHkcu, key, "LoadBehavior"));
    load_behavior = platform::convert::to_int16(platform::convert::leading_number(trim_line_end(t))).value_or(0);
  }
  // Uninstalling is offered only with a manifest present and LoadBehavior at 3, the Office value
  // for an add-in loaded at startup. A manifest with LoadBehavior 2 still offers installing.
  main_.Label1[12].set_caption(!manifest.empty() && load_behavior == 3 ? "卸载VSTO版" : "安装VSTO版");
  Image1.set_picture(Image2[1].picture());
}

// Reads again on each activation, so values changed while the page was in the background show up.
void Frm_about::Form_Activate() { read_switches(); }

void Frm_about::read_switches() {
  auto& r = s_.registry();
  std::string checkvalue;
  std::array<std::int16_t, 5> modes{};  // meeting, AImode, handmode, HideTaskbar, wpsmbopen
  // The names are shifted by one against modes, because entry 0 is the text read just before.
  const bool shell_ok = common::run_shell_path(r, [&](RegOps& ops) {
    ops.read_text(kVelmora, "checkvalue", checkvalue);
    for (std::size_t i = 0; i < modes.size(); ++i) ops.read_int16(kVelmora, kSwitchNames[i + 1], modes[i]);
  });
  if (!shell_ok) {
    std::string t = common::value_text(common::reg_read(r, kHkcu, kVelmora, "checkvalue"));
    checkvalue = trim_line_end(t);
    // More than 24 characters is the test for a usable text; Check1_Click applies the same limit
    // to its direct read.
    if (common::text_length(checkvalue) > 24) {
      for (std::size_t i = 0; i < modes.size(); ++i) modes[i] = leading16(r, kSwitchNames[i + 1]);
    } else {
      checkvalue = kDisplayCheckvalue;
      // The failed first attempt may have filled some of these, so they are cleared to go with the
      // default text.
      modes = {};
    }
  }
  const auto box = [](std::int16_t v) { return v != 0 ? 1 : 0; };
  Check1[0].set_value(common::SettingFlags(checkvalue).box(common::Check::time_limit).value_or(0));
  Check1[2].set_value(box(modes[1]));
  Check1[3].set_value(box(modes[2]));
  Check1[4].set_value(box(modes[3]));
  Check1[5].set_value(box(modes[4]));
  Check1[1].set_value(box(modes[0]));
  // Comes last so that the values set above during the first load return early from Check1_Click.
  Frame2.set_enabled(true);
}

// Replaces the main form's record as well as the stored values, so both hold the defaults
// afterwards. Check1_Click calls this when the stored text is too short, then reads the text
// again.
void Frm_about::reset_defaults() {
  main_.record = restore_defaults();
  // Nobody is shown this: the values that did not take are in the log.
  if (!settings::save_all_settings(s_, main_.record)) s_.log().error("restoring the default clock settings failed");
}

// Stores first and applies the mode rules afterwards. When a rule clears a box, that change raises
// a nested click, which stores the six values once more with the corrected state.
void Frm_about::Check1_Click(int index) {
  if (!Frame2.enabled()) return;
  auto& r = s_.registry();

  // The working `checkvalue`: its first flag is this page's, the rest stays.
  std::string working;
  bool read = false;
  if (const auto v = r.shell_read(velmora("checkvalue"))) {
    working = common::value_text(*v);
  } else {
    std::string t = common::value_text(common::reg_read(r, kHkcu, kVelmora, "checkvalue"));
    working = trim_line_end(t);
    if (common::text_length(working) <= 24) {
      reset_defaults();
      std::string again = common::value_text(common::reg_read(r, kHkcu, kVelmora, "checkvalue"));
      working = trim_line_end(again);
    } else {
      // Loading works on a copy, which replaces the main record only once it is complete. The
      // meeting and AImode members are carried over from the record in memory instead of the
      // loaded ones.
      ClockSettings scratch = main_.record;
      scratch.checkvalue = working;
      settings::load_all_settings(s_, scratch);
      working = scratch.checkvalue;
      scratch.meeting = main_.record.meeting;
      scratch.AImode = main_.record.AImode;
      main_.record = scratch;
    }
  }
  // An empty text must not reach the write below, where substr(1) would throw on it.
  read = !working.empty();

  // Only the first character is replaced: "0110" with box 0 ticked becomes "1110".
  const std::string first = Check1[0].value() ? "1" : "0";
  common::regfallback(s_, [&](RegOps& ops) {
    // Without a readable `checkvalue` only the five modes are stored.
    if (read) ops.write(kVelmora, "checkvalue", first + working.substr(1), REG_SZ);
    for (int i = 1; i <= 5; ++i) {
      ops.write(kVelmora, kSwitchNames[static_cast<std::size_t>(i)], std::int32_t{Check1[i].value()}, REG_DWORD);
    }
  });

  const bool ticked = Check1[index].value() == 1;
  switch (index) {
    case 1:
      if (!ticked) return hide_hint();
      // The emergency mode wins over the meeting mode, so the new tick is taken back.
      if (Check1[3].value()) {
        Check1[1].set_value(0);
        return show_hint("应急模式不支持会议计时，使用会议计时请先取消应急模式");
      }
      // The hint has to follow the change: clearing box 2 raises its own click, which hides the
      // hint line.
      Check1[2].set_value(0);
      return show_hint("会议模式:选中演示第二个PPT才计时;不选第一个PPT就计时");
    case 2:
      if (!ticked) return hide_hint();
      // The reverse of case 1 is a refusal: ticking meeting mode clears this box, but this box
      // does not clear meeting mode.
      if (Check1[1].value()) {
        Check1[2].set_value(0);
        return show_hint("会议模式不支持智能计时，智能计时请先取消会议模式");
      }
      return show_hint("选中:PPT不换按剩余时长继续计时，换按设置重新计时");
    case 3:
      if (!ticked) {
        hide_hint();
        // The values are left alone while a presentation is open, and removed only when none is.
        if (!is_presentation_open(s_)) delete_show_values();
        return;
      }
      // Cleared before the hint is shown, as its nested click hides the hint line.
      Check1[1].set_value(0);
      show_hint("普通计时，不支持会议模式等，不计时取消选中后退出");
      return start_clock();
    case 4:
      return ticked ? show_hint("选中：任务栏幻灯片演示时自动隐藏，退出演示自动显示") : hide_hint();
    case 5:
      // The switch itself is already stored above; this sets the matching options of WPS too.
      return write_wps_options(ticked);
    default:
      return;
  }
}

void Frm_about::show_hint(const char* text) {
  Label5.set_caption(text);
  Timer1.set_enabled(true);
  Label5.set_visible(true);
}

// Serves both an unticked box and the Timer1 tick. Stopping the timer here makes each hint a
// single run.
void Frm_about::hide_hint() {
  Timer1.set_enabled(false);
  Label5.set_visible(false);
}

void Frm_about::start_clock() {
  // A clock that already runs ends the new one itself.
  common::start_logged(s_, "tavrel");
}

// Removes only these named values; the six switches under the same key stay.
void Frm_about::delete_show_values() {
  common::regfallback(s_, [](RegOps& ops) {
    for (const char* name : {"clockopen", "timershow", "timerpause", "time", "exitpptpd", "pptname"}) {
      ops.remove(kVelmora, name);
    }
  });
}

// Blank and home are opposites: for a ticked box StartWithBlank is "1", StartWithHome "0" and
// StartWithType 0, the first two as texts and the last as a number.
void Frm_about::write_wps_options(bool blank) {
  constexpr std::string_view key = "Software\\kingsoft\\Office\\6.0\\common\\wpshomeoptions";
  auto& r = s_.registry();
  const std::string base = "HKEY_CURRENT_USER\\" + std::string(key) + "\\";
  // All three are written even when one fails.
  const bool blank_ok = r.shell_write(base + "StartWithBlank", std::string(blank ? "1" : "0"), "REG_SZ");
  const bool home_ok = r.shell_write(base + "StartWithHome", std::string(blank ? "0" : "1"), "REG_SZ");
  const bool type_ok = r.shell_write(base + "StartWithType", std::int32_t{blank ? 0 : 1}, "REG_DWORD");
  if (blank_ok && home_ok && type_ok) return;
  const struct {
    std::string_view name;
    platform::registry::Value value;
    std::int32_t type;
  } options[] = {{"StartWithBlank", std::string(blank ? "1" : "0"), REG_SZ},
                 {"StartWithHome", std::string(blank ? "0" : "1"), REG_SZ},
                 {"StartWithType", std::int32_t{blank ? 0 : 1}, REG_DWORD}};
  // One failure above sends all three through the direct route. Writing a value twice does no
  // harm, since it is the same value.
  for (const auto& option : options) {
    const std::int32_t status = common::reg_write(r, kHkcu, key, option.name, option.value, option.type);
    if (status != platform::registry::kSuccess) {
      s_.log().warning("WPS start option " + std::string(option.name) + " not written (status " +
                       std::to_string(status) + ")");
    }
  }
}

// Goes from a ping to the page's title to a number, and leaves with a message at the first step
// that fails.
void Frm_about::Label15_Click() {
  auto& boxes = toolkit().message_boxes();
  // The program version is kept in tenths: 53 becomes 5.3, comparable with the number in the
  // title.
  const double current = program_version_tenths() / 10.0;
  if (!ping_host(s_, probe_host(s_))) {
    boxes.timed_message("网络繁忙或未联网，请稍后再试", "Zorvia", 2000, forms::kQuestion);
    return;
  }
  const std::string url = config_setting(s_, kUpdateKey);
  platform::net::HttpRequest request;
  request.url = url;
  request.want_body = true;
  // With no address configured the request is skipped, and the empty response leaves at the title
  // check below. During a request the callback keeps the window answering and gives up once the
  // page is unloaded.
  const auto response = url.empty() ? platform::net::HttpResponse{} : s_.net().http_get(request, [this] {
    toolkit().do_events();
    return loaded();
  });
  const auto open = response.body.find("<title>");
  if (!response.ok || open == std::string::npos) {
    // A cancelled request stays silent, because the page that asked is gone.
    if (!response.cancelled) boxes.timed_message("网络繁忙，请稍后再试", "Zorvia", 3000, forms::kQuestion);
    return;
  }
  // Skips the seven characters of the opening tag. Without a closing tag the rest of the body
  // counts as title.
  const auto from = open + 7;
  const auto close = response.body.find("</title>", from);
  const std::string title = response.body.substr(from, close == std::string::npos ? std::string::npos : close - from);
  // Relies on the title carrying the version at its 13th character, and on no more than four
  // characters: "12.34" there would be read as 12.3.
  const double newest = platform::convert::leading_number(characters_13_to_16(title));
  if (newest > current) {
    char text[32];
    // The %g format drops trailing zeros, so 6.0 is announced as "6".
    std::snprintf(text, sizeof text, "%g", newest);
    boxes.timed_message(std::string("发现新版本") + text + "，请到官方网站下载更新", "程序更新提醒", 5000,
                        forms::kQuestion);
  } else {
    boxes.timed_message("已经是最新版本", "Zorvia", 3000, forms::kQuestion);
  }
}

// The cases follow the order of the link captions in the constructor. The addresses come from the
// configuration, except for entry 2, which opens the help.
void Frm_about::Label8_Click(int index) {
  switch (index) {
    case 0: return open_explorer(s_, config_setting(s_, "VSTO说明网址"));
    case 1: return open_explorer(s_, config_setting(s_, "VSTO下载网址"));
    case 2: return open_help(s_);
    case 3: return open_explorer(s_, config_setting(s_, "实例下载网址"));
    case 4: return open_explorer(s_, config_setting(s_, "操作动画网址"));
    default: return;
  }
}

void Frm_about::hover_link(int index) {
  Label8[index].set_fore_color(kRed);
  // The font is changed on a copy, so it takes effect only when set again.
  auto f = Label8[index].font();
  f.underline = true;
  Label8[index].set_font(f);
}

// Runs when the pointer is over the bare form and undoes the hover states of the close picture,
// the language choices and the main form's panel. The links are not reset here; Frame1's own
// handler does that.
void Frm_about::Form_MouseMove() {
  Image1.set_picture(Image2[1].picture());
  for (int i = 0; i < 3; ++i) Option1[i].set_visible(false);
  Shape2[2].set_visible(false);
  main_.clear_panel_highlight();
}

}  // namespace settings
