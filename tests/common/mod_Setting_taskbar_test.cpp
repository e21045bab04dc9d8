/*
 * Checks that the taskbar is hidden during a run only if the option asks for it and timing is on,
 * and that it returns afterwards. hide_taskbar reads both conditions from the registry and marks
 * the run state as handled; showrwl relies on that mark, not on the option, so it must follow a
 * hide on the same state. The fake desktop has one visible panel and one the user keeps hidden,
 * which must stay so.
 */
#include "common/mod_Setting_taskbar.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"

namespace common {
namespace {

using platform::desktop::WindowId;
using platform::desktop::WindowInfo;

// A flag text of 26 characters whose first character is 1, meaning that timing is on.
constexpr const char* kTimingOn = "11110000011011101111111110";

struct TaskbarTest : testing::Test {
  platform::FakeServices s{false};
  ClockRunState state;
  WindowId panel = 0;
  WindowId user_hidden_panel = 0;

  void SetUp() override {
    panel = s.fake_desktop().add_window(WindowInfo{0, "panel", "", 1, true, false}, /*dock=*/true);
    // A panel the user keeps hidden: the clock must not bring it up.
    user_hidden_panel = s.fake_desktop().add_window(WindowInfo{0, "dock", "", 2, false, false}, /*dock=*/true);
  }
  void settings(std::optional<std::int32_t> hide, std::optional<std::string> checkvalue) {
    // Both values are removed first, so nullopt really means missing and not left over from the
    // previous case.
    reg_delete_both(s.registry(), kVelmora, "HideTaskbar");
    reg_delete_both(s.registry(), kRIRorividez, "checkvalue");
    if (hide) reg_fallback_write(s.registry(), kVelmora, "HideTaskbar", *hide, REG_DWORD);
    if (checkvalue) reg_fallback_write(s.registry(), kRIRorividez, "checkvalue", *checkvalue, REG_SZ);
  }
  bool visible(WindowId id) {
    for (const auto& w : s.fake_desktop().windows())
      if (w.id == id) return w.visible;
    return false;
  }
};

TEST_F(TaskbarTest, HidesOnlyWhenAskedAndTimingIsOn) {
  const struct {
    const char* what;
    std::optional<std::int32_t> hide;
    // The copy counts only from 18 characters on: with a leading 1, 18 characters hide the taskbar
    // and 17 do not.
    std::optional<std::string> checkvalue;
    bool hides;
  } cases[] = {
      {"asked, timing on", 1, kTimingOn, true},
      {"copy of 18 characters", 1, "100000000000000000", true},
      {"copy of 17 characters", 1, "10000000000000000", false},
      {"copy missing", 1, std::nullopt, false},
      {"timing off", 1, "01110000011011101111111110", false},
      {"not asked", 0, kTimingOn, false},
      {"other value", 2, kTimingOn, false},
      {"option missing", std::nullopt, kTimingOn, false},
  };
  for (const bool shell_failing : {false, true}) {
    for (const auto& c : cases) {
      s.registry().set_shell_failing(false);
      settings(c.hide, c.checkvalue);
      s.registry().set_shell_failing(shell_failing);
      s.fake_desktop().clear_records();
      // The restore of the last case has cleared this already; setting it again keeps the cases
      // independent if that check fails.
      state.taskbar_hidden = false;

      hide_taskbar(s, state);

      EXPECT_EQ(!visible(panel), c.hides) << c.what << " shell failing " << shell_failing;
      EXPECT_TRUE(state.taskbar_hidden) << c.what;  // handled for this run either way
      showrwl(s, state);
      EXPECT_TRUE(visible(panel)) << c.what;
      EXPECT_FALSE(visible(user_hidden_panel)) << c.what;
      EXPECT_FALSE(state.taskbar_hidden);
    }
  }
}

TEST_F(TaskbarTest, RestoreBringsBackWhatWasHiddenEvenAfterOptionSwitchedOff) {
  settings(1, kTimingOn);
  hide_taskbar(s, state);
  ASSERT_FALSE(visible(panel));
  settings(0, kTimingOn);  // the user turns the option off during the show
  showrwl(s, state);
  EXPECT_TRUE(visible(panel));
  EXPECT_FALSE(visible(user_hidden_panel));
  EXPECT_FALSE(state.taskbar_hidden);
}

TEST_F(TaskbarTest, RestoreWithoutHidingChangesNothing) {
  settings(1, kTimingOn);
  showrwl(s, state);
  // Without a hide in this run no restore is even sent to the desktop, which is also what keeps
  // the user's hidden panel down.
  EXPECT_TRUE(s.fake_desktop().taskbar_calls().empty());
  EXPECT_FALSE(visible(user_hidden_panel));

  // A second hide in the same run (the tick's flag was cleared by a run start)
  // and one restore still bring the panel back.
  hide_taskbar(s, state);
  // The panel is already hidden by now. This call must not forget that the clock hid it, or the
  // restore would leave it hidden.
  hide_taskbar(s, state);
  showrwl(s, state);
  EXPECT_TRUE(visible(panel));
  showrwl(s, state);
  // The second showrwl adds no entry, since the first one cleared the mark.
  EXPECT_EQ(s.fake_desktop().taskbar_calls(), (std::vector<std::string>{"hide", "hide", "restore"}));
}

}  // namespace
}  // namespace common
