// Shows through the real controller and faces, on fake services and
// virtual time: two chained clocks, where the glass face counts the first
// clock and the crystal face the next one from the slide where it begins;
// and a show ended and begun again at once.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "clock/Frm_process.h"
#include "clock/Frmclock.h"
#include "clock/time_crystal.h"
#include "clock/time_glass.h"
#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"
#include "tests/clock/face_end_cases.h"
#include "tests/clock/face_fixture.h"
#include "tests/clock/preset_rows.h"
#include "tests/clock/time_glass_fixture.h"
#include "tests/support/interleaved_store.h"

namespace {

using common::kRIRorividez;
using common::kVelmora;

class ChainRunTest : public ::testing::Test {
 protected:
  zorvia::test::InterleavedServices s;
  tavrel::time_glass glass{s};
  tavrel::time_crystal crystal{s};
  tavrel::Frm_process banner{s};
  std::unique_ptr<tavrel::Frmclock> frm;

  void SetUp() override {
    common::reg_create_key(s.registry(), common::kHkcu, kVelmora);
    common::reg_create_key(s.registry(), common::kHkcu, kRIRorividez);
    s.fake_desktop().add_window({.class_name = "PPTFrameClass", .title = "deck.pptx - PowerPoint"});
    set(kVelmora, "Time_Record", 1, common::REG_DWORD);
    // The first clock (20 s) from slide 1 on the glass face, the next one
    // (40 s) from slide 3 on the crystal face; both end the show at time-out,
    // and each shows the add-in's box at its end.
    clock_test::add_preset(s, 1, "A", "00:00:20", "11110000011011101111111110", "120080");
    clock_test::add_preset(s, 2, "B", "00:00:40", "11110000011011101111111110", "020080");
    clock_test::exec(s, "insert into twoclock values (1, 'deck.pptx', 'A', '')");
    clock_test::exec(s, "insert into twoclock values (3, 'deck.pptx', 'B', '')");
    face_test::write_crystal_pictures(s);
    start_clock();
    s.advance(750);  // the settings-loading run, and back to waiting
  }

  void start_clock() {
    tavrel::ClockWindowSet windows;
    windows.glass = &glass;
    windows.crystal = &crystal;
    windows.process = &banner;
    frm = std::make_unique<tavrel::Frmclock>(s, windows);
    glass.attach(*frm);
    crystal.attach(*frm);
    banner.attach(*frm);
    frm->show();
  }

  void set(std::string_view key, std::string_view name, const common::Value& v, std::int32_t type) {
    common::reg_write(s.registry(), common::kHkcu, key, name, v, type);
  }

  // The add-in's begin values, in its order: pptname last.
  void begin_show() {
    begin_show_but_pptname(s.registry());
    write_pptname(s.registry());
  }
  static void begin_show_but_pptname(platform::registry::Registry& r) {
    const auto put = [&r](std::string_view key, std::string_view name, const common::Value& v, std::int32_t type) {
      common::reg_write(r, common::kHkcu, key, name, v, type);
    };
    put(kVelmora, "handname", std::string("deck.pptx"), common::REG_SZ);
    put(kRIRorividez, "currentppt", std::string("deck.pptx"), common::REG_SZ);
    put(kRIRorividez, "currentpage", 1, common::REG_DWORD);
    put(kRIRorividez, "currentcount", 10, common::REG_DWORD);
    put(kVelmora, "exitpptpd", 1, common::REG_DWORD);
    put(kVelmora, "exitpagepd", 1, common::REG_DWORD);
  }
  static void write_pptname(platform::registry::Registry& r) {
    common::reg_write(r, common::kHkcu, kVelmora, "pptname", std::string("deck.pptx"), common::REG_SZ);
  }

  // The add-in's end of the last show, in its order.
  void end_show() {
    set(kVelmora, "handname", std::string("1"), common::REG_SZ);
    for (const char* name : {"exitpptpd", "exitpagepd", "pptname", "timershow", "timerpause", "time"}) {
      common::reg_delete(s.registry(), common::kHkcu, kVelmora, name);
    }
  }

  // The show reaches the next clock's slide: the add-in signals the second
  // clock and opens its box, which writes EndEventclose once it is closed.
  void goto_next_clock_slide() {
    set(kRIRorividez, "currentpage", 3, common::REG_DWORD);
    set(kRIRorividez, "secondclockstart", std::string("True"), common::REG_SZ);
  }
  void close_box() { set(kVelmora, "EndEventclose", std::string("True"), common::REG_SZ); }

  // A show of about 5 s on the glass face that ends right after a tick of
  // the show poll, which next looks 300 ms later.
  void show_ending_after_a_show_poll() {
    begin_show();
    s.advance(200);
    ASSERT_EQ(frm->run.active_face, common::FaceCode::glass);
    s.advance(5000);
    auto polled = std::make_shared<bool>(false);
    frm->show_poll_timer.on_timer = [polled, poll = frm->show_poll_timer.on_timer] {
      poll();
      *polled = true;
    };
    while (!*polled) s.advance(1);
    end_show();
  }

  // The used time of a row of rows(), in whole seconds.
  static int used_seconds(const std::string& row) { return std::stoi(row.substr(row.size() - 2)); }

  // The set and used times of each timesum row, in order.
  std::vector<std::string> rows() {
    auto db = s.open_database(s.connection_text());
    EXPECT_TRUE(db.ok()) << db.message();
    auto r = db->query("select set_time, use_time from timesum order by ID_auto");
    EXPECT_TRUE(r.ok()) << r.message();
    std::vector<std::string> out;
    for (const auto& row : r.value()) out.push_back(row[0].text() + " " + row[1].text());
    return out;
  }
};

// The box left open past the first clock's length: the first clock is
// recorded once, with the time it ran, whenever the box is closed, and the
// next clock then runs to its own end.
TEST_F(ChainRunTest, TheBoxLeftOpenPastTheFirstClocksLengthRecordsEachClockOnce) {
  begin_show();
  s.advance(200);
  ASSERT_EQ(frm->run.active_face, common::FaceCode::glass);
  ASSERT_EQ(frm->current_settings.EndEvent, 3);

  s.advance(7000);
  goto_next_clock_slide();
  // The wait for the second clock falls due while the face's tick draws:
  // it runs from the tick's event pump.
  face_runs::poll_inside_next_tick(s, glass.tick_timer, [this] { frm->second_clock_timer.on_timer(); });
  s.advance(25000 - 7200);
  EXPECT_EQ(frm->run.active_face, common::FaceCode::glass);  // still waiting for the box
  close_box();
  s.advance(1000);
  ASSERT_EQ(frm->run.active_face, common::FaceCode::crystal);
  EXPECT_EQ(frm->run.run_set_time, "00:00:40");

  s.advance(42000);
  EXPECT_EQ(rows(), (std::vector<std::string>{"00:00:20 00:00:07", "00:00:40 00:00:40"}));
}

// A show ended and begun again within one poll of the clock (the gap in
// ms; the poll sees the end at 400 ms): two runs, two records. The first run is recorded
// with the time it ran and its values leave the new show's begin alone; the
// new show's run counts the clock from its full length.
class ShowBegunAgainTest : public ChainRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(ShowBegunAgainTest, IsARunOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(show_ending_after_a_show_poll());
  s.advance(GetParam());
  begin_show();
  s.advance(1000);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(frm->run.show_name, "deck.pptx");
  EXPECT_EQ(frm->run.run_set_time, "00:00:20");
  // Taken up by the new run, not left over from the first one.
  EXPECT_EQ(common::value_text(common::reg_read(s.registry(), common::kHkcu, kVelmora, "pptname")), "");
  // The face counts the new show from its full length.
  const std::string shown = glass.Label1[1].caption();
  EXPECT_TRUE(shown == "00:00:20" || shown == "00:00:19") << shown;

  s.advance(10000);
  end_show();
  s.advance(1000);
  const std::vector<std::string> r = rows();
  ASSERT_EQ(r.size(), 2u);
  // What each run used, in whole seconds: the polls' cadence may add to it.
  EXPECT_EQ(r[0].substr(0, 8), "00:00:20");
  EXPECT_GE(used_seconds(r[0]), 5);
  EXPECT_LE(used_seconds(r[0]), 6);
  EXPECT_EQ(r[1].substr(0, 8), "00:00:20");
  EXPECT_GE(used_seconds(r[1]), 10);
  EXPECT_LE(used_seconds(r[1]), 11);
}

INSTANTIATE_TEST_SUITE_P(Gaps, ShowBegunAgainTest, ::testing::Values(0, 50, 200, 400));

// The same on a busy machine: the clock is slow somewhere between the new
// show's begin and the start of its run (the store answers one read 1.5 s
// late: in the first run's record, in the poll that takes up the begin, or
// in the run start). Each run is still recorded with the time its show ran:
// the first one up to its end, the second one from its begin.
struct SlowRestart {
  const char* where;
  int gap_ms;             // from the end of the first show to the next begin
  const char* slow_read;  // the value whose first read after the begin is late
};

void PrintTo(const SlowRestart& c, std::ostream* os) { *os << c.where; }

class ShowBegunAgainOnABusyMachineTest : public ChainRunTest, public ::testing::WithParamInterface<SlowRestart> {};

TEST_P(ShowBegunAgainOnABusyMachineTest, RecordsEachRunWithItsWholeTime) {
  const SlowRestart c = GetParam();
  ASSERT_NO_FATAL_FAILURE(show_ending_after_a_show_poll());
  s.advance(c.gap_ms);
  begin_show();
  const std::int64_t begun_at = s.vclock().monotonic_ms();
  s.store().after_read(c.slow_read, [this](platform::registry::Registry&) { s.vclock().move(1500); });
  while (s.vclock().monotonic_ms() < begun_at + 10000) s.advance(1);
  ASSERT_EQ(s.store().fired(), 1) << "the store never answered late";
  ASSERT_EQ(frm->run.show_name, "deck.pptx") << "the new show is not timed";
  end_show();
  s.advance(1000);
  const std::vector<std::string> r = rows();
  ASSERT_EQ(r.size(), 2u);
  // What each run used, in whole seconds: the polls' cadence may add to it,
  // never take from it.
  EXPECT_GE(used_seconds(r[0]), 5) << r[0];
  EXPECT_LE(used_seconds(r[0]), 6) << r[0];
  EXPECT_GE(used_seconds(r[1]), 10) << r[1];
  EXPECT_LE(used_seconds(r[1]), 11) << r[1];
}

INSTANTIATE_TEST_SUITE_P(SlowPlaces, ShowBegunAgainOnABusyMachineTest,
                         ::testing::Values(SlowRestart{"RecordOfTheFirstRunGap0", 0, "Time_Record"},
                                           SlowRestart{"RecordOfTheFirstRunGap200", 200, "Time_Record"},
                                           SlowRestart{"PollThatSeesTheBeginGap0", 0, "hd_change"},
                                           SlowRestart{"PollThatSeesTheBeginGap400", 400, "hd_change"},
                                           SlowRestart{"RunStartGap0", 0, "musicname"},
                                           SlowRestart{"RunStartGap400", 400, "musicname"}),
                         [](const ::testing::TestParamInfo<SlowRestart>& i) { return std::string(i.param.where); });

// On a busy machine each look at the desktop's windows (is the presentation
// program still there?) takes 2.6 s, and nothing of the store is seen
// while it lasts. A show ends right after a poll that looked and begins
// again (the gap in ms); the next show ends the same way. Each run is
// recorded with the time its show ran, to a second: the looks neither
// lengthen the first run nor shorten the second.
class ShowBegunAgainBesideASlowLookTest : public ChainRunTest, public ::testing::WithParamInterface<int> {
 protected:
  static constexpr std::int64_t kLookMs = 2600;

  std::int64_t now() { return s.vclock().monotonic_ms(); }

  // The add-in's steps, each taken when it falls due: also while the clock
  // is held inside a look.
  std::vector<std::pair<std::int64_t, std::function<void()>>> due_;
  void take_due(std::int64_t until) {
    while (!due_.empty() && due_.front().first <= until) {
      auto [at, act] = std::move(due_.front());
      due_.erase(due_.begin());
      if (at > now()) s.vclock().move(at - now());
      act();
    }
  }
  void slow_looks() {
    s.fake_desktop().set_on_list([this] {
      const std::int64_t until = now() + kLookMs;
      take_due(until);
      s.vclock().move(until - now());
    });
  }
  void step() {
    take_due(now());
    s.advance(1);
  }
  // Runs on to `at`, then on until a poll has looked at the windows and
  // returned.
  void until_after_a_look(std::int64_t at) {
    while (now() < at) step();
    const int lists = s.fake_desktop().window_lists();
    for (const std::int64_t limit = now() + 30000; s.fake_desktop().window_lists() == lists && now() < limit;) step();
    ASSERT_GT(s.fake_desktop().window_lists(), lists) << "the clock never looked";
  }
  // Whether `seconds` recorded are within a second of `ms`.
  static bool within_a_second(int seconds, std::int64_t ms) { return std::abs(seconds * 1000 - ms) <= 1000; }
};

TEST_P(ShowBegunAgainBesideASlowLookTest, RecordsEachRunWithTheTimeItsShowRan) {
  const std::int64_t first_begun = now();
  begin_show();
  s.advance(200);
  ASSERT_EQ(frm->run.active_face, common::FaceCode::glass);
  slow_looks();

  ASSERT_NO_FATAL_FAILURE(until_after_a_look(first_begun + 5000));
  const std::int64_t first_ended = now();
  end_show();
  std::int64_t second_begun = first_ended + GetParam();
  due_.emplace_back(second_begun, [this, &second_begun] {
    second_begun = now();
    begin_show();
  });
  while (frm->run.show_name != "deck.pptx" && now() < first_ended + 30000) step();
  ASSERT_EQ(frm->run.show_name, "deck.pptx") << "the new show is not timed";

  ASSERT_NO_FATAL_FAILURE(until_after_a_look(second_begun + 8000));
  const std::int64_t second_ended = now();
  end_show();
  for (const std::int64_t limit = now() + 30000; rows().size() < 2 && now() < limit;) step();
  const std::vector<std::string> r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_PRED2(within_a_second, used_seconds(r[0]), first_ended - first_begun) << r[0];
  EXPECT_PRED2(within_a_second, used_seconds(r[1]), second_ended - second_begun) << r[1];
}

INSTANTIATE_TEST_SUITE_P(Gaps, ShowBegunAgainBesideASlowLookTest, ::testing::Values(0, 200, 400));

// The add-in names the presentation last, after it has started the clock:
// on a busy machine that comes while the clock's first run (the one that
// loads the settings) is under way, after its poll saw no show. The show
// is timed all the same.
TEST_F(ChainRunTest, APresentationNamedDuringTheClocksFirstRunIsTimed) {
  frm.reset();
  begin_show_but_pptname(s.registry());
  start_clock();
  // The first run reads the last run's sound name right after the poll.
  s.store().after_read("musicname", [](platform::registry::Registry& r) { write_pptname(r); });
  s.advance(3000);
  ASSERT_EQ(s.store().fired(), 1) << "the first run never read the sound name";
  EXPECT_EQ(frm->run.show_name, "deck.pptx");
  EXPECT_EQ(frm->run.active_face, common::FaceCode::glass);
  EXPECT_EQ(frm->run.run_set_time, "00:00:20");
  end_show();
  s.advance(1000);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].substr(0, 8), "00:00:20");
}

// The next show begins while the run of the last one ends: its begin values
// reach the store between the run end's look at them and its deletes.
TEST_F(ChainRunTest, AShowBegunWhileTheLastRunEndsIsTimed) {
  begin_show();
  s.advance(1000);
  ASSERT_EQ(frm->run.active_face, common::FaceCode::glass);
  s.advance(4000);
  end_show();
  s.store().before_delete("pptname", [](platform::registry::Registry& r) {
    begin_show_but_pptname(r);
    write_pptname(r);
  });
  s.advance(2000);
  ASSERT_EQ(s.store().fired(), 1) << "the run's end deleted no show name";
  EXPECT_EQ(frm->run.show_name, "deck.pptx");
  EXPECT_EQ(frm->run.active_face, common::FaceCode::glass);
  EXPECT_EQ(common::value_text(common::reg_read(s.registry(), common::kHkcu, kVelmora, "handname")), "deck.pptx");
  s.advance(3000);
  end_show();
  s.advance(1000);
  const std::vector<std::string> r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].substr(0, 8), "00:00:20");
}

// The store is full when the show ends, so nothing of the add-in's end and
// quit reaches it: the show still looks reported. Once the presentation
// program has quit, the clock records the run and ends.
TEST_F(ChainRunTest, AClockWhoseStoreKeepsTheShowEndsWithItsPresentationProgram) {
  begin_show();
  s.advance(1000);
  ASSERT_EQ(frm->run.active_face, common::FaceCode::glass);
  s.advance(4000);
  s.registry().set_writes_failing(true);
  s.advance(1000);
  // A window replaced for a moment is no quit.
  const auto window = s.fake_desktop().windows().front();
  s.fake_desktop().remove_window(window.id);
  s.advance(500);
  s.fake_desktop().add_window(window);
  s.advance(2000);
  ASSERT_FALSE(frm->ended());

  s.fake_desktop().remove_window(s.fake_desktop().windows().front().id);
  for (int waited = 0; waited < 5000 && !frm->ended(); waited += 100) s.advance(100);
  EXPECT_TRUE(frm->ended());
  EXPECT_EQ(common::value_text(common::reg_read(s.registry(), common::kHkcu, kVelmora, "exitpptpd")), "1");
  const std::vector<std::string> r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].substr(0, 8), "00:00:20");
}

// The reminder banner of the first clock's last seconds is out when the
// show reaches the next clock's slide, and the end of the first clock puts
// it away from inside the banner's own show step (its event pump): it stays
// away while the add-in's box is open and through the next clock.
TEST_F(ChainRunTest, TheEndOfAClockParksABannerFromInsideItsShowStepForGood) {
  set(kVelmora, "second_screen", 1, common::REG_DWORD);  // the banners serve the reminder points
  begin_show();
  s.advance(200);
  ASSERT_EQ(frm->run.active_face, common::FaceCode::glass);
  s.advance(14500);
  face_runs::poll_inside_next_tick(s, banner.show_timer, [this] {
    goto_next_clock_slide();
    frm->second_clock_timer.on_timer();
    frm->clock_end_timer.on_timer();
  });
  s.advance(1500);  // the 5-seconds-left banner falls due
  ASSERT_EQ(banner.Label1.caption(), "你的讲课还剩5秒");
  ASSERT_TRUE(frm->run.second_clock_taken);
  EXPECT_LT(banner.form.top(), 0) << "shown again after it was parked";

  s.advance(8000);  // the box held open
  EXPECT_LT(banner.form.top(), 0);
  close_box();
  s.advance(3000);
  ASSERT_EQ(frm->run.active_face, common::FaceCode::crystal);
  EXPECT_LT(banner.form.top(), 0);
}

}  // namespace
