#include "common/mod_Setting.h"

#include <charconv>
#include <string>
#include <string_view>

#include "common/fun_ml.h"
#include "common/setting_flags.h"
#include "common/version.h"
#include "common/zhucebiao.h"
#include "platform/services/services.h"

namespace common {

SettingFlags::SettingFlags(const ClockSettings& settings)
    : record_checkvalue_(&settings.checkvalue), record_optvalue_(&settings.optvalue) {}

namespace convert = platform::convert;

namespace {

// Values older versions kept beside the record; they go with it.
constexpr std::string_view kOldValues[] = {"clockmode", "typetime", "timeShowPos", "soundname", "textabout"};

// The add-in's registry copy, in the order it is deleted.
constexpr std::string_view kAddinCopyValues[] = {"Time_all",     "Time_three", "checkvalue",
                                                 "EndEvent",     "textabout",  "tellShowtext",
                                                 "lastpage",     "secondtimer", "tellShowtittle"};

constexpr std::string_view kRecordValues[] = {
    "Time_all",     "Time_one",       "Time_two",        "Time_three",     "checkvalue",   "optvalue",
    "EndEvent",     "secondtimer",    "lastpage",        "tellShowPos",    "tellShowpicture",
    "tellShowtime", "tellsoundname",  "tellprocesstext", "tellShowtittle", "tellShowtext",
    "clockFont",    "Fontselect",     "picturename",     "pichigh",        "startcolor",   "endcolor",
    "meeting",      "AImode"};

// A record written by the settings program carries a checkvalue of 26 flags;
// shorter than this, the record counts as absent.
constexpr std::size_t kMinCheckvalueLength = 19;

std::string velmora_path(std::string_view name) {
  std::string path = "HKEY_CURRENT_USER\\Velmora\\";
  path.append(name);
  return path;
}

// The scripting-host pass: every value converted to its slot's type; a value
// that is missing or does not convert marks the pass failed and leaves its
// slot alone.
bool read_record_through_shell(platform::registry::Registry& reg, ClockSettings& out) {
  bool time_failed = false;
  const bool ok = run_shell_path(reg, [&](RegOps& ops) {
    const auto stored = reg.shell_read(velmora_path("Time_all"));
    std::optional<TimeValue> t;
    if (stored) {
      if (const auto* text = std::get_if<std::string>(&*stored)) t = convert::time_from_text(*text);
    }
    if (t) out.Time_all = *t;
    else time_failed = true;
    ops.read_int(kVelmora, "Time_one", out.Time_one);
    ops.read_int(kVelmora, "Time_two", out.Time_two);
    ops.read_int(kVelmora, "Time_three", out.Time_three);
    ops.read_text(kVelmora, "checkvalue", out.checkvalue);
    ops.read_text(kVelmora, "optvalue", out.optvalue);
    ops.read_int16(kVelmora, "EndEvent", out.EndEvent);
    ops.read_int16(kVelmora, "tellShowPos", out.tellShowPos);
    ops.read_text(kVelmora, "tellShowpicture", out.tellShowpicture);
    ops.read_int16(kVelmora, "tellShowtime", out.tellShowtime);
    ops.read_text(kVelmora, "tellsoundname", out.tellsoundname);
    ops.read_text(kVelmora, "tellprocesstext", out.tellprocesstext);
    ops.read_text(kVelmora, "tellShowtittle", out.tellShowtittle);
    ops.read_text(kVelmora, "tellShowtext", out.tellShowtext);
    ops.read_text(kVelmora, "clockFont", out.clockFont);
    ops.read_text(kVelmora, "Fontselect", out.Fontselect);
    ops.read_text(kVelmora, "picturename", out.picturename);
    ops.read_int16(kVelmora, "pichigh", out.pichigh);
    ops.read_text(kVelmora, "startcolor", out.startcolor);
    ops.read_text(kVelmora, "endcolor", out.endcolor);
    ops.read_int16(kVelmora, "meeting", out.meeting);
    ops.read_int16(kVelmora, "AImode", out.AImode);
  });
  return ok && !time_failed;
}

// ---- the API pass: lenient readers ----------------------------------------

std::string api_text(platform::registry::Registry& reg, std::string_view name) {
  std::string text = value_text(reg_read(reg, kHkcu, kVelmora, name));
  return trim_line_end(text);
}

// Missing gives midnight; a text that is no time keeps the slot.
void api_time(platform::registry::Registry& reg, std::string_view name, TimeValue& slot) {
  const std::string text = api_text(reg, name);
  if (text.empty()) {
    slot = TimeValue{};
  } else if (const auto t = convert::time_from_text(text)) {
    slot = *t;
  }
}

// Missing gives 0; a text that is not a number as a whole keeps the slot.
void api_whole_int32(platform::registry::Registry& reg, std::string_view name, std::int32_t& slot) {
  const std::string text = api_text(reg, name);
  if (text.empty()) {
    slot = 0;
  } else if (const auto n = convert::to_int32(text)) {
    slot = *n;
  }
}

// The leading number of the text, so missing or empty gives 0; a number
// outside the slot's range keeps the slot.
void api_leading_int32(platform::registry::Registry& reg, std::string_view name, std::int32_t& slot) {
  if (const auto n = convert::to_int32(convert::leading_number(api_text(reg, name)))) slot = *n;
}
void api_leading_int16(platform::registry::Registry& reg, std::string_view name, std::int16_t& slot) {
  if (const auto n = convert::to_int16(convert::leading_number(api_text(reg, name)))) slot = *n;
}

void read_record_through_api(platform::registry::Registry& reg, ClockSettings& out) {
  api_time(reg, "Time_all", out.Time_all);
  api_whole_int32(reg, "Time_one", out.Time_one);
  api_whole_int32(reg, "Time_two", out.Time_two);
  api_leading_int32(reg, "Time_three", out.Time_three);
  out.checkvalue = api_text(reg, "checkvalue");
  out.optvalue = api_text(reg, "optvalue");
  api_leading_int16(reg, "EndEvent", out.EndEvent);
  api_leading_int16(reg, "tellShowPos", out.tellShowPos);
  out.tellShowpicture = api_text(reg, "tellShowpicture");
  api_leading_int16(reg, "tellShowtime", out.tellShowtime);
  out.tellsoundname = api_text(reg, "tellsoundname");
  out.tellprocesstext = api_text(reg, "tellprocesstext");
  out.tellShowtittle = api_text(reg, "tellShowtittle");
  out.tellShowtext = api_text(reg, "tellShowtext");
  out.clockFont = api_text(reg, "clockFont");
  out.Fontselect = api_text(reg, "Fontselect");
  out.picturename = api_text(reg, "picturename");
  api_leading_int16(reg, "pichigh", out.pichigh);
  out.startcolor = api_text(reg, "startcolor");
  out.endcolor = api_text(reg, "endcolor");
  api_leading_int16(reg, "meeting", out.meeting);
  api_leading_int16(reg, "AImode", out.AImode);
}

// A text that is a number as a whole (blanks around it allowed).
std::optional<double> whole_double(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// S, then T: the stored version as it reads back from its own text.
double stored_version(platform::registry::Registry& reg) {
  double stored = 1.0;
  bool read = false;
  if (reg.shell_available()) {
    if (const auto v = reg.shell_read(velmora_path("pptvision"))) {
      if (const auto* n = std::get_if<std::int32_t>(&*v)) {
        stored = *n;
        read = true;
      } else if (const auto* text = std::get_if<std::string>(&*v)) {
        if (const auto d = whole_double(*text)) {
          stored = *d;
          read = true;
        }
      }
    }
  }
  if (!read) stored = convert::leading_number(api_text(reg, "pptvision"));
  return convert::leading_number(version_text(stored));
}

}  // namespace

void load_all_settings(platform::Services& s, ClockSettings& out) {
  auto& reg = s.registry();
  if (read_record_through_shell(reg, out)) return;
  if (text_length(api_text(reg, "checkvalue")) < kMinCheckvalueLength) {
    out = default_clock_settings();
    return;
  }
  read_record_through_api(reg, out);
}

void delete_all_settings(platform::Services& s) {
  regfallback(s, [](RegOps& ops) {
    for (auto name : kRecordValues) ops.remove(kVelmora, name);
    for (auto name : kOldValues) ops.remove(kVelmora, name);
    for (auto name : kAddinCopyValues) ops.remove(kRIRorividez, name);
  });
}

std::string version_text(double version) {
  // As many digits as a stored version can carry, and no trailing zeros;
  // to_chars, unlike printf, never writes the locale's decimal comma.
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, version, std::chars_format::general, 15);
  if (ec != std::errc{}) return "0";
  return std::string(buf, end);
}

bool check_version(platform::Services& s, int major, int minor) {
  const std::string program_text = settings_version_text(major, minor);
  const double program = convert::leading_number(program_text);
  const double stored = stored_version(s.registry());
  if (stored > program) return false;
  if (stored < program) {
    delete_all_settings(s);
    reg_fallback_write(s, kVelmora, "pptvision", program_text, REG_SZ);
  }
  return true;
}

bool check_version(platform::Services& s) { return check_version(s, kVersionMajor, kVersionMinor); }

}  // namespace common
