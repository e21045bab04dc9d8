/*
 * Writes the WM_CLASS property of a window over Qt's own X11 connection and waits for the server's
 * verdict.
 */
#include "platform/desktop/window_class.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace platform::desktop {

Status set_window_class(WindowId window, std::string_view class_name) {
  // The native interface is null when Qt runs on a platform other than X11.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return Status::not_available;
  if (class_name.empty()) return Status::invalid;
  const auto id = static_cast<xcb_window_t>(window);
  // WM_CLASS is the instance name and the class name, each NUL-terminated.
  std::string value(class_name);
  value.push_back('\0');
  value += class_name;
  value.push_back('\0');
  xcb_connection_t* conn = x11->connection();
  // The same name fills both parts: "clock" becomes "clock", NUL, "clock", NUL, 12 bytes in all.
  const auto cookie = xcb_change_property_checked(conn, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS,
                                                  XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(value.size()),
                                                  value.data());
  if (xcb_generic_error_t* error = xcb_request_check(conn, cookie)) {
    free(error);
    return Status::failed;
  }
  return Status::ok;
}

}  // namespace platform::desktop
