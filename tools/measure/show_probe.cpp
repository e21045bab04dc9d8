// show-probe: times one show start as the speaker sees it: from time zero,
// every 2 ms, it looks at the X server for the first window of the clock
// process (by _NET_WM_PID) that is mapped on the primary screen with drawn
// (non-black) pixels, and prints the milliseconds from time zero to that
// moment. The primary screen is the left PROBE_SCREEN_W pixels of the root
// (default: all of it). A face drawn before the show begins is an error
// (exit 2).
//
// By default it writes the values the add-in writes at slide-show begin into
// the registry store ($ZORVIA_REGISTRY), `pptname` last; time zero is the
// moment that write has committed.
//   show-probe PID NAME [TIMEOUT_MS]       prints "face_ms N", exit 0
//                                          (exit 1: no face within the time)
// With WATCH_SECONDS and TOTAL_SECONDS (the run's set time) it then watches
// the remaining time the clock publishes ([time] time of TimeData.db in
// $ZORVIA_HOME) for WATCH_SECONDS and prints how late each displayed second
// began against the wall clock: the clock counts R = TOTAL + 900 ms -
// elapsed and shows its whole seconds, so second n is due once
// TOTAL + 900 ms - (n + 1) s have passed since time zero. Every even
// second's first tick is published, so each of those is timed by the
// moment the file holding it appeared (inotify).
//   show-probe PID NAME TIMEOUT_MS WATCH_SECONDS TOTAL_SECONDS
//     prints "second S late_ms L" for each timed second (S left), then
//     "late_ms worst W earliest E seconds N worst_second S" after "face_ms"
//
// With --watch it writes nothing: another process (the add-in) begins the
// show; a PID of 0 stands for the clock of $ZORVIA_HOME, whichever process
// that turns out to be. It looks at the store every 2 ms for the begin value `exitpptpd`
// (HKCU\Velmora), which must be absent when it starts; time zero is the
// moment it is first seen, printed as wall-clock milliseconds since the
// epoch, then the face is timed as above. A face already drawn then is the
// last show's (the next show may begin at once): the new face is timed once
// that one has left the screen, at least for a moment.
//   show-probe --watch PID [TIMEOUT_MS [BEGIN_TIMEOUT_MS]]
//     prints "watching" once it looks, then "begin_at_ms T" (or
//     "begin_at_ms none", exit 1, when no show begins within
//     BEGIN_TIMEOUT_MS, default 20000), then "last_face_gone_ms G" when the
//     last show's face was still drawn, then "face_ms N" ("face_ms none",
//     exit 1, when the last face stayed for TIMEOUT_MS or no face came)
//
// Windows that close while it looks are passed over; without its X server
// it prints "face_ms none" and says why (exit 2).
//
// With --shot it saves the whole root window as FILE (binary PPM) and tells
// whether a window of the clock process shows its face in AREA (pixels of
// the root, on the primary screen; the face reaches the area's last quarter,
// where a centred reminder banner does not): lit (drawn, and not mostly the blink's
// red), dark (mostly the blink's red: the crystal and progress faces' dark
// phase) or none (no drawn window: the glass face's dark phase, or no face).
//   show-probe --shot PID FILE X,Y,W,H      prints "face lit|dark|none";
//                                           exit 0 when lit, 1 otherwise
// With --lit-shot it looks at the face every 20 ms for up to SECONDS until
// it has been out of its lit look (a reminder's blink) and is lit again,
// then saves the screen as --shot does; exit 1 when that did not happen
// (the screen is saved all the same). Each change of the face's look goes
// to stderr with the time since the watch began.
//   show-probe --lit-shot PID FILE SECONDS X,Y,W,H

#include <X11/Xatom.h>
// Before Xlib, whose Status macro would rename the type of the same name.
#include "platform/system/system.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/inotify.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/zhucebiao.h"
#include "platform/profile/profile.h"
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

// Windows come and go while the probe looks (a window closed between the
// list of the root's children and the read of its attributes): a request on
// a window that is gone fails, and the probe passes over that window. Any
// other error is told and the probe goes on.
int on_x_error(Display* d, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch) return 0;
  char text[256] = {};
  XGetErrorText(d, e->error_code, text, sizeof text);
  std::fprintf(stderr, "show-probe: X error %s (request %d)\n", text, e->request_code);
  return 0;
}

// Without its X server the probe cannot time anything: it says so.
int on_x_io_error(Display*) {
  std::printf("face_ms none\n");
  std::fflush(stdout);
  std::fprintf(stderr, "show-probe: lost the X server; the face cannot be timed\n");
  std::_Exit(2);
}

std::unique_ptr<Display, int (*)(Display*)> open_display() {
  XSetErrorHandler(on_x_error);
  XSetIOErrorHandler(on_x_io_error);
  return {XOpenDisplay(nullptr), XCloseDisplay};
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

// Whether a window's process is the clock: process pid, or with pid 0 the
// program tavrel of $ZORVIA_HOME (started by the add-in, so its process
// id is not known beforehand).
bool is_clock(std::optional<long> window_pid, long pid) {
  if (!window_pid) return false;
  if (pid != 0) return *window_pid == pid;
  const char* home = std::getenv("ZORVIA_HOME");
  if (home == nullptr) return false;
  std::FILE* f = std::fopen(("/proc/" + std::to_string(*window_pid) + "/cmdline").c_str(), "rb");
  if (f == nullptr) return false;
  char program[4096] = {};
  const std::size_t n = std::fread(program, 1, sizeof program - 1, f);
  std::fclose(f);
  return std::string(program, strnlen(program, n)) == std::string(home) + "/tavrel";
}

// The part of a window on the primary screen (the left w x h of the root)
// is at least 2 x 2 pixels: the progress face is a bar 2 px high, 1 px
// windows are no face.
bool on_primary(int x, int y, int width, int height, int screen_w, int screen_h) {
  if (width < 2 || height < 2) return false;
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + width, screen_w), y1 = std::min(y + height, screen_h);
  return x1 - x0 >= 2 && y1 - y0 >= 2;
}

// The windows of pid that are viewable within the primary screen and show
// a drawn pixel: the first one, or with `all` every one.
std::vector<Window> drawn_faces(Display* d, long pid, int screen_w, int screen_h, bool all) {
  std::vector<Window> drawn;
  const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
  if (pid_atom == None) return drawn;
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &n)) return drawn;
  for (unsigned int i = 0; i < n && (all || drawn.empty()); ++i) {
    XWindowAttributes a;
    // A window closed since the list was read fails here and is passed over.
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    if (!on_primary(a.x, a.y, a.width, a.height, screen_w, screen_h)) continue;
    if (!is_clock(window_pid(d, children[i], pid_atom), pid)) continue;
    const int x0 = std::max(a.x, 0), y0 = std::max(a.y, 0);
    const int x1 = std::min(a.x + a.width, screen_w), y1 = std::min(a.y + a.height, screen_h);
    XImage* img = XGetImage(d, DefaultRootWindow(d), x0, y0, static_cast<unsigned>(x1 - x0),
                            static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (img == nullptr) continue;
    bool lit = false;
    for (int y = 0; y < img->height && !lit; y += 2) {
      for (int x = 0; x < img->width && !lit; x += 2) lit = (XGetPixel(img, x, y) & 0xFFFFFF) != 0;
    }
    XDestroyImage(img);
    if (lit) drawn.push_back(children[i]);
  }
  if (children != nullptr) XFree(children);
  return drawn;
}

bool face_drawn(Display* d, long pid, int screen_w, int screen_h) {
  return !drawn_faces(d, pid, screen_w, screen_h, false).empty();
}

struct Area {
  int x = 0, y = 0, w = 0, h = 0;
};

enum class Look { none, dark, lit };

const char* look_name(Look l) {
  switch (l) {
    case Look::lit: return "lit";
    case Look::dark: return "dark";
    case Look::none: break;
  }
  return "none";
}

// The blink's dark colour (the faces' back colour in the dark half).
constexpr unsigned long kBlinkRed = 0xFF0000;

// What the windows of pid show within area (on the primary screen): lit when
// one of them is drawn and not mostly the blink's red. `seen`, when given,
// says which window gave the look and how much of it was drawn.
Look face_look(Display* d, long pid, const Area& area, std::string* seen = nullptr) {
  const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
  if (pid_atom == None) return Look::none;
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &n)) return Look::none;
  Look look = Look::none;
  for (unsigned int i = 0; i < n && look != Look::lit; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    const int x0 = std::max(a.x, area.x), y0 = std::max(a.y, area.y);
    const int x1 = std::min(a.x + a.width, area.x + area.w), y1 = std::min(a.y + a.height, area.y + area.h);
    if (x1 - x0 < 2 || y1 - y0 < 2) continue;
    if (!is_clock(window_pid(d, children[i], pid_atom), pid)) continue;
    // The face stands at the area's right edge; a reminder banner of the
    // same program, centred on the screen, may reach into the area but not
    // to its last quarter, and is no face.
    if (a.x + a.width < area.x + area.w * 3 / 4) continue;
    XImage* img = XGetImage(d, DefaultRootWindow(d), x0, y0, static_cast<unsigned>(x1 - x0),
                            static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (img == nullptr) continue;
    long drawn = 0, red = 0;
    for (int y = 0; y < img->height; ++y) {
      for (int x = 0; x < img->width; ++x) {
        const unsigned long px = XGetPixel(img, x, y) & 0xFFFFFF;
        drawn += px != 0;
        red += px == kBlinkRed;
      }
    }
    XDestroyImage(img);
    if (drawn == 0) continue;
    // The dark phase fills the window with red; digits never fill most of it.
    const long all = static_cast<long>(x1 - x0) * (y1 - y0);
    look = red * 10 >= all * 6 ? Look::dark : Look::lit;
    if (seen != nullptr) {
      char text[160];
      std::snprintf(text, sizeof text, "window 0x%lx at %d,%d %dx%d: %ld of %ld pixels drawn, %ld red",
                    static_cast<unsigned long>(children[i]), a.x, a.y, a.width, a.height, drawn, all, red);
      *seen = text;
    }
  }
  if (children != nullptr) XFree(children);
  return look;
}

// The whole root window as a binary PPM.
bool save_screen(Display* d, const std::string& file) {
  const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
  XImage* img = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                          AllPlanes, ZPixmap);
  if (img == nullptr) return false;
  std::string data = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  data.reserve(data.size() + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned long px = XGetPixel(img, x, y);
      data.push_back(static_cast<char>((px >> 16) & 0xFF));
      data.push_back(static_cast<char>((px >> 8) & 0xFF));
      data.push_back(static_cast<char>(px & 0xFF));
    }
  }
  XDestroyImage(img);
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && written;
}

// --shot and --lit-shot.
int shot(Display* d, long pid, const std::string& file, int lit_seconds, const Area& area) {
  Look look = face_look(d, pid, area);
  bool found = lit_seconds == 0;
  if (!found) {
    bool out_of_lit = false;
    const std::int64_t start_us = now_us();
    const std::int64_t end_us = start_us + std::int64_t{lit_seconds} * 1'000'000;
    std::optional<Look> told;
    std::string told_seen;
    while (now_us() < end_us) {
      std::string seen;
      look = face_look(d, pid, area, &seen);
      // Each change of look (or of the window that gives it) goes to stderr,
      // for a report of a blink not seen.
      if (look != told || seen != told_seen) {
        std::fprintf(stderr, "%8.1f ms face %s%s%s\n", static_cast<double>(now_us() - start_us) / 1000.0,
                     look_name(look), seen.empty() ? "" : ": ", seen.c_str());
        told = look;
        told_seen = seen;
      }
      if (look != Look::lit) {
        out_of_lit = true;
      } else if (out_of_lit) {
        found = true;
        break;
      }
      sleep_us(20'000);
    }
  }
  if (!save_screen(d, file)) {
    std::fprintf(stderr, "show-probe: cannot save %s\n", file.c_str());
    return 2;
  }
  std::printf("face %s\n", found ? look_name(look) : "no-blink");
  return found && look == Look::lit ? 0 : 1;
}

// Runs done() every 2 ms until it is true (then true) or timeout_ms have
// passed since start_us (then false).
template <typename Done>
bool every_2ms(std::int64_t start_us, std::int64_t timeout_ms, Done done) {
  for (;;) {
    const std::int64_t t = now_us();
    if (done()) return true;
    if (t - start_us > timeout_ms * 1000) return false;
    const std::int64_t spent = now_us() - t;
    if (spent < 2000) sleep_us(2000 - spent);
  }
}

// Times the face from zero_us and prints "face_ms N" (or "face_ms none").
bool time_face(Display* d, long pid, int screen_w, int screen_h, std::int64_t zero_us, std::int64_t timeout_ms) {
  std::int64_t seen_us = 0;
  const bool seen = every_2ms(zero_us, timeout_ms, [&] {
    const bool drawn = face_drawn(d, pid, screen_w, screen_h);
    seen_us = now_us();
    return drawn;
  });
  if (seen) {
    std::printf("face_ms %.1f\n", static_cast<double>(seen_us - zero_us) / 1000.0);
  } else {
    std::printf("face_ms none\n");
  }
  std::fflush(stdout);
  return seen;
}

// Waits until each of `windows` (the last show's face) has left the primary
// screen, been unmapped or closed, at least for a moment: the X server tells
// every such change of a child of the root (SubstructureNotify, selected
// before the windows were listed), so a face put away and brought back
// between two looks is not missed. False when one stayed for timeout_ms.
bool wait_gone(Display* d, std::vector<Window> windows, int screen_w, int screen_h, std::int64_t zero_us,
               std::int64_t timeout_ms) {
  const auto forget = [&](Window w) { windows.erase(std::remove(windows.begin(), windows.end(), w), windows.end()); };
  return every_2ms(zero_us, timeout_ms, [&] {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == UnmapNotify) forget(e.xunmap.window);
      if (e.type == DestroyNotify) forget(e.xdestroywindow.window);
      if (e.type == ConfigureNotify &&
          !on_primary(e.xconfigure.x, e.xconfigure.y, e.xconfigure.width, e.xconfigure.height, screen_w, screen_h)) {
        forget(e.xconfigure.window);
      }
    }
    return windows.empty();
  });
}

bool begun(platform::registry::Registry& reg) {
  return !std::holds_alternative<std::monostate>(common::reg_read(reg, common::kHkcu, common::kVelmora, "exitpptpd"));
}

// Watches the published remaining time for watch_s seconds; time zero is
// zero_us and the count began at total_s. Prints the worst and the
// earliest start of a displayed second against the wall clock.
int watch_lateness(std::int64_t zero_us, std::int64_t watch_s, std::int64_t total_s) {
  const char* home = std::getenv("ZORVIA_HOME");
  if (home == nullptr) {
    std::fprintf(stderr, "show-probe: ZORVIA_HOME is not set\n");
    return 2;
  }
  const std::filesystem::path file = std::filesystem::path(home) / "TimeData.db";
  const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  // Every change replaces the file by a rename into the folder.
  if (fd < 0 || inotify_add_watch(fd, home, IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
    std::fprintf(stderr, "show-probe: cannot watch %s\n", home);
    return 2;
  }
  const platform::profile::Profile profile;
  std::map<std::int64_t, double> first_seen_late;  // displayed second -> ms late
  const std::int64_t end_us = now_us() + watch_s * 1'000'000;
  std::int64_t last = -1;
  while (now_us() < end_us) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    const std::int64_t seen_us = now_us();
    char buffer[4096];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    const std::string text = profile.read(file, "time", "time");
    if (text.empty()) continue;
    const std::int64_t remaining = std::strtoll(text.c_str(), nullptr, 10);
    if (remaining <= 0 || remaining == last) continue;
    last = remaining;
    const std::int64_t second = remaining / 1000;
    const double due_ms = static_cast<double>(total_s * 1000 + 900 - (second + 1) * 1000);
    // The first second shows with the face, which the start time measures.
    if (due_ms < 1000 || first_seen_late.count(second) != 0) continue;
    first_seen_late[second] = static_cast<double>(seen_us - zero_us) / 1000.0 - due_ms;
  }
  close(fd);
  if (first_seen_late.empty()) {
    std::printf("late_ms none\n");
    return 1;
  }
  double worst = -1e18, earliest = 1e18;
  std::int64_t worst_second = 0;
  for (const auto& [second, late] : first_seen_late) {
    std::printf("second %lld late_ms %.1f\n", static_cast<long long>(second), late);
    if (late > worst) {
      worst = late;
      worst_second = second;
    }
    earliest = late < earliest ? late : earliest;
  }
  std::printf("late_ms worst %.1f earliest %.1f seconds %zu worst_second %lld\n", worst, earliest,
              first_seen_late.size(), static_cast<long long>(worst_second));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::system::settle_standard_streams();
  const bool lit_shot = argc == 6 && std::strcmp(argv[1], "--lit-shot") == 0;
  if (lit_shot || (argc == 5 && std::strcmp(argv[1], "--shot") == 0)) {
    Area area;
    if (std::sscanf(argv[argc - 1], "%d,%d,%d,%d", &area.x, &area.y, &area.w, &area.h) != 4 || area.w <= 0 ||
        area.h <= 0) {
      std::fprintf(stderr, "show-probe: an area is X,Y,W,H\n");
      return 2;
    }
    const auto display = open_display();
    if (!display) {
      std::fprintf(stderr, "show-probe: no X display\n");
      return 2;
    }
    return shot(display.get(), std::strtol(argv[2], nullptr, 10), argv[3], lit_shot ? std::atoi(argv[4]) : 0, area);
  }
  // Both modes take the face's timeout as the third argument.
  const bool watch = argc > 1 && std::string(argv[1]) == "--watch";
  if (argc < 3) {
    std::fprintf(stderr, "usage: show-probe PID NAME [TIMEOUT_MS]\n"
                         "       show-probe --watch PID [TIMEOUT_MS [BEGIN_TIMEOUT_MS]]\n"
                         "       show-probe --shot PID FILE X,Y,W,H\n"
                         "       show-probe --lit-shot PID FILE SECONDS X,Y,W,H\n");
    return 2;
  }
  const long pid = std::strtol(argv[watch ? 2 : 1], nullptr, 10);
  const std::int64_t timeout_ms = argc > 3 ? std::strtoll(argv[3], nullptr, 10) : 5000;
  const auto display = open_display();
  Display* d = display.get();
  if (d == nullptr) {
    std::fprintf(stderr, "show-probe: no X display\n");
    return 2;
  }
  // The primary screen: the first RandR monitor in the scripts, else all.
  const int screen_w = std::getenv("PROBE_SCREEN_W") ? std::atoi(std::getenv("PROBE_SCREEN_W"))
                                                     : DisplayWidth(d, DefaultScreen(d));
  const int screen_h = DisplayHeight(d, DefaultScreen(d));
  const auto face_before = [&] {
    const bool drawn = face_drawn(d, pid, screen_w, screen_h);
    if (drawn) std::fprintf(stderr, "show-probe: a face is on screen before the show\n");
    return drawn;
  };
  if (!watch && face_before()) return 2;
  std::string error;
  auto reg = platform::registry::make_native_registry(platform::registry::default_store_path(), &error);
  if (!reg) {
    std::fprintf(stderr, "show-probe: %s\n", error.c_str());
    return 2;
  }
  std::int64_t zero = 0;
  if (watch) {
    if (begun(*reg)) {
      std::fprintf(stderr, "show-probe: exitpptpd is set before the watch began\n");
      return 2;
    }
    // Whoever begins the show may do so from now on.
    std::printf("watching\n");
    std::fflush(stdout);
    const std::int64_t begin_timeout_ms = argc > 4 ? std::strtoll(argv[4], nullptr, 10) : 20000;
    // Time zero is the start of the read that first saw the value.
    if (!every_2ms(now_us(), begin_timeout_ms, [&] {
          zero = now_us();
          return begun(*reg);
        })) {
      std::printf("begin_at_ms none\n");
      return 1;
    }
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    std::printf("begin_at_ms %lld\n", static_cast<long long>(wall.tv_sec * 1000LL + wall.tv_nsec / 1'000'000));
    // The clock takes the show up only after this value: a face drawn now
    // is the last show's, which the clock puts away once it has seen that
    // show end, however soon this one began. The face is timed once that
    // one has gone.
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    const std::vector<Window> last = drawn_faces(d, pid, screen_w, screen_h, true);
    if (!last.empty()) {
      if (!wait_gone(d, last, screen_w, screen_h, zero, timeout_ms)) {
        std::printf("face_ms none\n");
        std::fprintf(stderr, "show-probe: the last show's face stayed on screen for %lld ms after this show began\n",
                     static_cast<long long>(timeout_ms));
        return 1;
      }
      std::printf("last_face_gone_ms %.1f\n", static_cast<double>(now_us() - zero) / 1000.0);
    }
  } else {
    using common::kRIRorividez;
    using common::kVelmora;
    const std::string name = argv[2];
    common::reg_write(*reg, common::kHkcu, kVelmora, "handname", name, common::REG_SZ);
    common::reg_write(*reg, common::kHkcu, kRIRorividez, "currentppt", name, common::REG_SZ);
    common::reg_write(*reg, common::kHkcu, kRIRorividez, "currentpage", 1, common::REG_DWORD);
    common::reg_write(*reg, common::kHkcu, kRIRorividez, "currentcount", 12, common::REG_DWORD);
    common::reg_write(*reg, common::kHkcu, kVelmora, "exitpptpd", 1, common::REG_DWORD);
    common::reg_write(*reg, common::kHkcu, kVelmora, "exitpagepd", 1, common::REG_DWORD);
    common::reg_write(*reg, common::kHkcu, kVelmora, "pptname", name, common::REG_SZ);
    zero = now_us();
  }
  if (!time_face(d, pid, screen_w, screen_h, zero, timeout_ms)) return 1;
  if (!watch && argc > 5) {
    return watch_lateness(zero, std::strtoll(argv[4], nullptr, 10), std::strtoll(argv[5], nullptr, 10));
  }
  return 0;
}
