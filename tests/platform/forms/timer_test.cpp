// Timer rules on virtual time.
#include <stdexcept>
#include <vector>

#include "tests/platform/forms/forms_fixture.h"

namespace platform::forms::test {
namespace {

// The form's design has Timer1 at 100 ms and switched off, and Timer2 at 1000 ms and switched on.
// The tests count on both intervals and on that difference.
class TimerForm : public Form {
 public:
  explicit TimerForm(Toolkit& t) : Form(t, "TimerForm") {}
  Timer Timer1{this, "Timer1", 100};
  Timer Timer2{this, "Timer2", 1000, true};
};

// Loads the form with a handler on Timer1 and notes the clock at that moment. Timer1 stays silent
// until a test enables it, while Timer2 is already running when a test begins.
class TimerTest : public FormsTest {
 protected:
  TimerTest() : form(toolkit) {
    // Ticks are kept as milliseconds since the load, so the expected lists read as offsets from
    // zero.
    form.Timer1.on_timer = [this] { ticks.push_back(clock.monotonic_ms() - start); };
    form.load();
    start = clock.monotonic_ms();
  }
  TimerForm form;
  std::vector<std::int64_t> ticks;
  std::int64_t start = 0;
};

TEST_F(TimerTest, RunsOnlyWhileEnabledAndItsFormIsLoaded) {
  scheduler.advance(500);
  EXPECT_TRUE(ticks.empty());  // designed disabled
  // Switched on at 500, it ticks at 600, 700 and 800; the advance ends at 850, before the tick due
  // at 900.
  form.Timer1.set_enabled(true);
  scheduler.advance(350);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{600, 700, 800}));
  // Unloading stops both timers without switching either of them off.
  form.unload();
  EXPECT_FALSE(form.Timer1.running());
  EXPECT_FALSE(form.Timer2.running());
  scheduler.advance(1000);
  EXPECT_EQ(ticks.size(), 3u);
  // Loading again starts the timers that are still switched on.
  form.load();
  EXPECT_TRUE(form.Timer2.running());
}

// A handler that fails at every tick leaves one line naming where it was
// set, and one line with the count of the rest when the program ends.
TEST_F(TimerTest, AHandlerFailingAtEveryTickLeavesTwoLines) {
  log::MemoryLog log;
  route_qt_messages(&log);
  form.Timer1.on_timer = [] { throw std::runtime_error("the slide show is gone"); };
  form.Timer1.set_enabled(true);
  // 60,000 ms at 100 ms each make 600 ticks: the first writes its own line and the other 599 are
  // only counted.
  scheduler.advance(60'000);
  log.write_repeats();
  // The route was given a pointer to the local log, so it is taken back before the log goes out of
  // scope.
  route_qt_messages(nullptr);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u) << (lines.empty() ? std::string() : lines.front().text);
  EXPECT_EQ(lines[0].level, log::Level::warning);
  EXPECT_NE(lines[0].text.find("TimerTest"), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[0].text.find("failed: the slide show is gone"), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[1].text.find("TimerTest"), std::string::npos) << lines[1].text;
  EXPECT_NE(lines[1].text.find("failed 599 more times after its first line: the slide show is gone"),
            std::string::npos)
      << lines[1].text;
}

TEST_F(TimerTest, DesignEnabledTimerStartsAtLoad) {
  TimerForm other(toolkit);
  int n = 0;
  other.Timer2.on_timer = [&] { ++n; };
  // Longer than Timer2's interval of 1000 ms, so a timer that ran before its form was loaded would
  // show here.
  scheduler.advance(1500);
  EXPECT_EQ(n, 0);
  other.load();
  scheduler.advance(1000);
  EXPECT_EQ(n, 1);
}

TEST_F(TimerTest, EnablingARunningTimerDoesNotRestartIt) {
  form.Timer1.set_enabled(true);
  scheduler.advance(60);
  form.Timer1.set_enabled(true);
  // 60 + 40 reaches the first due time of 100; a restart at 60 would have moved it to 160.
  scheduler.advance(40);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100}));
}

TEST_F(TimerTest, NewIntervalRestartsTheCountSameIntervalDoesNot) {
  form.Timer1.set_enabled(true);
  scheduler.advance(60);
  form.Timer1.set_interval(100);  // unchanged: keeps its rhythm
  scheduler.advance(40);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100}));
  scheduler.advance(30);
  form.Timer1.set_interval(1000);  // at 130: next at 1130
  // Ends at 1129, one millisecond before the new due time.
  scheduler.advance(999);
  EXPECT_EQ(ticks.size(), 1u);
  scheduler.advance(1);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100, 1130}));
}

TEST_F(TimerTest, IntervalZeroStopsItAndANewIntervalStartsItAgain) {
  form.Timer1.set_enabled(true);
  // Zero leaves the timer enabled but not running, so a later interval is enough to start it
  // again: set at 1000, 200 ms gives a tick at 1200. A negative interval is refused and the 200
  // stays.
  form.Timer1.set_interval(0);
  EXPECT_TRUE(form.Timer1.enabled());
  EXPECT_FALSE(form.Timer1.running());
  scheduler.advance(1000);
  EXPECT_TRUE(ticks.empty());
  form.Timer1.set_interval(200);
  scheduler.advance(200);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{1200}));
  EXPECT_FALSE(form.Timer1.set_interval(-5));
  EXPECT_EQ(form.Timer1.interval(), 200);
}

TEST_F(TimerTest, NeverReentersItsOwnHandler) {
  int depth = 0;
  int max_depth = 0;
  int calls = 0;
  int other = 0;
  form.Timer2.set_interval(50);
  form.Timer2.on_timer = [&] { ++other; };
  form.Timer1.on_timer = [&] {
    ++calls;
    // The depth goes up here and down at the handler's end, so a nested call would record 2.
    max_depth = std::max(max_depth, ++depth);
    // A long handler that lets pending events run: time passes, the other
    // timer fires, this one does not come back in.
    scheduler.advance(450);
    toolkit.do_events();
    --depth;
  };
  form.Timer1.set_enabled(true);
  scheduler.advance(100);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(max_depth, 1);
  // The 450 ms spent inside the handler hold nine 50 ms periods of Timer2.
  EXPECT_GE(other, 9);
}

TEST_F(TimerTest, HandlerMaySwitchItsOwnTimerOffAndOn) {
  form.Timer1.on_timer = [this] {
    ticks.push_back(clock.monotonic_ms() - start);
    form.Timer1.set_enabled(false);
    scheduler.advance(30);  // work inside the handler
    form.Timer1.set_enabled(true);
  };
  form.Timer1.set_enabled(true);
  // A tick at 100 works until 130, the next at 230 until 260, the third at 360 until 390; the one
  // after that is due at 490, past the end.
  scheduler.advance(400);
  // Each restart counts from the moment it was switched on again.
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100, 230, 360}));
  EXPECT_TRUE(form.Timer1.running());
}

TEST_F(TimerTest, HandlerThatThrowsDoesNotStopTheLoop) {
  int n = 0;
  form.Timer1.on_timer = [&] {
    ++n;
    throw std::runtime_error("handler fault");
  };
  form.Timer1.set_enabled(true);
  // The exception must not come out of advance(), and the ticks at 200 and 300 must still follow
  // the failed one at 100.
  scheduler.advance(300);
  EXPECT_EQ(n, 3);
}

TEST_F(TimerTest, TimersAreFoundByName) {
  for (int i = 1; i <= 6; ++i) {
    // A name that no control has gives null, which is how Timer3 to Timer6 are told from the two
    // that exist.
    auto* t = form.find<Timer>("Timer" + std::to_string(i));
    if (i <= 2) {
      ASSERT_NE(t, nullptr) << i;
      t->set_enabled(false);
    } else {
      EXPECT_EQ(t, nullptr) << i;
    }
  }
  EXPECT_FALSE(form.Timer2.running());
  EXPECT_EQ(form.find<Timer>("timer1"), &form.Timer1);  // names ignore case
}

TEST_F(TimerTest, TimerArrayElementsTakeTheDesignOfTheFirst) {
  class ArrayForm : public Form {
   public:
    explicit ArrayForm(Toolkit& t) : Form(t, "ArrayForm") {}
    ControlArray<Timer> Timers{this, "Timers", {0}};
  } f(toolkit);
  f.Timers[0].set_interval(250);
  f.load();
  // Element 1 is made after the form is loaded and takes its interval from element 0, including
  // the 250 set at run time.
  Timer* t = f.Timers.load(1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->interval(), 250);
  EXPECT_EQ(f.find<Timer>("Timers", 1), t);
}

}  // namespace
}  // namespace platform::forms::test
