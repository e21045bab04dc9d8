// Samples the X screen 20 times a second while a timed show runs and checks
// what a viewer of each screen saw of the clock face:
//  - no pixel of the face's key colour, ever;
//  - no digit shape that is a mix of the texts shown before and after it (a
//    half-changed count): every text pixel of it lit in one of them;
//  - the face goes dark only in its reminder blinks, BLINKS of them, each
//    alternating dark and lit.
// Nothing is judged by how long it took: a busy machine draws late. Figures
// (frames a second, each blink's length and lit share) are printed.
//
//   frame_sampler SECONDS OUT_DIR BLINKS X,Y,W,H [X,Y,W,H ...]
// One rectangle of the screen (pixels) per face, each face alone in its
// own. Samples for SECONDS from the first frame with a face (waited for up to
// 10 s). Prints one line per finding and a summary; exits 1 on a fault. Keeps
// a few frames as PNG in OUT_DIR.

#include <xcb/xcb.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kText = 0xFF0000;  // red digits
constexpr std::uint32_t kKey = 0xFA0032;   // the key of red digits
constexpr int kFrameMs = 50;
constexpr std::int64_t kFaceWaitMs = 10'000;
// Blinks are told apart by what the face did between its dark frames, not
// by how long the sampler took to look (a busy machine samples a few frames
// a second and stalls for seconds). Within a blink the face goes dark every
// fraction of a second, so it never stays lit while its count moves on
// twice; between the show's reminders, 8 s apart, it stays lit for some 5
// count changes. A dark frame begins a new blink when the face stayed lit
// through kLitChanges changes of its count since the last dark frame, and
// its count has moved on by kBlinkChanges since the blink's first dark
// frame (a blink slowed by the machine lasts longer, and its lit phases
// still come between dark ones).
constexpr int kLitChanges = 2;
constexpr int kBlinkChanges = 4;

struct Frame {
  std::int64_t ms = 0;
  std::vector<std::uint64_t> shape;  // per face: hash of the digit pixels, 0 none
  std::vector<std::vector<bool>> lit;  // per face: which pixels of its area are digit pixels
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

std::vector<bool> lit_pixels(const QImage& img) {
  std::vector<bool> lit(static_cast<std::size_t>(img.width()) * static_cast<std::size_t>(img.height()));
  for (int y = 0; y < img.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      lit[static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width()) + static_cast<std::size_t>(x)] =
          (line[x] & 0xFFFFFF) == kText;
    }
  }
  return lit;
}

// Whether every lit pixel of `mix` is lit in `before` or in `after`.
bool made_of(const std::vector<bool>& mix, const std::vector<bool>& before, const std::vector<bool>& after) {
  for (std::size_t i = 0; i < mix.size(); ++i) {
    if (mix[i] && !before[i] && !after[i]) return false;
  }
  return true;
}

// One face's frames from its first to its last lit one, and its blinks.
struct FaceRun {
  std::size_t first = 0, last = 0;                          // [first, last)
  std::vector<std::pair<std::size_t, std::size_t>> blinks;  // [first dark, last dark + 1)
};

FaceRun face_run(const std::vector<Frame>& frames, std::size_t s) {
  FaceRun run;
  run.last = frames.size();
  while (run.first < frames.size() && frames[run.first].shape[s] == 0) ++run.first;
  while (run.last > run.first && frames[run.last - 1].shape[s] == 0) --run.last;
  // Changes of the count seen in lit frames: since the last dark frame, and
  // since the current blink's first dark frame.
  int lit_changes = 0, blink_changes = 0;
  std::uint64_t shown = 0;
  for (std::size_t i = run.first; i < run.last; ++i) {
    const std::uint64_t sh = frames[i].shape[s];
    if (sh != 0) {
      if (shown != 0 && sh != shown) {
        ++lit_changes;
        ++blink_changes;
      }
      shown = sh;
      continue;
    }
    if (!run.blinks.empty() && (lit_changes < kLitChanges || blink_changes < kBlinkChanges)) {
      run.blinks.back().second = i + 1;
    } else {
      run.blinks.emplace_back(i, i + 1);
      blink_changes = 0;
    }
    lit_changes = 0;
  }
  return run;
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
  std::int64_t end = start + kFaceWaitMs;
  bool face_seen = false;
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
      f.lit.push_back(lit_pixels(img));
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
    if (!face_seen && std::any_of(f.shape.begin(), f.shape.end(), [](std::uint64_t sh) { return sh != 0; })) {
      face_seen = true;
      end = now_ms() + std::int64_t{seconds} * 1000;
    }
    frames.push_back(std::move(f));
  }
  xcb_disconnect(c);

  for (std::size_t s = 0; s < screens; ++s) {
    const FaceRun run = face_run(frames, s);
    if (run.first == run.last) {
      ++faults;
      std::printf("FAULT face %zu: never showed\n", s + 1);
      continue;
    }
    // Each new shape against the texts before and after it: one made only of
    // their pixels is the count caught half-changed (or drawn in part).
    std::size_t shapes = 0;
    std::uint64_t shown = 0;
    for (std::size_t i = run.first; i < run.last; ++i) {
      const std::uint64_t sh = frames[i].shape[s];
      if (sh == 0 || sh == shown) continue;
      shown = sh;
      ++shapes;
      std::size_t before = i, after = i;
      while (before > run.first && (frames[before].shape[s] == 0 || frames[before].shape[s] == sh)) --before;
      while (after + 1 < run.last && (frames[after].shape[s] == 0 || frames[after].shape[s] == sh)) ++after;
      const std::uint64_t p = frames[before].shape[s], n = frames[after].shape[s];
      if (p == 0 || p == sh || n == 0 || n == sh) continue;  // the first or the last text
      if (made_of(frames[i].lit[s], frames[before].lit[s], frames[after].lit[s])) {
        ++faults;
        std::printf("FAULT face %zu frame %zu (%lld ms): a digit shape made of the texts before and after it\n",
                    s + 1, i, static_cast<long long>(frames[i].ms));
      }
    }
    int blink_no = 0;
    for (auto [b, e] : run.blinks) {
      ++blink_no;
      int lit = 0, dark_runs = 0;
      for (std::size_t i = b; i < e; ++i) {
        const bool is_lit = frames[i].shape[s] != 0;
        lit += is_lit;
        dark_runs += !is_lit && (i == b || frames[i - 1].shape[s] != 0);
      }
      const int all = static_cast<int>(e - b);
      const double span_s = static_cast<double>(frames[e - 1].ms - frames[b].ms) / 1000;
      std::printf("face %zu blink %d: %.2f s from %lld ms, lit in %d of %d frames, %d dark phases\n", s + 1,
                  blink_no, span_s, static_cast<long long>(frames[b].ms), lit, all, dark_runs);
      if (dark_runs < 2) {
        ++faults;
        std::printf("FAULT face %zu blink %d: dark once, not alternating\n", s + 1, blink_no);
      }
    }
    if (blink_no != want_blinks) {
      ++faults;
      std::printf("FAULT face %zu: %d blinks, %d expected\n", s + 1, blink_no, want_blinks);
    }
    std::printf("face %zu: shown in frames %zu to %zu, %zu shapes\n", s + 1, run.first, run.last, shapes);
  }
  const double sampled_s = frames.empty() ? 0 : static_cast<double>(frames.back().ms) / 1000;
  std::printf("frame_sampler: %zu frames in %.1f s (%.1f a second), %d fault(s)\n", frames.size(), sampled_s,
              sampled_s > 0 ? static_cast<double>(frames.size()) / sampled_s : 0.0, faults);
  return faults == 0 ? 0 : 1;
}
