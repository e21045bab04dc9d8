// The hidden timer forms in a show on the in-memory host with virtual time:
// the countdown kept in step with the clock, each end-of-time action on each
// host path, the clean-up after a show, quitting the host through its own
// save questions, slide tracking with the last-page rules, page end
// reminders and the WPS 9 window-count poll.

#include <algorithm>

#include "addin/AutoPPT.h"
#include "addin/addin_setting.h"
#include "addin_fixture.h"
#include "common/iniset.h"
#include "common/menu_ml.h"

namespace addin_test {
namespace {

constexpr std::string_view kRir = "Software\\RIRorividez";
constexpr const char* kDefaultFlags = "11110000011011101111111110";

std::string flags_with(std::initializer_list<std::pair<int, char>> changes) {
  std::string cv = kDefaultFlags;
  for (auto [position, c] : changes) cv[static_cast<std::size_t>(position - 1)] = c;
  return cv;
}

struct PathCase {
  const char* label;
  HostPath path;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.label; }

const auto kPaths = ::testing::Values(PathCase{"PowerPoint", HostPath::powerpoint}, PathCase{"WPS9", HostPath::wps9},
                                      PathCase{"WPS8", HostPath::wps8});
const auto kPathName = [](const auto& info) { return std::string(info.param.label); };

class TimerForms : public AddinTest, public ::testing::WithParamInterface<PathCase> {
 protected:
  void SetUp() override {
    add_program("tavrel");
    s.fake_locks().set_running("tavrel", true);
    connect(GetParam().path);
    set("checkvalue", std::string(kDefaultFlags));
    copy(10, 1);
  }

  // What the clock copies for the add-in at the start of its run.
  void copy(int seconds, int end_event, std::string checkvalue = kDefaultFlags, int time_three = 5, int lastpage = 0) {
    common::copy_setting_for_addin(s, *platform::convert::TimeValue::from_seconds(seconds), time_three, checkvalue,
                                   static_cast<std::int16_t>(end_event), "Zorvia", "已超时",
                                   static_cast<std::int16_t>(lastpage), "");
    s.beside_writer().finish();  // the file's copy is written beside the clock's window thread
  }

  office::Document& start(int slides = 5) {
    auto& doc = open("talk.pptx", slides);
    doc.Run();
    return doc;
  }
  office::HostModel& app() { return host->app(); }
  int position() { return app().shows().empty() ? 0 : app().shows().back()->position(); }
  const std::vector<platform::forms::FakeMessageBoxes::Call>& boxes() { return s.fake_message_boxes().calls(); }
  bool logged(const std::string& line) { return std::count(log().begin(), log().end(), line) > 0; }
  std::string ini(std::string_view section, std::string_view key) {
    return common::ini_access(s.profile(), "readpart", s.install_file("TimeData.db"), section, key, "");
  }
  quorin::FormKind kind() const {
    return GetParam().path == HostPath::powerpoint ? quorin::FormKind::tixing
           : GetParam().path == HostPath::wps9     ? quorin::FormKind::tixing_v9
                                                    : quorin::FormKind::tixing_v8;
  }
  bool wps() const { return GetParam().path != HostPath::powerpoint; }
};

// ---- the countdown -----------------------------------------------------------------

TEST_P(TimerForms, TheFirstTickStartsTheCountdownFromTheCopiedSettings) {
  copy(900, 1);
  set("EndEventclose", std::string("True"));
  start();
  EXPECT_EQ(form().countdown_total, "");
  s.advance(1000);
  EXPECT_EQ(form().countdown_total, "900");
  EXPECT_EQ(form().total_s, 900);
  EXPECT_EQ(form().remain_ms, 900000);
  EXPECT_FALSE(text("EndEventclose"));
  EXPECT_TRUE(form().Timer2.enabled());
  EXPECT_TRUE(form().Timer6.enabled());
  // Every later tick comes after 500 ms and steps down by 500 ms.
  s.advance(500);
  EXPECT_EQ(form().remain_ms, 899500);
  s.advance(1000);
  EXPECT_EQ(form().remain_ms, 898500);
}

struct StepCase {
  const char* label;
  const char* published;  // nullptr: no value
  const char* ini;        // section [time], nullptr: none
  std::int32_t remain;    // after one step from 30000
  bool ppt_keeps;         // the PowerPoint form leaves the value in place
  bool ini_cleared;
};

class CountdownStep : public TimerForms {};

TEST_P(CountdownStep, TakesOverWhatTheClockPublishes) {
  const StepCase cases[] = {
      {"taken", "60000", "45000", 60000, true, false},
      {"1000 is not taken", "1000", "45000", 29500, true, false},
      {"999 is dropped", "999", "45000", 29500, false, false},
      {"below 500 reads the INI copy", "499", "45000", 45000, false, true},
      {"absent reads the INI copy", nullptr, "60000", 60000, false, true},
      {"no number", "soon", nullptr, 29500, false, true},
  };
  copy(600, 1);
  start();
  s.advance(1000);
  ASSERT_EQ(form().countdown_total, "600");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    form().remain_ms = 30000;
    if (c.published) set("time", std::string(c.published));
    if (c.ini) write_ini("time", "time", c.ini);
    s.advance(500);
    EXPECT_EQ(form().remain_ms, c.remain);
    const bool kept = c.published && c.ppt_keeps && !wps();
    EXPECT_EQ(text("time").has_value(), kept);
    EXPECT_EQ(ini("time", "time").empty(), c.ini_cleared || !c.ini);
    s.registry().delete_value(reg::kCurrentUser, "Velmora", "time");
    common::ini_access(s.profile(), "delall", s.install_file("TimeData.db"), "time", "", "");
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, CountdownStep, kPaths, kPathName);

TEST_P(TimerForms, WithoutATimeLimitAChainedTimingOnlyFollowsTheSlides) {
  // Listed, so the begin starts the countdown; the clock's copy has the
  // time limit off.
  set("checkvalue", flags_with({{1, '0'}}));
  write_ini("flieall", "file", "talk.pptx");
  copy(600, 3, flags_with({{1, '0'}}));
  start();
  ASSERT_TRUE(form().Timer1.enabled());
  ASSERT_EQ(text("pptname"), "talk.pptx");
  s.advance(1000);
  EXPECT_EQ(text("timershow"), "False");
  EXPECT_EQ(ini("timer", "timershow"), "False");
  // The clock still needs the name while a chained timing runs.
  EXPECT_EQ(text("pptname"), "talk.pptx");
  EXPECT_EQ(form().countdown_total, "");
  EXPECT_EQ(timers().substr(0, 6), "000011");
}

// ---- the end-of-time actions -----------------------------------------------------------

// Each end action at time-out, one show after the other in one host: what
// the speaker sees (end boxes, the show kept or ended, the slide) and which
// timers run on; once the show is over, no timer runs and no box follows.
struct TimeOutCase {
  const char* label;
  int end_event;
  std::string checkvalue;  // the clock's copy of the flags
  int time_three;          // -1: no third alarm stored at all
  int lastpage;
  int second_record;       // the chained clock's next step; -1: none stored
  std::size_t boxes;       // end boxes shown
  bool show_stays;
  bool signalled;          // EndEventclose set for the chained clock
  int position;            // the slide shown after the time-out, when the show stays
  const char* timers;      // Timer1..Timer6 after the time-out ('?': either); nullptr: not checked
};

TEST_P(TimerForms, EachEndActionAtTimeOut) {
  const TimeOutCase cases[] = {
      {"count up", 0, kDefaultFlags, 5, 0, -1, 0, true, false, 1, "000011"},
      {"end of the show without the box flag", 1, flags_with({{20, '0'}}), 5, 0, -1, 0, false, false, 0, nullptr},
      {"end of the show, third alarm 0", 1, kDefaultFlags, 0, 0, -1, 1, false, false, 0, nullptr},
      {"end of the show, no third alarm", 1, kDefaultFlags, -1, 0, -1, 1, false, false, 0, nullptr},
      {"chained clock jumping to its last page", 3, kDefaultFlags, 5, 40, 1, 1, true, true, 5, "????11"},
      {"chained clock counting up", 3, kDefaultFlags, 5, 2, 0, 0, true, false, 1, "000011"},
      {"an unknown end action", 7, kDefaultFlags, 5, 0, -1, 0, true, false, 1, "00????"},
  };
  office::Document& doc = open("talk.pptx", 5);
  for (const TimeOutCase& c : cases) {
    SCOPED_TRACE(c.label);
    s.fake_message_boxes().clear();
    log().clear();
    copy(10, c.end_event, c.checkvalue, std::max(c.time_three, 0), c.lastpage);
    if (c.time_three < 0) s.registry().delete_value(reg::kCurrentUser, kRir, "Time_three");
    if (c.second_record >= 0) {
      set("second_Record", c.second_record);
    } else {
      s.registry().delete_value(reg::kCurrentUser, "Velmora", "second_Record");
    }
    doc.Run();
    s.advance(11000);
    EXPECT_EQ(boxes().size(), c.boxes);
    EXPECT_EQ(app().shows().size(), c.show_stays ? 1u : 0u);
    EXPECT_EQ(app().documents().size(), 1u);
    EXPECT_EQ(logged("set EndEventclose=True"), c.signalled);
    if (c.show_stays) {
      EXPECT_EQ(position(), c.position);
    }
    if (c.timers) {
      const std::string enabled = timers().substr(0, 6);
      for (std::size_t i = 0; i < enabled.size(); ++i) {
        if (c.timers[i] != '?') {
          EXPECT_EQ(enabled[i], c.timers[i]) << "Timer" << i + 1 << " of " << enabled;
        }
      }
    }
    if (!app().shows().empty()) app().end_show(*app().shows().back());
    s.advance(5000);
    EXPECT_EQ(boxes().size(), c.boxes);
    EXPECT_FALSE(app().quit_requested());
    EXPECT_EQ(timers(), "00000000");
  }
}

TEST_P(TimerForms, EndOfShowShowsTheBoxOnceThenEndsTheShowAndKeepsThePresentation) {
  start();
  s.advance(11000);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, quorin::pad_text("已超时"));
  EXPECT_EQ(boxes()[0].title, "Zorvia");
  EXPECT_EQ(boxes()[0].flags, platform::forms::kOkOnly);
  EXPECT_TRUE(app().shows().empty());
  EXPECT_EQ(app().documents().size(), 1u);
  for (auto name : {"exitpptpd", "pptname", "time"}) EXPECT_FALSE(text(name)) << name;
  s.advance(5000);
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_FALSE(app().quit_requested());
  EXPECT_EQ(timers(), "00000000");
}

// The store's disk fills while the clock counts: the clock can publish no
// newer time and the add-in cannot delete what it read. The time-out still
// comes from the add-in's own count (the end box, then the show ends), and
// once space returns the show's values go.
TEST_P(TimerForms, AFullStoreStillEndsTheShowAtTimeOut) {
  copy(8, 1);
  start();
  s.advance(1000);
  ASSERT_EQ(form().countdown_total, "8");
  s.advance(5000);
  set("time", std::string("2900"));  // the clock's last value before the disk was full
  s.recorder().set_full(true);
  s.advance(10000);
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(app().shows().empty());
  EXPECT_EQ(number("exitpptpd"), 1);  // nothing can be deleted yet

  s.recorder().set_full(false);
  s.advance(1000);
  for (auto name : {"exitpptpd", "exitpagepd", "pptname", "time"}) EXPECT_FALSE(text(name)) << name;
  EXPECT_EQ(boxes().size(), 1u);
}

// The clock publishes what it has left, to the store and to the INI copy,
// at every tick of the show's last seconds until the disk fills; its last
// values then stay, as a paused clock's would. Once the add-in has found
// that the store takes no change, its count goes on as if it had run on its
// own since the value came, and a value of the INI copy that is no newer is
// not taken again: the end box comes when the show's time is up, not the
// seconds later that the value was held for.
class FullStore : public TimerForms {
 protected:
  // How late the end box of an 8 s show comes when the disk fills
  // `fill_after_ms` into it.
  std::int64_t end_box_late_after_fill(std::int64_t fill_after_ms) {
    copy(8, 1);
    start();
    s.advance(1000);
    EXPECT_EQ(form().countdown_total, "8");
    const std::int64_t ends = s.clock().monotonic_ms() + 8000;
    bool full = false;
    const auto clock = s.scheduler().start_repeating(100, [&] {
      if (full) return;
      const std::string left = std::to_string(std::max<std::int64_t>(0, ends - s.clock().monotonic_ms()));
      set("time", left);
      write_ini("time", "time", left);
    });
    s.advance(fill_after_ms);
    full = true;
    s.recorder().set_full(true);
    while (boxes().empty() && s.clock().monotonic_ms() < ends + 10000) s.advance(100);
    s.scheduler().stop(clock);
    EXPECT_EQ(boxes().size(), 1u);
    return s.clock().monotonic_ms() - ends;
  }
};

// A step of the add-in's count and a tick of its watch after the end.
TEST_P(FullStore, FillingMidShowDoesNotHoldTheEndBoxBack) { EXPECT_LE(end_box_late_after_fill(4000), 800); }
TEST_P(FullStore, FillingInTheLastSecondsDoesNotHoldTheEndBoxBack) { EXPECT_LE(end_box_late_after_fill(6000), 800); }

INSTANTIATE_TEST_SUITE_P(Paths, FullStore, kPaths, kPathName);

// A paused clock publishes the same time again every 300 ms, to the store
// and to the INI copy: the countdown holds however long the pause lasts.
TEST_P(TimerForms, APausedClockHoldsTheCountdown) {
  copy(8, 1);
  start();
  s.advance(1000);
  ASSERT_EQ(form().countdown_total, "8");
  const auto pause = s.scheduler().start_repeating(300, [this] {
    set("time", std::string("5000"));
    write_ini("time", "time", "5000");
  });
  s.advance(20000);
  EXPECT_GE(form().remain_ms, 4000);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(app().shows().size(), 1u);
  s.scheduler().stop(pause);
}

TEST_P(TimerForms, QuitAsksToSaveAnEditedPresentationThroughTheHost) {
  copy(10, 2);
  auto& doc = start();
  doc.mark_changed();
  host->push_answer(office::SaveAnswer::save);
  s.advance(11000);
  EXPECT_TRUE(app().shows().empty());
  EXPECT_TRUE(app().quit_requested());
  EXPECT_EQ(host->questions(), 1);
  EXPECT_EQ(host->saved(), std::vector<std::string>{"talk.pptx"});
  // WPS closes the presentation before it quits; PowerPoint leaves that to
  // its Quit.
  EXPECT_EQ(app().documents().size(), wps() ? 0u : 1u);
  for (auto name : {"clockopen", "exitpptpd", "exitpagepd", "pptname"}) EXPECT_FALSE(text(name)) << name;
  EXPECT_FALSE(m->existing_form(kind())->loaded());
}

TEST_P(TimerForms, ACancelledSaveQuestionKeepsTheHostAndTheEdit) {
  copy(10, 2);
  auto& doc = start();
  doc.mark_changed();
  s.advance(11000);
  EXPECT_FALSE(app().quit_requested());
  ASSERT_EQ(app().documents().size(), 1u);
  EXPECT_FALSE(doc.Saved());
  EXPECT_TRUE(host->saved().empty());
  // WPS asked at the close and again at the quit.
  EXPECT_EQ(host->questions(), wps() ? 2 : 1);
  // The next show finds its form anew.
  copy(10, 1);
  doc.Run();
  EXPECT_TRUE(form().loaded());
  EXPECT_EQ(text("pptname"), "talk.pptx");
  s.advance(11000);
  EXPECT_TRUE(app().shows().empty());
}

TEST_P(TimerForms, ChainedClockNextStageHandsOverAfterTheBox) {
  copy(10, 3);
  set("second_Record", 2);
  start();
  s.advance(11000);
  ASSERT_EQ(boxes().size(), 1u);
  const auto written = std::find(log().begin(), log().end(), "set EndEventclose=True");
  ASSERT_NE(written, log().end());
  EXPECT_TRUE(form().end_box_shown);
  EXPECT_EQ(app().shows().size(), 1u);
  // The next stage's countdown starts at the next tick; the signal stays for
  // the clock, however long that takes to look.
  const auto written_at = written - log().begin();
  s.advance(600);
  EXPECT_EQ(form().countdown_total, "10");
  s.advance(5000);
  EXPECT_EQ(std::find(log().begin() + written_at, log().end(), "del EndEventclose"), log().end());
  EXPECT_EQ(text("EndEventclose"), "True");
}

// The show reaches the next clock's slide and the user closes the box: that
// slide is published before the box (a clock that acts on the closed box at
// once chains only from the slide it reads then), and the signal stays
// while the add-in's countdown starts again, for a slow clock to take; a
// later show's first countdown takes away one the clock never took.
TEST_P(TimerForms, TheEndSignalWaitsForTheClockThroughTheNextCountdown) {
  set("second_Record", 0);
  copy(600, 3, kDefaultFlags, 5, 3);
  auto& doc = open("talk.pptx", 5);
  doc.Run();
  s.advance(1000);
  std::optional<std::int32_t> slide_at_box;
  s.fake_message_boxes().while_shown = [&](const auto&) { slide_at_box = number("currentpage", kRir); };
  app().go_to(*doc.show(), 3);
  s.advance(600);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(slide_at_box, 3);
  ASSERT_EQ(text("EndEventclose"), "True");
  // The presenter moves on and the add-in's countdown starts again; the
  // clock is slow to look.
  app().go_to(*doc.show(), 4);
  s.advance(4000);
  ASSERT_NE(form().countdown_total, "");
  EXPECT_EQ(text("EndEventclose"), "True");
  EXPECT_EQ(boxes().size(), 1u);

  // Left behind by a show whose clock never took it: the next show's
  // countdown starts without it.
  app().end_show(*doc.show());
  s.advance(1000);
  set("EndEventclose", std::string("True"));
  copy(600, 1);
  doc.Run();
  s.advance(1000);
  ASSERT_NE(form().countdown_total, "");
  EXPECT_FALSE(text("EndEventclose"));
}

// Another presentation program's show begins and ends while this one's
// runs: its add-in names its own presentation in the shared values and takes
// them away at its end. This show goes on, timed, without an end box.
TEST_P(TimerForms, AnotherProgramsShowEndLeavesThisShowRunning) {
  copy(600, 1, kDefaultFlags, 0);
  auto& doc = start();
  s.advance(3000);
  set("handname", std::string("B.pptx"));
  set("pptname", std::string("B.pptx"));
  s.advance(1000);
  set("handname", std::string("1"));
  s.registry().delete_value(reg::kCurrentUser, "Velmora", "exitpptpd");
  s.registry().delete_value(reg::kCurrentUser, "Velmora", "pptname");
  s.advance(2000);
  EXPECT_TRUE(boxes().empty());
  ASSERT_EQ(app().shows().size(), 1u);
  EXPECT_EQ(form().countdown_total, "600");
  // Its own end still ends its timing.
  app().end_show(*doc.show());
  s.advance(1000);
  EXPECT_FALSE(form().Timer2.enabled());
}

// A second presentation opened during a show becomes the active one; the
// slide reported stays the show's.
TEST_P(TimerForms, TheShowsSlideIsReportedWhicheverPresentationIsActive) {
  copy(600, 1);
  auto& doc = start();
  s.advance(1000);
  app().go_to(*doc.show(), 2);
  s.advance(600);
  ASSERT_EQ(text("currentppt", kRir), "talk.pptx");
  open("other.pptx", 7);
  s.advance(1000);
  EXPECT_EQ(text("currentppt", kRir), "talk.pptx");
  EXPECT_EQ(number("currentpage", kRir), 2);
  EXPECT_EQ(number("currentcount", kRir), 5);
  app().go_to(*doc.show(), 3);
  s.advance(600);
  EXPECT_EQ(text("currentppt", kRir), "talk.pptx");
  EXPECT_EQ(number("currentpage", kRir), 3);
}

TEST_P(TimerForms, ShowNoLongerReportedActsAtOnceUnlessTheClockIsGone) {
  copy(600, 1, kDefaultFlags, 0);
  start();
  s.advance(3000);
  s.registry().delete_value(reg::kCurrentUser, "Velmora", "exitpptpd");
  s.advance(300);
  EXPECT_TRUE(app().shows().empty());

  // Without the clock program the countdown merely stops.
  s.fake_message_boxes().clear();
  start();
  s.advance(3000);
  s.fake_locks().set_running("tavrel", false);
  s.registry().delete_value(reg::kCurrentUser, "Velmora", "exitpptpd");
  s.advance(600);
  EXPECT_EQ(app().shows().size(), 1u);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(form().countdown_total, "");
  EXPECT_EQ(form().remain_ms, 150000);
  EXPECT_EQ(timers().substr(0, 6), "000000");
}

// The clock the show's begin starts is slow to come up: its process is there
// at once, its lock only `lock_after_ms` later, or never when the process
// ends first (`ends_after_ms`).
class SlowClock : public TimerForms {
 protected:
  void start_slow_clock(std::int64_t lock_after_ms, std::int64_t ends_after_ms = 0) {
    const auto clock = s.install_file("tavrel");
    // The clock started at connection found no presentation and ended.
    s.fake_locks().set_running("tavrel", false);
    s.fake_launcher().on_start = [=, this](const platform::system::StartRecord& r) {
      if (r.program != clock) return;
      s.fake_processes().executables[clock] = {4242};
      if (lock_after_ms > 0) {
        s.scheduler().start_single_shot(lock_after_ms, [this] { s.fake_locks().set_running("tavrel", true); });
      }
      if (ends_after_ms > 0) {
        s.scheduler().start_single_shot(ends_after_ms, [this, clock] { s.fake_processes().executables.erase(clock); });
      }
    };
  }
};

TEST_P(SlowClock, KeepsTheCountdownAndTheSlidesToTheShowsEnd) {
  start_slow_clock(3000);
  auto& doc = start();
  ASSERT_EQ(started().back(), "tavrel");
  // Before the lock: the time-out watch has looked several times.
  s.advance(2000);
  EXPECT_EQ(form().countdown_total, "10");
  app().go_to(*doc.show(), 2);
  s.advance(400);
  EXPECT_EQ(number("currentpage", kRir), 2);
  // After it.
  s.advance(1600);
  app().go_to(*doc.show(), 4);
  s.advance(400);
  EXPECT_EQ(number("currentpage", kRir), 4);
  EXPECT_TRUE(form().Timer2.enabled());
  // The time-out's end box and the end of the show.
  s.advance(8000);
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(app().shows().empty());
}

TEST_P(SlowClock, EndingBeforeItsLockStopsTheCountdown) {
  start_slow_clock(0, 3000);
  auto& doc = start();
  s.advance(2000);
  EXPECT_EQ(form().countdown_total, "10");
  s.advance(1400);
  EXPECT_EQ(form().countdown_total, "");
  EXPECT_EQ(timers().substr(0, 6), "000000");
  s.advance(8000);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(app().shows().size(), 1u);
  EXPECT_EQ(doc.show()->position(), 1);
}

INSTANTIATE_TEST_SUITE_P(Paths, SlowClock, kPaths, kPathName);

TEST_P(TimerForms, WarningPointGoesToTheLastSlide) {
  for (int end_event : {1, 3}) {
    SCOPED_TRACE(end_event);
    copy(10, end_event, flags_with({{5, '1'}}), 5);
    auto& doc = start();
    s.advance(6000);  // 5.5 s and 5.0 s left
    EXPECT_EQ(position(), end_event == 1 ? 5 : 1);
    EXPECT_EQ(app().shows().size(), 1u);
    app().end_show(*doc.show());
    s.advance(1000);
  }
}

TEST_P(TimerForms, MeetingModeEndsOnlyTheTimedShow) {
  set("meeting", 1);
  auto& deck = open("meeting.pptx", 4);
  auto& talk = open("talk.pptx", 5);
  app().activate(deck);
  deck.Run();
  app().activate(talk);
  talk.Run();
  ASSERT_EQ(text("meetname"), "meeting.pptx");
  s.advance(11000);
  ASSERT_EQ(app().shows().size(), 1u);
  EXPECT_EQ(&app().shows()[0]->document(), &deck);
}

TEST_P(TimerForms, MissingCopiesStartFromTheDefaultsAndNoTimerOutlivesTheShow) {
  s.registry().delete_key(reg::kCurrentUser, kRir);
  ASSERT_TRUE(s.files().remove(s.install_file("TimeData.db")));
  auto& doc = start();
  s.advance(1000);
  EXPECT_EQ(form().countdown_total, "155");
  // The slide watch reads the missing end action as 0: the show counts on.
  s.advance(160000);
  EXPECT_EQ(app().shows().size(), 1u);
  EXPECT_TRUE(boxes().empty());
  app().end_show(*doc.show());
  s.advance(1000);
  EXPECT_EQ(timers(), "00000000");
}

TEST_P(TimerForms, DisconnectingStopsEveryTimer) {
  start();
  s.advance(3000);
  disconnect();
  EXPECT_FALSE(m->existing_form(kind())->loaded());
  s.advance(20000);
  EXPECT_EQ(app().shows().size(), 1u);
  EXPECT_TRUE(boxes().empty());
}

// ---- after the show's end ------------------------------------------------------------

// A show begun right after another ended is neither cleaned away nor quit
// under by the previous show's timers.
TEST_P(TimerForms, AShowBegunRightAfterAnEndKeepsItsValues) {
  for (const char* flags : {kDefaultFlags, "01110000011011101111111110"}) {
    SCOPED_TRACE(flags);
    copy(600, 2);
    set("checkvalue", std::string(kDefaultFlags));
    auto& doc = start();
    s.advance(1500);
    app().end_show(*doc.show());
    ASSERT_TRUE(form().Timer3.enabled());
    ASSERT_TRUE(form().Timer4.enabled());
    set("checkvalue", std::string(flags));
    doc.Run();
    s.advance(2000);
    EXPECT_FALSE(app().quit_requested());
    EXPECT_EQ(text("exitpptpd"), "1");
    EXPECT_EQ(text("pptname"), "talk.pptx");
    copy(600, 1);
    s.advance(400);
    app().end_show(*doc.show());
    s.advance(1000);
  }
}

TEST_P(TimerForms, ShowEndCleanRemovesValuesThatComeBackThenStops) {
  auto& doc = start();
  app().end_show(*doc.show());
  set("exitpptpd", 1);
  set("pptname", std::string("talk.pptx"));
  write_ini("time", "time", "5000");
  EXPECT_TRUE(form().Timer3.enabled());
  s.advance(100);
  EXPECT_FALSE(text("exitpptpd"));
  EXPECT_FALSE(text("pptname"));
  EXPECT_EQ(ini("time", "time"), "");
  s.advance(100);
  EXPECT_FALSE(form().Timer3.enabled());
}

// ---- slides --------------------------------------------------------------------------

TEST_P(TimerForms, SlideChangesArePublishedOnce) {
  copy(600, 1);
  auto& doc = start();
  s.advance(400);
  EXPECT_TRUE(form().Timer5.enabled());
  EXPECT_EQ(form().seen_page, "1");
  EXPECT_EQ(form().seen_ppt, "talk.pptx");
  app().go_to(*doc.show(), 3);
  log().clear();
  s.advance(400);
  EXPECT_EQ(number("currentpage", kRir), 3);
  EXPECT_EQ(number("currentcount", kRir), 5);
  EXPECT_EQ(text("currentppt", kRir), "talk.pptx");
  EXPECT_EQ(ini("RIRorividez", "currentpage"), "3");
  EXPECT_EQ(ini("RIRorividez", "currentcount"), "5");
  EXPECT_EQ(std::count(log().begin(), log().end(), "set currentpage=3"), 1);
  log().clear();
  s.advance(1000);
  EXPECT_FALSE(logged("set currentpage=3"));
}

struct LastPageCase {
  const char* label;
  int slides;
  int lastpage;
  const char* flags;
  int go_to;
  bool second_clock;
  bool box;
};

class LastPage : public TimerForms {};

TEST_P(LastPage, ChainedTimingStartsTheSecondClockAtItsPage) {
  const std::string no_box = flags_with({{20, '0'}});
  const LastPageCase cases[] = {
      {"at lastpage", 5, 3, kDefaultFlags, 3, true, true},
      {"before lastpage", 5, 3, kDefaultFlags, 2, false, false},
      {"lastpage beyond the show", 5, 40, kDefaultFlags, 5, true, true},
      {"no reminder window", 5, 3, no_box.c_str(), 3, true, false},
      {"one slide", 1, 1, kDefaultFlags, 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    s.fake_message_boxes().clear();
    copy(600, 3, c.flags, 5, c.lastpage);
    auto& doc = open(std::string(c.label) + ".pptx", c.slides);
    doc.Run();
    s.advance(1000);
    app().go_to(*doc.show(), c.go_to);
    log().clear();
    s.advance(600);
    EXPECT_EQ(logged("set secondclockstart=True"), c.second_clock);
    EXPECT_EQ(ini("RIRorividez", "secondclockstart") == "True", c.second_clock);
    EXPECT_EQ(boxes().size(), c.box ? 1u : 0u);
    EXPECT_EQ(logged("set EndEventclose=True"), c.box);
    EXPECT_EQ(ini("RIRorividez", "EndEventclose") == "True", c.box);
    // The box comes once per countdown, however long the slide stays.
    s.advance(2000);
    EXPECT_EQ(boxes().size(), c.box ? 1u : 0u);
    app().end_show(*doc.show());
    s.advance(1000);
    s.registry().delete_value(reg::kCurrentUser, kRir, "secondclockstart");
    common::ini_access(s.profile(), "delall", s.install_file("TimeData.db"), "RIRorividez", "", "");
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, LastPage, kPaths, kPathName);

TEST_P(TimerForms, NoTimeLimitRulesStopOrRestartTheCountdown) {
  copy(600, 1);
  start();
  s.advance(1500);
  ASSERT_TRUE(form().Timer1.enabled());
  // Rule B: the clock's copy now has no time limit.
  copy(600, 1, flags_with({{1, '0'}}));
  s.advance(400);
  EXPECT_FALSE(form().Timer1.enabled());
  EXPECT_FALSE(form().Timer2.enabled());
  // Rule A: a chained timing's page restarts the count.
  copy(600, 3, flags_with({{1, '0'}}), 5, 1);
  s.advance(400);
  EXPECT_TRUE(form().Timer1.enabled());
  EXPECT_EQ(form().countdown_total, "");
  EXPECT_EQ(form().remain_ms, 150000);
}

// ---- page end reminders --------------------------------------------------------------

struct PageCase {
  const char* label;
  const char* pagecheck;    // nullptr: the page settings are nowhere
  const char* pageendevent;
  int at;
  bool box;
  int after;
};

class PageEnd : public TimerForms {};

TEST_P(PageEnd, ShowsTheReminderMovesOnAndClearsTheTrigger) {
  const PageCase cases[] = {
      {"box only", "00100", "1", 2, true, 2},
      {"next page only", "00000", "2", 2, false, 3},
      {"last page goes back to the first", "00100", "2", 5, true, 1},
      {"no settings anywhere", nullptr, nullptr, 2, false, 2},
      {"end action no number", "00100", "退出计时", 2, true, 2},
  };
  copy(600, 1);
  auto& doc = start();
  s.advance(400);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    s.fake_message_boxes().clear();
    app().go_to(*doc.show(), c.at);
    for (auto name : {"pagetitle", "pageword", "pagecheck", "pageendevent"}) {
      s.registry().delete_value(reg::kCurrentUser, kRir, name);
    }
    if (c.pagecheck) {
      set("pagetitle", std::string("第二页"), kRir);
      set("pageword", std::string("时间到"), kRir);
      set("pagecheck", std::string(c.pagecheck), kRir);
      set("pageendevent", std::string(c.pageendevent), kRir);
    }
    set("pagetime", std::string("True"));
    write_ini("pagetime", "pagetime", "True");
    s.advance(300);
    ASSERT_EQ(boxes().size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes()[0].text, quorin::pad_text("时间到"));
      EXPECT_EQ(boxes()[0].title, "第二页");
    }
    EXPECT_EQ(position(), c.after);
    EXPECT_FALSE(text("pagetime"));
    EXPECT_EQ(ini("pagetime", "pagetime"), "");
    EXPECT_TRUE(form().Timer5.enabled());
  }
}

TEST_P(PageEnd, NothingHappensWithoutATrueTrigger) {
  copy(600, 1);
  auto& doc = start();
  app().go_to(*doc.show(), 2);
  set("pagecheck", std::string("00100"), kRir);
  set("pageendevent", std::string("2"), kRir);
  s.advance(400);
  set("pagetime", std::string("False"));
  s.advance(600);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(position(), 2);
  EXPECT_EQ(text("pagetime"), "False");
}

INSTANTIATE_TEST_SUITE_P(Paths, PageEnd, kPaths, kPathName);
INSTANTIATE_TEST_SUITE_P(Paths, TimerForms, kPaths, kPathName);

// ---- the WPS 9 poll ----------------------------------------------------------------

TEST_F(AddinTest, Wps9PollStopsForGoodAtTheFirstRealEvent) {
  add_program("tavrel");
  s.fake_locks().set_running("tavrel", true);
  connect(HostPath::wps9);
  set("checkvalue", std::string(kDefaultFlags));
  EXPECT_TRUE(form().Timer8.enabled());
  auto& doc = open();
  doc.Run();
  EXPECT_FALSE(form().Timer8.enabled());
  host->app().end_show(*doc.show());
  s.advance(1000);
  EXPECT_FALSE(form().Timer8.enabled());
  doc.Run();
  s.advance(1000);
  EXPECT_FALSE(form().Timer8.enabled());
  EXPECT_EQ(text("pptname"), "talk.pptx");
  EXPECT_EQ(form().show_count, "0");
}

TEST_F(AddinTest, Wps9PollTimesAShowThatRaisedNoEvent) {
  add_program("tavrel");
  s.fake_locks().set_running("tavrel", true);
  connect(HostPath::wps9);
  m->wpsv9.reset();  // a host that raises no slide-show events
  set("checkvalue", std::string(kDefaultFlags));
  common::copy_setting_for_addin(s, *platform::convert::TimeValue::from_seconds(10), 5, kDefaultFlags, 1, "Zorvia",
                                 "已超时", 0, "");
  auto& doc = open();
  doc.Run();
  s.advance(200);
  EXPECT_EQ(text("pptname"), "talk.pptx");
  EXPECT_TRUE(form().Timer1.enabled());
  s.advance(11000);
  EXPECT_TRUE(host->app().shows().empty());
  // The poll saw the end too and goes on for the next show.
  s.advance(200);
  EXPECT_EQ(form().show_count, "0");
  EXPECT_TRUE(form().Timer8.enabled());
  EXPECT_FALSE(text("pptname"));
  doc.Run();
  s.advance(200);
  EXPECT_EQ(text("pptname"), "talk.pptx");
}

}  // namespace
}  // namespace addin_test
