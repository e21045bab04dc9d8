/*
 * Carries settings between the controls of the two settings pages and the preset library, in both
 * directions. For storing, read_page collects a page's controls into PageValues, and capture_page
 * turns them into the main window's record. For loading, apply_preset spreads a clocksetting row
 * of 26 columns over the controls, in a fixed order because setting some controls changes others.
 * preset_library_for connects both paths to the library window through two callbacks, which act on
 * whichever page is current. A value that is absent or unreadable mostly leaves its control as it
 * was.
 */
#include "common/setting_flags.h"
#include "settings/preset_pages.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/convert/convert.h"
#include "settings/Frm_about.h"
#include "settings/Frm_offtensetting_two.h"
#include "settings/Frm_set_center.h"
#include "settings/Settings_Simple.h"
#include "settings/Settings_Standard.h"
#include "settings/library_text.h"
#include "settings/settings_entry.h"

namespace settings {

namespace db = platform::database;
namespace convert = platform::convert;
namespace forms = platform::forms;

namespace {

constexpr int kPanelStandard = 2;
constexpr int kPanelSimple = 3;

// ---- reading ------------------------------------------------------------------

template <class Page>
PageValues read_common(Page& p) {
  // A template, because both page classes have controls of the same names. The loop bounds follow
  // the control indices, some of which start at 1 or 2. Check5 differs between the pages and is
  // left to the callers.
  PageValues v;
  for (int i = 1; i <= 7; ++i) v.Text2[i] = p.Text2[i].text();
  for (int i = 1; i <= 4; ++i) v.Check2[i] = p.Check2[i].value();
  for (int i = 1; i <= 7; ++i) v.Check1[i] = p.Check1[i].value();
  for (int i = 0; i <= 8; ++i) v.Check3[i] = p.Check3[i].value();
  for (int i = 1; i <= 5; ++i) v.Check4[i] = p.Check4[i].value();
  for (int i = 0; i <= 4; ++i) v.Option1[i] = p.Option1[i].value();
  v.Combo1 = p.Combo1.list_index();
  v.Combo2 = p.Combo2.list_index();
  v.Combo3 = p.Combo3.list_index();
  v.Combo5 = p.Combo5.list_index();
  v.Combo6 = p.Combo6.list_index();
  v.Combo7 = p.Combo7.list_index();
  v.Combo4 = p.Combo4.text();
  for (int i = 2; i <= 8; ++i) v.Text1[i] = p.Text1[i].text();
  // These boxes hold data in their background as well: Text1(5) the colour that goes with the
  // picture, Text1(7) and Text1(8) the start and end colours.
  v.Text1_5_BackColor = p.Text1[5].back_color();
  v.Text1_7_BackColor = p.Text1[7].back_color();
  v.Text1_8_BackColor = p.Text1[8].back_color();
  for (int i = 0; i <= 4; ++i) v.Text4[i] = p.Text4[i].text();
  for (int i = 0; i <= 2; ++i) v.Text5[i] = p.Text5[i].text();
  return v;
}

// ---- filling ------------------------------------------------------------------

// The digits of a packed text from character `from` (counted from 1), as a
// list index; nothing when they are not there or not digits.
std::optional<int> digits_at(const std::string& text, std::size_t from, std::size_t count = 1) {
  // Zero is ruled out first because `from - 1` would wrap around. Two digits from position 4 need
  // a text of at least five characters; a shorter one gives nothing rather than half a number.
  if (from == 0 || from + count - 1 > text.size()) return std::nullopt;
  for (std::size_t k = 0; k < count; ++k) {
    const char c = text[from - 1 + k];
    if (c < '0' || c > '9') return std::nullopt;
  }
  return convert::to_int32(std::string_view(text).substr(from - 1, count));
}

void tick(forms::CheckBox& box, std::optional<int> v) {
  // A flag missing from the stored text leaves the box as it stands.
  if (v) box.set_value(*v);
}

void choose(forms::ComboBox& box, std::optional<std::int64_t> index) {
  // The index is tested against the list as it is now, so a list that depends on another control
  // must be rebuilt before this is called.
  if (index && *index >= 0 && *index < box.list_count()) box.set_list_index(static_cast<int>(*index));
}

void colour(forms::TextBox& box, const db::Value& v) {
  if (const auto c = convert::to_int32(v.text())) box.set_back_color(*c);
}

void text_unless_null(forms::TextBox& box, const db::Value& v) {
  // A null leaves the box alone, while a stored empty text does clear it.
  if (!v.is_null()) box.set_text(v.text());
}

// Columns of a clocksetting row.
constexpr int kTimeall = 4, kTiemone = 5, kCheckvalue = 8, kOptvalue = 9, kEndEvent = 10, kTellShowPos = 13,
              kTellShowpicture = 14, kTellShowtime = 15, kTellsoundname = 16, kTellprocesstext = 17, kClockFont = 20,
              kFontselect = 21, kPicturename = 22, kPichigh = 23, kStartcolor = 24, kEndcolor = 25;

template <class Page>
void fill_durations(Page& p, const db::Row& r) {
  // "01:05:30" fills the boxes with 1, 5 and 30, without leading zeros. A text that is not a time
  // leaves all three unchanged.
  if (const auto t = convert::time_from_text(r[kTimeall].text())) {
    p.Text2[1].set_text(std::to_string(t->hour()));
    p.Text2[2].set_text(std::to_string(t->minute()));
    p.Text2[3].set_text(std::to_string(t->second()));
  }
  for (int i = 0; i < 3; ++i) {
    // Three neighbouring columns go to Text2(4) to Text2(6). Fractions are dropped: 90.5 shows as
    // 90.
    if (const auto n = r[kTiemone + i].number()) {
      p.Text2[4 + i].set_text(std::to_string(static_cast<long long>(*n)));
    }
  }
}

// Check2(1..4), then Check1(1..7); the standard page keeps its second-screen
// box, which belongs to the machine rather than to a preset.
template <class Page>
void fill_switches(Page& p, const std::string& check, bool keep_second_screen) {
  // The flags of a group lie side by side, so box 1 reads the group's first flag and box 4 the one
  // three places later.
  for (int i = 1; i <= 4; ++i) tick(p.Check2[i], common::SettingFlags(check).box(common::Check::time_limit + (i - 1)));
  for (int i = 1; i <= 7; ++i) {
    if (i != 3 || !keep_second_screen) tick(p.Check1[i], common::SettingFlags(check).box(common::Check::go_to_last_page + (i - 1)));
  }
}

template <class Page>
void fill_reminders(Page& p, const std::string& check) {
  for (int i = 0; i <= 8; ++i) tick(p.Check3[i], common::SettingFlags(check).box(common::Check::blink_start + i));
  for (int i = 1; i <= 5; ++i) tick(p.Check4[i], common::SettingFlags(check).box(common::Check::sound_start + (i - 1)));
}

// Two groups: counting direction (0, 1) and display format (2 to 4); a
// later "1" in a group wins.
template <class Page>
void fill_options(Page& p, const std::string& opt) {
  for (int i = 0; i <= 4; ++i) {
    // A missing flag skips the button, but a stored value other than 1 switches it off.
    if (const auto f = common::SettingFlags({}, opt).box(common::Opt::count_down + i)) p.Option1[i].set_value(*f == 1);
  }
}

// Time-out action, the cleared second clock and jump page, the reminder
// window and the font.
template <class Page>
void fill_endings(Page& p, const db::Row& r, const std::string& font) {
  choose(p.Combo1, r[kEndEvent].integer());
  p.Text1[2].set_text("");
  p.Text2[7].set_text("0");
  choose(p.Combo2, r[kTellShowPos].integer());
  text_unless_null(p.Text1[3], r[kTellShowpicture]);
  text_unless_null(p.Text1[4], r[kTellShowtime]);
  // The null test looks at the row, while the text comes from the caller, because the standard
  // page renames one font first.
  if (!r[kClockFont].is_null()) p.Combo4.set_text(font);
}

template <class Page>
void fill_face_fields(Page& p, const std::string& font_select) {
  // For "120153" the three lists get 0, 15 and 3. The first character is the face, which the
  // callers choose before coming here.
  choose(p.Combo5, digits_at(font_select, 3));
  choose(p.Combo6, digits_at(font_select, 4, 2));
  choose(p.Combo7, digits_at(font_select, 6));
}

// "file\colour": the name to the text, the number to the background.
template <class Page>
void fill_picture(Page& p, const db::Value& v) {
  if (v.is_null()) return;
  const std::string picture = v.text();
  const std::size_t cut = picture.find('\\');
  // "a.png\255" puts a.png in the box and 255 in its background. Without a backslash substr takes
  // the whole text and the background keeps its colour.
  p.Text1[5].set_text(picture.substr(0, cut));
  if (cut == std::string::npos) return;
  if (const auto c = convert::to_int32(std::string_view(picture).substr(cut + 1))) p.Text1[5].set_back_color(*c);
}

template <class Page>
void fill_bar_and_texts(Page& p, const db::Row& r) {
  text_unless_null(p.Text1[6], r[kPichigh]);
  colour(p.Text1[7], r[kStartcolor]);
  colour(p.Text1[8], r[kEndcolor]);
  if (!r[kTellsoundname].is_null()) {
    const std::vector<std::string> sounds = split_at(r[kTellsoundname].text(), '\\');
    // Text4 has five boxes, so further parts are ignored; with fewer parts the remaining boxes
    // keep their text.
    for (std::size_t i = 0; i < sounds.size() && i < 5; ++i) p.Text4[static_cast<int>(i)].set_text(sounds[i]);
  }
  for (int i = 0; i <= 2; ++i) text_unless_null(p.Text5[i], r[kTellprocesstext + i]);
}

// The fill functions index columns up to 25 without checking, so both apply_preset versions turn
// away a row of any other width before touching a control.
bool usable(const db::Row& r) { return r.size() == 26; }

}  // namespace

PageValues read_page(Settings_Standard& p) {
  PageValues v = read_common(p);
  v.standard = true;
  v.Check5 = p.Check5.value();
  return v;
}

PageValues read_page(Settings_Simple& p) {
  PageValues v = read_common(p);
  v.standard = false;
  return v;
}

void apply_preset(Settings_Standard& p, const db::Row& r) {
  if (!usable(r)) return;
  const std::string check = r[kCheckvalue].text();
  const std::string font_select = r[kFontselect].text();
  fill_durations(p, r);
  fill_switches(p, check, true);
  fill_reminders(p, check);
  const std::string font = r[kClockFont].text();
  // The standard page gets this font under a different name; the simplified page receives the
  // stored name unchanged.
  fill_endings(p, r, font == "DS-Digital" ? std::string("LCD数码") : font);
  // The face before what depends on it: its rules rebuild the position
  // list and reset fields that the preset's own values then replace.
  choose(p.Combo3, digits_at(font_select, 1));
  fill_options(p, r[kOptvalue].text());
  fill_face_fields(p, font_select);
  // The picture before hide time, which needs a picture.
  fill_picture(p, r[kPicturename]);
  tick(p.Check5, common::SettingFlags(check).box(common::Check::hide_time));
  fill_bar_and_texts(p, r);
}

void apply_preset(Settings_Simple& p, const db::Row& r) {
  if (!usable(r)) return;
  const std::string check = r[kCheckvalue].text();
  const std::string font_select = r[kFontselect].text();
  // The simplified panel mirrors the full controls; cleared first, it shows
  // afterwards what the preset's flags make of it.
  p.Check5[5].set_value(0);
  fill_durations(p, r);
  // Unlike the standard page, this one takes the third Check1 box from the preset too.
  fill_switches(p, check, false);
  p.Label3[1].set_caption("0");
  p.Check5[6].set_value(0);
  fill_reminders(p, check);
  fill_options(p, r[kOptvalue].text());
  fill_endings(p, r, r[kClockFont].text());
  // This page offers the transparent and the digital face.
  if (const auto face = digits_at(font_select, 1)) choose(p.Combo3, *face == 1 ? 1 : 2);
  fill_face_fields(p, font_select);
  fill_picture(p, r[kPicturename]);
  p.Check5[0].set_value(0);
  fill_bar_and_texts(p, r);
  // Comes last, when all the controls above hold the preset's values.
  p.simple_set();
}

std::unique_ptr<Frm_offtensetting_two> preset_library_for(Frm_set_center& main) {
  platform::Services& s = main.services();
  auto window = std::make_unique<Frm_offtensetting_two>(main);
  const std::string& page_name = main.about().Lab_set.caption();
  // At most one of the two pointers is set, and the cast also gives null when the panel holds
  // another kind of page. With neither set, capturing reports `failed` and applying does nothing.
  auto* standard = page_name == "Settings_Standard" ? dynamic_cast<Settings_Standard*>(main.page(kPanelStandard)) : nullptr;
  auto* simple = page_name == "Settings_Simple" ? dynamic_cast<Settings_Simple*>(main.page(kPanelSimple)) : nullptr;
  // The page's values go into the program's record, which the page's own
  // save fills the same way before it writes them.
  window->on_capture = [&s, &main, standard, simple](common::ClockSettings& v) {
    Capture c = Capture::failed;
    if (standard) c = capture_page(s, read_page(*standard), main.record);
    if (simple) c = capture_page(s, read_page(*simple), main.record);
    // The record is copied out even after a failed capture, so the caller must go by the returned
    // result and not by the values.
    v = main.record;
    return c;
  };
  // The callbacks hold plain pointers to the page and, for capturing, a reference to the main
  // window; both must outlive the library window.
  window->on_apply = [standard, simple](const db::Row& row) {
    if (standard) apply_preset(*standard, row);
    if (simple) apply_preset(*simple, row);
  };
  return window;
}

// The temporary owner lives until the end of the statement, so the window is destroyed only after
// show_modal has returned.
void open_preset_library(Frm_set_center& main) { preset_library_for(main)->show_modal(); }

void install_preset_library(Frm_set_center& main) {
  // The callback refers to the very object that stores it, so the reference stays valid as long as
  // that object is neither copied nor moved.
  main.show_preset_library = [&main] { open_preset_library(main); };
}

}  // namespace settings
