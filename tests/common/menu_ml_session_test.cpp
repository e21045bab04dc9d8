/*
 * Tests what the clock does with a stored request to show its face, and what it clears away once a
 * slide show has ended. show_clock_request looks for the request through a reader that works
 * beside the caller, so a test must finish that reader before it ticks again or checks the result.
 * clear_session then removes the ended run's values from the registry and the data file, while
 * leaving alone those that belong to a show just beginning. Both work on the same fake services
 * and run state, which the fixtures fill and the tests inspect. Two of the case tables run twice,
 * with the registry's shell failing and not failing.
 */
#include "common/menu_ml_session.h"

#include <gtest/gtest.h>

#include <optional>

#include "clock_windows_fake.h"
#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"
#include "tests/support/interleaved_store.h"

namespace common {
namespace {

using namespace common::testing_support;
using platform::registry::Value;

struct SessionTest : testing::Test {
  platform::FakeServices s{false};
  ClockRunState state;
  ClockSettings settings = default_clock_settings();  // Fontselect "020080": crystal face
  FakeClockWindows windows;

  void SetUp() override {
    reg_create_key(s.registry(), kHkcu, kVelmora);
    reg_create_key(s.registry(), kHkcu, kRIRorividez);
    // This caption goes with a hidden face, and 500 is simply a nonzero holdoff. A request that is
    // honoured changes both, to kHideClockCaption and 0, so either one left as it was shows that
    // nothing happened.
    state.face_hidden = std::string(kShowClockCaption);
    state.topmost_holdoff = 500;
  }
  bool has(std::string_view key, std::string_view name) {
    // A missing value reads as monostate, so this is true for a stored value of whatever type or
    // text, "False" included.
    return !std::holds_alternative<std::monostate>(reg_read(s.registry(), kHkcu, key, name));
  }
  std::string ini(std::string_view section, std::string_view key) {
    return ini_access(s, "readpart", kTimeData, section, key, "<none>");
  }
  // Two ticks: the first has the request looked for beside the window
  // thread, the second honours what that look found.
  void two_ticks() {
    show_clock_request(s, state, settings, windows);
    s.beside_reader().finish();
    show_clock_request(s, state, settings, windows);
    // The second tick may have started another look. Finishing it here keeps it from running into
    // the values the next case stores.
    s.beside_reader().finish();
  }
};

TEST_F(SessionTest, RequestFromEitherPlaceBringsTheFaceBackAndIsRemoved) {
  const struct {
    const char* what;
    // nullopt leaves the place without a request, which is a different case from a stored "False".
    std::optional<Value> registry;
    std::optional<std::string> ini;
    bool shown;
  } cases[] = {
      {"registry only", Value(std::string("True")), std::nullopt, true},
      {"registry number", Value(std::int32_t{1}), std::nullopt, true},
      {"TimeData.db only", std::nullopt, "True", true},
      {"registry False, TimeData.db True", Value(std::string("False")), "True", true},
      {"registry unreadable, TimeData.db True", Value(std::string("yes")), " True ", true},
      {"False in both", Value(std::string("False")), "False", false},
      {"TimeData.db unreadable", std::nullopt, "maybe", false},
      {"nothing", std::nullopt, std::nullopt, false},
  };
  for (const bool shell_failing : {false, true}) {
    for (const auto& c : cases) {
      // The values are stored with the shell working, and only the ticks run in the mode under
      // test. The switch has to be reset here because the previous pass may have left it on.
      s.registry().set_shell_failing(false);
      windows = FakeClockWindows{};
      state.face_hidden = std::string(kShowClockCaption);
      state.topmost_holdoff = 500;
      if (c.registry) {
        // The registry type follows the variant's alternative: the number 1 goes in as REG_DWORD,
        // the texts as REG_SZ.
        reg_fallback_write(s.registry(), kVelmora, "timershow", *c.registry,
                           std::holds_alternative<std::int32_t>(*c.registry) ? REG_DWORD : REG_SZ);
      }
      if (c.ini) ini_access(s, "write", kTimeData, "timer", "timershow", *c.ini);
      // This second key makes the section exist in every case, so its removal can be checked even
      // where the file holds no request.
      ini_access(s, "write", kTimeData, "timer", "other", "x");
      s.registry().set_shell_failing(shell_failing);

      two_ticks();

      const std::string what = std::string(c.what) + (shell_failing ? " (API path)" : "");
      EXPECT_EQ(windows.crystal.shown, c.shown ? 1 : 0) << what;
      // The count over all faces catches a second face coming up beside the crystal one.
      EXPECT_EQ(windows.faces_shown(), c.shown ? 1 : 0) << what;
      EXPECT_EQ(state.face_hidden, c.shown ? kHideClockCaption : kShowClockCaption) << what;
      EXPECT_EQ(state.topmost_holdoff, c.shown ? 0 : 500) << what;
      // The request is consumed whatever it says: "False" and the unreadable "yes" are removed
      // just like "True", so they are not found again at a later tick.
      EXPECT_FALSE(has(kVelmora, "timershow")) << what;
      EXPECT_EQ(ini("timer", "other"), "<none>") << what;  // the whole section goes
    }
  }
}

TEST_F(SessionTest, FaceIsChosenByTheFirstDigitOfFontselect) {
  const struct {
    const char* fontselect;
    // A pointer to member lets each row name the window it expects, which is then looked up in the
    // fresh FakeClockWindows of that case.
    FakeFace FakeClockWindows::*face;  // nullptr: no face
  } cases[] = {
      {"020080", &FakeClockWindows::crystal},
      {"120080", &FakeClockWindows::glass},
      {"220080", &FakeClockWindows::glass},
      {"320080", &FakeClockWindows::progress},
      {"720080", nullptr},
  };
  for (const auto& c : cases) {
    windows = FakeClockWindows{};
    state.topmost_holdoff = 500;
    settings.Fontselect = c.fontselect;
    reg_fallback_write(s.registry(), kVelmora, "timershow", std::string("True"), REG_SZ);
    two_ticks();
    // For "720080" no face comes up, yet the request still counts as honoured: the holdoff drops
    // to 0 and the caption changes, as the checks below require.
    EXPECT_EQ(windows.faces_shown(), c.face ? 1 : 0) << c.fontselect;
    if (c.face) {
      EXPECT_EQ((windows.*c.face).shown, 1) << c.fontselect;
    }
    EXPECT_EQ(state.topmost_holdoff, 0) << c.fontselect;
    EXPECT_EQ(state.face_hidden, kHideClockCaption) << c.fontselect;
  }
}

TEST_F(SessionTest, FaceAlreadyMovingIsLeftAlone) {
  settings.Fontselect = "120080";
  // A face whose placing is under way must not be shown a second time. The request is still used
  // up, so the caption and the holdoff change as usual.
  windows.glass.place_running = true;
  reg_fallback_write(s.registry(), kVelmora, "timershow", std::string("True"), REG_SZ);
  two_ticks();
  EXPECT_EQ(windows.glass.shown, 0);
  EXPECT_EQ(state.face_hidden, kHideClockCaption);
  EXPECT_EQ(state.topmost_holdoff, 0);
}

// The tick that has the request looked for shows nothing yet; the next one
// honours it, whether or not it looks again. A request found but not yet
// honoured when the show's timing ends goes with it.
TEST_F(SessionTest, RequestIsHonouredByTheNextTickOfTheSameShow) {
  for (const bool show_ends : {false, true}) {
    windows = FakeClockWindows{};
    reg_fallback_write(s.registry(), kVelmora, "timershow", std::string("True"), REG_SZ);
    show_clock_request(s, state, settings, windows);
    s.beside_reader().finish();
    EXPECT_EQ(windows.faces_shown(), 0) << show_ends;
    // The look itself deletes the stored value. From here on only its result carries the request,
    // which is why the end of the show has to drop that result too.
    EXPECT_FALSE(has(kVelmora, "timershow")) << show_ends;
    if (show_ends) clear_session(s, state);
    // With look off this tick cannot find a request by itself, so a face that comes up is due to
    // the earlier look alone.
    show_clock_request(s, state, settings, windows, /*look=*/false);
    EXPECT_EQ(windows.faces_shown(), show_ends ? 0 : 1) << show_ends;
  }
}

// Adds the leftovers of a finished show to the session: run values in one key, slide values in the
// other, three sections in the data file and an open slide show window. The window matters only in
// emergency mode.
struct ClearSessionTest : SessionTest {
  platform::desktop::WindowId show_window = 0;
  void SetUp() override {
    SessionTest::SetUp();
    for (const char* name : {"timershow", "timerpause", "time", "pptname", "exitpptpd", "exitpagepd"})
      reg_fallback_write(s.registry(), kVelmora, name, std::string("1"), REG_SZ);
    for (const char* name : {"currentppt", "currentpage", "currentcount"})
      reg_fallback_write(s.registry(), kRIRorividez, name, std::string("3"), REG_SZ);
    reg_fallback_write(s.registry(), kVelmora, "handname", std::string("讲稿.pptx"), REG_SZ);
    ini_access(s, "write", kTimeData, "time", "time", "1234");
    ini_access(s, "write", kTimeData, "timer", "timershow", "True");
    // The clocksite section is not part of the run and has to survive, unlike the time and timer
    // sections above.
    ini_access(s, "write", kTimeData, "clocksite", "use_time", "00:01:00");
    show_window = s.fake_desktop().add_window({0, "screenClass", "PowerPoint 幻灯片放映 - [讲稿.pptx]", 10, true, false});
  }
};

TEST_F(ClearSessionTest, ConditionsDecideWhatStays) {
  // handname as the add-in leaves it: "1" once a show has ended, the
  // presentation's name from the next begin on.
  const struct {
    const char* what;
    std::int16_t meeting_mode;
    std::string meeting_title;
    std::string show_name;
    std::string handname;
    bool next_show_waiting;
    // exitpagepd stays in meeting mode, and also when handname names a next presentation.
    bool exitpagepd_stays;
    // The slide values stay while the show name or the meeting title has at least three
    // characters. Characters count, not bytes: "周会" has two and lets them go although it takes six
    // bytes in UTF-8, while "周例会" has three and keeps them. The two names are not added up, so
    // "ab" with "cd" keeps nothing. A next show's begin keeps them as well.
    bool slide_values_stay;
    // pptname, exitpptpd and handname stay only if handname differs from both "1" and the ended
    // show's name. With "讲稿.pptx" in both show_name and handname it is still the old show, so they
    // go and handname becomes "1".
    bool begin_values_stay;
  } cases[] = {
      {"plain show ended", 0, "", "", "1", false, false, false, false},
      {"meeting mode", 1, "", "", "1", false, true, false, false},
      {"show still named", 0, "", "讲稿.pptx", "讲稿.pptx", false, false, true, false},
      {"meeting still named", 1, "周会", "", "1", false, true, false, false},
      {"meeting title of three characters", 1, "周例会", "", "1", false, true, true, false},
      {"two-character names", 0, "ab", "cd", "1", false, false, false, false},
      {"next show's begin under way", 0, "", "", "新讲稿.pptx", false, true, true, true},
      {"next show begun", 0, "", "", "新讲稿.pptx", true, true, true, true},
      {"next show begun in a meeting", 1, "周例会", "", "新讲稿.pptx", true, true, true, true},
  };
  for (const bool shell_failing : {false, true}) {
    for (const auto& c : cases) {
      s.registry().set_shell_failing(false);
      // clear_session has deleted what the last case relied on, so everything is stored again.
      // This must come before handname and the state are set, as SetUp writes its own handname.
      SetUp();
      reg_fallback_write(s.registry(), kVelmora, "handname", c.handname, REG_SZ);
      s.registry().set_shell_failing(shell_failing);
      state.meeting_mode = c.meeting_mode;
      state.meeting_title = c.meeting_title;
      state.show_name = c.show_name;
      // The rows with a next show give the same result with this flag off and on; the name in
      // handname is enough to protect its values.
      state.next_show_waiting = c.next_show_waiting;

      clear_session(s, state);

      const std::string what = std::string(c.what) + (shell_failing ? " (API path)" : "");
      for (const char* name : {"timershow", "timerpause", "time"}) EXPECT_FALSE(has(kVelmora, name)) << what << " " << name;
      for (const char* name : {"pptname", "exitpptpd"})
        EXPECT_EQ(has(kVelmora, name), c.begin_values_stay) << what << " " << name;
      EXPECT_EQ(has(kVelmora, "exitpagepd"), c.exitpagepd_stays) << what;
      for (const char* name : {"currentppt", "currentpage", "currentcount"})
        EXPECT_EQ(has(kRIRorividez, name), c.slide_values_stay) << what << " " << name;
      EXPECT_EQ(reg_read(s.registry(), kHkcu, kVelmora, "handname"),
                Value(c.begin_values_stay ? c.handname : std::string("1")))
          << what;
      EXPECT_EQ(ini("time", "time"), "<none>") << what;
      EXPECT_EQ(ini("timer", "timershow"), "<none>") << what;
      EXPECT_EQ(ini("clocksite", "use_time"), "00:01:00") << what;
      EXPECT_TRUE(s.fake_desktop().escapes().empty()) << what;  // not in emergency mode
    }
  }
}

// The add-in's begin of the next show names its presentation in handname,
// then writes its slide values and exitpptpd. Coming while the ended run's
// slide values are being deleted, none of it is lost.
TEST_F(ClearSessionTest, ABeginWrittenWhileTheSlideValuesGoKeepsItsOwn) {
  // The run starts out as plainly ended, so clear_session has already set about deleting when the
  // new begin arrives.
  reg_fallback_write(s.registry(), kVelmora, "handname", std::string("1"), REG_SZ);
  zorvia::test::InterleavedRegistry* store = nullptr;
  s.wrap_registry([&](std::unique_ptr<platform::registry::Registry> inner) {
    auto wrapped = std::make_unique<zorvia::test::InterleavedRegistry>(std::move(inner));
    // Ownership of the wrapper passes to s; the plain pointer is kept only to set the hook and
    // read its count.
    store = wrapped.get();
    return wrapped;
  });
  // The hook runs just before currentppt is deleted, which is the moment when a decision based on
  // the old handname "1" is already out of date.
  store->before_delete("currentppt", [](platform::registry::Registry& r) {
    ASSERT_EQ(r.set_value(kHkcu, kVelmora, "handname", REG_SZ, std::string("新讲稿.pptx")), 0);
    for (const char* name : {"currentppt", "currentpage", "currentcount"}) {
      ASSERT_EQ(r.set_value(kHkcu, kRIRorividez, name, REG_SZ, std::string("7")), 0);
    }
    ASSERT_EQ(r.set_value(kHkcu, kVelmora, "exitpptpd", REG_SZ, std::string("新讲稿.pptx")), 0);
  });

  clear_session(s, state);

  // Exactly one firing proves that the begin really was written in the middle of the clearing.
  ASSERT_EQ(store->fired(), 1);
  EXPECT_EQ(reg_read(s.registry(), kHkcu, kVelmora, "handname"), Value(std::string("新讲稿.pptx")));
  EXPECT_EQ(reg_read(s.registry(), kHkcu, kVelmora, "exitpptpd"), Value(std::string("新讲稿.pptx")));
  // SetUp stored "3" here, so "7" shows that the new show's values survived, not that the old ones
  // were left behind.
  for (const char* name : {"currentppt", "currentpage", "currentcount"})
    EXPECT_EQ(reg_read(s.registry(), kHkcu, kRIRorividez, name), Value(std::string("7"))) << name;
  EXPECT_FALSE(has(kVelmora, "timershow"));
}

TEST_F(ClearSessionTest, EmergencyModeEndsTheSlideShow) {
  // handmode 1 switches emergency mode on. clear_session then sends Escape to the show window
  // besides clearing the values.
  reg_fallback_write(s.registry(), kVelmora, "handmode", std::int32_t{1}, REG_DWORD);
  clear_session(s, state);
  EXPECT_GE(s.fake_desktop().escapes_to(show_window), 1u);
  EXPECT_FALSE(has(kVelmora, "pptname"));

  // With the add-in connected the add-in ends the show, not the clock.
  s.fake_desktop().clear_records();
  // dllname "32" stands for a connected add-in. handmode is still 1, so this value alone is what
  // stops the Escape.
  reg_fallback_write(s.registry(), kVelmora, "dllname", std::string("32"), REG_SZ);
  clear_session(s, state);
  EXPECT_TRUE(s.fake_desktop().escapes().empty());
}

}  // namespace
}  // namespace common
