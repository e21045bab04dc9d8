#pragma once
// What the two settings pages share beyond the settings record: the number
// boxes' key filter and range rules, the check of the time limit against the
// alarms before a save, the page's messages, and the packed texts of the
// record (flag characters, "\"-separated parts, the face digits).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/services/services.h"

namespace settings {

// The title of every message of the settings pages.
inline constexpr const char* kPageTitle = "Zorvia";

// A message that closes itself after `ms`, titled "Zorvia".
void timed_message(platform::Services& s, std::string_view text, int ms);
// A modal box titled "Zorvia" with an OK button (and the icon in `flags`).
void page_message(platform::Services& s, std::string_view text, int flags = platform::forms::kOkOnly);

// What a page says when a value it writes could not be stored.
inline constexpr const char* kSaveFailed = "设置保存失败，请检查设置文件是否可写后再保存";
// Shows kSaveFailed (modal, OK button) when `stored` is false; gives `stored`.
bool report_store(platform::Services& s, bool stored);
// The edits of one INI file of the install folder, applied together: all of
// them are stored or none. False when the file could not be written.
bool write_install_ini(platform::Services& s, std::string_view file_name,
                       std::span<const platform::profile::Edit> edits);
// A value of the settings key written at once (scripting-host path, then the
// API path); false when neither stored it.
bool write_setting_now(platform::Services& s, std::string_view name, const platform::registry::Value& value,
                       std::int32_t type);

// A change that a file refused because it cannot be written (no write bits,
// a folder nobody may write): the user is told which file and that nothing
// of the change was kept; the log gets one line with the step and the cause.
void report_unwritable(platform::Services& s, const std::filesystem::path& file, std::string_view step,
                       std::string_view cause, std::string_view lead = {});
// A change of testData.db that the store did not take, logged in one line
// with the step and the cause. When the file cannot be written the user is
// told so and which file (after `lead`, a page's own message for the
// failure) and true is returned; any other failure is left to the caller's
// message.
bool report_store_refusal(platform::Services& s, const platform::database::Error& e, std::string_view step,
                          std::string_view lead = {});

// A reload flag of the settings key ("True") raised ahead of the change it
// announces, so that a program stopped between the two leaves the flag with
// the old data (the clock reloads what it has), never new data without it.
// A change that is not made puts the flag back as it was.
class ReloadAnnouncement {
 public:
  ReloadAnnouncement(platform::Services& s, std::string_view flag);
  ~ReloadAnnouncement();
  ReloadAnnouncement(const ReloadAnnouncement&) = delete;
  ReloadAnnouncement& operator=(const ReloadAnnouncement&) = delete;
  // The change is stored: the flag is written once more (the clock may have
  // taken the first one meanwhile). False when that write failed.
  [[nodiscard]] bool made();

 private:
  platform::Services& s_;
  std::string flag_;
  std::optional<platform::registry::Value> before_;
  bool made_ = false;
};

// The accepted range of a number box, the message a value outside it gets
// (for `ms`) and the text put back in its place.
struct NumberRange {
  int min;
  int max;
  const char* message;
  int ms;
  const char* put_back;
};

inline constexpr NumberRange kHoursRange{0, 23, "取值范围0-23之间", 1000, "0"};
inline constexpr NumberRange kMinutesRange{0, 59, "取值范围0-59之间", 1000, "0"};
inline constexpr NumberRange kAlarmRange{1, 9999, "取值范围1-9999秒之间", 1000, "60"};
inline constexpr NumberRange kShowTimeRange{2, 30, "取值范围2-30之间", 1000, "3"};
inline constexpr NumberRange kBarHeightRange{10, 200, "取值范围10-200之间", 1000, "30"};
// The page-number box: the standard page shows its message for 1.5 s.
inline constexpr NumberRange kPageRangeStandard{2, 999, "取值范围2-999之间", 1500, "2"};
inline constexpr NumberRange kPageRangeSimple{2, 999, "取值范围2-999之间", 1000, "2"};

// The number boxes take digits, Backspace and Enter; any other key is
// dropped (set to 0).
void digit_key_filter(int& key_ascii);

// The text as a number when the whole text is one (blanks around it
// allowed); nothing otherwise.
std::optional<double> whole_number(std::string_view text);

// The Change rule of a number box. An empty box stays as it is (nothing).
// A number outside the range shows the range's message, puts the put-back
// text in (which runs the box's Change again) and moves the caret to its
// end. A number inside is rewritten in its plain form ("007" -> "7", "12abc"
// -> "12") unless the box already shows that. Returns the number the box now
// holds.
std::optional<int> check_number_box(platform::Services& s, platform::forms::TextBox& box, const NumberRange& range);

// The leave rule of the reminder-time and bar-height boxes: a text that is
// no number becomes the put-back text silently; a number outside the range
// gets the message and the put-back text.
void check_box_on_leave(platform::Services& s, platform::forms::TextBox& box, const NumberRange& range);

// One of the four durations a save checks: the time limit and the alarms.
struct DurationEntry {
  const char* name;  // "计时时长", "报警1", "报警2", "报警3"
  std::int32_t seconds;
  bool ticked;
};

// Checks the time limit and the alarms before a save (only when the time
// limit is ticked): no two equal (first pair only, then it stops), each
// ticked one at least 10 s above the next ticked one (a box per failing
// pair; the pages end this message with their own `gap_tail`), and with two
// or more ticked the last at least 3 s. True when the save may go on.
bool check_durations(platform::Services& s, const std::vector<DurationEntry>& entries, std::string_view gap_tail);

// The text without the blanks (spaces) at its ends.
std::string trim_blanks(std::string_view text);

// The "\"-separated parts of a stored text.
std::vector<std::string> split_parts(std::string_view text);

// Sound and picture names are stored joined by "\", so a box holding one
// drops that character as it is typed or pasted, keeps the rest of its text
// and says why in a short message. The box's own Change rule runs on the
// text without it.
inline constexpr const char* kNoBackslashInName = "文件名称中不能含有字符“\\”";
void refuse_backslash(platform::Services& s, platform::forms::TextBox& box);

// A list's index as the save stores it: a list without a selection stores
// its first entry.
int stored_index(const platform::forms::ComboBox& list);

// Digit k (1-based) of `Fontselect` as a number; nothing when missing or no
// digit. `size_index` reads the two digits 4-5.
std::optional<int> fontselect_digit(std::string_view fontselect, std::size_t k);
std::optional<int> fontselect_size_index(std::string_view fontselect);

// The file pickers: an open dialog titled "导入文件名称" on the folder
// `folder_name` of the install folder, and the chosen file copied there under
// its own name unless a file of that name is there already (which is never
// replaced). The box may name the file only when it is `placed`.
enum class Pick {
  cancelled,  // nothing chosen
  several,    // more than one file chosen
  skipped,    // a file named exactly "lnk": nothing happens
  failed,     // the folder could not be made or the copy failed
  backslash,  // the name holds "\", which would split the stored names
  placed,     // `name` lies in the folder
};
struct Picked {
  Pick outcome;
  std::string name;
};
Picked pick_into_folder(platform::Services& s, std::string_view filter, std::string_view folder_name);

// Tells the user what came of a pick that placed nothing: `nothing_chosen`
// (a modal box with the question icon) when cancelled, "请只选择一个文件"
// or "没有进行选择" (timed, 800 ms) when several were chosen or the copy
// failed, kNoBackslashInName (as the boxes say it) for a name holding "\",
// nothing for "lnk". True when the file is placed.
bool report_pick(platform::Services& s, const Picked& picked, std::string_view nothing_chosen);

// Shows a page of the help folder at `anchor`: with the desktop's HTML
// application when it shows it, else in the program's own help window.
// False when neither could.
bool show_help_page(platform::Services& s, const std::filesystem::path& page, std::string_view anchor);

// Shows a topic of the help folder Zorvia.chm ("4.4、标准设置.htm", with
// "#anchor" or without) as show_help_page does; a topic that is missing or
// that nothing could show gives "无法打开帮助文件！".
void open_help_topic(platform::Services& s, std::string_view topic);

// Frames a text box with its shape: 15 twips out on the left and top, 30
// wider and higher.
void place_focus_frame(platform::forms::Control& shape, const platform::forms::Control& control);

}  // namespace settings
