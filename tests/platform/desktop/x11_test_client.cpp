/*
 * Sends fake key events and edits the monitor list over Xlib. A keyboard holds one connection for
 * its lifetime, and without it its methods do nothing or return 0. The monitor functions open and
 * close a connection per call. Requests end in XSync, so the server has processed them before the
 * caller goes on.
 */
#include "tests/platform/desktop/x11_test_client.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

namespace zorvia_test {

namespace {
Display* dpy(void* p) { return static_cast<Display*>(p); }

int ignore_errors(Display*, XErrorEvent*) { return 0; }
}  // namespace

XTestKeyboard::XTestKeyboard() {
  Display* d = XOpenDisplay(nullptr);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // Without the XTest extension the connection is dropped, so ok() reports false just as when no
  // display opens.
  if (d != nullptr && !XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(d);
    d = nullptr;
  }
  display_ = d;
}

XTestKeyboard::~XTestKeyboard() {
  if (display_ != nullptr) XCloseDisplay(dpy(display_));
}

unsigned XTestKeyboard::keycode(unsigned long keysym) const {
  return display_ != nullptr ? XKeysymToKeycode(dpy(display_), keysym) : 0;
}

void XTestKeyboard::press(const std::vector<unsigned long>& modifier_keysyms, unsigned long keysym) {
  if (display_ == nullptr) return;
  Display* d = dpy(display_);
  for (unsigned long m : modifier_keysyms) XTestFakeKeyEvent(d, keycode(m), True, CurrentTime);
  XTestFakeKeyEvent(d, keycode(keysym), True, CurrentTime);
  XTestFakeKeyEvent(d, keycode(keysym), False, CurrentTime);
  for (auto it = modifier_keysyms.rbegin(); it != modifier_keysyms.rend(); ++it)
    XTestFakeKeyEvent(d, keycode(*it), False, CurrentTime);
  XSync(d, False);
}

unsigned XTestKeyboard::numlock_mask() const {
  if (display_ == nullptr) return 0;
  Display* d = dpy(display_);
  const KeyCode num = XKeysymToKeycode(d, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(d);
  unsigned mask = 0;
  for (int mod = 0; mod < 8 && mask == 0; ++mod)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (num != 0 && map->modifiermap[mod * map->max_keypermod + k] == num) mask = 1u << mod;
  XFreeModifiermap(map);
  return mask;
}

bool add_monitor(const std::string& name, int x, int y, int width, int height, bool primary) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  // Xlib's default handler ends the process on a protocol error. The handler is process-wide and
  // errors arrive late, so XSync must run before the old one is restored.
  auto* old = XSetErrorHandler(ignore_errors);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  bool ok = XRRQueryExtension(d, &event_base, &error_base) && XRRQueryVersion(d, &major, &minor) &&
            (major > 1 || minor >= 5);
  if (ok) {
    XRRMonitorInfo* info = XRRAllocateMonitor(d, 0);
    info->name = XInternAtom(d, name.c_str(), False);
    info->primary = primary;
    info->x = x;
    info->y = y;
    info->width = width;
    info->height = height;
    // Millimetres at 4 pixels each: 1920 wide gives 480, about 100 dpi.
    info->mwidth = width / 4;
    info->mheight = height / 4;
    XRRSetMonitor(d, DefaultRootWindow(d), info);
    XSync(d, False);
    XRRFreeMonitors(info);
  }
  XSetErrorHandler(old);
  XCloseDisplay(d);
  return ok;
}

void delete_monitor(const std::string& name) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return;
  auto* old = XSetErrorHandler(ignore_errors);
  XRRDeleteMonitor(d, DefaultRootWindow(d), XInternAtom(d, name.c_str(), False));
  XSync(d, False);
  XSetErrorHandler(old);
  XCloseDisplay(d);
}

}  // namespace zorvia_test
