#pragma once
// The record every program shares (common/); its reading and versioning run in the clock. settings/mod_Setting.h is the settings program's store of it.
// The clock settings record (stored under HKEY_CURRENT_USER\Velmora, one
// value per field) and the procedures that read, reset and version it.

#include <cstdint>
#include <string>

#include "platform/convert/convert.h"

namespace platform {
class Services;
}

namespace common {

using platform::convert::TimeValue;

// The 24 settings in their stored order. Texts keep the stored texts; the
// numbers have the widths the stored values have always had. A
// value-initialised record is all zeros and empty texts, as the process starts
// with; `default_clock_settings()` gives the defaults used when nothing is
// stored.
struct ClockSettings {
  TimeValue Time_all;            // countdown duration
  std::int32_t Time_one = 0;     // alarm points, seconds before the end
  std::int32_t Time_two = 0;
  std::int32_t Time_three = 0;
  std::string checkvalue;        // 26 flags "0"/"1"
  std::string optvalue;          // 5 flags: countdown, count-up, display format
  std::int16_t EndEvent = 0;     // time-out action
  std::string secondtimer;       // in the clock: the sequence's file (chain_file)
  std::int16_t lastpage = 0;     // in the clock: the next clock's slide (chain_slide)
  std::int16_t tellShowPos = 0;  // reminder pop-up position
  std::string tellShowpicture;
  std::int16_t tellShowtime = 0;
  std::string tellsoundname;     // five sound names joined by "\"
  std::string tellprocesstext;
  std::string tellShowtittle;
  std::string tellShowtext;
  std::string clockFont;
  std::string Fontselect;        // face kind, unused char, position, size (2), colour
  std::string picturename;
  std::int16_t pichigh = 0;
  std::string startcolor;        // 0x00BBGGRR as decimal text
  std::string endcolor;
  std::int16_t meeting = 0;
  std::int16_t AImode = 0;

  // The clock keeps its place in a clock sequence in two slots that are
  // never loaded from the registry.
  std::string& chain_file() { return secondtimer; }
  const std::string& chain_file() const { return secondtimer; }
  std::int16_t& chain_slide() { return lastpage; }
  std::int16_t chain_slide() const { return lastpage; }

  friend bool operator==(const ClockSettings&, const ClockSettings&) = default;
};

// The defaults taken when no usable record is stored.
inline ClockSettings default_clock_settings() {
  ClockSettings s;
  s.Time_all = *TimeValue::from_seconds(15 * 60);
  s.Time_one = 60;
  s.Time_two = 30;
  s.Time_three = 5;
  s.checkvalue = "11110000011011101111111110";
  s.optvalue = "10001";
  s.EndEvent = 1;
  s.secondtimer = "";
  s.lastpage = 0;
  s.tellShowPos = 0;
  s.tellShowpicture = "图片1.gif";
  s.tellShowtime = 3;
  s.tellsoundname = "start.wav\\Timeout.wav\\Timeout.wav\\Timeout.wav\\Stop.wav";
  s.tellprocesstext = "讲课";
  s.tellShowtittle = "Zorvia";
  s.tellShowtext = "已超时";
  s.clockFont = "Trebuchet MS";
  s.Fontselect = "020080";
  s.picturename = "01.gif\\-2147483643";
  s.pichigh = 30;
  s.startcolor = "16711680";
  s.endcolor = "255";
  s.meeting = 0;
  s.AImode = 0;
  return s;
}

// The clock program keeps one record of this shape, `current_settings`, for
// the whole process; its owner (the controller) passes it to the procedures
// below.

// Reads the stored record into `out`. Through the scripting host first; when
// any read there fails, the API path rereads everything, and only when it
// finds no `checkvalue` of 19 or more characters does `out` get the defaults
// as a whole. `secondtimer` and `lastpage` are never read: they change only
// with the defaults. A value that does not convert keeps what `out` held.
void load_all_settings(platform::Services& s, ClockSettings& out);

// Removes the record, a few values older versions kept, and the add-in's
// registry copy. Values already absent are skipped.
void delete_all_settings(platform::Services& s);

// Compares the stored settings version (`pptvision`) with the program's: an
// older or missing one resets the record and stores the program's version.
// Returns false only when the stored version is newer than the program,
// which must then end.
// The program's version is given as its major and minor number.
bool check_version(platform::Services& s, int major, int minor);
bool check_version(platform::Services& s);

// A stored version number as text again ("9.4", "10"), with "." whatever the
// locale: how the stored version reads back before it is compared.
std::string version_text(double version);

}  // namespace common
