// window-churn SECONDS: for SECONDS, keeps closing small mapped windows and
// opening new ones, each naming its process in _NET_WM_PID as toolkit
// windows do, so that a program listing the root's windows meets windows
// that are gone by the time it asks about them. Exit 1 when the X server
// cannot be reached.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window-churn SECONDS\n");
    return 2;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "window-churn: no X server\n");
    return 1;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const char* pid_name = "_NET_WM_PID";
  xcb_intern_atom_reply_t* pid_atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(pid_name)), pid_name), nullptr);
  if (pid_atom == nullptr) {
    std::fprintf(stderr, "window-churn: no _NET_WM_PID atom\n");
    return 1;
  }
  const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(argv[1]));
  // Fifty windows are open at any time; each turn closes the oldest and
  // opens one more, with a round trip so the server is never far behind.
  xcb_window_t windows[50] = {};
  for (std::size_t turn = 0; std::chrono::steady_clock::now() < end; ++turn) {
    xcb_window_t& w = windows[turn % 50];
    if (w != 0) xcb_destroy_window(c, w);
    w = xcb_generate_id(c);
    const std::uint32_t override_redirect = 1;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 10, 10, 40, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_OVERRIDE_REDIRECT, &override_redirect);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pid_atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_map_window(c, w);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
  std::free(pid_atom);
  xcb_disconnect(c);
  return 0;
}
