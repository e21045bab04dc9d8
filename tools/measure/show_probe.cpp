// show-probe: times one show start as the speaker sees it. It writes the
// values the add-in writes at slide-show begin into the registry store
// ($ZORVIA_REGISTRY), `pptname` last; time zero is the moment that write has
// committed. Then, every 2 ms, it looks at the X server for the first window
// of the clock process (by _NET_WM_PID) that is mapped on the primary screen
// with drawn (non-black) pixels, and prints the milliseconds from time zero
// to that moment.
//   show-probe PID NAME [TIMEOUT_MS]       prints "face_ms N", exit 0
//                                          (exit 1: no face within the time)

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/zhucebiao.h"
#include "platform/registry/registry.h"

namespace {

std::int64_t now_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1'000'000LL + ts.tv_nsec / 1000;
}

void sleep_us(std::int64_t us) {
  timespec ts{static_cast<time_t>(us / 1'000'000), static_cast<long>(us % 1'000'000) * 1000};
  nanosleep(&ts, nullptr);
}

std::optional<long> window_pid(Display* d, Window w, Atom pid_atom) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<long> pid;
  if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
          Success &&
      data != nullptr && items == 1 && format == 32) {
    pid = *reinterpret_cast<long*>(data);
  }
  if (data != nullptr) XFree(data);
  return pid;
}

// Whether a window of pid is viewable within the primary screen (the left
// w x h of the root) and shows a drawn pixel.
bool face_drawn(Display* d, long pid, int screen_w, int screen_h) {
  const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
  if (pid_atom == None) return false;
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &n)) return false;
  bool drawn = false;
  for (unsigned int i = 0; i < n && !drawn; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    if (a.width < 8 || a.height < 8) continue;
    // The part of the window on the primary screen.
    const int x0 = a.x < 0 ? 0 : a.x, y0 = a.y < 0 ? 0 : a.y;
    const int x1 = a.x + a.width > screen_w ? screen_w : a.x + a.width;
    const int y1 = a.y + a.height > screen_h ? screen_h : a.y + a.height;
    if (x1 - x0 < 8 || y1 - y0 < 8) continue;
    if (window_pid(d, children[i], pid_atom) != pid) continue;
    XImage* img = XGetImage(d, DefaultRootWindow(d), x0, y0, static_cast<unsigned>(x1 - x0),
                            static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (img == nullptr) continue;
    for (int y = 0; y < img->height && !drawn; y += 2) {
      for (int x = 0; x < img->width && !drawn; x += 2) drawn = (XGetPixel(img, x, y) & 0xFFFFFF) != 0;
    }
    XDestroyImage(img);
  }
  if (children != nullptr) XFree(children);
  return drawn;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: show-probe PID NAME [TIMEOUT_MS]\n");
    return 2;
  }
  const long pid = std::strtol(argv[1], nullptr, 10);
  const std::string name = argv[2];
  const std::int64_t timeout_ms = argc > 3 ? std::strtoll(argv[3], nullptr, 10) : 5000;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "show-probe: no X display\n");
    return 2;
  }
  // The primary screen: the first RandR monitor in the scripts, else all.
  const int screen_w = std::getenv("PROBE_SCREEN_W") ? std::atoi(std::getenv("PROBE_SCREEN_W"))
                                                     : DisplayWidth(d, DefaultScreen(d));
  const int screen_h = DisplayHeight(d, DefaultScreen(d));
  if (face_drawn(d, pid, screen_w, screen_h)) {
    std::fprintf(stderr, "show-probe: a face is on screen before the show\n");
    return 2;
  }
  std::string error;
  auto reg = platform::registry::make_native_registry(platform::registry::default_store_path(), &error);
  if (!reg) {
    std::fprintf(stderr, "show-probe: %s\n", error.c_str());
    return 2;
  }
  using common::kRIRorividez;
  using common::kVelmora;
  common::reg_write(*reg, common::kHkcu, kVelmora, "handname", name, common::REG_SZ);
  common::reg_write(*reg, common::kHkcu, kRIRorividez, "currentppt", name, common::REG_SZ);
  common::reg_write(*reg, common::kHkcu, kRIRorividez, "currentpage", 1, common::REG_DWORD);
  common::reg_write(*reg, common::kHkcu, kRIRorividez, "currentcount", 12, common::REG_DWORD);
  common::reg_write(*reg, common::kHkcu, kVelmora, "exitpptpd", 1, common::REG_DWORD);
  common::reg_write(*reg, common::kHkcu, kVelmora, "exitpagepd", 1, common::REG_DWORD);
  common::reg_write(*reg, common::kHkcu, kVelmora, "pptname", name, common::REG_SZ);
  const std::int64_t zero = now_us();
  for (;;) {
    const std::int64_t t = now_us();
    if (face_drawn(d, pid, screen_w, screen_h)) {
      std::printf("face_ms %.1f\n", static_cast<double>(now_us() - zero) / 1000.0);
      XCloseDisplay(d);
      return 0;
    }
    if (t - zero > timeout_ms * 1000) break;
    const std::int64_t spent = now_us() - t;
    if (spent < 2000) sleep_us(2000 - spent);
  }
  std::printf("face_ms none\n");
  XCloseDisplay(d);
  return 1;
}
