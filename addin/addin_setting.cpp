#include "addin/addin_setting.h"

#include <limits>

#include "common/fun_ml.h"
#include "common/iniset.h"
#include "common/version.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "platform/forms/dialogs.h"
#include "platform/registry/registry.h"
#include "platform/services/services.h"

namespace quorin {

namespace convert = platform::convert;
using common::kRIRorividez;
using common::kVelmora;
using common::RegOps;

namespace {

constexpr std::string_view kDefaultCheckvalue = "11110000011011101111111110";
constexpr std::int32_t kDefaultTimeAll = 155;  // 00:02:35
constexpr std::size_t kMinCheckvalue = 20;

std::int32_t time_seconds(std::string_view text) {
  const auto t = convert::time_from_text(text);
  return t ? t->seconds_of_day() : 0;
}

std::string trim_blanks(std::string s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

template <class Int>
Int number_of(std::string_view text) {
  const auto n = convert::to_int32(convert::leading_number(text));
  if (!n) return 0;
  if (*n > std::numeric_limits<Int>::max() || *n < std::numeric_limits<Int>::min()) return 0;
  return static_cast<Int>(*n);
}

// Whether two store paths name one store: as written, or where their links
// lead (a relative path, which each process takes from its own folder,
// compares only as written).
bool same_store(Module& m, const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.lexically_normal() == b.lexically_normal()) return true;
  const auto real_a = m.services.files().resolve(a);
  const auto real_b = m.services.files().resolve(b);
  return real_a && real_b && *real_a == *real_b;
}

}  // namespace

void load_addin_setting(Module& m) {
  auto& s = m.settings;
  std::string time_all;
  common::regfallback(m.services, [&](RegOps& ops) {
    ops.read_text(kRIRorividez, "Time_all", time_all);
    ops.read_int(kRIRorividez, "Time_three", s.Time_three);
    ops.read_text(kRIRorividez, "checkvalue", s.checkvalue);
    ops.read_int16(kRIRorividez, "EndEvent", s.EndEvent);
    ops.read_text(kRIRorividez, "tellShowtittle", s.tellShowtittle);
    ops.read_text(kRIRorividez, "tellShowtext", s.tellShowtext);
    ops.read_int16(kRIRorividez, "lastpage", s.lastpage);
  });
  s.Time_all = time_seconds(time_all);
  if (common::text_length(s.checkvalue) < kMinCheckvalue) {
    const auto& profile = m.services.profile();
    const auto file = m.file(kTimeData);
    const auto read = [&](std::string_view key, std::string_view fallback) {
      return common::ini_access(profile, "readpart", file, "RIRorividez", key, fallback);
    };
    s.Time_all = time_seconds(trim_blanks(read("Time_all", "00:02:35")));
    s.Time_three = number_of<std::int32_t>(read("Time_three", "5"));
    s.checkvalue = trim_blanks(read("checkvalue", kDefaultCheckvalue));
    s.EndEvent = number_of<std::int16_t>(read("EndEvent", "1"));
    s.tellShowtittle = trim_blanks(read("tellShowtittle", "Zorvia"));
    s.tellShowtext = trim_blanks(read("tellShowtext", "时间到!"));
    s.lastpage = number_of<std::int16_t>(read("lastpage", "0"));
  }
  s.tellShowtext = pad_text(s.tellShowtext);
}

void reset_addin_setting(Module& m) {
  m.settings = AddinSettings{kDefaultTimeAll, 5, std::string(kDefaultCheckvalue), 0, "Zorvia", "时间到!", 0};
}

void clear_runflags(Module& m) {
  common::regfallback(m.services, [](RegOps& ops) {
    ops.remove(kVelmora, "exitpptpd");
    ops.remove(kVelmora, "exitpagepd");
    ops.remove(kVelmora, "pptname");
  });
}

void delete_run_values(Module& m) {
  common::regfallback(m.services, [](RegOps& ops) {
    for (auto name : {"clockopen", "exitpptpd", "exitpagepd", "pptname", "timershow", "timerpause", "time"}) {
      ops.remove(kVelmora, name);
    }
  });
}

bool file_inuse(Module& m, const std::filesystem::path& path) {
  const std::string program = path.filename().string();
  if (program.empty()) return true;
  return m.services.locks().is_running(program);
}

bool program_process_runs(Module& m, const std::filesystem::path& path) {
  // The process list names a process by the real file it runs, so a program
  // reached through a link is looked for by where the link leads.
  const auto real = m.services.files().resolve(path);
  if (!real) return false;
  // Only a process on this session's registry store counts: another
  // session of the user may run the same file on a store of its own, and
  // takes none of this one's shows. Each process uses the store its start
  // environment names; one whose environment cannot be read has gone.
  auto& processes = m.services.processes();
  const auto own = platform::registry::store_path(m.services.environment());
  for (const auto pid : processes.processes_of(*real)) {
    const auto env = processes.start_environment(pid);
    if (env && same_store(m, own, platform::registry::store_path(*env))) return true;
  }
  return false;
}

bool clock_program_runs(Module& m, const std::filesystem::path& path) {
  if (!m.services.files().is_file(path)) return false;
  return file_inuse(m, path) || program_process_runs(m, path);
}

std::int16_t is_handmode(Module& m) {
  std::int16_t handmode = 0;
  if (!common::regfallback(m.services, [&](RegOps& ops) { ops.read_int16(kVelmora, "handmode", handmode); })) {
    return 0;
  }
  return handmode;
}

std::int16_t read_second_record(Module& m) {
  std::int16_t record = 0;
  if (!common::regfallback(m.services, [&](RegOps& ops) { ops.read_int16(kVelmora, "second_Record", record); })) {
    return 0;
  }
  return record < 0 || record > 2 ? 1 : record;
}

std::string addin_version_text() {
  // Built from the whole numbers, so no locale can turn the point into a comma.
  const int major = common::kVersionMajor + common::kVersionMinor / 10;
  return std::to_string(major) + "." + std::to_string(common::kVersionMinor % 10);
}

bool check_version(Module& m) {
  const std::string own = addin_version_text();
  const double current = convert::leading_number(own);
  std::string stored_text;
  common::regfallback(m.services, [&](RegOps& ops) { ops.read_text(kVelmora, "pptvision", stored_text); });
  const double stored = convert::leading_number(stored_text);
  if (stored > current) {
    m.services.toolkit().message_boxes().show("请使用最新版本", platform::forms::kOkOnly, std::string(kTitle));
    return false;
  }
  if (stored < current) common::reg_fallback_write(m.services, kVelmora, "pptvision", own, common::REG_SZ);
  return true;
}

std::string pad_text(std::string_view s) {
  const std::string t = common::text_length(s) > 5 ? std::string(s) : "  " + std::string(s) + "  ";
  return "  \r  " + t + "    ";
}

}  // namespace quorin
