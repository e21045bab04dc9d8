/*
 * Helpers that settings pages call while the user edits, saves, picks files or asks for help. Box
 * rules clean or replace text as it changes or when a box is left, and a duration check compares
 * the entries before a save. Writes go to an INI file or the registry, and failures end in a
 * message or a log line. A reload flag is raised before a change and settled after it, by made()
 * or by the destructor. Most functions keep no state and work on the services object passed in.
 */
#include "settings/settings_entry.h"

#include <QString>
#include <QUrl>

#include <cmath>
#include <limits>

#include "common/fun_ml.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "settings/Modcomdlg.h"
#include "settings/fun_ml.h"

namespace settings {

namespace forms = platform::forms;

void timed_message(platform::Services& s, std::string_view text, int ms) {
  s.toolkit().message_boxes().timed_message(std::string(text), kPageTitle, ms);
}

// Wraps the Change handler the box has at this moment, so the box's own handler must be assigned
// first; assigning on_change later would replace this rule.
void refuse_backslash(platform::Services& s, forms::TextBox& box) {
  // The capture moves the old handler out before the new one is assigned, so the box's own rule
  // survives inside the wrapper. The services object must outlive the box.
  box.on_change = [&s, &box, own = std::move(box.on_change)] {
    const std::string text = box.text();
    if (text.find('\\') == std::string::npos) {
      if (own) own();
      return;
    }
    std::string kept;
    for (char c : text) {
      if (c != '\\') kept += c;
    }
    // The caret stays where the refused character was typed.
    const int caret = box.sel_start() - static_cast<int>(text.size() - kept.size());
    box.set_text(kept);  // runs this rule again, and the box's own, on the kept text
    box.set_sel_start(caret);
    timed_message(s, kNoBackslashInName, 1500);
  };
}

bool report_store(platform::Services& s, bool stored) {
  if (!stored) page_message(s, kSaveFailed, forms::kOkOnly);
  return stored;
}

bool write_install_ini(platform::Services& s, std::string_view file_name,
                       std::span<const platform::profile::Edit> edits) {
  return s.profile().apply(s.install_file(file_name), edits);
}

bool write_setting_now(platform::Services& s, std::string_view name, const platform::registry::Value& value,
                       std::int32_t type) {
  auto& reg = s.registry();
  // The API write below runs only when this path reports failure, so a value stored here is not
  // written twice.
  if (common::run_shell_path(reg, [&](common::RegOps& ops) { ops.write(common::kVelmora, name, value, type); })) {
    return true;
  }
  // The API pass counts as stored only when the store says so.
  return common::reg_write(reg, common::kHkcu, common::kVelmora, name, value, type) ==
         platform::registry::kSuccess;
}

ReloadAnnouncement::ReloadAnnouncement(platform::Services& s, std::string_view flag) : s_(s), flag_(flag) {
  platform::registry::Value before;
  // When the query fails, before_ stays empty, which tells the destructor to delete the flag
  // rather than write an old value back.
  if (s_.registry().query_value(common::kHkcu, common::kVelmora, flag_, before) == platform::registry::kSuccess) {
    before_ = before;
  }
  // Told when it fails by the write after the change.
  (void)write_setting_now(s_, flag_, std::string("True"), common::REG_SZ);
}

// Undoes the announcement unless made() was called, so an early return or an exception between the
// two also restores the flag.
ReloadAnnouncement::~ReloadAnnouncement() {
  if (made_) return;
  // The registry type follows from the kind of value remembered: a string goes back as REG_SZ,
  // anything else as REG_DWORD.
  const bool put_back = before_ ? write_setting_now(s_, flag_, *before_, std::holds_alternative<std::string>(*before_)
                                                                             ? common::REG_SZ
                                                                             : common::REG_DWORD)
                                : s_.registry().delete_value(common::kHkcu, common::kVelmora, flag_) ==
                                      platform::registry::kSuccess;
  if (!put_back) s_.log().warning("reload flag " + flag_ + " of a change not made could not be put back");
}

bool ReloadAnnouncement::made() {
  // Set before the write, so that even when the write fails the destructor does not take the flag
  // back: the data has already changed.
  made_ = true;
  return write_setting_now(s_, flag_, std::string("True"), common::REG_SZ);
}

void report_unwritable(platform::Services& s, const std::filesystem::path& file, std::string_view step,
                       std::string_view cause, std::string_view lead) {
  s.log().error(std::string(step) + " not stored: " + file.string() + " cannot be written (" + std::string(cause) +
                ")");
  std::string text(lead);
  if (!text.empty()) text += "\r\r";
  page_message(s, text + "文件不能写入，本次修改没有保存：\r\r" + file.string(), forms::kExclamation);
}

bool report_store_refusal(platform::Services& s, const platform::database::Error& e, std::string_view step,
                          std::string_view lead) {
  const std::filesystem::path file = s.install_file("testData.db");
  // Only this kind of error is shown to the user here. The others are just logged, and the false
  // result leaves the message to the caller.
  if (e.kind == platform::database::ErrorKind::read_only) {
    report_unwritable(s, file, step, e.message, lead);
    return true;
  }
  s.log().error(std::string(step) + " not stored in " + file.string() + ": " + e.message);
  return false;
}

void page_message(platform::Services& s, std::string_view text, int flags) {
  s.toolkit().message_boxes().show(std::string(text), flags, kPageTitle);
}

void digit_key_filter(int& key_ascii) {
  // 13 is Enter and 8 is Backspace; both lie outside the digit range and would otherwise be
  // dropped.
  if (key_ascii == 13 || key_ascii == 8) return;
  if (key_ascii < '0' || key_ascii > '9') key_ascii = 0;
}

// "Whole" refers to the text, not the value: "1.5" and "1e3" are accepted, while "12abc" and an
// empty text are not.
std::optional<double> whole_number(std::string_view text) {
  bool ok = false;
  const double v = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toDouble(&ok);
  // Qt reads "inf" and "nan" as numbers, so they have to be turned away separately.
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int> check_number_box(platform::Services& s, forms::TextBox& box, const NumberRange& range) {
  const std::string text = box.text();
  if (text.empty()) return std::nullopt;
  const double n = platform::convert::leading_number(text);
  // Written as a negated test so that a NaN also counts as outside. The check comes before the
  // fraction is cut: for hours 22.9 becomes 22, but 23.5 is refused.
  if (!(n >= range.min && n <= range.max)) {
    timed_message(s, range.message, range.ms);
    // The put-back text must itself lie in the range, because the box's Change rule checks it
    // again, and must be a number for stoi below.
    box.set_text(range.put_back);
    box.set_sel_start(static_cast<int>(common::text_length(box.text())));
    return std::stoi(range.put_back);
  }
  const int whole = static_cast<int>(std::trunc(std::fabs(n)));
  box.set_text(std::to_string(whole));
  return whole;
}

void check_box_on_leave(platform::Services& s, forms::TextBox& box, const NumberRange& range) {
  // Stricter than the Change rule: "12abc" is not cut to 12 but replaced, and so is an empty box,
  // which the Change rule lets stand.
  const auto n = whole_number(box.text());
  if (!n) {
    box.set_text(range.put_back);
    return;
  }
  if (*n < range.min || *n > range.max) {
    timed_message(s, range.message, range.ms);
    box.set_text(range.put_back);
  }
}

bool check_durations(platform::Services& s, const std::vector<DurationEntry>& entries, std::string_view gap_tail) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      // Ticks are not looked at here, so an unticked alarm equal to another entry also stops the
      // save.
      if (entries[i].seconds == entries[j].seconds) {
        page_message(s, std::string(entries[i].name) + "和" + entries[j].name + "设置时长不能相同，请修改");
        return false;
      }
    }
  }
  // Keeps the order of the entries, so neighbours here are the nearest ticked ones: with alarm 1
  // unticked, the time limit is measured against alarm 2.
  std::vector<const DurationEntry*> ticked;
  for (const DurationEntry& e : entries) {
    if (e.ticked) ticked.push_back(&e);
  }
  bool ok = true;
  // Written as k + 1 < size because size() - 1 would wrap around on an empty list. A gap of
  // exactly 10 passes: 60 over 50 is accepted, 59 over 50 is not.
  for (std::size_t k = 0; k + 1 < ticked.size(); ++k) {
    // 64 bits: an alarm near the top of its range plus 10 cannot overflow.
    if (std::int64_t{ticked[k]->seconds} < std::int64_t{ticked[k + 1]->seconds} + 10) {
      page_message(s, std::string(ticked[k]->name) + "要比\r\r" + ticked[k + 1]->name + "\r\r" + std::string(gap_tail));
      ok = false;
    }
  }
  if (ticked.size() >= 2 && ticked.back()->seconds < 3) {
    page_message(s, std::string(ticked.back()->name) + "设定时长要在3秒以上，请修改再保存");
    ok = false;
  }
  return ok;
}

std::string trim_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // A non-blank character is known to exist here, so the second search cannot fail. For "  a b "
  // first is 2 and the last is 4, which gives the 3 characters "a b".
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::vector<std::string> split_parts(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\\', start);
    // Empty parts are kept, so positions stay fixed: "a\b\" gives "a", "b" and "", and an empty
    // text gives one empty part.
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

int stored_index(const forms::ComboBox& list) { return list.list_index() < 0 ? 0 : list.list_index(); }

std::optional<int> fontselect_digit(std::string_view fontselect, std::size_t k) {
  const char32_t c = common::char_at(fontselect, k);
  if (c < U'0' || c > U'9') return std::nullopt;
  return static_cast<int>(c - U'0');
}

std::optional<int> fontselect_size_index(std::string_view fontselect) {
  const auto tens = fontselect_digit(fontselect, 4);
  const auto units = fontselect_digit(fontselect, 5);
  if (!tens || !units) return std::nullopt;
  // Digits 1 and 2 give 12. The result can be anything from 0 to 99, so it is not bounded by the
  // length of any list.
  return *tens * 10 + *units;
}

Picked pick_into_folder(platform::Services& s, std::string_view filter, std::string_view folder_name) {
  const std::filesystem::path folder = s.install_folder() / std::string(folder_name);
  const std::vector<std::string> picked = file_dialog(s, false, "导入文件名称", filter, {}, {}, folder.string());
  // Cancelled and multiple picks return before the folder is made, so they leave nothing on disk.
  if (picked.empty()) return {Pick::cancelled, {}};
  if (picked.size() > 1) return {Pick::several, {}};
  const std::string& chosen = picked.front();
  auto& files = s.files();
  if (!files.make_folders(folder)) return {Pick::failed, {}};
  const std::string name = file_name_of(chosen);
  if (name == "lnk") return {Pick::skipped, {}};
  // A "\" would split the stored names; the user is told so.
  if (name.find('\\') != std::string::npos) return {Pick::backslash, {}};
  // Only a plain name is copied into the folder: "." or ".." would leave it.
  if (name.empty() || name == "." || name == "..") return {Pick::failed, {}};
  const std::filesystem::path target = folder / name;
  // Also covers a file picked from the folder itself, which is then not copied onto itself. The
  // placed name may stand for older content than the file chosen.
  if (files.is_file(target)) return {Pick::placed, name};
  const auto bytes = files.read_file(std::filesystem::path(chosen));
  if (!bytes || !files.write_file(target, *bytes)) return {Pick::failed, {}};
  return {Pick::placed, name};
}

bool report_pick(platform::Services& s, const Picked& picked, std::string_view nothing_chosen) {
  switch (picked.outcome) {
    case Pick::cancelled:
      page_message(s, nothing_chosen, forms::kQuestion);
      return false;
    case Pick::several:
      timed_message(s, "请只选择一个文件", 800);
      return false;
    case Pick::failed:
      timed_message(s, "没有进行选择", 800);
      return false;
    case Pick::backslash:
      timed_message(s, kNoBackslashInName, 1500);
      return false;
    case Pick::skipped:
      return false;
    case Pick::placed:
      return true;
  }
  return false;
}

bool show_help_page(platform::Services& s, const std::filesystem::path& page, std::string_view anchor) {
  std::string target = page.string();
  // A plain path cannot carry a fragment, so an anchor turns the path into an encoded file URL;
  // without one the path is passed as it is.
  if (!anchor.empty()) {
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(target));
    url.setFragment(QString::fromStdString(std::string(anchor)));
    target = url.toString(QUrl::FullyEncoded).toStdString();
  }
  // Started is not shown: a desktop without an HTML application, or an
  // opener that ends with an error, leaves the page to our own window.
  // The opener may take its time: meanwhile the windows paint and answer.
  const auto desktop = s.launcher().show_with_desktop(target, "text/html", [&s] { s.toolkit().do_events(); });
  if (desktop) return true;
  s.log().warning("help page " + page.string() + " not shown by the desktop: " + desktop.message);
  return s.toolkit().dialogs().show_html(page.string(), std::string(anchor), "Zorvia 帮助");
}

void open_help_topic(platform::Services& s, std::string_view topic) {
  // "page.htm#anchor": the page must be there.
  const std::size_t hash = topic.find('#');
  // Without "#" hash is npos, and substr then takes the whole topic as the page name.
  const std::filesystem::path page = s.install_file("Zorvia.chm") / std::string(topic.substr(0, hash));
  const std::string_view anchor = hash == std::string_view::npos ? std::string_view() : topic.substr(hash + 1);
  if (s.files().is_file(page) && show_help_page(s, page, anchor)) return;
  page_message(s, "无法打开帮助文件！");
}

void place_focus_frame(forms::Control& shape, const forms::Control& control) {
  // The size grows by twice the offset so the margin is even: a box from 100 to 300 gets a frame
  // from 85 to 315.
  shape.move(control.left() - 15, control.top() - 15, control.width() + 30, control.height() + 30);
}

}  // namespace settings
