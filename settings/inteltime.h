#pragma once
// The network time page: asks web sites for their clock (the `Date` header of
// their answer) and sets the PC's clock from the first that answers. It runs
// as soon as it opens and closes itself a few seconds after its outcome.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/forms/forms.h"
#include "platform/services/services.h"

namespace settings {

class Frm_set_center;

// Beijing time (server time plus eight hours) as seconds since 1970, from
// one site; nothing when the site gives no usable time. An empty address
// asks the first configured time site. `wait` runs while the request waits; false
// cancels it.
std::optional<std::int64_t> network_time_seconds(platform::Services& s, std::string url,
                                                 const platform::net::Waiter& wait);
// The same as text ("2026-12-13 17:42:33"); "" when no time was had.
std::string network_time(platform::Services& s, std::string url, const platform::net::Waiter& wait);
// "yyyy-mm-dd hh:mm:ss" of seconds since 1970 (as a wall time).
std::string date_time_text(std::int64_t seconds, const char* separator = " ");

class inteltime : public platform::forms::Form {
 public:
  explicit inteltime(Frm_set_center& main);

  platform::forms::Frame Frame1{this, "Frame1"};
  platform::forms::Label Label1{&Frame1, "Label1"};
  platform::forms::Label labTime{&Frame1, "labTime"};
  platform::forms::Label labMsg{this, "labMsg"};
  platform::forms::Frame Frame2{this, "Frame2"};
  platform::forms::Label Label3{&Frame2, "Label3"};
  platform::forms::Label Label4{&Frame2, "Label4"};
  platform::forms::Label Label5{&Frame2, "Label5"};
  platform::forms::CommandButton Command1{this, "Command1"};
  // Seconds left before the page closes itself.
  platform::forms::Label Label2{this, "Label2"};
  // The date and time that were set.
  platform::forms::Label Label6{this, "Label6"};
  platform::forms::Timer Timer1{this, "Timer1", 1000};  // the local clock
  platform::forms::Timer Timer2{this, "Timer2", 1000};  // the probe, once
  platform::forms::Timer Timer3{this, "Timer3", 1000};  // the close countdown
  platform::forms::Timer Timer4{this, "Timer4", 1000};  // the time limit
  platform::forms::Timer Timer5{this, "Timer5", 1000};  // a calibration pass
  platform::forms::Shape Shape1{this, "Shape1"};
  platform::forms::Shape Shape2{this, "Shape2"};

  std::int16_t give_up_count = 0;

 private:
  void Form_Load();
  void Form_Unload();
  void Command1_Click();
  void Timer1_Timer();
  void Timer2_Timer();
  void Timer3_Timer();
  void Timer4_Timer();
  void Timer5_Timer();
  void time_calibrate();
  void stop_timers();
  // The page's outcome: no more passes, and the close countdown from `seconds`.
  void finish(const std::string& message, std::string countdown_prefix, int seconds);
  // True while the page that started a pass is still open and undecided.
  bool pass_alive(std::uint64_t opening) const;
  std::string now_text() const;

  Frm_set_center& main_;
  platform::Services& s_;
  std::uint64_t opening_ = 0;  // counts the page's loads
  bool finished_ = false;
  std::string countdown_prefix_;  // "校时成功!" / "校时失败!" while counting down
};

}  // namespace settings
