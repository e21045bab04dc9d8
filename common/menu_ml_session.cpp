#include "common/menu_ml_session.h"

#include <string>

#include "common/fun_ml.h"
#include "common/fun_ml_clock.h"
#include "common/iniset.h"
#include "common/ppt_open_check.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"

namespace common {

namespace convert = platform::convert;

void show_clock_request(platform::Services& s, ClockRunState& state, const ClockSettings& current_settings,
                        ClockWindows& windows, bool look) {
  // What the last look found. The next look goes beside the window thread:
  // TimeData.db is replaced at every published second, and a descriptor of
  // it held here could be the last one of a replaced file, whose release
  // waits for the disk.
  const bool requested = state.clock_requested->exchange(false);
  if (look) {
    s.beside_reader().hand([&s, found = state.clock_requested] {
      bool request = false;
      regfallback(s, [&](RegOps& ops) { ops.read_flag(kVelmora, "timershow", request); });
      // The file's request is read and removed in one change: a request
      // written meanwhile is not lost. The look does not wait for another
      // writer of the file (the remaining time being written beside it): the
      // request stays for a later look.
      const std::string text =
          s.profile().take(s.install_file(kTimeData), "timer", "timershow", "False", /*wait_for_lock=*/false);
      if (!request) request = convert::to_bool(text).value_or(false);
      // A registry request written between its read and this removal is lost;
      // the add-in's button can simply be pressed again.
      regfallback(s, [&](RegOps& ops) { ops.remove(kVelmora, "timershow"); });
      if (request) found->store(true);
    });
  }

  if (requested) {
    // The face kind is the first digit of Fontselect; the value of a
    // character that is no digit is 0.
    const std::string_view first = std::string_view(current_settings.Fontselect).substr(0, 1);
    const auto kind = static_cast<int>(convert::leading_number(first));
    if (FaceWindow* face = windows.face(face_code_for_kind(kind))) {
      if (!face->place_timer_running()) face->show_in_place();
    }
    state.face_hidden = std::string(kHideClockCaption);
    state.topmost_holdoff = 0;
  }
}

void clear_session(platform::Services& s, const ClockRunState& state) {
  // No remaining time of the run comes after its values are gone, and no
  // request to show its face outlives them.
  settle_published_time(s);
  s.beside_reader().drop_pending();
  state.clock_requested->store(false);
  const bool no_show_named = text_length(state.meeting_title) < 3 && text_length(state.show_name) < 3;
  // The run's show has gone and the next show has begun, or its begin is
  // under way: the add-in names the presentation in handname first and
  // writes "1" there at every end. The show's own values went with it;
  // what is there now is the next show's, which its run has to take up.
  // The decision and the deletes are one store step, so a begin written
  // while the run ends is never deleted with the ended show's values.
  const bool look_for_next = !state.next_show_waiting && no_show_named && read_handmode(s) == 0;
  bool next_show = state.next_show_waiting;
  const bool changed = reg_change_as_read(
      s.registry(), kVelmora, {"handname", "pptname", "exitpptpd", "exitpagepd"}, [&](const SeenValues& seen) {
        next_show = state.next_show_waiting || (look_for_next && text_length(seen_text(seen, "handname")) > 3);
        RegChanges changes;
        changes.deletes = {"timershow", "timerpause", "time"};
        if (next_show) return changes;
        changes.deletes.insert(changes.deletes.end(), {"pptname", "exitpptpd"});
        if (state.meeting_mode == 0) changes.deletes.emplace_back("exitpagepd");
        changes.writes.push_back({"handname", REG_SZ, std::string("1")});
        return changes;
      });
  if (changed && !next_show && no_show_named) {
    // The slide values go only while handname still names no presentation,
    // in one store step: a begin that comes after that step, even while
    // they are being deleted, has named its presentation first, and its
    // slide values stay.
    reg_change_as_read(s.registry(), kVelmora, kRIRorividez, {"handname"}, [](const SeenValues& seen) {
      RegChanges changes;
      if (text_length(seen_text(seen, "handname")) <= 3) changes.deletes = {"currentppt", "currentpage", "currentcount"};
      return changes;
    });
  }
  ini_access(s, "delall", kTimeData, "time", "", "");
  ini_access(s, "delall", kTimeData, "timer", "", "");
  if (read_handmode(s) == 1) end_slideshow(s);
}

}  // namespace common
