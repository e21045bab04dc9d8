// The least a clock face can cost, for scripts/measure-show to set beside
// the clock: a frameless, always-on-top Qt label.
//   qt-label-baseline --publish TOTAL_SECONDS FOLDER [LABELS]
//                                counts down as the clock does: it shows the
//                                whole seconds of TOTAL + 900 ms - elapsed,
//                                TOTAL first, its timer re-armed for each
//                                second's due moment; the count begins 2 s
//                                after the start (time for a watcher to
//                                look), and "zero_us N" (CLOCK_MONOTONIC
//                                microseconds) says when. From then on it
//                                publishes the remaining milliseconds as the
//                                clock does, five times a second: FOLDER/
//                                time.ini replaced (a temporary file written
//                                beside it and renamed over it) and one
//                                committed upsert into FOLDER/store.sqlite
//                                (WAL, synchronous=NORMAL), both on a writer
//                                thread beside the window thread, where the
//                                newest value waiting replaces an older one.
//                                LABELS 1 (default) or 2: the second label
//                                stands for the extended-screen face, 1280
//                                pixels to the right of the first
//   qt-label-baseline --store    watches the registry store
//                                ($ZORVIA_REGISTRY) as the clock does (its
//                                files' changes, and a poll every 200 ms)
//                                and shows itself while the begin value
//                                exitpptpd is set
// The labels stand at the bottom left of each screen, away from the clock's
// face.

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <fcntl.h>
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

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
#include "platform/system/newest_writer.h"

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

// The remaining time where a reader would take it, as the clock writes it:
// an INI file replaced whole and a row of an SQLite store in WAL mode that
// does not wait for the disk at a commit. Used by one thread at a time.
class Publisher {
 public:
  explicit Publisher(const std::string& folder) : ini_(folder + "/time.ini") {
    const std::string store = folder + "/store.sqlite";
    if (sqlite3_open_v2(store.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        !exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL") ||
        !exec("CREATE TABLE IF NOT EXISTS value (name TEXT PRIMARY KEY, data TEXT)") ||
        sqlite3_prepare_v2(db_,
                           "INSERT INTO value (name, data) VALUES ('time', ?1) "
                           "ON CONFLICT (name) DO UPDATE SET data = excluded.data",
                           -1, &upsert_, nullptr) != SQLITE_OK) {
      error_ = store + ": " + sqlite3_errmsg(db_);
    }
  }
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;
  ~Publisher() {
    sqlite3_finalize(upsert_);
    sqlite3_close(db_);
  }

  const std::string& error() const { return error_; }

  void publish(const std::string& ms) {
    replace_ini("[time]\r\ntime=" + ms + "\r\n");
    sqlite3_bind_text(upsert_, 1, ms.c_str(), static_cast<int>(ms.size()), SQLITE_TRANSIENT);
    sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
  }

 private:
  bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  void replace_ini(const std::string& text) {
    std::string temp = ini_ + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written || ::rename(temp.c_str(), ini_.c_str()) != 0) ::unlink(temp.c_str());
  }

  std::string ini_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  std::string error_;
};

int count_down(QApplication& app, std::int64_t total_s, const std::string& folder, int count) {
  Publisher publisher(folder);
  if (!publisher.error().empty()) {
    std::fprintf(stderr, "qt-label-baseline: %s\n", publisher.error().c_str());
    return 2;
  }
  const std::int64_t zero_us = now_us() + 2'000'000;
  std::printf("zero_us %lld\n", static_cast<long long>(zero_us));
  std::fflush(stdout);
  std::vector<std::unique_ptr<QLabel>> labels;
  for (int i = 0; i < count; ++i) {
    labels.push_back(make_label(20 + 1280 * i, 640));
    labels.back()->setText(hms(total_s));
    labels.back()->show();
  }
  const auto remaining_ms = [&] { return total_s * 1000 + 900 - (now_us() - zero_us) / 1000; };
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  std::int64_t shown = total_s;
  // Shows the second due now and arms the timer for the next one's moment.
  const auto step = [&] {
    const std::int64_t left_ms = remaining_ms();
    const std::int64_t second = left_ms <= 0 ? 0 : left_ms / 1000;
    if (second != shown) {
      shown = second;
      for (const auto& label : labels) label->setText(hms(second));
    }
    if (second == 0) return;
    const std::int64_t next_due_ms = total_s * 1000 + 900 - second * 1000;
    timer.start(static_cast<int>(std::max<std::int64_t>(0, next_due_ms - (now_us() - zero_us) / 1000)));
  };
  QObject::connect(&timer, &QTimer::timeout, step);
  timer.start(static_cast<int>((zero_us - now_us()) / 1000 + 900));
  platform::system::NewestWriter writer;
  QTimer publish;
  QObject::connect(&publish, &QTimer::timeout, [&] {
    const std::int64_t left_ms = remaining_ms();
    if (left_ms <= 0) {
      publish.stop();
      return;
    }
    writer.hand([&publisher, ms = std::to_string(left_ms)] { publisher.publish(ms); });
  });
  QTimer publish_from;
  publish_from.setSingleShot(true);
  QObject::connect(&publish_from, &QTimer::timeout, [&] { publish.start(200); });
  publish_from.start(static_cast<int>((zero_us - now_us()) / 1000));
  const int code = app.exec();
  writer.stop();
  return code;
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
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--publish") == 0) {
    return count_down(app, std::atoll(argv[2]), argv[3], argc == 5 && std::atoi(argv[4]) == 2 ? 2 : 1);
  }
  if (argc == 2 && std::strcmp(argv[1], "--store") == 0) return watch_store(app);
  std::fprintf(stderr, "usage: qt-label-baseline --publish TOTAL_SECONDS FOLDER [LABELS]\n"
                       "       qt-label-baseline --store\n");
  return 2;
}
