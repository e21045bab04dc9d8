// The least a clock face can cost, for scripts/measure-show to set beside
// the clock: a frameless, always-on-top Qt label.
//   qt-label-baseline [LABELS]   shows the time of day as hh:mm:ss, redrawn
//                                every 100 ms; LABELS 1 (default) or 2: the
//                                second label stands for the extended-screen
//                                face, 1280 pixels to the right of the first
//   qt-label-baseline --count TOTAL_SECONDS
//                                counts down as the clock does: it shows the
//                                whole seconds of TOTAL + 900 ms - elapsed,
//                                TOTAL first, its timer re-armed for each
//                                second's due moment; the count begins 2 s
//                                after the start (time for a watcher to
//                                look), and "zero_us N" (CLOCK_MONOTONIC
//                                microseconds) says when
//   qt-label-baseline --store    watches the registry store
//                                ($ZORVIA_REGISTRY) as the clock does (its
//                                files' changes, and a poll every 200 ms)
//                                and shows itself while the begin value
//                                exitpptpd is set
// The counting and the watching label stand at the bottom left of the
// primary screen, away from the clock's face.

#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "common/zhucebiao.h"
#include "platform/notify/notify.h"
#include "platform/registry/registry.h"

namespace {

std::int64_t now_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1'000'000LL + ts.tv_nsec / 1000;
}

std::unique_ptr<QLabel> make_label(int x, int y) {
  auto label = std::make_unique<QLabel>();
  label->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
  QFont font = label->font();
  font.setPointSize(36);
  label->setFont(font);
  label->setStyleSheet("background: black; color: yellow;");
  label->move(x, y);
  return label;
}

QString hms(std::int64_t seconds) {
  return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                           static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
}

int time_of_day(QApplication& app, int count) {
  std::vector<std::unique_ptr<QLabel>> labels;
  for (int i = 0; i < count; ++i) {
    labels.push_back(make_label(900 + 1280 * i, 20));
    labels.back()->setText(QTime::currentTime().toString("hh:mm:ss"));
    labels.back()->show();
  }
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&labels] {
    const QString now = QTime::currentTime().toString("hh:mm:ss");
    for (const auto& label : labels) label->setText(now);
  });
  timer.start(100);
  return app.exec();
}

int count_down(QApplication& app, std::int64_t total_s) {
  const std::int64_t zero_us = now_us() + 2'000'000;
  std::printf("zero_us %lld\n", static_cast<long long>(zero_us));
  std::fflush(stdout);
  const auto label = make_label(20, 640);
  label->setText(hms(total_s));
  label->show();
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  std::int64_t shown = total_s;
  // Shows the second due now and arms the timer for the next one's moment.
  const auto step = [&] {
    const std::int64_t remaining_ms = total_s * 1000 + 900 - (now_us() - zero_us) / 1000;
    const std::int64_t second = remaining_ms <= 0 ? 0 : remaining_ms / 1000;
    if (second != shown) {
      shown = second;
      label->setText(hms(second));
    }
    if (second == 0) return;
    const std::int64_t next_due_ms = total_s * 1000 + 900 - second * 1000;
    timer.start(static_cast<int>(std::max<std::int64_t>(0, next_due_ms - (now_us() - zero_us) / 1000)));
  };
  QObject::connect(&timer, &QTimer::timeout, step);
  timer.start(static_cast<int>((zero_us - now_us()) / 1000 + 900));
  return app.exec();
}

int watch_store(QApplication& app) {
  std::string error;
  const auto path = platform::registry::default_store_path();
  auto reg = platform::registry::make_native_registry(path, &error);
  if (!reg) {
    std::fprintf(stderr, "qt-label-baseline: %s\n", error.c_str());
    return 2;
  }
  const auto label = make_label(20, 640);
  label->setText(hms(0));
  const auto look = [&] {
    const bool begun = !std::holds_alternative<std::monostate>(
        common::reg_read(*reg, common::kHkcu, common::kVelmora, "exitpptpd"));
    if (begun != label->isVisible()) label->setVisible(begun);
  };
  const auto watch = platform::notify::make_inotify_watch();
  watch->watch(platform::registry::store_files(path), look);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, look);
  poll.start(200);
  look();
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--count") == 0) return count_down(app, std::atoll(argv[2]));
  if (argc == 2 && std::strcmp(argv[1], "--store") == 0) return watch_store(app);
  return time_of_day(app, argc > 1 && std::atoi(argv[1]) == 2 ? 2 : 1);
}
