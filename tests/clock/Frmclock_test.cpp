// The controller along the road of a show, on a fake registry and virtual
// time, with recording faces in place of the real windows.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "clock/Frm_set.h"
#include "clock/Frmclock.h"
#include "clock/preset_row.h"
#include "clock/start_timer.h"
#include "common/iniset.h"
#include "common/ppt_open_check.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "platform/services/fake_services.h"
#include "platform/system/disk_writes.h"
#include "platform/system/replace_file.h"
#include "tests/clock/preset_rows.h"

namespace {

using common::kRIRorividez;
using common::kVelmora;
using tavrel::Frmclock;

struct RecordingFace : tavrel::ClockFace {
  std::map<int, bool> timers;
  int setups = 0;
  int hides = 0;
  std::string alarm = "0";
  bool digits_hidden = false;
  std::int32_t l = 0, t = 0;
  bool loaded = false;

  void load_window() override { loaded = true; }
  void unload_window() override { loaded = false; }
  std::int32_t remaintime(std::string_view) override { return 0; }
  void set_timer(int digit, bool on) override {
    if (digit == 5 && on) ++setups;
    timers[digit] = on;
  }
  bool timer_on(int digit) const override {
    auto it = timers.find(digit);
    return it != timers.end() && it->second;
  }
  void tick_now(int) override {}
  bool ticking(int) const override { return false; }
  std::string alarm_label() const override { return alarm; }
  void hide_from_view() override { ++hides; }
  void set_digits_hidden(bool h) override { digits_hidden = h; }
  std::int32_t left() const override { return l; }
  std::int32_t top() const override { return t; }
  bool place_timer_running() const override { return timer_on(2); }
  void show_in_place() override { timers[2] = true; }
  std::int32_t width() const override { return 3000; }
  std::int32_t height() const override { return 1000; }
  void move_to(std::int32_t left, std::int32_t top) override {
    l = left;
    t = top;
  }
};

struct RecordingSlide : tavrel::SlideWindow {
  int watch_starts = 0;
  std::string page = "x";
  void load_window() override {}
  void unload_window() override {}
  void start_slide_watch() override { ++watch_starts; }
  void set_record_page(std::string_view p) override { page = p; }
};

struct RecordingBanner : tavrel::Banner {
  bool out = false;  // its count timer (Timer2) runs
  int stops = 0;
  std::int32_t l = 1, t = 1;
  void load_window() override {}
  void unload_window() override {}
  bool count_timer_on() const override { return out; }
  void stop_timers() override {
    ++stops;
    out = false;
  }
  std::int32_t width() const override { return 6000; }
  std::int32_t height() const override { return 900; }
  void move_to(std::int32_t left, std::int32_t top) override {
    l = left;
    t = top;
  }
};

struct RecordingInteractive : tavrel::InteractiveWindow {
  std::map<int, bool> timers;
  int setups = 0;
  std::string duration, ttime, font, sound, flags;
  std::int64_t base_ms = -1, counted = -1;
  bool blinking = false;
  bool handle_shown = false;
  int font_size = 0;
  std::int32_t l = 0, t = 0;

  void load_window() override {}
  void unload_window() override {}
  std::int32_t width() const override { return 2000; }
  std::int32_t height() const override { return 800; }
  void move_to(std::int32_t left, std::int32_t top) override {
    l = left;
    t = top;
  }
  void stop_count() override {
    timers[1] = false;
    timers[2] = false;
  }
  std::string sound_name() const override { return sound; }
  void set_timer(int digit, bool on) override {
    if (digit == 3 && on) ++setups;
    timers[digit] = on;
  }
  bool timer_on(int digit) const override {
    auto it = timers.find(digit);
    return it != timers.end() && it->second;
  }
  void set_duration_text(std::string_view mm_ss) override { duration = mm_ss; }
  void set_preset(std::string_view t_time, std::string_view f, std::string_view snd, std::string_view fl) override {
    ttime = t_time;
    font = f;
    sound = snd;
    flags = fl;
  }
  void set_counted_base_ms(std::int64_t ms) override { base_ms = ms; }
  std::int64_t counted_ms() const override { return counted; }
  void set_counted_ms(std::int64_t ms) override { counted = ms; }
  bool blink_started() const override { return blinking; }
  void show_handle() override { handle_shown = true; }
  void set_time_font_size(int size) override { font_size = size; }
};

using clock_test::add_preset;
using clock_test::exec;

class FrmclockTest : public ::testing::Test {
 public:
  FrmclockTest() {
    common::reg_create_key(s.registry(), common::kHkcu, kVelmora);
    common::reg_create_key(s.registry(), common::kHkcu, kRIRorividez);
    s.fake_desktop().add_window({.class_name = "PPTFrameClass", .title = "deck.pptx - PowerPoint"});
    windows.crystal = &crystal;
    windows.glass = &glass;
    windows.glasstwo = &glasstwo;
    windows.progress = &progress;
    windows.single = &single;
    windows.hudong = &hudong;
    windows.process = &banner;
    windows.process_two = &banner_two;
  }

  void set(std::string_view key, std::string_view name, const common::Value& v, std::int32_t type) {
    common::reg_write(s.registry(), common::kHkcu, key, name, v, type);
  }
  void del(std::string_view key, std::string_view name) {
    common::reg_delete(s.registry(), common::kHkcu, key, name);
  }
  bool has(std::string_view key, std::string_view name) {
    return !common::value_text(common::reg_read(s.registry(), common::kHkcu, key, name)).empty();
  }
  std::string text(std::string_view key, std::string_view name) {
    return common::value_text(common::reg_read(s.registry(), common::kHkcu, key, name));
  }

  // The add-in's begin values, in its order: pptname last.
  // The clock started and back to waiting after its settings-loading run,
  // with a 20-minute preset "lecture" chosen for deck.pptx.
  void waiting_with_deck_preset() {
    add_preset(s, 1, "lecture", "00:20:00", "11110000011011101111111110", "220080");
    exec(s, "insert into file_list values (1, 'deck.pptx', 'lecture', '')", {});
    start();
    s.advance(450);  // settings-loading run
    s.advance(300);  // back to waiting: the poll's timer restarts its 200 ms
    ASSERT_TRUE(frm->idle_poll_timer.enabled());
  }
  void begin_show(const std::string& name) {
    set(kVelmora, "handname", name, common::REG_SZ);
    set(kRIRorividez, "currentppt", name, common::REG_SZ);
    set(kRIRorividez, "currentpage", 1, common::REG_DWORD);
    set(kRIRorividez, "currentcount", 10, common::REG_DWORD);
    set(kVelmora, "exitpptpd", 1, common::REG_DWORD);
    set(kVelmora, "exitpagepd", 1, common::REG_DWORD);
    set(kVelmora, "pptname", name, common::REG_SZ);
  }
  void end_show() {
    del(kVelmora, "pptname");
    del(kVelmora, "exitpptpd");
    del(kVelmora, "exitpagepd");
    set(kVelmora, "handname", std::string("1"), common::REG_SZ);
  }

  void show_at_alarm_3();

  Frmclock& start() {
    frm = std::make_unique<Frmclock>(s, windows);
    frm->on_end_program = [this] { ++ends; };
    frm->show();
    return *frm;
  }

  platform::FakeServices s;
  RecordingFace crystal, glass, glasstwo, progress;
  RecordingSlide single;
  RecordingInteractive hudong;
  RecordingBanner banner, banner_two;
  tavrel::ClockWindowSet windows;
  std::unique_ptr<Frmclock> frm;
  int ends = 0;
};

// ---- start-up and shutdown --------------------------------------------------

TEST_F(FrmclockTest, EndsAtStartWhenNothingIsToBeTimed) {
  s.fake_desktop().remove_window(s.fake_desktop().windows().front().id);
  set(kVelmora, "pptname", std::string("old.pptx"), common::REG_SZ);
  set(kVelmora, "exitpptpd", 1, common::REG_DWORD);
  start();
  EXPECT_TRUE(frm->ended());
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(has(kVelmora, "clockopen"));
  EXPECT_FALSE(has(kVelmora, "pptname"));
  EXPECT_FALSE(has(kVelmora, "exitpptpd"));
  EXPECT_FALSE(crystal.loaded);
}

TEST_F(FrmclockTest, EmergencyModeStaysAndWaitsWithoutAPresentationProgram) {
  s.fake_desktop().remove_window(s.fake_desktop().windows().front().id);
  set(kVelmora, "handmode", 1, common::REG_DWORD);
  start();
  EXPECT_FALSE(frm->ended());
  EXPECT_EQ(text(kVelmora, "clockopen"), "True");
  EXPECT_EQ(text(kVelmora, "pathget"), s.install_folder().string());
  EXPECT_TRUE(frm->idle_poll_timer.enabled());
  EXPECT_TRUE(crystal.loaded && glass.loaded && glasstwo.loaded && progress.loaded);
  EXPECT_TRUE(frm->run.startup_done);
  EXPECT_LT(frm->left(), 0);
  EXPECT_LT(frm->top(), 0);
}

TEST_F(FrmclockTest, SecondInstanceEndsAndChangesNothing) {
  s.fake_locks().set_running("tavrel", true);
  start();
  EXPECT_TRUE(frm->ended());
  EXPECT_FALSE(has(kVelmora, "clockopen"));
  EXPECT_FALSE(crystal.loaded);
}

TEST_F(FrmclockTest, FirstIdleTickLoadsTheSettingsWithoutAFace) {
  start();
  s.advance(449);
  EXPECT_FALSE(frm->run.settings_loaded);
  s.advance(1);
  EXPECT_TRUE(frm->run.settings_loaded);
  EXPECT_EQ(frm->current_settings.checkvalue, "01110000011011101111111110");
  EXPECT_EQ(glass.setups + crystal.setups + progress.setups, 0);
  EXPECT_TRUE(frm->show_poll_timer.enabled());
  EXPECT_FALSE(frm->idle_poll_timer.enabled());
  EXPECT_EQ(single.watch_starts, 1);
  // No show: the show poll hands back to waiting.
  s.advance(300);
  EXPECT_TRUE(frm->idle_poll_timer.enabled());
  EXPECT_FALSE(frm->show_poll_timer.enabled());
  EXPECT_EQ(frm->idle_poll_timer.interval(), 200);
}

// ---- the road of a show -------------------------------------------------------

TEST_F(FrmclockTest, RoadOfAShowStartsThePresetOfTheFileAndReturnsToWaiting) {
  waiting_with_deck_preset();

  begin_show("deck.pptx");
  s.advance(200);
  EXPECT_EQ(frm->run.show_name, "deck.pptx");
  EXPECT_EQ(glass.setups, 1);
  EXPECT_EQ(frm->run.active_face, common::FaceCode::digital);
  EXPECT_TRUE(frm->showtime.visible());
  EXPECT_EQ(frm->run.run_set_time, "00:20:00");
  EXPECT_EQ(frm->run.run_file, "deck.pptx");
  EXPECT_FALSE(has(kVelmora, "pptname"));  // taken
  EXPECT_TRUE(frm->show_poll_timer.enabled());
  EXPECT_FALSE(frm->idle_poll_timer.enabled());

  // The show goes on while exitpptpd stays 1.
  s.advance(3000);
  EXPECT_TRUE(frm->show_poll_timer.enabled());
  EXPECT_EQ(frm->run.show_name, "deck.pptx");

  end_show();
  s.advance(300);
  EXPECT_TRUE(frm->run.show_name.empty());
  EXPECT_TRUE(frm->idle_poll_timer.enabled());
  EXPECT_FALSE(frm->show_poll_timer.enabled());
  EXPECT_FALSE(frm->ended());
}

// A show's start puts the face up without waiting for the disk: what it
// writes to TimeData.db is run state that the next start writes again, so
// no replacement of the file is synced on the way (a sync can take a
// quarter of a second on a busy disk).
TEST_F(FrmclockTest, AShowStartsWithoutWaitingForTheDisk) {
  {
    const int folder = ::open(s.install_folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ordered = folder >= 0 && platform::system::rename_orders_data(folder);
    if (folder >= 0) ::close(folder);
    if (!ordered) GTEST_SKIP() << "the install folder's file system does not order a replaced file's data "
                                  "before its rename: every replacement is synced there";
  }
  waiting_with_deck_preset();
  s.profile().write(s.install_file(common::kTimeData), "pagetime", "pagetime", "True");

  const std::uint64_t synced = platform::profile::Profile::synced_replacements();
  begin_show("deck.pptx");
  s.advance(200);
  ASSERT_EQ(glass.setups, 1);
  EXPECT_EQ(platform::profile::Profile::synced_replacements(), synced);
  // The run start's changes are in the file all the same.
  const auto ini = s.install_file(common::kTimeData);
  EXPECT_EQ(s.profile().read(ini, "RIRorividez", "Time_all"), "00:20:00");
  EXPECT_TRUE(s.profile().read_section(ini, "pagetime").empty());
}

// Wherever a replacement is synced, a show's start makes none on its window
// thread: the add-in's copy of the settings and the clearing of what the last
// run left are written beside it.
TEST_F(FrmclockTest, AShowStartReplacesNoFileOnItsWindowThread) {
  waiting_with_deck_preset();
  s.profile().write(s.install_file(common::kTimeData), "pagetime", "pagetime", "True");
  s.profile().write(s.install_file(common::kTimeData), "RIRorividez", "Time_all", "00:05:00");

  const std::uint64_t replaced = platform::system::file_replacements_on_this_thread();
  begin_show("deck.pptx");
  s.advance(200);
  ASSERT_EQ(glass.setups, 1);
  EXPECT_EQ(platform::system::file_replacements_on_this_thread(), replaced);
  const auto ini = s.install_file(common::kTimeData);
  EXPECT_EQ(s.profile().read(ini, "RIRorividez", "Time_all"), "00:20:00");
  EXPECT_TRUE(s.profile().read_section(ini, "pagetime").empty());
}

// A show on a machine where its files cannot be changed goes on, and the
// log tells each failure once while it runs, naming the file or the store
// and the cause.
class BrokenShowTest : public FrmclockTest {
 protected:
  std::size_t lines_holding(const std::vector<std::string>& fragments) {
    std::size_t count = 0;
    for (const auto& line : s.fake_log().lines()) {
      bool all = true;
      for (const auto& f : fragments) all = all && line.text.find(f) != std::string::npos;
      if (all) ++count;
    }
    return count;
  }
  // A show of deck.pptx that begins as `break_it` breaks the machine: the
  // line is there once the face is up, and only once 3 s later.
  void run_broken_show(const std::function<void()>& break_it, const std::vector<std::string>& line) {
    waiting_with_deck_preset();
    begin_show("deck.pptx");
    break_it();
    s.advance(200);
    EXPECT_EQ(frm->run.show_name, "deck.pptx");
    EXPECT_EQ(lines_holding(line), 1u);
    s.advance(3000);
    EXPECT_EQ(lines_holding(line), 1u);
    if (HasFailure()) {
      for (const auto& l : s.fake_log().lines()) std::cout << l.text << "\n";
    }
  }
};

TEST_F(BrokenShowTest, TimeDataAFolder) {
  run_broken_show(
      [&] {
        const auto ini = s.install_file(common::kTimeData);
        std::filesystem::remove(ini);
        std::filesystem::create_directory(ini);
      },
      {"INI write failed", "TimeData.db", "Is a directory"});
}

// The clock takes pptname by deleting it.
TEST_F(BrokenShowTest, AStoreWhoseDeletesFail) {
  run_broken_show([&] { s.registry().set_writes_failing(true); },
                  {"registry delete failed", "Velmora\\pptname", "registry in memory", "writes are switched off"});
}

// A full store keeps `clockopen` after the add-in's presentation program has
// quit: the clock ends once the program stays gone, not when its window is
// only replaced for a moment.
TEST_F(FrmclockTest, AStoreThatKeepsClockopenStillEndsTheClockOnceItsProgramHasQuit) {
  waiting_with_deck_preset();
  begin_show("deck.pptx");
  s.advance(500);
  ASSERT_EQ(frm->run.show_name, "deck.pptx");
  end_show();
  s.advance(500);
  ASSERT_TRUE(frm->idle_poll_timer.enabled());
  s.registry().set_writes_failing(true);

  const auto window = s.fake_desktop().windows().front();
  s.fake_desktop().remove_window(window.id);
  s.advance(600);
  s.fake_desktop().add_window(window);
  s.advance(3000);
  EXPECT_FALSE(frm->ended()) << "a window replaced for a moment is no quit";

  s.fake_desktop().remove_window(s.fake_desktop().windows().front().id);
  s.advance(3000);
  EXPECT_EQ(text(kVelmora, "clockopen"), "True");
  EXPECT_TRUE(frm->ended());
  EXPECT_EQ(ends, 1);
}

// In emergency mode the clock waits without a presentation program, also
// while a connected add-in reports the shows.
TEST_F(FrmclockTest, EmergencyModeWaitsOnWithoutAPresentationProgramWhileTheAddinIsConnected) {
  set(kVelmora, "handmode", 1, common::REG_DWORD);
  waiting_with_deck_preset();
  set(kVelmora, "dllname", 32, common::REG_DWORD);
  s.fake_desktop().remove_window(s.fake_desktop().windows().front().id);
  s.advance(3000);
  EXPECT_FALSE(frm->ended());
  begin_show("deck.pptx");
  s.advance(500);
  EXPECT_EQ(frm->run.show_name, "deck.pptx");
}

// A change of the registry store runs the idle poll at once, so a show
// starts without waiting for the poll's timer; the timer still finds a
// show when no change is told. While a show runs the store is not watched:
// a change would start nothing, and the counting clock changes the store
// itself at every published second, each change a wake-up of its window
// thread. The watch is back once the show has ended.
TEST_F(FrmclockTest, AChangeOfTheStoreRunsTheIdlePollAtOnce) {
  waiting_with_deck_preset();
  EXPECT_TRUE(s.fake_file_watch().watching());

  s.advance(50);
  begin_show("deck.pptx");
  EXPECT_TRUE(s.fake_file_watch().announce_change());
  EXPECT_TRUE(s.fake_file_watch().announce_change());  // a burst makes one poll
  // The poll comes once the burst's interval is over.
  const int burst = frm->store_poll_timer.interval();
  ASSERT_GT(burst, 0);
  s.advance(burst - 1);
  EXPECT_EQ(glass.setups, 0);
  s.advance(1);
  EXPECT_EQ(glass.setups, 1);
  EXPECT_EQ(frm->run.show_name, "deck.pptx");
  EXPECT_FALSE(frm->idle_poll_timer.enabled());

  EXPECT_FALSE(s.fake_file_watch().watching());
  s.advance(2000);
  EXPECT_FALSE(s.fake_file_watch().watching());
  EXPECT_FALSE(frm->store_poll_timer.enabled());
  EXPECT_TRUE(frm->show_poll_timer.enabled());
  end_show();
  s.advance(300);
  ASSERT_TRUE(frm->idle_poll_timer.enabled());
  EXPECT_TRUE(s.fake_file_watch().watching());
  EXPECT_EQ(s.fake_file_watch().files(), s.registry_files());

  // Told, the next show starts at once again.
  s.advance(50);
  begin_show("deck.pptx");
  EXPECT_TRUE(s.fake_file_watch().announce_change());
  s.advance(burst);
  EXPECT_EQ(glass.setups, 2);
  end_show();
  s.advance(300);
  ASSERT_TRUE(frm->idle_poll_timer.enabled());

  // Untold, the next show is found by the timer within its interval.
  begin_show("deck.pptx");
  s.advance(200);
  EXPECT_EQ(glass.setups, 3);

  frm->unload();
  EXPECT_FALSE(s.fake_file_watch().watching());
}

// The look for the presentation program lists the desktop's windows (on
// X a question for each one, which a busy machine answers slowly): a show
// the add-in reports is taken up without that look, and while the clock
// waits it looks at most twice a second, not at each of its polls.
TEST_F(FrmclockTest, ShowsAreTakenUpWithoutWaitingForALookAtTheDesktop) {
  waiting_with_deck_preset();
  int lists = s.fake_desktop().window_lists();
  ASSERT_TRUE(common::is_presentation_open(s));
  const int per_look = s.fake_desktop().window_lists() - lists;
  ASSERT_GT(per_look, 0);

  lists = s.fake_desktop().window_lists();
  s.advance(2000);
  EXPECT_LE(s.fake_desktop().window_lists() - lists, 4 * per_look) << "polls every 200 ms";
  EXPECT_GT(s.fake_desktop().window_lists() - lists, 0);

  s.advance(450);
  begin_show("deck.pptx");
  lists = s.fake_desktop().window_lists();
  EXPECT_TRUE(s.fake_file_watch().announce_change());
  s.advance(10);
  EXPECT_EQ(frm->run.show_name, "deck.pptx");
  EXPECT_EQ(glass.setups, 1);
  EXPECT_EQ(s.fake_desktop().window_lists(), lists);
}

// The add-in writes a show's begin value a moment before its name: a poll
// that sees the value alone, when a look is due, leaves the look for later
// so the show that follows is not held up; a value that stays is looked at.
TEST_F(FrmclockTest, ABeginValueJustWrittenDoesNotWaitForALook) {
  waiting_with_deck_preset();
  int lists = s.fake_desktop().window_lists();
  for (int ms = 0; ms < 2000 && s.fake_desktop().window_lists() == lists; ++ms) s.advance(1);
  ASSERT_GT(s.fake_desktop().window_lists(), lists) << "the waiting clock looks";
  // Half a second after that look the next is due.
  s.advance(500);
  lists = s.fake_desktop().window_lists();
  set(kVelmora, "exitpptpd", 1, common::REG_DWORD);
  EXPECT_TRUE(s.fake_file_watch().announce_change());
  s.advance(10);
  EXPECT_EQ(s.fake_desktop().window_lists(), lists);
  s.advance(190);
  EXPECT_GT(s.fake_desktop().window_lists(), lists) << "the value stayed";

  set(kVelmora, "pptname", std::string("deck.pptx"), common::REG_SZ);
  EXPECT_TRUE(s.fake_file_watch().announce_change());
  s.advance(10);
  EXPECT_EQ(frm->run.show_name, "deck.pptx");
  EXPECT_EQ(glass.setups, 1);
}

// With AImode 1 the same presentation goes on with the time it has left
// of the last run ([clocksite] of TimeData.db); no use_time means no time
// used yet.
TEST_F(FrmclockTest, AImodeContinuesThePresentationWithItsTimeLeft) {
  add_preset(s, 1, "lecture", "00:20:00", "11110000011011101111111110", "220080");
  exec(s, "insert into file_list values (1, 'deck.pptx', 'lecture', '')", {});
  start();
  s.advance(750);
  set(kVelmora, "AImode", 1, common::REG_DWORD);
  struct Case {
    const char* clocksite;
    const char* counts_from;
  } cases[] = {
      {"set_time=00:15:00\r\nuse_time=00:10:30\r\nfilename=deck.pptx", "00:04:30"},
      {"set_time=00:15:00\r\nfilename=deck.pptx", "00:15:00"},
      {"set_time=00:15:00\r\nuse_time=00:15:00\r\nfilename=deck.pptx", "00:20:00"},
      {"set_time=00:15:00\r\nuse_time=00:10:30\r\nfilename=other.pptx", "00:20:00"},
      {"set_time=00:15:00\r\nuse_time=later\r\nfilename=deck.pptx", "00:20:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clocksite);
    ASSERT_TRUE(s.files().write_file(s.install_folder() / "TimeData.db", std::string("[clocksite]\r\n") +
                                                                            c.clocksite + "\r\n"));
    begin_show("deck.pptx");
    s.advance(200);
    EXPECT_EQ(frm->run.run_set_time, c.counts_from);
    end_show();
    s.advance(300);
    ASSERT_TRUE(frm->idle_poll_timer.enabled());
  }
}

TEST_F(FrmclockTest, ClockopenDeletedClosesOnlyWhenNoShowIsRecorded) {
  start();
  s.advance(750);
  begin_show("deck.pptx");
  s.advance(200);
  ASSERT_EQ(frm->run.show_name, "deck.pptx");
  set(kVelmora, "dllname", std::string("32"), common::REG_SZ);

  del(kVelmora, "clockopen");
  s.advance(3000);
  EXPECT_FALSE(frm->ended());

  end_show();
  s.advance(300);
  EXPECT_TRUE(frm->ended());
  EXPECT_EQ(ends, 1);
  for (const char* name : {"pptname", "exitpptpd", "handname", "dllname"}) EXPECT_FALSE(has(kVelmora, name)) << name;
  EXPECT_FALSE(crystal.loaded);
  EXPECT_FALSE(frm->loaded());
}

// A run record that a full disk kept back is written when the program
// closes: no later run start would.
TEST_F(FrmclockTest, AKeptRunRecordIsWrittenWhenTheProgramCloses) {
  start();
  s.advance(750);
  common::ClockRunState::PendingRecord kept;
  kept.site = {{"use_time", "00:04:10"}, {"filename", "kept.pptx"}};
  kept.row = true;
  kept.id = 2;
  kept.set_time = "00:05:00";
  kept.use_time = "00:04:10";
  kept.out_time = kept.pause_time = "00:00:00";
  kept.filename = "kept.pptx";
  frm->run.pending_record = kept;

  del(kVelmora, "clockopen");
  s.advance(200);
  ASSERT_TRUE(frm->ended());
  EXPECT_FALSE(frm->run.pending_record.has_value());
  EXPECT_EQ(common::ini_access(s, "readpart", common::kTimeData, "clocksite", "use_time", ""), "00:04:10");
  auto db = s.open_database(s.connection_text());
  ASSERT_TRUE(db.ok());
  auto rows = db->query("select ID, set_time, use_time, filename from timesum");
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0][3].text(), "kept.pptx");
  EXPECT_EQ((*rows)[0][2].text(), "00:04:10");
}

TEST_F(FrmclockTest, ClockopenDeletedWhileWaitingClosesAtTheNextTick) {
  start();
  s.advance(750);
  del(kVelmora, "clockopen");
  s.advance(200);
  EXPECT_TRUE(frm->ended());
}

TEST_F(FrmclockTest, AShowReportedBeforeStartIsTimed) {
  add_preset(s, 1, "lecture", "00:10:00");
  exec(s, "insert into file_list values (1, 'deck.pptx', 'lecture', '')", {});
  begin_show("deck.pptx");
  start();
  // Taken up at once: the clock was started by the show, and the poll's
  // first tick is 450 ms away.
  s.advance(10);
  EXPECT_TRUE(frm->run.settings_loaded);
  EXPECT_EQ(glass.setups, 1);
  EXPECT_EQ(frm->run.active_face, common::FaceCode::glass);
  EXPECT_EQ(frm->run.run_set_time, "00:10:00");
  EXPECT_EQ(frm->current_settings.checkvalue, "11110000011011101111111110");
}

TEST_F(FrmclockTest, ShortNamesAndAMissingExitFlagStartNoRun) {
  start();
  s.advance(750);
  set(kVelmora, "pptname", std::string("abc"), common::REG_SZ);
  set(kVelmora, "exitpptpd", 1, common::REG_DWORD);
  s.advance(200);
  EXPECT_EQ(glass.setups, 0);
  EXPECT_TRUE(frm->run.show_name.empty());

  set(kVelmora, "pptname", std::string("abcd"), common::REG_SZ);
  set(kVelmora, "exitpptpd", 0, common::REG_DWORD);
  s.advance(200);
  EXPECT_EQ(glass.setups, 0);
  EXPECT_TRUE(frm->run.show_name.empty());
  EXPECT_TRUE(frm->show_poll_timer.enabled());
}

// ---- pause and resume ---------------------------------------------------------

struct PauseCase {
  const char* name;
  std::int16_t time_source;
  platform::clock::LocalDateTime paused_at;
  std::int64_t pause_ms;
  std::int64_t expected;
};

class PauseTest : public FrmclockTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseTest, PauseIsAddedExactly) {
  const PauseCase& c = GetParam();
  start();
  s.advance(750);
  begin_show("deck.pptx");
  s.advance(200);
  ASSERT_EQ(frm->run.active_face, common::FaceCode::crystal);
  s.vclock().set_local(c.paused_at);
  frm->run.time_source = c.time_source;
  frm->run.count_elapsed_ms = 83250;

  frm->menu_pause_Click();
  EXPECT_TRUE(frm->run.paused());
  EXPECT_EQ(frm->menu_pause.caption(), "开始计时");
  EXPECT_FALSE(crystal.timer_on(1));
  EXPECT_TRUE(frm->pause_save_timer.enabled());
  EXPECT_EQ(frm->run.count_base_ms, 83250);

  s.advance(c.pause_ms);
  EXPECT_FALSE(crystal.timer_on(1));  // held off while paused
  frm->menu_pause_Click();
  EXPECT_FALSE(frm->run.paused());
  EXPECT_TRUE(crystal.timer_on(1));
  EXPECT_FALSE(frm->pause_save_timer.enabled());
  EXPECT_EQ(frm->run.pause_ms, c.expected);
  EXPECT_EQ(*frm->clock_now(), frm->run.segment_start);
}

INSTANTIATE_TEST_SUITE_P(
    TimeBases, PauseTest,
    ::testing::Values(PauseCase{"tick", 0, {2026, 3, 2, 23, 59, 0, 0, 1}, 120'000, 120'000},
                      PauseCase{"midnight_ms", 1, {2026, 3, 2, 23, 59, 0, 0, 1}, 120'000, 120'000},
                      PauseCase{"midnight_seconds", 2, {2026, 3, 2, 23, 59, 30, 0, 1}, 45'000, 45'000},
                      PauseCase{"daytime_ms", 1, {2026, 3, 2, 10, 0, 0, 250, 1}, 7'300, 7'300}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(FrmclockTest, TwoPausesSumAndTheCountIsPublishedWhilePaused) {
  start();
  s.advance(750);
  begin_show("deck.pptx");
  s.advance(200);
  frm->run.time_source = 2;
  frm->run.count_ms = 61000;
  frm->menu_pause_Click();
  s.advance(5000);
  EXPECT_EQ(text(kVelmora, "time"), "61000");
  EXPECT_EQ(common::ini_access(s, "readpart", common::kTimeData, "time", "time", ""), "61000");
  frm->menu_pause_Click();
  s.advance(1000);
  frm->menu_pause_Click();
  s.advance(7000);
  frm->menu_pause_Click();
  EXPECT_EQ(frm->run.pause_ms, 12000);
}

TEST_F(FrmclockTest, ShowEndingWhilePausedRestartsTheFaceOnce) {
  start();
  s.advance(750);
  begin_show("deck.pptx");
  s.advance(200);
  frm->menu_pause_Click();
  end_show();
  s.advance(600);  // the show poll sees the end, then the pause store
  EXPECT_FALSE(frm->run.paused());
  EXPECT_FALSE(frm->pause_save_timer.enabled());
  EXPECT_TRUE(crystal.timer_on(1));
  EXPECT_EQ(frm->run.pause_ms, 0);
}

TEST_F(FrmclockTest, PauseWithoutAFaceTellsTheUser) {
  start();
  s.advance(450);
  frm->menu_pause_Click();
  ASSERT_EQ(s.fake_message_boxes().calls().size(), 1u);
  EXPECT_EQ(s.fake_message_boxes().calls()[0].text, "名称错误，无法执行命令");
  EXPECT_TRUE(frm->run.paused());
}

// ---- banners ------------------------------------------------------------------------

// While waiting, each banner that is out is put away above its own screen,
// on its own; the end of a clock puts both away, but only once the primary
// banner is out.
TEST_F(FrmclockTest, BannersAreParkedByTheIdlePollAndTheClockEnd) {
  start();
  s.advance(1500);  // the settings-loading run has come and gone: waiting
  ASSERT_TRUE(frm->idle_poll_timer.enabled());
  const std::int32_t W = 15 * frm->run.full_screen_width;
  const std::int32_t primary_left = (W - 6000) / 2, extended_left = W + (W - 6000) / 2;
  struct Case {
    bool clock_end;
    bool primary_out, extended_out;
    bool primary_parked, extended_parked;
  } cases[] = {
      {false, true, false, true, false},  {false, false, true, false, true}, {false, true, true, true, true},
      {true, false, true, false, false},  {true, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "clock end " << c.clock_end << ", out " << c.primary_out << c.extended_out);
    banner = RecordingBanner{};
    banner_two = RecordingBanner{};
    banner.out = c.primary_out;
    banner_two.out = c.extended_out;
    if (c.clock_end) {
      frm->idle_poll_timer.set_enabled(false);
      frm->clock_end_timer.set_enabled(true);
      s.advance(80);
      frm->idle_poll_timer.set_enabled(true);
    } else {
      s.advance(200);
    }
    EXPECT_EQ(banner.stops > 0, c.primary_parked);
    EXPECT_EQ(banner_two.stops > 0, c.extended_parked);
    if (c.primary_parked) {
      EXPECT_EQ(banner.l, primary_left);
      EXPECT_EQ(banner.t, -900 - 2000);
    }
    if (c.extended_parked) {
      EXPECT_EQ(banner_two.l, extended_left);
      EXPECT_EQ(banner_two.t, -900 - 5000);
    }
  }
}

// ---- chaining -------------------------------------------------------------------

class ChainTest : public FrmclockTest {
 protected:
  void SetUp() override {
    add_preset(s, 1, "intro", "00:05:00", "11110000011011101111111110", "120080");
    add_preset(s, 2, "talk", "00:15:00", "11110000011011101111111110", "320080");
    add_preset(s, 3, "qa", "00:08:00", "11110000011011101111111110", "020080");
    exec(s, "insert into twoclock values (1, 'deck.pptx', 'intro', '')", {});
    exec(s, "insert into twoclock values (4, 'deck.pptx', 'talk', '')", {});
    exec(s, "insert into twoclock values (7, 'deck.pptx', 'qa', '')", {});
    start();
    s.advance(750);
    begin_show("deck.pptx");
    s.advance(200);
  }
};

TEST_F(ChainTest, SecondClockStartChainsToTheNextPreset) {
  ASSERT_EQ(frm->current_settings.EndEvent, 3);
  ASSERT_EQ(frm->current_settings.chain_slide(), 4);
  ASSERT_EQ(glass.setups, 1);
  frm->run.count_elapsed_ms = 83250;
  frm->second_clock_timer.set_enabled(true);  // as the face's tick does
  s.advance(1000);
  EXPECT_TRUE(frm->second_clock_timer.enabled());  // no signal yet

  set(kRIRorividez, "currentpage", 4, common::REG_DWORD);
  set(kRIRorividez, "secondclockstart", std::string("True"), common::REG_SZ);
  set(kVelmora, "EndEventclose", std::string("True"), common::REG_SZ);
  s.advance(1000);
  EXPECT_EQ(frm->run.count_base_ms, 83250);  // the time used so far
  EXPECT_LT(glass.top(), 0);                 // the ended face is parked
  EXPECT_TRUE(frm->clock_end_timer.enabled());
  s.advance(80);
  EXPECT_EQ(frm->run.count_base_ms, 0);  // the chained clock starts afresh
  EXPECT_EQ(progress.setups, 1);
  EXPECT_EQ(frm->run.active_face, common::FaceCode::progress);
  EXPECT_EQ(frm->run.run_set_time, "00:15:00");
  EXPECT_EQ(frm->run.run_id, 4);
  EXPECT_TRUE(frm->run.quiet_start);
  EXPECT_EQ(frm->current_settings.chain_slide(), 7);
  EXPECT_EQ(frm->current_settings.EndEvent, 3);
  EXPECT_FALSE(has(kRIRorividez, "secondclockstart"));
  EXPECT_EQ(text(kRIRorividez, "lastpage"), "7");
  EXPECT_FALSE(frm->second_clock_timer.enabled());
  EXPECT_FALSE(frm->clock_end_timer.enabled());
}

// The glass face's twin on the extended screen ends with its primary when
// the show reaches the next clock, whichever glass kind counted: stopped and
// parked beyond the right edge, its setup timer left alone.
TEST_F(ChainTest, TheTwinEndsWithTheGlassFaceAtTheNextClock) {
  for (const common::FaceCode face : {common::FaceCode::glass, common::FaceCode::digital}) {
    SCOPED_TRACE(static_cast<int>(face));
    frm->run.active_face = face;
    for (RecordingFace* f : {&glass, &glasstwo}) {
      for (int d = 1; d <= 5; ++d) f->timers[d] = true;
      f->move_to(1200, 900);
    }
    del(kRIRorividez, "secondclockstart");
    frm->run.second_clock_taken = false;  // each case is a clock of its own
    frm->clock_end_timer.set_enabled(false);
    frm->second_clock_timer.set_enabled(true);
    set(kRIRorividez, "secondclockstart", std::string("True"), common::REG_SZ);
    s.advance(1000);
    ASSERT_TRUE(frm->clock_end_timer.enabled());
    frm->clock_end_timer.set_enabled(false);

    const std::int32_t W = 15 * frm->run.full_screen_width, H = 15 * frm->run.full_screen_height;
    EXPECT_EQ(glass.left(), -W - 5000);
    EXPECT_EQ(glass.top(), -H - 25000);
    EXPECT_EQ(glasstwo.left(), W + 15000);
    EXPECT_EQ(glasstwo.top(), -H - 15000);
    for (RecordingFace* f : {&glass, &glasstwo}) {
      for (int d = 1; d <= 4; ++d) EXPECT_FALSE(f->timer_on(d)) << "Timer" << d;
      EXPECT_TRUE(f->timer_on(5));
    }
  }
}

TEST_F(ChainTest, TimeOutChainsThroughToTheLastClock) {
  set(kVelmora, "second_Record", 2, common::REG_DWORD);
  // First clock times out: the face switches the end timer on.
  frm->current_settings.checkvalue[19] = '0';
  frm->clock_end_timer.set_enabled(true);
  s.advance(80);
  EXPECT_EQ(progress.setups, 1);
  EXPECT_EQ(frm->current_settings.chain_slide(), 7);
  // Second clock times out too.
  frm->current_settings.checkvalue[19] = '0';
  frm->clock_end_timer.set_enabled(true);
  s.advance(80);
  EXPECT_EQ(crystal.setups, 1);
  EXPECT_EQ(frm->run.run_set_time, "00:08:00");
  EXPECT_EQ(frm->current_settings.chain_slide(), 0);
  EXPECT_TRUE(frm->current_settings.chain_file().empty());
  EXPECT_NE(frm->current_settings.EndEvent, 3);
}

// A sequence whose next clock cannot be found ends: nothing starts again,
// the ended clock keeps its settings and the add-in's lastpage stays.
enum class NoNextClock { no_twoclock_row, no_such_preset, unreadable_database };

class ChainEndTest : public ChainTest, public ::testing::WithParamInterface<NoNextClock> {};

TEST_P(ChainEndTest, NoNextClockEndsTheSequence) {
  set(kVelmora, "second_Record", 2, common::REG_DWORD);
  ASSERT_EQ(text(kRIRorividez, "lastpage"), "4");
  const common::ClockSettings before = frm->current_settings;
  const auto run_id = frm->run.run_id;
  switch (GetParam()) {
    case NoNextClock::no_twoclock_row:
      exec(s, "delete from twoclock where ID >= 4", {});
      break;
    case NoNextClock::no_such_preset:
      exec(s, "update twoclock set clockname = 'gone' where ID = 4", {});
      break;
    case NoNextClock::unreadable_database:
      for (const char* f : {"testData.db-wal", "testData.db-shm"}) (void)s.files().remove(s.install_folder() / f);
      ASSERT_TRUE(s.files().write_file(s.install_folder() / "testData.db", std::string(4096, 'x')));
      break;
  }
  frm->current_settings.checkvalue[19] = '0';
  frm->clock_end_timer.set_enabled(true);
  s.advance(80);
  EXPECT_EQ(glass.setups, 1);
  EXPECT_EQ(progress.setups, 0);
  EXPECT_EQ(frm->current_settings.Time_all, before.Time_all);
  EXPECT_EQ(frm->current_settings.EndEvent, 3);
  EXPECT_EQ(frm->current_settings.chain_slide(), 4);
  EXPECT_EQ(frm->current_settings.chain_file(), before.chain_file());
  EXPECT_EQ(frm->run.run_id, run_id);
  EXPECT_EQ(text(kRIRorividez, "lastpage"), "4");
  EXPECT_FALSE(frm->clock_end_timer.enabled());
  EXPECT_FALSE(frm->second_clock_timer.enabled());
}

INSTANTIATE_TEST_SUITE_P(Failures, ChainEndTest,
                         ::testing::Values(NoNextClock::no_twoclock_row, NoNextClock::no_such_preset,
                                           NoNextClock::unreadable_database),
                         [](const ::testing::TestParamInfo<NoNextClock>& i) {
                           switch (i.param) {
                             case NoNextClock::no_twoclock_row: return std::string("NoTwoclockRow");
                             case NoNextClock::no_such_preset: return std::string("NoSuchPreset");
                             case NoNextClock::unreadable_database: return std::string("UnreadableDatabase");
                           }
                           return std::string("Unknown");
                         });

TEST_F(ChainTest, EndTimerWaitsForTheAddinsEndWindow) {
  frm->clock_end_timer.set_enabled(true);
  s.advance(800);
  EXPECT_TRUE(frm->clock_end_timer.enabled());
  EXPECT_EQ(progress.setups, 0);
  set(kVelmora, "EndEventclose", std::string("True"), common::REG_SZ);
  set(kVelmora, "second_Record", 2, common::REG_DWORD);
  s.advance(80);
  EXPECT_EQ(progress.setups, 1);
  EXPECT_FALSE(has(kVelmora, "EndEventclose"));
}

TEST_F(ChainTest, ChainTimersDoNotOutliveTheShow) {
  frm->second_clock_timer.set_enabled(true);
  frm->clock_end_timer.set_enabled(true);  // waiting for an end window that never closes
  end_show();
  s.advance(300);
  EXPECT_FALSE(frm->second_clock_timer.enabled());
  EXPECT_FALSE(frm->clock_end_timer.enabled());

  // The next show starts clean, whatever was left on.
  frm->clock_end_timer.set_enabled(true);
  begin_show("other.pptx");
  s.advance(40);
  frm->idle_poll_timer.set_enabled(true);
  s.advance(200);
  EXPECT_FALSE(frm->clock_end_timer.enabled());
}

// ---- often-used clocks ---------------------------------------------------------

TEST_F(FrmclockTest, OftenUsedClocksSwitchPresets) {
  add_preset(s, 7, "seven", "00:07:00");
  add_preset(s, 2, "two", "00:02:00", "11110000011011101111111110", "320080");
  add_preset(s, 5, "five", "00:05:00");
  start();
  ASSERT_EQ(frm->menu_often.count(), 3u);
  EXPECT_EQ(frm->menu_often[0].caption(), "two");
  EXPECT_EQ(frm->menu_often[1].caption(), "five");
  EXPECT_EQ(frm->menu_often[2].caption(), "seven");
  s.advance(750);
  begin_show("deck.pptx");
  s.advance(200);
  // No preset for the file: the stored record, whose face is the crystal.
  ASSERT_EQ(frm->run.active_face, common::FaceCode::crystal);
  ASSERT_TRUE(frm->run.often_enabled);
  crystal.set_timer(1, true);

  frm->oftenclockstart(0);
  EXPECT_EQ(progress.setups, 1);
  EXPECT_EQ(frm->run.run_set_time, "00:02:00");
  EXPECT_EQ(frm->run.active_face, common::FaceCode::progress);
  EXPECT_FALSE(crystal.timer_on(1));
  EXPECT_LT(crystal.top(), 0);
  EXPECT_TRUE(frm->menu_often[0].checked());
  EXPECT_FALSE(frm->menu_often[1].checked());
}

// A long preset name is cut in its entry, and the entry still starts the
// preset of the full name.
TEST_F(FrmclockTest, ALongPresetNameIsCutInTheMenuAndStillStartsItsPreset) {
  std::string name;
  for (int i = 0; i < 101; ++i) name += "讲课a";  // 303 characters
  add_preset(s, 1, name, "00:03:00", "11110000011011101111111110", "320080");
  start();
  std::string shown;
  for (int i = 0; i < 13; ++i) shown += "讲课a";
  EXPECT_EQ(frm->menu_often[0].caption(), shown + "讲\u2026");
  s.advance(750);
  begin_show("deck.pptx");
  s.advance(200);
  frm->oftenclockstart(0);
  EXPECT_EQ(frm->run.run_set_time, "00:03:00");
  EXPECT_EQ(frm->run.active_face, common::FaceCode::progress);
}

// Presets whose names differ only in letter case (stored by another program
// or by hand): wherever a name picks a preset, the one of its exact case
// runs, and one of another case only when none has it.
TEST_F(FrmclockTest, APresetNamePicksThePresetOfItsExactCase) {
  add_preset(s, 1, "Talk", "00:01:00");
  add_preset(s, 2, "talk", "00:02:00");
  add_preset(s, 3, "TALK", "00:03:00");
  exec(s, "insert into file_list values (1, 'deck.pptx', 'TALK', '')", {});
  start();
  s.advance(750);
  begin_show("deck.pptx");
  s.advance(200);
  EXPECT_EQ(frm->run.run_set_time, "00:03:00");  // the file's own preset

  // Each entry of the often-used menu starts its own preset.
  ASSERT_EQ(frm->menu_often.count(), 3u);
  for (const auto& [entry, runs] : {std::pair{2, "00:03:00"}, {0, "00:01:00"}, {1, "00:02:00"}}) {
    frm->menu_often_Click(entry);
    EXPECT_EQ(frm->run.run_set_time, runs) << frm->menu_often[entry].caption();
  }

  // The next clock of a sequence.
  for (const auto& [named, runs] : {std::pair{"TALK", "00:03:00"}, {"talk", "00:02:00"}, {"tALK", "00:01:00"}}) {
    exec(s, "delete from twoclock", {});
    exec(s, "insert into twoclock values (3, 'chain.pptx', ?, '')", {named});
    common::ClockSettings next;
    next.chain_file() = "chain.pptx";
    next.chain_slide() = 3;
    ASSERT_TRUE(tavrel::load_chained_preset(s, next, false)) << named;
    EXPECT_EQ(platform::convert::time_text(next.Time_all), runs) << named;
  }
}

TEST_F(FrmclockTest, FailedSwitchLeavesTheRunningClockGoing) {
  add_preset(s, 1, "one", "00:01:00");
  start();
  s.advance(750);
  begin_show("deck.pptx");
  s.advance(200);
  crystal.set_timer(1, true);  // the face counts
  const auto before = frm->current_settings;
  std::filesystem::remove(s.install_file("testData.db"));
  std::filesystem::create_directory(s.install_file("testData.db"));  // unreadable as a database

  frm->menu_often_Click(0);
  ASSERT_EQ(s.fake_message_boxes().calls().size(), 1u);
  EXPECT_EQ(s.fake_message_boxes().calls()[0].text, "操作系统是精简版本，不支持本功能");
  EXPECT_TRUE(crystal.timer_on(1));
  EXPECT_EQ(crystal.top(), 0);
  EXPECT_EQ(frm->current_settings, before);
  EXPECT_EQ(crystal.setups, 1);
}

// ---- the reminder pop-up -----------------------------------------------------------

// A show on the glass face at its third alarm, 5 s before the end: the
// pop-up shows 3 s at the bottom right, keep reminding off.
void FrmclockTest::show_at_alarm_3() {
  s.advance(750);
  begin_show("deck.pptx");
  s.advance(200);
  auto& cur = frm->current_settings;
  cur.Time_three = 5;
  cur.tellShowtime = 3;
  cur.tellShowPos = 0;
  cur.Fontselect = "120080";
  cur.checkvalue = "11100000011011101111111110";
  frm->run.count_ms = 5000;
  glass.alarm = "3";
}

TEST_F(FrmclockTest, ReminderSlidesInCountsDownAndClosesItself) {
  start();
  show_at_alarm_3();
  const int SH = 15 * frm->run.full_screen_height;
  const int H = static_cast<int>(frm->height());

  frm->popup_open_timer.set_enabled(true);
  s.advance(100);
  EXPECT_EQ(frm->top(), SH + 20);
  EXPECT_EQ(frm->run.popup_phase, common::PopupPhase::placed);
  EXPECT_EQ(frm->Label1.caption(), "00:05");
  EXPECT_EQ(frm->Label2.caption(), "自动关闭还剩3秒");
  EXPECT_EQ(frm->Label9.caption(), "Zorvia");
  EXPECT_EQ(frm->Label10.caption(), "你的讲课剩余时间：");

  s.advance(100);
  EXPECT_EQ(frm->run.popup_phase, common::PopupPhase::sliding);
  s.advance(100);
  EXPECT_EQ(frm->top(), SH + 20 - 800);
  s.advance(600);
  EXPECT_EQ(frm->top(), SH - H - 50);
  EXPECT_EQ(frm->run.popup_phase, common::PopupPhase::resting);

  s.advance(2200);  // three seconds after opening
  EXPECT_EQ(frm->Label1.caption(), "00:02");
  EXPECT_FALSE(frm->popup_count_timer.enabled());
  EXPECT_GT(frm->top(), SH);  // parked below the screen again
}

// The close mark is a red cross drawn as a picture under a pointing hand;
// the mouse passing over it closes the pop-up at once.
TEST_F(FrmclockTest, PopupCloseMarkIsARedCrossThatClosesThePopup) {
  const QImage mark = start().Image1.picture().image().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(mark.size(), QSize(13, 12));
  auto red = [&](int x, int y) {
    const QRgb p = mark.pixel(x, y);
    return qAlpha(p) == 255 && qRed(p) > 180 && qGreen(p) < 60 && qBlue(p) < 60;
  };
  for (QPoint p : {QPoint(2, 2), QPoint(10, 9), QPoint(10, 2), QPoint(2, 9), QPoint(6, 5)}) {
    EXPECT_TRUE(red(p.x(), p.y())) << p.x() << "," << p.y();
  }
  for (QPoint p : {QPoint(6, 0), QPoint(0, 6), QPoint(12, 6), QPoint(6, 11)}) {
    EXPECT_EQ(qAlpha(mark.pixel(p)), 0) << p.x() << "," << p.y();
  }
  EXPECT_EQ(frm->Image1.widget()->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(frm->Label2.back_color(), 0xFFFFFF);

  show_at_alarm_3();
  frm->popup_open_timer.set_enabled(true);
  s.advance(800);
  const int SH = 15 * frm->run.full_screen_height;
  ASSERT_LT(frm->top(), SH);  // at rest on the screen
  QMouseEvent over(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(frm->Image1.widget(), &over);
  EXPECT_FALSE(frm->popup_count_timer.enabled());
  EXPECT_FALSE(frm->popup_slide_timer.enabled());
  EXPECT_GT(frm->top(), SH);  // parked below the screen
}

// ---- hotkeys ------------------------------------------------------------------------

using platform::desktop::key_f;
using platform::desktop::mod_alt;
using platform::desktop::mod_ctrl;
using platform::desktop::mod_none;

class HotkeyControllerTest : public FrmclockTest {
 protected:
  void often_hotkeys(bool on) {
    common::ini_access(s, "write", common::kConfigIni, "Configs", "常用时钟热键启用", on ? "true" : "false");
  }
  void run_show() {
    s.advance(750);
    begin_show("deck.pptx");
    s.advance(200);
  }
  const std::map<int, platform::desktop::FakeDesktop::HotkeyCombo>& held() { return s.fake_desktop().hotkeys(); }
};

TEST_F(HotkeyControllerTest, OftenUsedClockKeysSwitchPresetsAndFKeysPauseAndHide) {
  add_preset(s, 1, "two", "00:02:00", "11110000011011101111111110", "320080");
  add_preset(s, 2, "five", "00:05:00", "11110001011011101111111110", "120080");  // pausing allowed
  add_preset(s, 3, "seven", "00:07:00");
  often_hotkeys(true);
  start();
  ASSERT_EQ(held().size(), 5u);
  EXPECT_EQ(held().at(3).modifiers, mod_ctrl);
  EXPECT_EQ(held().at(5).key, '3');

  // No show yet: the keys do nothing.
  EXPECT_TRUE(s.fake_desktop().press(mod_ctrl, '2'));
  EXPECT_EQ(glass.setups, 0);

  run_show();
  ASSERT_EQ(frm->run.active_face, common::FaceCode::crystal);
  EXPECT_TRUE(s.fake_desktop().press(mod_ctrl, '2'));
  EXPECT_EQ(glass.setups, 1);
  EXPECT_EQ(frm->run.run_set_time, "00:05:00");
  EXPECT_TRUE(frm->menu_often[1].checked());

  s.fake_desktop().press(mod_none, key_f(2));
  EXPECT_TRUE(frm->run.paused());
  EXPECT_EQ(frm->menu_pause.caption(), "开始计时");
  s.fake_desktop().press(mod_none, key_f(2));
  EXPECT_FALSE(frm->run.paused());

  s.fake_desktop().press(mod_none, key_f(3));
  EXPECT_EQ(glass.hides, 1);
  EXPECT_EQ(frm->hidetimes.caption(), "显示时钟");
  s.fake_desktop().press(mod_none, key_f(3));
  EXPECT_TRUE(glass.place_timer_running());  // brought back
  EXPECT_EQ(frm->hidetimes.caption(), "隐藏时钟");
}

// Two presets of one exact name (stored by another program or by hand) are
// two entries, and each entry and its often-used key runs its own row, also
// after the library moved it; an entry whose row was deleted restarts the
// running clock's own settings.
TEST_F(HotkeyControllerTest, TwinPresetsOfOneNameEachRunTheirOwnRow) {
  add_preset(s, 1, "Talk", "00:01:00");
  for (int id = 2; id <= 5; ++id) add_preset(s, id, "p" + std::to_string(id), "00:0" + std::to_string(id) + ":30");
  add_preset(s, 6, "Talk", "00:06:00");
  often_hotkeys(true);
  start();
  run_show();
  ASSERT_EQ(frm->menu_often.count(), 6u);
  ASSERT_EQ(frm->menu_often[5].caption(), "Talk");
  struct Step {
    const char* change;  // made in the library while the show runs, or nothing
    bool by_key;         // Ctrl+<entry + 1>, else the menu entry
    int entry;
    const char* runs;
  };
  const Step steps[] = {
      {nullptr, false, 5, "00:06:00"},
      {nullptr, false, 0, "00:01:00"},
      {nullptr, true, 5, "00:06:00"},
      {nullptr, true, 0, "00:01:00"},
      // The second Talk moved up a place: its ID is 5 now, p5's 6.
      {"update clocksetting set ID = 11 - ID where ID in (5, 6)", true, 5, "00:06:00"},
      {nullptr, false, 4, "00:05:30"},
      {"delete from clocksetting where ID = 5", false, 5, "00:05:30"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.by_key ? "key " : "entry ") + std::to_string(step.entry));
    if (step.change) exec(s, step.change);
    if (step.by_key) {
      EXPECT_TRUE(s.fake_desktop().press(mod_ctrl, '1' + step.entry));
    } else {
      frm->menu_often_Click(step.entry);
    }
    EXPECT_EQ(frm->run.run_set_time, step.runs);
    EXPECT_TRUE(frm->menu_often[step.entry].checked());
  }
  EXPECT_TRUE(s.fake_message_boxes().calls().empty());
}

TEST_F(HotkeyControllerTest, KeysTakenByAnotherProgramAreReported) {
  add_preset(s, 1, "one", "00:01:00");
  add_preset(s, 2, "two", "00:02:00");
  often_hotkeys(true);
  common::ini_access(s, "write", common::kConfigIni, "Configs", "常用时钟热键", "alt");
  s.fake_desktop().hold_by_other(mod_none, key_f(2));
  s.fake_desktop().hold_by_other(mod_alt, '2');
  start();
  const auto& boxes = s.fake_message_boxes().calls();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text,
            "热键F2被其它程序占有\r\r请更改热键或关闭其他程序以便设置\r\r也可右键单击时钟执行暂停计时/开始计时命令");
  EXPECT_EQ(boxes[0].title, "Zorvia");
  EXPECT_EQ(boxes[1].text, "热键Alt+2被其它程序占有\r\r请更改热键\r\r或右键单击调用");
  EXPECT_EQ(held().count(1), 0u);
  EXPECT_EQ(held().count(2), 1u);
  EXPECT_EQ(held().count(3), 1u);
  EXPECT_EQ(held().count(4), 0u);
  EXPECT_FALSE(frm->ended());
}

TEST_F(HotkeyControllerTest, ReloadSignalsReregisterTheKeysAndReloadTheMenus) {
  start();
  s.advance(750);
  ASSERT_EQ(held().at(1).key, key_f(2));
  common::ini_access(s, "write", common::kTimeData, "Serial", "Hotkey", "95x");
  common::ini_access(s, "write", common::kTimeData, "hudongset2", "checkvalue", "10000");
  add_preset(s, 1, "one", "00:01:00");
  for (const char* flag : {"hot_change", "hd_change", "oftentime_change"}) {
    set(kVelmora, flag, std::string("True"), common::REG_SZ);
  }
  s.advance(200);
  EXPECT_EQ(held().at(1).key, key_f(12));
  EXPECT_EQ(held().at(2).key, key_f(8));
  EXPECT_TRUE(frm->hd_time_one[1].visible());
  EXPECT_EQ(frm->menu_often[0].caption(), "one");
  for (const char* flag : {"hot_change", "hd_change", "oftentime_change"}) EXPECT_FALSE(has(kVelmora, flag)) << flag;
}

struct ExitCase {
  const char* name;
  void (*cause)(HotkeyControllerTest&);
};

class HotkeyExitTest : public HotkeyControllerTest, public ::testing::WithParamInterface<ExitCase> {};

// Whatever Config.ini says by then, and however the program ends, no key
// stays held and a taskbar the clock hid comes back.
TEST_P(HotkeyExitTest, EveryKeyIsReleasedAndTheTaskbarRestored) {
  add_preset(s, 1, "one", "00:01:00");
  add_preset(s, 2, "two", "00:02:00");
  often_hotkeys(true);
  s.fake_desktop().add_window({.class_name = "dock", .title = "panel"}, true);
  start();
  s.advance(750);
  ASSERT_EQ(held().size(), 4u);
  often_hotkeys(false);
  ASSERT_EQ(s.fake_desktop().hide_taskbar(), platform::desktop::Status::ok);
  frm->run.taskbar_hidden = true;

  GetParam().cause(*this);
  s.advance(200);
  EXPECT_TRUE(frm->ended());
  EXPECT_TRUE(held().empty());
  EXPECT_TRUE(s.fake_desktop().hidden_docks().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Exits, HotkeyExitTest,
    ::testing::Values(
        ExitCase{"clockopen_deleted", [](HotkeyControllerTest& test) { test.del(kVelmora, "clockopen"); }},
        ExitCase{"newer_settings_version",
                 [](HotkeyControllerTest& test) {
                   test.set(kVelmora, "pptvision", std::string("99"), common::REG_SZ);
                 }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- quick settings ---------------------------------------------------------------

class QuickSettingsTest : public FrmclockTest {
 protected:
  void SetUp() override {
    add_preset(s, 1, "lecture", "00:20:00", "11110000011011101111111110", "120080");
    exec(s, "insert into file_list values (1, 'deck.pptx', 'lecture', '')", {});
    start();
    s.advance(750);
    begin_show("deck.pptx");
    s.advance(200);
    ASSERT_EQ(glass.setups, 1);
    ASSERT_TRUE(frm->setclock.visible());
  }
  tavrel::Frm_set& open_dialog() {
    frm->setclock.click();
    EXPECT_NE(frm->quick_settings(), nullptr);
    return *frm->quick_settings();
  }
  void enter(tavrel::Frm_set& d, const char* h, const char* m, const char* sec) {
    d.Text2[1].set_text(h);
    d.Text2[2].set_text(m);
    d.Text2[3].set_text(sec);
  }
};

TEST_F(QuickSettingsTest, ApplyRestartsTheRunWithTheNewDurationAndSize) {
  tavrel::Frm_set& dialog = open_dialog();
  ASSERT_TRUE(dialog.loaded());
  EXPECT_EQ(dialog.Text2[2].text(), "20");
  enter(dialog, "0", "3", "30");
  dialog.Combo6.set_list_index(4);
  frm->run.count_base_ms = 90000;
  frm->clock_end_timer.set_enabled(true);  // left waiting by the stopped clock

  // A second open only brings the dialog forward: the entry stays.
  frm->setclock.click();
  EXPECT_EQ(frm->quick_settings(), &dialog);
  EXPECT_EQ(dialog.Text2[2].text(), "3");

  dialog.Command1.press();
  EXPECT_FALSE(dialog.loaded());
  EXPECT_EQ(glass.setups, 2);
  EXPECT_EQ(frm->run.active_face, common::FaceCode::glass);
  EXPECT_EQ(frm->run.run_set_time, "00:03:30");
  EXPECT_EQ(frm->run.count_base_ms, 0);
  EXPECT_FALSE(frm->clock_end_timer.enabled());
  EXPECT_EQ(frm->current_settings.Fontselect, "120040");
  EXPECT_EQ(text(kRIRorividez, "Time_all"), "00:03:30");
  s.beside_writer().finish();  // the file's copy is written beside the window thread
  EXPECT_EQ(common::ini_access(s, "readpart", common::kTimeData, "RIRorividez", "Time_all", ""), "00:03:30");
  EXPECT_TRUE(frm->show_poll_timer.enabled());

  // Closed, it opens afresh with the running clock's values.
  open_dialog();
  EXPECT_TRUE(dialog.loaded());
  EXPECT_EQ(dialog.Text2[2].text(), "3");
  EXPECT_EQ(dialog.Text2[3].text(), "30");
}

TEST_F(QuickSettingsTest, ZeroDurationIsRefusedAndTheDialogStaysOpen) {
  tavrel::Frm_set& dialog = open_dialog();
  enter(dialog, "0", "0", "0");
  dialog.Command1.press();
  EXPECT_TRUE(dialog.loaded());
  EXPECT_EQ(glass.setups, 1);
  EXPECT_EQ(frm->run.run_set_time, "00:20:00");
  EXPECT_EQ(text(kRIRorividez, "Time_all"), "00:20:00");
  ASSERT_FALSE(s.fake_message_boxes().calls().empty());
  EXPECT_EQ(s.fake_message_boxes().calls().back().kind, platform::forms::FakeMessageBoxes::Kind::Timed);
}

// ---- interactive presets -------------------------------------------------------------

class InteractivePresetTest : public FrmclockTest {
 protected:
  void preset(int n, const char* sname, const char* flags) {
    const std::string section = "hudongset" + std::to_string(n);
    if (sname) common::ini_access(s, "write", common::kTimeData, section, "sname", sname);
    if (flags) common::ini_access(s, "write", common::kTimeData, section, "checkvalue", flags);
  }
};

TEST_F(InteractivePresetTest, EntriesFollowTheirFlagsAndDropTheHour) {
  preset(1, "00:03:30", "11111");
  preset(2, "00:02:00", "01111");
  preset(3, "01:05:00", "10000");
  preset(4, nullptr, "1");  // default duration
  preset(5, "00:00:10", "x1111");
  start();
  struct Want {
    bool visible;
    const char* caption;
  };
  const Want want[] = {{true, "03:30"}, {false, "02:00"}, {true, "05:00"}, {true, "01:00"}, {false, "00:10"}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(frm->hd_time_one[i].visible(), want[i].visible) << i;
    EXPECT_EQ(frm->hd_time_one[i].caption(), want[i].caption) << i;
  }
}

TEST_F(InteractivePresetTest, AnUnreadableDurationHidesAllAndKeepsTheSignal) {
  preset(1, "00:03:30", "11111");
  preset(2, "5:00", "11111");
  set(kVelmora, "hd_change", std::string("True"), common::REG_SZ);
  start();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(frm->hd_time_one[i].visible()) << i;
  EXPECT_TRUE(has(kVelmora, "hd_change"));
}

TEST_F(InteractivePresetTest, AnEntryStartsThePresetInTheInteractiveWindow) {
  preset(1, "00:03:30", "11111");
  preset(2, "00:01:30", "10111");
  common::ini_access(s, "write", common::kTimeData, "hudongset1", "Ttime", " 10 ");
  common::ini_access(s, "write", common::kTimeData, "hudongset1", "soundname", "ding.wav");
  start();
  frm->hd_time_one[0].click();
  EXPECT_EQ(hudong.duration, "03:30");
  EXPECT_EQ(hudong.ttime, "10");
  EXPECT_EQ(hudong.font, "0\\300\\9");
  EXPECT_EQ(hudong.sound, "ding.wav");
  EXPECT_EQ(hudong.flags, "11111");
  EXPECT_EQ(hudong.setups, 1);
  EXPECT_EQ(hudong.base_ms, 0);
  EXPECT_EQ(hudong.counted, 0);
  EXPECT_EQ(frm->Frmhudong[1].caption(), "暂停计时");

  // While it counts, another preset does not interrupt it.
  hudong.timers[1] = true;
  frm->hd_time_one[1].click();
  EXPECT_EQ(hudong.setups, 1);

  // Pause, then resume: the count so far becomes the base.
  hudong.counted = 42000;
  hudong.blinking = true;
  frm->Frmhudong[1].click();
  EXPECT_EQ(frm->Frmhudong[1].caption(), "开始计时");
  EXPECT_FALSE(hudong.timer_on(1));
  EXPECT_TRUE(hudong.handle_shown);
  EXPECT_EQ(hudong.base_ms, 42000);
  s.advance(10000);
  frm->Frmhudong[1].click();
  EXPECT_EQ(frm->Frmhudong[1].caption(), "暂停计时");
  EXPECT_TRUE(hudong.timer_on(1));
  EXPECT_TRUE(hudong.timer_on(2));
  EXPECT_EQ(frm->run.hudong_segment_start, *frm->clock_now());

  // A paused preset gives way to a new one, from its full time.
  frm->Frmhudong[1].click();
  frm->hd_time_one[1].click();
  EXPECT_EQ(hudong.duration, "01:30");
  EXPECT_EQ(hudong.flags, "10111");
  EXPECT_EQ(hudong.base_ms, 0);
  EXPECT_EQ(hudong.setups, 2);
  EXPECT_EQ(frm->Frmhudong[1].caption(), "暂停计时");

  // Close: parked off the screens with its timers off.
  frm->Frmhudong[2].click();
  EXPECT_LT(hudong.l + hudong.width(), 0);
  EXPECT_LT(hudong.t + hudong.height(), 0);
  for (int d = 1; d <= 4; ++d) EXPECT_FALSE(hudong.timer_on(d)) << d;
  EXPECT_EQ(hudong.font_size, 80);
}

TEST_F(InteractivePresetTest, WithoutTheWindowTheEntriesDoNothing) {
  preset(1, "00:03:30", "11111");
  windows.hudong = nullptr;
  start();
  EXPECT_TRUE(frm->hd_time_one[0].visible());
  frm->hd_time_one[0].click();
  frm->Frmhudong[1].click();
  EXPECT_EQ(frm->Frmhudong[1].caption(), "暂停计时");
  EXPECT_EQ(hudong.setups, 0);
}

// ---- show request while paused --------------------------------------------------

TEST_F(FrmclockTest, PauseStoreHonoursTheAddinsShowRequest) {
  start();
  s.advance(750);
  begin_show("deck.pptx");
  s.advance(200);
  ASSERT_EQ(frm->run.active_face, common::FaceCode::crystal);
  frm->hidetimes_Click();
  frm->menu_pause_Click();
  ASSERT_EQ(frm->hidetimes.caption(), "显示时钟");
  set(kVelmora, "timershow", std::string("True"), common::REG_SZ);
  // One tick has it looked for, the next honours it.
  s.advance(600);
  EXPECT_TRUE(crystal.place_timer_running());
  EXPECT_EQ(frm->hidetimes.caption(), "隐藏时钟");
  EXPECT_FALSE(has(kVelmora, "timershow"));
  EXPECT_TRUE(frm->run.paused());
}

}  // namespace
