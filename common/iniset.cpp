#include "common/iniset.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <vector>

#include "common/zhucebiao.h"
#include "platform/convert/convert.h"

namespace common {

namespace {

// The platform's buffer for one value or a whole section.
constexpr std::size_t kBufferChars = 10000;

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

std::string trim_spaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::string section_to_list(std::string_view text) {
  std::string list;
  // The last character, the section's closing NUL, is never looked at.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\0') {
      if (list.empty() || list.back() != ',') list += ',';
    } else {
      list += text[i];
    }
  }
  list = trim_spaces(list);
  if (!list.empty() && list.back() == ',') list.pop_back();
  return list;
}

std::string ini_access(const platform::profile::Profile& profile, std::string_view op,
                       const std::filesystem::path& file, std::string_view section, std::string_view key,
                       std::string_view value) {
  if (op == "readpart") {
    std::string text = profile.read(file, section, key);
    return text.empty() ? std::string(value) : text;
  }
  if (op == "readall") {
    std::string raw;
    for (const auto& entry : profile.read_section(file, section)) {
      raw += entry.key;
      raw += '=';
      raw += entry.value;
      raw += '\0';
    }
    // A section longer than the buffer is cut, as the platform cut it.
    if (raw.size() > kBufferChars - 2) raw.resize(kBufferChars - 2);
    std::string list = section_to_list(raw);
    return list.empty() ? std::string(value) : list;
  }
  // Without a log nothing can be told: the programs change their files
  // through the form that takes one.
  (void)ini_change(profile, op, file, section, key, value);
  return {};
}

bool ini_change(const platform::profile::Profile& profile, std::string_view op, const std::filesystem::path& file,
                std::string_view section, std::string_view key, std::string_view value) {
  if (op == "write") return profile.write(file, section, key, value);
  if (op == "delpart") return profile.delete_key(file, section, key);
  if (op == "delall") return profile.delete_section(file, section);
  return true;
}

namespace {

// A change that did not take (a read-only or full disk, a missing folder, a
// folder where the file should be, a link that leads nowhere, a value the
// file cannot hold) is only seen in the log: its callers go on. A file that
// keeps refusing for the same cause is told once and its refusals are
// counted (Log::once), so a clock writing several times a second does not
// fill the log; a change of it that succeeds again tells the count, and the
// next refusal afresh.
void note_ini_change(platform::log::Log& log, bool done, int error, const std::filesystem::path& file,
                     const std::string& what) {
  const std::string place = "INI changes of " + file.string();
  if (done) {
    log.write_repeats(place, /*cleared=*/true);
    return;
  }
  const std::string cause = platform::profile::Profile::failure_cause(file, error);
  log.once(platform::log::Level::warning, place, cause, "INI " + what + " in " + file.string() + ": " + cause);
}

std::string described(const platform::profile::Edit& e) {
  using Kind = platform::profile::Edit::Kind;
  switch (e.kind) {
    case Kind::set: return "[" + e.section + "] " + e.key;
    case Kind::delete_key: return "[" + e.section + "] " + e.key + " (delete)";
    case Kind::delete_section: return "[" + e.section + "] (delete)";
  }
  return {};
}

}  // namespace

std::string ini_access(const platform::profile::Profile& profile, std::string_view op,
                       const std::filesystem::path& file, std::string_view section, std::string_view key,
                       std::string_view value, platform::log::Log& log) {
  if (op != "write" && op != "delpart" && op != "delall") return ini_access(profile, op, file, section, key, value);
  errno = 0;
  const bool done = ini_change(profile, op, file, section, key, value);
  note_ini_change(log, done, errno, file, std::string(op) + " failed: [" + std::string(section) + "] " + std::string(key));
  return {};
}

bool ini_write(platform::Services& s, const std::filesystem::path& file, std::string_view section,
               std::string_view key, std::string_view value, platform::profile::Durability durability) {
  errno = 0;
  const bool done = s.profile().write(file, section, key, value, durability);
  note_ini_change(s.log(), done, errno, file, "write failed: [" + std::string(section) + "] " + std::string(key));
  return done;
}

bool ini_apply(platform::Services& s, const std::filesystem::path& file,
               std::span<const platform::profile::Edit> edits, platform::profile::Durability durability) {
  errno = 0;
  const bool done = s.profile().apply(file, edits, durability);
  std::string what;
  for (const auto& e : edits) what += (what.empty() ? "" : ", ") + described(e);
  note_ini_change(s.log(), done, errno, file, "write failed: " + what);
  return done;
}

void ini_apply_beside(platform::Services& s, std::vector<platform::profile::Edit> edits) {
  s.beside_writer().hand_in_order([&s, edits = std::move(edits)] {
    ini_apply(s, s.install_file(kTimeData), edits, platform::profile::Durability::run_time);
  });
}

std::string ini_access(platform::Services& s, std::string_view op, std::string_view file_name,
                       std::string_view section, std::string_view key, std::string_view value) {
  // The changes handed beside in order come first, as if made here.
  if (file_name == kTimeData && (op == "write" || op == "delpart" || op == "delall")) {
    s.beside_writer().finish_in_order();
  }
  return ini_access(s.profile(), op, s.install_file(file_name), section, key, value, s.log());
}

std::string page_indicator_note_name(std::string_view key) { return "pageset_" + std::string(key); }

namespace {

bool page_indicator_noted(platform::registry::Registry& reg) {
  return !value_text(reg_read(reg, kHkcu, kVelmora, kPageIndicatorNote)).empty();
}

bool noted_key(std::string_view key) {
  return std::any_of(std::begin(kPageIndicatorKeys), std::end(kPageIndicatorKeys), [&](std::string_view k) {
    return lower_ascii(std::string(k)) == lower_ascii(std::string(key));
  });
}

}  // namespace

std::string page_indicator_text(platform::Services& s, std::string_view key, std::string_view fallback) {
  auto& reg = s.registry();
  if (noted_key(key) && page_indicator_noted(reg)) {
    const std::string noted = value_text(reg_read(reg, kHkcu, kVelmora, page_indicator_note_name(key)));
    return noted.empty() ? std::string(fallback) : noted;
  }
  return ini_access(s, "readpart", kTimeData, kPageIndicatorSection, key, fallback);
}

bool settle_page_indicator_texts(platform::Services& s) {
  auto& reg = s.registry();
  if (!page_indicator_noted(reg)) return true;
  using platform::profile::Edit;
  std::vector<Edit> edits;
  std::vector<std::string> note{std::string(kPageIndicatorNote)};
  for (std::string_view key : kPageIndicatorKeys) {
    const std::string name = page_indicator_note_name(key);
    const std::string noted = value_text(reg_read(reg, kHkcu, kVelmora, name));
    edits.push_back(noted.empty() ? Edit::remove_key(kPageIndicatorSection, key)
                                  : Edit::set(kPageIndicatorSection, key, noted));
    note.push_back(name);
  }
  if (!s.profile().apply(s.install_file(kTimeData), edits)) {
    s.log().error("the page indicator texts of TimeData.db cannot be put back after a save cut short");
    return false;
  }
  return reg.change_values_if(kHkcu, kVelmora, {}, {}, note) == platform::registry::kSuccess;
}

namespace {

// A Configs value, or nothing when Config.ini is not there.
std::optional<std::string> config_value(platform::Services& s, std::string_view key, std::string_view def) {
  const auto file = s.install_file(kConfigIni);
  if (!s.files().is_file(file)) return std::nullopt;
  return ini_access(s.profile(), "readpart", file, "Configs", key, def);
}

bool config_true(platform::Services& s, std::string_view key) {
  const auto v = config_value(s, key, "False");
  return v && lower_ascii(*v) == "true";
}

}  // namespace

bool cfg_timeout_hide(platform::Services& s) { return config_true(s, "超时隐藏"); }
bool cfg_timeout_red(platform::Services& s) { return config_true(s, "超时变红"); }
bool cfg_hotkey_on(platform::Services& s) { return config_true(s, "常用时钟热键启用"); }

std::int16_t cfg_second_fontup(platform::Services& s) {
  const auto v = config_value(s, "副屏字号增大", "0");
  if (!v) return 0;
  const double n = platform::convert::round_half_even(platform::convert::leading_number(*v));
  if (!(n > 0)) return 0;  // also NaN
  if (n > 100) return 100;
  return static_cast<std::int16_t>(n);
}

std::string cfg_hotkey_prefix(platform::Services& s) {
  const auto v = config_value(s, "常用时钟热键", "ctrl");
  if (!v) return "Ctrl+";
  return lower_ascii(*v) == "ctrl" ? "Ctrl+" : "Alt+";
}

void english_keyboard(platform::Services& s) {
  if (config_true(s, "演示英文状态")) s.desktop().switch_keyboard_layout("00000409");
}

}  // namespace common
