// The inotify watch on a real folder: every kind of change of a watched file
// is told, changes of other files are not, and a stopped watch is silent.

#include "platform/notify/notify.h"
#include "platform/notify/termination.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "platform/registry/registry.h"

namespace platform::notify {
namespace {

namespace fs = std::filesystem;

class NotifyTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zorvia-notify-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    watch_->stop();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs the event loop until a change was told or ms passed.
  bool told_within(int ms) {
    QElapsedTimer t;
    t.start();
    while (calls_ == 0 && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const bool told = calls_ > 0;
    calls_ = 0;
    return told;
  }

  void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::app) << text; }

  fs::path dir_;
  std::unique_ptr<FileWatch> watch_ = make_inotify_watch();
  int calls_ = 0;
};

TEST_F(NotifyTest, EveryChangeOfAWatchedFileIsToldAndNothingElse) {
  const fs::path a = dir_ / "store.db", b = dir_ / "store.db-wal", other = dir_ / "other.txt";
  ASSERT_TRUE(watch_->watch({a, b}, [this] { ++calls_; }));
  EXPECT_FALSE(told_within(100));

  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"created", [&] { write(b, "x"); }},
      {"appended", [&] { write(b, "y"); }},
      {"replaced by rename", [&] {
         write(dir_ / "a.tmp", "new");
         fs::rename(dir_ / "a.tmp", a);
       }},
      {"removed", [&] { fs::remove(b); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_TRUE(told_within(5000));
  }
  write(other, "not watched");
  EXPECT_FALSE(told_within(200));

  watch_->stop();
  write(a, "after the stop");
  EXPECT_FALSE(told_within(200));
}

// A commit of the registry store from any connection reaches the watcher.
TEST_F(NotifyTest, ARegistryWriteIsTold) {
  const fs::path store = dir_ / "registry.db";
  auto writer = registry::make_native_registry(store);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(watch_->watch(registry::store_files(store), [this] { ++calls_; }));
  EXPECT_FALSE(told_within(100));
  ASSERT_TRUE(writer->shell_write("HKCU\\Velmora\\pptname", std::string("deck.pptx"), "REG_SZ"));
  EXPECT_TRUE(told_within(5000));
  // A read changes nothing.
  EXPECT_TRUE(writer->shell_read("HKCU\\Velmora\\pptname"));
  EXPECT_FALSE(told_within(200));
}

TEST_F(NotifyTest, AFolderThatCannotBeWatchedIsRefused) {
  EXPECT_FALSE(watch_->watch({dir_ / "missing" / "store.db"}, [this] { ++calls_; }));
}

// SIGTERM and SIGHUP (a logout, a kill) reach the program on its event
// loop, not inside the signal; once the watch is gone the signal's default
// action is back.
TEST(TerminationWatchTest, TheSessionsSignalsAreToldOnTheEventLoop) {
  for (int sig : {SIGTERM, SIGHUP}) {
    int told = 0;
    {
      const TerminationWatch watch([&] { ++told; });
      ASSERT_EQ(::raise(sig), 0);
      EXPECT_EQ(told, 0) << sig;
      QElapsedTimer t;
      t.start();
      while (told == 0 && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      EXPECT_EQ(told, 1) << sig;
    }
    struct sigaction now {};
    ASSERT_EQ(::sigaction(sig, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << sig;
  }
}

}  // namespace
}  // namespace platform::notify
