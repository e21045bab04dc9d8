#pragma once
// Mernoc, the settings program (settings/). Not common/fun_ml.h, the text helpers of every program.
// The settings program's own text, time and presence helpers, and the
// addresses it reads from Config.ini.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/convert/convert.h"
#include "platform/forms/control.h"
#include "platform/services/services.h"

namespace settings {

// Cuts `text` before its first CR, LF, TAB or NUL, in place, and returns it.
std::string& trim_line_end(std::string& text);

// Whole seconds of a time of day.
std::int32_t duration_seconds(platform::convert::TimeValue t);
// The same of a "h:mm:ss" text; nothing for a text that is no time.
std::optional<std::int32_t> duration_seconds(std::string_view text);

// The file name of a native path: the text after its last "/" (empty when
// the path ends with one). A "\" belongs to the name.
std::string file_name_of(std::string_view path);

// How wide a name looks: Latin letters, "." and digits count one half, every
// other character (blank and Chinese included) one.
double text_width(std::string_view text);

// Whether WPS Office recorded its version for this user.
bool wps_version(platform::Services& s);

// Whether an application object's instance handle is unusable: none could be
// read, it is -1, or it does not fit into 32 bits.
bool hinstance_unreadable(std::optional<std::int64_t> hinstance);

// Config.ini [Configs] "页码字体可变" is "true" (any letter case).
bool page_font_variable(platform::Services& s);

// A connection probe of each host (";" separated; "host" or "host:port",
// the https port by default), 3 s each; the last host probed decides. The
// window stays live meanwhile.
bool ping_host(platform::Services& s, std::string_view hosts);

// A configured address of Config.ini [Configs] ("检查更新网址", "校时网址1",
// ...); empty when not configured.
std::string config_setting(platform::Services& s, std::string_view key);

// The time site i (1 to kTimeSites) of the network time page: "校时网址<i>";
// empty when it is not configured, and then no site is asked.
inline constexpr int kTimeSites = 6;
std::string time_site(platform::Services& s, int i);
// The first time site that is configured; empty when none is.
std::string first_time_site(platform::Services& s);

// The host of the connection probe: "联网检测主机", else the host and port
// of the first configured time site; empty when neither is configured.
std::string probe_host(platform::Services& s);

// The host part of an address ("https://www.example.com:8443/x" ->
// "www.example.com"), and the same with its port when the address names one
// ("www.example.com:8443").
std::string host_of(std::string_view url);
std::string host_and_port_of(std::string_view url);

// The settings version of the program as it is stored: "9.4" for 9.4, "9"
// for 9.0, whatever the locale; `tenths` is major * 10 + minor.
std::string version_text(int tenths);
int program_version_tenths();

}  // namespace settings
