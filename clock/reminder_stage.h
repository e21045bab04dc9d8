#pragma once
// The reminder stages of a countdown, which every face acts on alike: the
// stage a tick reaches, each one once, and what the running settings ask of
// it. The faces carry a stage out on their own windows.

#include <cstdint>
#include <string_view>

#include "clock/ClockFace.h"
#include "common/mod_Setting.h"
#include "platform/services/services.h"

namespace tavrel {

// What reminder stage `stage` (1..3) asks for, by the running settings.
struct StageReminder {
  int stage = 0;             // 1..3; 0 when the tick reached none
  bool on = false;           // timing and this alarm are on: the face comes home for it
  bool blink = false;        // its digits blink meanwhile
  bool window = false;       // the sliding pop-up or the banner shows it
  bool sound = false;        // the previous stage's sound stops and its own plays
  bool looped_tone = false;  // alarm 3 keeps reminding: the looped tone plays in place of its sound

  // The face comes home for the stage (its place timer goes from the
  // go-home state, and the blink follows there) and blinks when the stage
  // asks for it.
  template <class Face>
  void bring_home(Face& face) const {
    if (blink) face.blink_flag = true;
    face.place_state = PlaceState::go_home;
    face.alert_pending = true;
    face.alert_stage = static_cast<std::int16_t>(stage);
    face.place_timer.set_enabled(true);
  }

  // The stage's sounds when it has them: the previous stage's sound
  // stopped, then its own or the looped tone ("" for a name not set).
  void play_sounds(platform::Services& s, std::string_view previous, std::string_view own) const;
};

// A countdown's reminder points, in whole seconds left: its start (no
// reminder) and alarms 1 to 3.
struct ReminderPoints {
  std::int64_t start = 0;
  std::int64_t one = 0;
  std::int64_t two = 0;
  std::int64_t three = 0;
};

class ReminderStages {
 public:
  // The stage that the countdown tick with `seconds_left` (Int((R + 100) /
  // 1000)) at countdown elapsed `elapsed_ms` reaches: the first of the
  // start, alarm 1, 2 and 3 whose point it is, else the latest alarm whose
  // point the count passed since its previous tick (a tick held back past a
  // point's whole second). Stage 0 for the start, for no point, and for a
  // point this count has just acted on (the tick after a point can still
  // fall in the point's second; a count that went back is a new run).
  StageReminder reached(const common::ClockSettings& settings, const ReminderPoints& points,
                        std::int64_t seconds_left, std::int64_t elapsed_ms);

 private:
  // The last point acted on.
  std::int64_t second_ = -1;
  std::int64_t elapsed_ms_ = 0;
  // The previous tick.
  std::int64_t tick_second_ = -1;
  std::int64_t tick_elapsed_ms_ = 0;
};

}  // namespace tavrel
