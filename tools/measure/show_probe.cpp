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
// the face on the screen for WATCH_SECONDS and prints how late each
// displayed second began against the wall clock: the clock counts
// R = TOTAL + 900 ms - elapsed and shows its whole seconds, so second n is
// due once TOTAL + 900 ms - (n + 1) s have passed since time zero. Each
// change of the face to a look not shown before is timed (every second, not
// only those the clock publishes); a second that came out of the dark half
// of a blink is marked and counts towards the worst. A second the face
// never showed (dark, or not drawn, all through it) is marked unseen, late
// by as long as the face went on without it.
//   show-probe PID NAME TIMEOUT_MS WATCH_SECONDS TOTAL_SECONDS
//     prints "zero_us Z" (time zero, CLOCK_MONOTONIC microseconds) after
//     "face_ms", then "first_look_ms F second FIRST", "second S late_ms L
//     [after_dark] [unseen] look_gap_ms G" for each second (S left; G since
//     the look before, which did not see it yet: the second came at most
//     that much before L), "watch_end_us E" (when the watch ended,
//     CLOCK_MONOTONIC), "looks N covered C" (looks taken, and those with a
//     window over the face), then "late_ms worst W earliest E seconds N
//     worst_second S after_dark A worst_look_gap_ms G unseen U"
// With --seconds it writes nothing and times the seconds of a face that
// counts from ZERO_US (CLOCK_MONOTONIC microseconds), TOTAL its full count:
//   show-probe --seconds PID ZERO_US WATCH_SECONDS TOTAL_SECONDS [ENOUGH]
//     prints the same lines as above, without "face_ms" and "zero_us"; with ENOUGH it
//     stops watching once that many seconds have been timed
//
// With --watch it writes nothing: another process (the add-in) begins the
// show; a PID of 0 stands for the clock of $ZORVIA_HOME, whichever process
// that turns out to be. It looks at the store every 2 ms for the begin value `exitpptpd`
// (HKCU\Velmora), which must be absent when it starts; time zero is the
// moment it is first seen, printed as wall-clock milliseconds since the
// epoch, then the face is timed as above. A face drawn before the begin is
// the last show's (the next show may begin at once) for as long as it stays
// drawn; this show's face is any other: one first drawn after the begin, or
// one that has left the screen since, at least for a moment, and come back.
// So a look that sees the begin late still takes this show's face, already
// up, for its own.
//   show-probe --watch PID [TIMEOUT_MS [BEGIN_TIMEOUT_MS]]
//     prints "watching" once it looks, then "begin_at_ms T" (or
//     "begin_at_ms none", exit 1, when no show begins within
//     BEGIN_TIMEOUT_MS, default 20000), "begin_look_gap_ms G" (the begin
//     came within G ms before time zero), then "last_face_gone_ms L" when
//     the last show's face was still drawn and has gone, then "face_ms N"
//     ("face_ms none", exit 1, when no face of this show came)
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
#include <X11/extensions/shape.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

// What the screen shows of window w (attributes a) within the root
// rectangle x0,y0 to x1,y1, keeping only the window's own pixels: a shaped
// window (a keyed face) lets the windows below it show outside its shape,
// and a reminder banner passing below the face is not the face.
class OwnPixels {
 public:
  OwnPixels(Display* d, Window w, const XWindowAttributes& a, int x0, int y0, int x1, int y1)
      : x0_(x0 - a.x), y0_(y0 - a.y), width_(x1 - x0), height_(y1 - y0) {
    img_ = XGetImage(d, DefaultRootWindow(d), x0, y0, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                     AllPlanes, ZPixmap);
    int event_base = 0, error_base = 0;
    if (img_ == nullptr || !XShapeQueryExtension(d, &event_base, &error_base)) return;
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(d, w, ShapeBounding, &count, &ordering);
    own_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), false);
    for (int i = 0; i < count; ++i) {
      // The rectangles are in the window's coordinates; the image starts at x0_, y0_ of them.
      const int rx0 = std::max(rects[i].x - x0_, 0), ry0 = std::max(rects[i].y - y0_, 0);
      const int rx1 = std::min(rects[i].x + rects[i].width - x0_, width_);
      const int ry1 = std::min(rects[i].y + rects[i].height - y0_, height_);
      for (int y = ry0; y < ry1; ++y) {
        for (int x = rx0; x < rx1; ++x) own_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = true;
      }
    }
    if (rects != nullptr) XFree(rects);
  }
  ~OwnPixels() {
    if (img_ != nullptr) XDestroyImage(img_);
  }
  OwnPixels(const OwnPixels&) = delete;
  OwnPixels& operator=(const OwnPixels&) = delete;

  bool read() const { return img_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The pixel at x, y of the rectangle (0xRRGGBB), none where the window
  // lets what lies below it show.
  std::optional<unsigned long> at(int x, int y) const {
    if (!own_.empty() && !own_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)]) {
      return std::nullopt;
    }
    return XGetPixel(img_, x, y) & 0xFFFFFF;
  }

 private:
  XImage* img_ = nullptr;
  int x0_, y0_, width_, height_;
  std::vector<bool> own_;  // empty: every pixel (no shape extension)
};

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
    const OwnPixels img(d, children[i], a, x0, y0, x1, y1);
    if (!img.read()) continue;
    bool lit = false;
    for (int y = 0; y < img.height() && !lit; y += 2) {
      for (int x = 0; x < img.width() && !lit; x += 2) lit = img.at(x, y).value_or(0) != 0;
    }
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
    const OwnPixels img(d, children[i], a, x0, y0, x1, y1);
    if (!img.read()) continue;
    long drawn = 0, red = 0;
    for (int y = 0; y < img.height(); ++y) {
      for (int x = 0; x < img.width(); ++x) {
        const unsigned long px = img.at(x, y).value_or(0);
        drawn += px != 0;
        red += px == kBlinkRed;
      }
    }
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

// Times the face from zero_us and prints "face_ms N" (or "face_ms none"):
// drawn() tells whether it is up.
template <typename Drawn>
bool time_face(std::int64_t zero_us, std::int64_t timeout_ms, Drawn drawn) {
  std::int64_t seen_us = 0;
  const bool seen = every_2ms(zero_us, timeout_ms, [&] {
    const bool up = drawn();
    seen_us = now_us();
    return up;
  });
  if (seen) {
    std::printf("face_ms %.1f\n", static_cast<double>(seen_us - zero_us) / 1000.0);
  } else {
    std::printf("face_ms none\n");
  }
  std::fflush(stdout);
  return seen;
}

// Drops from `windows` each one the X server reports as unmapped, closed or
// moved off the primary screen since the last call (SubstructureNotify on
// the root, selected before the windows were listed), so a face put away
// and brought back between two looks is not missed.
void drop_left(Display* d, std::vector<Window>& windows, int screen_w, int screen_h) {
  const auto forget = [&](Window w) { windows.erase(std::remove(windows.begin(), windows.end(), w), windows.end()); };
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
}

// The faces of a show that another process begins. What was drawn before
// the begin is the last show's face; a face drawn without a break since
// then stays the last show's, and any other is this show's: one that was
// not drawn before the begin, or one that left the screen since and came
// back. So a look that sees the begin late (a busy machine) still knows
// this show's face, already up, for its own.
class ShowFaces {
 public:
  ShowFaces(Display* d, long pid, int screen_w, int screen_h) : d_(d), pid_(pid), w_(screen_w), h_(screen_h) {
    XSelectInput(d_, DefaultRootWindow(d_), SubstructureNotifyMask);
    XSync(d_, False);
  }

  // Before the begin: the faces drawn now. `commit(faces)` once a later
  // look at the store still saw no begin, so they came before it.
  std::vector<Window> look() {
    drop_left(d_, last_, w_, h_);
    return drawn_faces(d_, pid_, w_, h_, true);
  }
  void commit(const std::vector<Window>& faces) {
    for (Window w : faces) {
      if (std::find(last_.begin(), last_.end(), w) == last_.end()) last_.push_back(w);
    }
  }
  bool last_drawn() const { return !last_.empty(); }

  // After the begin: whether a face of this show is drawn.
  bool this_show_drawn() {
    drop_left(d_, last_, w_, h_);
    for (Window w : drawn_faces(d_, pid_, w_, h_, true)) {
      if (std::find(last_.begin(), last_.end(), w) == last_.end()) return true;
    }
    return false;
  }

 private:
  Display* d_;
  long pid_;
  int w_, h_;
  std::vector<Window> last_;
};

bool begun(platform::registry::Registry& reg) {
  return !std::holds_alternative<std::monostate>(common::reg_read(reg, common::kHkcu, common::kVelmora, "exitpptpd"));
}

// What the face of pid shows on the primary screen, as a hash of its
// pixels: the first window of pid wholly on the primary screen and off its
// middle third (where a reminder banner stands), or once *face is known
// that window alone (a reminder pop-up that comes in later is no face),
// not covered by a window above it, with drawn pixels that are not mostly
// the blink's red. 0 when there is none (no face, the dark half of a blink, the face
// sliding in or out); `covered` tells when a face was there but another
// window (a reminder banner) lay over it.
std::uint64_t face_text(Display* d, long pid, int screen_w, int screen_h, Window* face, bool* covered) {
  *covered = false;
  const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
  if (pid_atom == None) return 0;
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &n)) return 0;
  // Children come bottom first: the viewable ones, for the cover test.
  std::vector<XWindowAttributes> attrs(n);
  std::vector<bool> viewable(n, false);
  for (unsigned int i = 0; i < n; ++i) {
    viewable[i] = XGetWindowAttributes(d, children[i], &attrs[i]) && attrs[i].map_state == IsViewable;
  }
  std::uint64_t text = 0;
  for (unsigned int i = 0; i < n && text == 0; ++i) {
    const XWindowAttributes& a = attrs[i];
    if (!viewable[i] || a.width < 2 || a.height < 2) continue;
    if (a.x < 0 || a.y < 0 || a.x + a.width > screen_w || a.y + a.height > screen_h) continue;
    if (*face != 0 && children[i] != *face) continue;
    // The faces stand in a corner; a reminder banner of the same program,
    // centred on the screen, is no face.
    const int centre = a.x + a.width / 2;
    if (centre > screen_w / 3 && centre < screen_w * 2 / 3) continue;
    if (!is_clock(window_pid(d, children[i], pid_atom), pid)) continue;
    bool over = false;
    for (unsigned int j = i + 1; j < n && !over; ++j) {
      const XWindowAttributes& b = attrs[j];
      over = viewable[j] && b.x < a.x + a.width && a.x < b.x + b.width && b.y < a.y + a.height && a.y < b.y + b.height;
    }
    if (over) {
      *covered = true;
      continue;
    }
    const OwnPixels img(d, children[i], a, a.x, a.y, a.x + a.width, a.y + a.height);
    if (!img.read()) continue;
    long drawn = 0, red = 0;
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&](std::uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
    mix(static_cast<std::uint64_t>(a.width));
    mix(static_cast<std::uint64_t>(a.height));
    for (int y = 0; y < img.height(); ++y) {
      for (int x = 0; x < img.width(); ++x) {
        // Outside the shape: a mark of its own, so that the shape counts.
        const std::optional<unsigned long> px = img.at(x, y);
        drawn += px.value_or(0) != 0;
        red += px == kBlinkRed;
        mix(px.value_or(0x1000000));
      }
    }
    const long all = static_cast<long>(a.width) * a.height;
    if (drawn == 0 || red * 10 >= all * 6) continue;
    text = hash ? hash : 1;
    *face = children[i];
  }
  if (children != nullptr) XFree(children);
  return text;
}

// Watches the face of pid on the screen for watch_s seconds, looking every
// 2 ms, and prints how late each displayed second began against the wall
// clock. Time zero is zero_us and the count began at total_s: the count
// shows R = TOTAL + 900 ms - elapsed in whole seconds, so second n is due
// once TOTAL + 900 ms - (n + 1) s have passed. Every change of the face to
// a look it has not shown before is the next second (a blink's lit half
// shows the same look again), unless it came more than 500 ms before that
// second was due (a blink or a move of the face within one second); the
// first look seen is taken for the second due at that moment, and its
// window for the face from then on. A look counts once two looks in a row
// see it, from the first of them: the server shows a window's repaint as it comes, a rectangle at a time, and
// a look taken between two of them (half the digits in the new colour, or
// what lay below a face raised again before it has repainted) is no look
// the eye can see. A second whose look came out of the dark half of a
// blink is marked: the blink kept it from the eye, and the eye is what the
// worst is about. The face draws the second of the moment it draws, so a
// new look seen once the second after the next one was due is of a later
// second: the seconds it passed over were never shown (unseen), each late
// by the time from its due moment to that look. Counting looks alone would
// take every later look for the second before its own, and one second the
// face never showed would make all the rest read a whole second late.
int watch_seconds(Display* d, long pid, int screen_w, int screen_h, std::int64_t zero_us, std::int64_t watch_s,
                  std::int64_t total_s, std::size_t enough = 0) {
  constexpr double kEarlyLookMs = 500;
  struct Shown {
    std::int64_t second;
    double late_ms;
    bool after_dark;
    double look_gap_ms;  // since the look before this one
    bool unseen = false;
  };
  std::vector<Shown> shown;
  std::vector<std::uint64_t> looks;
  std::optional<std::int64_t> second;
  bool was_dark = false;
  Window face = 0;  // the window of the first look
  // The look seen last, not yet seen twice in a row.
  std::uint64_t candidate = 0;
  std::int64_t candidate_us = 0;
  double candidate_gap_ms = 0;
  bool candidate_after_dark = false;
  long covered_looks = 0, looks_taken = 0;
  const std::int64_t start_us = now_us();
  std::int64_t last_look_us = start_us;
  every_2ms(start_us, watch_s * 1000, [&] {
    bool covered = false;
    const std::uint64_t text = face_text(d, pid, screen_w, screen_h, &face, &covered);
    const std::int64_t seen_us = now_us();
    const double look_gap_ms = static_cast<double>(seen_us - last_look_us) / 1000.0;
    last_look_us = seen_us;
    ++looks_taken;
    covered_looks += covered;
    if (text == 0) {
      was_dark = was_dark || !covered;
      candidate = 0;
      return false;
    }
    if (text != candidate) {
      candidate = text;
      candidate_us = seen_us;
      candidate_gap_ms = look_gap_ms;
      candidate_after_dark = was_dark;
      return false;
    }
    // The look stands: seen twice in a row.
    was_dark = false;
    if (std::find(looks.begin(), looks.end(), text) != looks.end()) return false;
    looks.push_back(text);
    const double elapsed_ms = static_cast<double>(candidate_us - zero_us) / 1000.0;
    if (!second) {
      // The first look: the second whose span holds this moment (the face
      // is not a whole second late, and the watch may begin after the
      // count has moved on, or before it has begun).
      second = elapsed_ms < 900.0 ? total_s : total_s - static_cast<std::int64_t>((elapsed_ms + 100.0) / 1000.0);
      std::printf("first_look_ms %.1f second %lld\n", elapsed_ms, static_cast<long long>(*second));
      return false;
    }
    // When second n begins.
    const auto due_of = [&](std::int64_t n) { return static_cast<double>(total_s * 1000 + 900 - (n + 1) * 1000); };
    std::int64_t next = *second - 1;
    // A new look well before the next second is due is the face's own
    // change within a second (a reminder's blink or placing), not the count.
    if (elapsed_ms < due_of(next) - kEarlyLookMs) return false;
    for (; elapsed_ms >= due_of(next - 1); --next) {
      shown.push_back({next, elapsed_ms - due_of(next), candidate_after_dark, candidate_gap_ms, true});
    }
    *second = next;
    shown.push_back({next, elapsed_ms - due_of(next), candidate_after_dark, candidate_gap_ms});
    return enough > 0 && shown.size() >= enough;
  });
  std::printf("watch_end_us %lld\n", static_cast<long long>(now_us()));
  std::printf("looks %ld covered %ld\n", looks_taken, covered_looks);
  if (shown.empty()) {
    std::printf("late_ms none\n");
    return 1;
  }
  double worst = -1e18, earliest = 1e18;
  std::int64_t worst_second = 0;
  double worst_gap = 0;
  int after_dark = 0, unseen = 0;
  for (const Shown& one : shown) {
    std::printf("second %lld late_ms %.1f%s%s look_gap_ms %.1f\n", static_cast<long long>(one.second), one.late_ms,
                one.after_dark ? " after_dark" : "", one.unseen ? " unseen" : "", one.look_gap_ms);
    if (one.unseen) ++unseen;
    earliest = std::min(earliest, one.late_ms);
    // A second shown late because the face was dark when it changed is
    // late all the same: it counts towards the worst.
    if (one.after_dark) ++after_dark;
    if (one.late_ms > worst) {
      worst = one.late_ms;
      worst_second = one.second;
      worst_gap = one.look_gap_ms;
    }
  }
  std::printf(
      "late_ms worst %.1f earliest %.1f seconds %zu worst_second %lld after_dark %d worst_look_gap_ms %.1f unseen %d\n",
      worst, earliest, shown.size(), static_cast<long long>(worst_second), after_dark, worst_gap, unseen);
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
  if ((argc == 6 || argc == 7) && std::strcmp(argv[1], "--seconds") == 0) {
    const auto display = open_display();
    if (!display) {
      std::fprintf(stderr, "show-probe: no X display\n");
      return 2;
    }
    Display* d = display.get();
    const int screen_w = std::getenv("PROBE_SCREEN_W") ? std::atoi(std::getenv("PROBE_SCREEN_W"))
                                                       : DisplayWidth(d, DefaultScreen(d));
    return watch_seconds(d, std::strtol(argv[2], nullptr, 10), screen_w, DisplayHeight(d, DefaultScreen(d)),
                         std::strtoll(argv[3], nullptr, 10), std::strtoll(argv[4], nullptr, 10),
                         std::strtoll(argv[5], nullptr, 10),
                         argc > 6 ? static_cast<std::size_t>(std::strtoull(argv[6], nullptr, 10)) : 0);
  }
  // Both modes take the face's timeout as the third argument.
  const bool watch = argc > 1 && std::string(argv[1]) == "--watch";
  if (argc < 3) {
    std::fprintf(stderr, "usage: show-probe PID NAME [TIMEOUT_MS]\n"
                         "       show-probe --watch PID [TIMEOUT_MS [BEGIN_TIMEOUT_MS]]\n"
                         "       show-probe --shot PID FILE X,Y,W,H\n"
                         "       show-probe --lit-shot PID FILE SECONDS X,Y,W,H\n"
                         "       show-probe --seconds PID ZERO_US WATCH_SECONDS TOTAL_SECONDS [ENOUGH]\n");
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
  // It begins a show as the add-in does, without waiting for the disk.
  reg->set_durability(platform::system::Durability::run_time);
  std::int64_t zero = 0;
  std::optional<ShowFaces> faces;
  if (watch) {
    if (begun(*reg)) {
      std::fprintf(stderr, "show-probe: exitpptpd is set before the watch began\n");
      return 2;
    }
    faces.emplace(d, pid, screen_w, screen_h);
    faces->commit(faces->look());
    // Whoever begins the show may do so from now on.
    std::printf("watching\n");
    std::fflush(stdout);
    const std::int64_t begin_timeout_ms = argc > 4 ? std::strtoll(argv[4], nullptr, 10) : 20000;
    // Time zero is the start of the read that first saw the value. Faces
    // drawn before a read that still saw no begin are the last show's.
    std::int64_t last_absent_us = now_us();
    if (!every_2ms(now_us(), begin_timeout_ms, [&] {
          const std::vector<Window> drawn = faces->look();
          zero = now_us();
          if (begun(*reg)) return true;
          faces->commit(drawn);
          last_absent_us = zero;
          return false;
        })) {
      std::printf("begin_at_ms none\n");
      return 1;
    }
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    std::printf("begin_at_ms %lld\n", static_cast<long long>(wall.tv_sec * 1000LL + wall.tv_nsec / 1'000'000));
    // The begin came within this span before time zero: on a busy machine
    // the look may come late, and a face timed from it seems early.
    std::printf("begin_look_gap_ms %.1f\n", static_cast<double>(zero - last_absent_us) / 1000.0);
    std::fflush(stdout);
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
  if (faces) {
    // The clock takes the show up only after the begin: a face drawn before
    // it is the last show's, which the clock puts away once it has seen that
    // show end, however soon this one began.
    const bool last_up = faces->last_drawn();
    bool last_gone_told = !last_up;
    const bool seen = time_face(zero, timeout_ms, [&] {
      const bool up = faces->this_show_drawn();
      if (!last_gone_told && !faces->last_drawn()) {
        std::printf("last_face_gone_ms %.1f\n", static_cast<double>(now_us() - zero) / 1000.0);
        last_gone_told = true;
      }
      return up;
    });
    if (!seen && faces->last_drawn()) {
      std::fprintf(stderr, "show-probe: the last show's face stayed on screen for %lld ms after this show began\n",
                   static_cast<long long>(timeout_ms));
    }
    return seen ? 0 : 1;
  }
  if (!time_face(zero, timeout_ms, [&] { return face_drawn(d, pid, screen_w, screen_h); })) return 1;
  if (!watch && argc > 5) {
    std::printf("zero_us %lld\n", static_cast<long long>(zero));
    return watch_seconds(d, pid, screen_w, screen_h, zero, std::strtoll(argv[4], nullptr, 10),
                         std::strtoll(argv[5], nullptr, 10));
  }
  return 0;
}
