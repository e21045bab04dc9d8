// Samples the X screen 20 times a second while a timed show runs and checks
// what a viewer of each screen saw of the clock face:
//  - no pixel of the face's key colour, ever;
//  - every digit shape shown is one that stays on the screen (a text), never
//    a mix of two texts that a single frame or two caught;
//  - outside its reminder blinks the face is in every frame;
//  - each blink is lit in a quarter to three quarters of its frames.
//
//   frame_sampler SECONDS OUT_DIR BLINKS X,Y,W,H [X,Y,W,H ...]
// One rectangle of the screen (pixels) per face, each face alone in its
// own. Prints one line per finding and a summary; exits 1 on a fault.
// Keeps a few frames as PNG in OUT_DIR.

#include <xcb/xcb.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kText = 0xFF0000;  // red digits
constexpr std::uint32_t kKey = 0xFA0032;   // the key of red digits
constexpr int kFrameMs = 50;

struct Frame {
  std::int64_t ms = 0;
  std::vector<std::uint64_t> shape;  // per face: hash of the digit pixels, 0 none
  std::vector<int> text_px;
  int key_px = 0;
};

struct Area {
  int x = 0, y = 0, w = 0, h = 0;
};

std::int64_t now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1'000'000;
}

void sleep_until(std::int64_t ms) {
  timespec t{};
  t.tv_sec = ms / 1000;
  t.tv_nsec = (ms % 1000) * 1'000'000;
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
}

// The digit pixels of one face's area, as a hash of their pattern relative
// to their bounding box (where the face stands does not matter).
std::uint64_t shape_of(const QImage& img, int* count) {
  int minx = img.width(), miny = img.height(), maxx = -1, maxy = -1;
  *count = 0;
  for (int y = 0; y < img.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      if ((line[x] & 0xFFFFFF) != kText) continue;
      ++*count;
      minx = std::min(minx, x);
      maxx = std::max(maxx, x);
      miny = std::min(miny, y);
      maxy = std::max(maxy, y);
    }
  }
  if (*count == 0) return 0;
  std::uint64_t hash = 1469598103934665603ull;
  auto mix = [&](std::uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
  mix(static_cast<std::uint64_t>(maxx - minx));
  mix(static_cast<std::uint64_t>(maxy - miny));
  for (int y = miny; y <= maxy; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = minx; x <= maxx; ++x) {
      if ((line[x] & 0xFFFFFF) == kText) mix(static_cast<std::uint64_t>((y - miny) * 4096 + (x - minx)));
    }
  }
  return hash ? hash : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: frame_sampler SECONDS OUT_DIR BLINKS X,Y,W,H...\n");
    return 2;
  }
  const int seconds = std::atoi(argv[1]);
  const std::string out = argv[2];
  const int want_blinks = std::atoi(argv[3]);
  std::vector<Area> areas;
  for (int i = 4; i < argc; ++i) {
    Area a;
    if (std::sscanf(argv[i], "%d,%d,%d,%d", &a.x, &a.y, &a.w, &a.h) != 4 || a.w <= 0 || a.h <= 0) return 2;
    areas.push_back(a);
  }
  const std::size_t screens = areas.size();

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "frame_sampler: no X display\n");
    return 2;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

  std::vector<Frame> frames;
  int faults = 0;
  int kept = 0;
  const std::int64_t start = now_ms();
  const std::int64_t end = start + std::int64_t{seconds} * 1000;
  for (std::int64_t next = start; next < end; next += kFrameMs) {
    // A frame that came late takes the next slot still ahead.
    const std::int64_t now = now_ms();
    if (next < now - kFrameMs / 2) next += (now - next) / kFrameMs * kFrameMs;
    sleep_until(next);
    std::vector<xcb_get_image_cookie_t> asked;
    for (const Area& a : areas) {
      asked.push_back(xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(a.x),
                                    static_cast<std::int16_t>(a.y), static_cast<std::uint16_t>(a.w),
                                    static_cast<std::uint16_t>(a.h), ~0u));
    }
    Frame f;
    std::vector<QImage> images;
    for (std::size_t s = 0; s < screens; ++s) {
      xcb_get_image_reply_t* r = xcb_get_image_reply(c, asked[s], nullptr);
      if (!r) {
        images.emplace_back();
        continue;
      }
      images.push_back(QImage(xcb_get_image_data(r), areas[s].w, areas[s].h, areas[s].w * 4, QImage::Format_RGB32)
                           .copy());
      std::free(r);
    }
    f.ms = now_ms() - start;
    for (const QImage& img : images) {
      int n = 0;
      f.shape.push_back(img.isNull() ? 0 : shape_of(img, &n));
      f.text_px.push_back(n);
      for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) f.key_px += (line[x] & 0xFFFFFF) == kKey;
      }
    }
    const std::size_t i = frames.size();
    auto keep = [&](const std::string& name) {
      for (std::size_t s = 0; s < screens; ++s) {
        images[s].save(QString::fromStdString(out + "/" + name + "-face" + std::to_string(s + 1) + ".png"));
      }
    };
    if (f.key_px > 0) {
      ++faults;
      std::printf("FAULT frame %zu (%lld ms): %d pixels of the key colour\n", i, static_cast<long long>(f.ms),
                  f.key_px);
      if (kept++ < 10) keep("fault-key-" + std::to_string(i));
    }
    if (i % 40 == 20) keep("frame-" + std::to_string(i));
    frames.push_back(std::move(f));
  }
  xcb_disconnect(c);

  for (std::size_t s = 0; s < screens; ++s) {
    // Shapes a viewer could read: texts, which stay on the face for the
    // better part of a second (in a blink at least over two lit phases). A
    // shape seen within 150 ms only is a mix of two texts, or a text drawn
    // in part. The first and last shapes may be cut by the sampling's ends.
    std::map<std::uint64_t, std::pair<std::int64_t, std::int64_t>> seen;  // first, last ms
    for (const Frame& f : frames) {
      auto [at, fresh] = seen.try_emplace(f.shape[s], f.ms, f.ms);
      if (!fresh) at->second.second = f.ms;
    }
    std::size_t first = 0, last = frames.size();
    while (first < frames.size() && frames[first].shape[s] == 0) ++first;
    while (last > first && frames[last - 1].shape[s] == 0) --last;
    if (first == last) {
      ++faults;
      std::printf("FAULT face %zu: never showed\n", s + 1);
      continue;
    }
    for (std::size_t i = first; i < last; ++i) {
      const std::uint64_t sh = frames[i].shape[s];
      if (sh == 0 || sh == frames[first].shape[s] || sh == frames[last - 1].shape[s]) continue;
      const auto [from, to] = seen[sh];
      if (to - from >= 300) continue;
      // Only where the sampling kept up (12 frames or more in the second
      // around it) is a brief shape sure not to be a text caught in one lit
      // phase of a blink.
      int near = 0;
      for (const Frame& g : frames) near += g.ms > frames[i].ms - 500 && g.ms < frames[i].ms + 500;
      if (near < 12) {
        std::printf("face %zu frame %zu (%lld ms): a brief shape where only %d frames were taken in a second\n",
                    s + 1, i, static_cast<long long>(frames[i].ms), near);
        continue;
      }
      ++faults;
      std::printf("FAULT face %zu frame %zu (%lld ms): a digit shape seen for %lld ms only\n", s + 1, i,
                  static_cast<long long>(frames[i].ms), static_cast<long long>(to - from));
    }
    // Dark frames belong to a blink: clusters of dark frames less than a
    // second apart (the reminders lie seconds apart); the blink spans its
    // first to its last dark frame and one lit phase on either side.
    std::vector<std::pair<std::size_t, std::size_t>> blinks;  // [begin, end) in frames
    for (std::size_t i = first; i < last; ++i) {
      if (frames[i].shape[s] != 0) continue;
      if (!blinks.empty() && frames[i].ms - frames[blinks.back().second - 1].ms < 1000) {
        blinks.back().second = i + 1;
      } else {
        blinks.emplace_back(i, i + 1);
      }
    }
    int blink_no = 0;
    for (auto [b, e] : blinks) {
      ++blink_no;
      const std::size_t from = b >= first + 4 ? b - 4 : first;
      const std::size_t to = std::min(last, e + 4);
      int lit = 0;
      for (std::size_t i = from; i < to; ++i) lit += frames[i].shape[s] != 0;
      const int all = static_cast<int>(to - from);
      const double span_s = static_cast<double>(frames[to - 1].ms - frames[from].ms) / 1000;
      std::printf("face %zu blink %d: %.2f s from %lld ms, lit in %d of %d frames\n", s + 1, blink_no, span_s,
                  static_cast<long long>(frames[from].ms), lit, all);
      if (lit * 4 < all || lit * 4 > all * 3) {
        ++faults;
        std::printf("FAULT face %zu blink %d: lit in %d of %d frames\n", s + 1, blink_no, lit, all);
      }
      if (span_s < 2.5) {
        ++faults;
        std::printf("FAULT face %zu blink %d: the face was dark outside a blink (%.2f s)\n", s + 1, blink_no,
                    span_s);
      }
    }
    if (blink_no != want_blinks) {
      ++faults;
      std::printf("FAULT face %zu: %d blinks, %d expected\n", s + 1, blink_no, want_blinks);
    }
    std::printf("face %zu: shown in frames %zu to %zu, %zu shapes\n", s + 1, first, last, seen.size() - seen.count(0));
  }
  std::printf("frame_sampler: %zu frames in %d s (%.1f a second), %d fault(s)\n", frames.size(), seconds,
              static_cast<double>(frames.size()) / seconds, faults);
  return faults == 0 ? 0 : 1;
}
