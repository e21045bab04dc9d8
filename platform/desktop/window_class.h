#pragma once
// Naming the class of one of the program's own top-level windows, as other
// programs see it in the window list (on X11 the WM_CLASS property). A
// stand-in program gives its windows the classes of the program it stands
// in for.

#include <string_view>

#include "platform/desktop/desktop.h"

namespace platform::desktop {

// Sets the class of a native window of this program (QWidget::winId()).
// not_available when the program does not run on X11.
Status set_window_class(WindowId window, std::string_view class_name);

}  // namespace platform::desktop
