/*
 * Gathers free functions for text, time and presence checks that keep no state of their own; those
 * that need the machine reach it through the Services passed in. The address lookups build on one
 * another: config_setting reads one key, time_site numbers the key, first_time_site scans the
 * sites and probe_host falls back on that scan. The result has the form ping_host takes, hosts
 * with optional ports.
 */
#include "settings/fun_ml.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <cctype>

#include "common/fun_ml.h"
#include "common/iniset.h"
#include "common/version.h"
#include "common/zhucebiao.h"

namespace settings {

std::string& trim_line_end(std::string& text) {
  // The explicit length 4 keeps the NUL in the search set; built from the literal alone, the view
  // would end before it.
  const auto cut = text.find_first_of(std::string_view("\r\n\t\0", 4));
  if (cut != std::string::npos) text.erase(cut);
  return text;
}

std::int32_t duration_seconds(platform::convert::TimeValue t) { return t.seconds_of_day(); }

std::optional<std::int32_t> duration_seconds(std::string_view text) {
  const auto t = platform::convert::time_from_text(text);
  if (!t) return std::nullopt;
  return duration_seconds(*t);
}

std::string file_name_of(std::string_view path) {
  // A native path: "\" is a character of a file name here, not a separator.
  return std::filesystem::path(std::string(path)).filename().string();
}

double text_width(std::string_view text) {
  double width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      // For example, "v9 中" gives 0.5 + 0.5 + 1.0 + 1.0 = 3.0.
      width += (std::isalnum(c) || c == '.') ? 0.5 : 1.0;
      ++i;
      continue;
    }
    // Any other character counts one, however many bytes it takes.
    std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    width += 1.0;
    i += len;
  }
  return width;
}

bool wps_version(platform::Services& s) {
  auto& reg = s.registry();
  // A value found here settles the answer even when it is empty; the second read runs only when
  // this one returns nothing.
  if (const auto v = reg.shell_read("HKEY_CURRENT_USER\\Software\\kingsoft\\Office\\6.0\\Common\\Version")) {
    return !common::value_text(*v).empty();
  }
  std::string text =
      common::value_text(common::reg_read(reg, common::kHkcu, "Software\\kingsoft\\Office\\6.0\\Common", "Version"));
  return !trim_line_end(text).empty();
}

bool hinstance_unreadable(std::optional<std::int64_t> hinstance) {
  return !hinstance || *hinstance == -1 || *hinstance < INT32_MIN || *hinstance > INT32_MAX;
}

bool page_font_variable(platform::Services& s) {
  if (!s.files().is_file(s.install_file(common::kConfigIni))) return false;
  std::string v = common::ini_access(s, "readpart", common::kConfigIni, "Configs", "页码字体可变", "False");
  // Only blanks are trimmed; a value of nothing but blanks becomes empty and so counts as false.
  const auto first = v.find_first_not_of(' ');
  v = first == std::string::npos ? "" : v.substr(first, v.find_last_not_of(' ') - first + 1);
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
  return v == "true";
}

bool ping_host(platform::Services& s, std::string_view hosts) {
  constexpr int kProbePort = 443;
  constexpr int kProbeTimeoutMs = 3000;
  bool result = false;
  while (true) {
    const auto cut = hosts.find(';');
    std::string_view host = hosts.substr(0, cut);
    // "host" or "host:port".
    int port = kProbePort;
    if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
      port = platform::convert::to_int32(host.substr(colon + 1)).value_or(0);
      host = host.substr(0, colon);
    }
    // Each probe overwrites the result, so "a;b" with only a reachable gives false. An empty entry
    // is skipped and leaves the result as it was: "a;" gives a's answer, and an empty list gives
    // false.
    if (!host.empty()) {
      result = s.net().tcp_reachable(host, port, kProbeTimeoutMs, [&s] {
        s.toolkit().do_events();
        return true;
      });
    }
    if (cut == std::string_view::npos) break;
    hosts.remove_prefix(cut + 1);
  }
  return result;
}

std::string config_setting(platform::Services& s, std::string_view key) {
  return common::ini_access(s, "readpart", common::kConfigIni, "Configs", key, "");
}

std::string host_and_port_of(std::string_view url) {
  // The scheme goes first because its slashes would end the cut below too early. The path goes
  // before the "@" search, so an "@" inside a path is not mistaken for the end of a user name.
  const auto scheme = url.find("://");
  if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  const auto at = url.rfind('@');
  if (at != std::string_view::npos) url.remove_prefix(at + 1);
  return std::string(url);
}

std::string host_of(std::string_view url) {
  const std::string host = host_and_port_of(url);
  return host.substr(0, host.find(':'));
}

std::string time_site(platform::Services& s, int i) { return config_setting(s, "校时网址" + std::to_string(i)); }

std::string first_time_site(platform::Services& s) {
  for (int i = 1; i <= kTimeSites; ++i) {
    std::string site = time_site(s, i);
    if (!site.empty()) return site;
  }
  return {};
}

std::string probe_host(platform::Services& s) {
  std::string host = config_setting(s, "联网检测主机");
  // The site that will be asked first, on the port it will be asked on.
  if (host.empty()) host = host_and_port_of(first_time_site(s));
  return host;
}

std::string version_text(int tenths) {
  // Whole-number steps keep the locale's decimal sign out: 94 gives "9" and then ".4", while 90
  // has remainder 0 and stays "9".
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text;
}

// The minor version must stay within 0 to 9, or it carries into the major one: 9 and 10 would give
// 100, which version_text writes as "10".
int program_version_tenths() { return common::kVersionMajor * 10 + common::kVersionMinor; }

}  // namespace settings
