#pragma once
// The add-in's state for as long as the library is loaded: the host objects
// kept from connection to disconnection, the event sinks, the command-bar
// receivers, the add-in's copy of the clock settings and the hidden timer
// forms. Both add-in classes of the library share one Module.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/vsto_edition.h"
#include "platform/log/log.h"
#include "platform/office/office.h"

namespace platform {
class Services;
}

namespace quorin {

namespace office = platform::office;

class AutoPPT;
class WPSV9;
class cbEvents;
class TimerForm;

// The add-in's copy of the seven clock settings it needs.
struct AddinSettings {
  std::int32_t Time_all = 0;  // a time of day, in seconds since midnight
  std::int32_t Time_three = 0;
  std::string checkvalue;
  std::int16_t EndEvent = 0;
  std::string tellShowtittle;
  std::string tellShowtext;
  std::int16_t lastpage = 0;
  friend bool operator==(const AddinSettings&, const AddinSettings&) = default;
};

// Program files the add-in starts or looks for.
inline constexpr std::string_view kClockProgram = "tavrel";
inline constexpr std::string_view kSettingsProgram = "Mernoc";
inline constexpr std::string_view kTimeData = "TimeData.db";
using common::kQuorin64Key;
inline constexpr std::string_view kTitle = "Zorvia";

enum class FormKind { tixing = 0, tixing_v9 = 1, tixing_v8 = 2 };

class Module {
 public:
  // `folder`: the folder of the add-in's own file (the install folder).
  Module(platform::Services& services, office::RunningObjects& running_objects, std::filesystem::path folder);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  platform::Services& services;
  office::RunningObjects& running_objects;
  const std::filesystem::path folder;
  std::filesystem::path file(std::string_view name) const { return folder / std::string(name); }

  office::Application* host_app = nullptr;
  office::Application* host_app_v9 = nullptr;
  std::unique_ptr<AutoPPT> auto_ppt;
  std::unique_ptr<WPSV9> wpsv9;
  // The PowerPoint path's receiver of command-bar clicks and the last
  // showbutton it was bound to.
  std::unique_ptr<cbEvents> cb_events;
  office::CommandBarControl* last_showbutton = nullptr;
  std::unique_ptr<office::EventBinding> cb_binding;

  AddinSettings settings;

  // A hidden timer form through its global instance: touching one that is
  // not loaded loads it anew.
  TimerForm& form(FormKind kind);
  TimerForm& Frm_tixing() { return form(FormKind::tixing); }
  TimerForm& Frm_tixing_V9() { return form(FormKind::tixing_v9); }
  TimerForm& Frm_tixing_V8() { return form(FormKind::tixing_v8); }
  // The form when it exists, without loading it.
  TimerForm* existing_form(FormKind kind) const { return forms_[static_cast<int>(kind)].get(); }
  void unload_form(FormKind kind);

 private:
  std::unique_ptr<TimerForm> forms_[3];
  std::vector<std::unique_ptr<TimerForm>> retired_forms_;
};

using platform::log::guarded;

// The host object behind a kept reference; Error when it is not set.
office::Application& app_of(office::Application* app);

// Whether an application's Path contains "WPS" (letter case counts); a Path
// the host refuses counts as not, with a line in `log`.
bool is_wps(platform::log::Log& log, office::Application* app);

}  // namespace quorin
