#pragma once
// Slide-show begin and end: what the add-in publishes for the clock program
// in the registry, and which timers of the path's hidden timer form it
// switches. One algorithm with four copies that differ only in the host
// path's details (the table in ShowCopy).

#include "addin/Module.h"

namespace quorin {

class TimerForm;

enum class ShowCopy {
  powerpoint,  // AutoPPT; the host still counts the ending show
  wps8,        // WPSV8; facts of the event's own window
  wps9_event,  // WPSV9; switches the window-count poll off for good
  wps9_poll,   // Frm_tixing_V9's window-count poll
};

// `Wn`: the slide-show window of the event (read by the WPS 8 copy only).
void show_begin_timing(Module& m, ShowCopy copy, office::Application* app, TimerForm& form,
                       office::SlideShowWindow* Wn);
void show_end_timing(Module& m, ShowCopy copy, office::Application* app, TimerForm& form);

}  // namespace quorin
