/*
 * Moves one clock settings record between memory and the registry. Saving and deleting both start
 * from one list of name, type and value, while loading has its own sequence of reads that must
 * name the same values with matching types. A load reads through the scripting host into the
 * caller's record and goes on to the registry API when that pass failed or gave no usable
 * `Time_all`. A save hands over the whole list as one batch, so the record is stored as a unit.
 * The defaults replace a record whose stored `checkvalue` is too short.
 */
#include "settings/mod_Setting.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/fun_ml.h"
#include "common/zhucebiao.h"
#include "settings/fun_ml.h"

namespace settings {

namespace convert = platform::convert;
using common::kHkcu;
using common::kRIRorividez;
using common::kVelmora;
using common::REG_DWORD;
using common::REG_SZ;
using common::RegOps;
using platform::registry::Value;

namespace {

// Shorter than this (the text alone), a stored `checkvalue` is no record.
constexpr std::size_t kMinCheckvalueLength = 19;

// The scripting host takes root, key and value name as one string. An empty name leaves the
// closing backslash, which addresses the key itself, as the batch write needs.
std::string velmora_path(std::string_view name) { return "HKEY_CURRENT_USER\\Velmora\\" + std::string(name); }

// The record's fields in stored order, each with its stored type.
struct Field {
  std::string_view name;
  std::int32_t type;
  Value value;
};

// Shared by saving and deleting: an entry added here is written and removed, but it is loaded only
// once `read_fields` has a line for it too.
std::vector<Field> record_fields(const ClockSettings& r) {
  // The duration is stored as text, the three alarm times as numbers. The 16-bit members are
  // widened with braces, so a member type that could lose digits would not compile.
  return {{"Time_all", REG_SZ, convert::time_text(r.Time_all)},
          {"Time_one", REG_DWORD, r.Time_one},
          {"Time_two", REG_DWORD, r.Time_two},
          {"Time_three", REG_DWORD, r.Time_three},
          {"checkvalue", REG_SZ, r.checkvalue},
          {"optvalue", REG_SZ, r.optvalue},
          {"EndEvent", REG_DWORD, std::int32_t{r.EndEvent}},
          {"secondtimer", REG_SZ, r.secondtimer},
          {"lastpage", REG_DWORD, std::int32_t{r.lastpage}},
          {"tellShowPos", REG_DWORD, std::int32_t{r.tellShowPos}},
          {"tellShowpicture", REG_SZ, r.tellShowpicture},
          {"tellShowtime", REG_DWORD, std::int32_t{r.tellShowtime}},
          {"tellsoundname", REG_SZ, r.tellsoundname},
          {"tellprocesstext", REG_SZ, r.tellprocesstext},
          {"tellShowtittle", REG_SZ, r.tellShowtittle},
          {"tellShowtext", REG_SZ, r.tellShowtext},
          {"clockFont", REG_SZ, r.clockFont},
          {"Fontselect", REG_SZ, r.Fontselect},
          {"picturename", REG_SZ, r.picturename},
          {"pichigh", REG_DWORD, std::int32_t{r.pichigh}},
          {"startcolor", REG_SZ, r.startcolor},
          {"endcolor", REG_SZ, r.endcolor},
          {"meeting", REG_DWORD, std::int32_t{r.meeting}},
          {"AImode", REG_DWORD, std::int32_t{r.AImode}}};
}

// Everything but `Time_all`, which converts from text on its own.
void read_fields(RegOps& ops, ClockSettings& r) {
  // The kind of read has to match the type in `record_fields`: `read_int` and `read_int16` for
  // REG_DWORD, `read_text` for REG_SZ. The 16-bit reads fill members that were widened to 32 bits
  // for storing.
  ops.read_int(kVelmora, "Time_one", r.Time_one);
  ops.read_int(kVelmora, "Time_two", r.Time_two);
  ops.read_int(kVelmora, "Time_three", r.Time_three);
  ops.read_text(kVelmora, "checkvalue", r.checkvalue);
  ops.read_text(kVelmora, "optvalue", r.optvalue);
  ops.read_int16(kVelmora, "EndEvent", r.EndEvent);
  ops.read_text(kVelmora, "secondtimer", r.secondtimer);
  ops.read_int16(kVelmora, "lastpage", r.lastpage);
  ops.read_int16(kVelmora, "tellShowPos", r.tellShowPos);
  ops.read_text(kVelmora, "tellShowpicture", r.tellShowpicture);
  ops.read_int16(kVelmora, "tellShowtime", r.tellShowtime);
  ops.read_text(kVelmora, "tellsoundname", r.tellsoundname);
  ops.read_text(kVelmora, "tellprocesstext", r.tellprocesstext);
  ops.read_text(kVelmora, "tellShowtittle", r.tellShowtittle);
  ops.read_text(kVelmora, "tellShowtext", r.tellShowtext);
  ops.read_text(kVelmora, "clockFont", r.clockFont);
  ops.read_text(kVelmora, "Fontselect", r.Fontselect);
  ops.read_text(kVelmora, "picturename", r.picturename);
  ops.read_int16(kVelmora, "pichigh", r.pichigh);
  ops.read_text(kVelmora, "startcolor", r.startcolor);
  ops.read_text(kVelmora, "endcolor", r.endcolor);
  ops.read_int16(kVelmora, "meeting", r.meeting);
  ops.read_int16(kVelmora, "AImode", r.AImode);
}

std::string api_text(platform::registry::Registry& reg, std::string_view name) {
  std::string text = common::value_text(common::reg_read(reg, kHkcu, kVelmora, name));
  return trim_line_end(text);
}

// The texts the API pass reads are cut at their line end, a tab included.
void trim_texts(ClockSettings& r) {
  // Pointers, so that the loop cuts the members themselves and not copies. These are the REG_SZ
  // fields except `Time_all`, which is not held as text in the record.
  for (std::string* t : {&r.checkvalue, &r.optvalue, &r.secondtimer, &r.tellShowpicture, &r.tellsoundname,
                         &r.tellprocesstext, &r.tellShowtittle, &r.tellShowtext, &r.clockFont, &r.Fontselect,
                         &r.picturename, &r.startcolor, &r.endcolor}) {
    trim_line_end(*t);
  }
}

}  // namespace

ClockSettings load_defaults() {
  ClockSettings r = common::default_clock_settings();
  // One digit per check box in the order `capture_page` writes them: 4 + 7 + 9 + 5 + 1 = 26, well
  // over the 19 that a load asks for. The last digit is the hide-time box, off here.
  r.checkvalue = "11110000011011111111111110";
  return r;
}

ClockSettings restore_defaults() {
  ClockSettings r = load_defaults();
  r.EndEvent = 0;
  // In the layout of `capture_page`: list index 0, a fixed 1, index 0, the two-digit index 06,
  // index 1.
  r.Fontselect = "010061";
  // Background text, a backslash, then the colour number; the text before the backslash is empty
  // here.
  r.picturename = "\\-2147483643";
  return r;
}

void load_all_settings(platform::Services& s, ClockSettings& record) {
  auto& reg = s.registry();
  bool time_ok = false;
  const bool shell_ok = common::run_shell_path(reg, [&](RegOps& ops) {
    // Read apart from the other fields because it must also convert. A missing or unreadable time
    // leaves `time_ok` false, which sends the load on to the API pass even when the host itself
    // worked.
    if (const auto v = reg.shell_read(velmora_path("Time_all"))) {
      if (const auto t = convert::time_from_text(common::value_text(*v))) {
        record.Time_all = *t;
        time_ok = true;
      }
    }
    read_fields(ops, record);
  });
  if (shell_ok && time_ok) return;

  // A stored text of 18 characters gives the defaults, one of 19 goes on. The whole record is
  // replaced, so nothing that the first pass read remains.
  if (common::text_length(api_text(reg, "checkvalue")) < kMinCheckvalueLength) {
    record = load_defaults();
    return;
  }
  const std::string time = api_text(reg, "Time_all");
  // An empty time resets the duration; a text that does not convert leaves the one already in the
  // record.
  if (time.empty()) {
    record.Time_all = {};
  } else if (const auto t = convert::time_from_text(time)) {
    record.Time_all = *t;
  }
  // The lenient pass: a value missing here reads as 0 or "", as it should.
  (void)common::run_api_path(reg, [&](RegOps& ops) { read_fields(ops, record); });
  // Needed on this route alone: a load that succeeded through the host has returned above with its
  // texts uncut.
  trim_texts(record);
}

bool save_all_settings(platform::Services& s, const ClockSettings& record,
                       const std::vector<std::string>& also_remove) {
  auto& reg = s.registry();
  common::reg_create_key(reg, kHkcu, kVelmora);
  // The 24 values go in one store transaction on either path, so a save cut
  // short at any moment leaves the old record or the new one, never a mix.
  const std::vector<Field> fields = record_fields(record);
  std::vector<platform::registry::ValueWrite> writes;
  writes.reserve(fields.size());
  for (const Field& f : fields) writes.push_back({std::string(f.name), f.type, f.value});
  // The test order matters: with names to remove the host is not tried at all, and a host that is
  // absent or refuses the batch falls through to the API call below.
  if (also_remove.empty() && reg.shell_available() && reg.shell_write_values(velmora_path(""), writes)) return true;
  const std::int32_t status = also_remove.empty() ? reg.set_values(kHkcu, kVelmora, writes)
                                                  : reg.change_values_if(kHkcu, kVelmora, {}, writes, also_remove);
  if (status == platform::registry::kSuccess) return true;
  // The batch has one status for all its values, so each field is logged with the same number.
  for (const Field& f : fields) {
    s.log().error("clock settings not stored: HKCU\\Velmora\\" + std::string(f.name) + " (status " +
                  std::to_string(status) + ")");
  }
  return false;
}

bool save_page_settings(platform::Services& s, const ClockSettings& record,
                        const std::vector<std::string>& also_remove) {
  if (save_all_settings(s, record, also_remove)) return true;
  s.toolkit().message_boxes().show("设置保存失败，请检查设置文件是否可写后再保存", platform::forms::kOkOnly, "Zorvia");
  return false;
}

void delete_all_settings(platform::Services& s) {
  static constexpr std::array<std::string_view, 6> kOlder = {"typetime",  "timeShowPos", "soundname",
                                                             "textabout", "exitpptpd",   "exitpagepd"};
  static constexpr std::array<std::string_view, 9> kAddinCopy = {
      "Time_all", "Time_three", "checkvalue", "EndEvent", "textabout", "tellShowtext", "lastpage", "secondtimer",
      "tellShowtittle"};
  // Only the names are used, so an empty record serves as well as the stored one.
  const std::vector<Field> fields = record_fields(ClockSettings{});
  common::regfallback(s, [&](RegOps& ops) {
    for (const Field& f : fields) ops.remove(kVelmora, f.name);
    for (auto name : kOlder) ops.remove(kVelmora, name);
    // The add-in's copy lies under a key of its own, so names such as `Time_all` have to be
    // removed here a second time.
    for (auto name : kAddinCopy) ops.remove(kRIRorividez, name);
  });
}

}  // namespace settings
