// The page indicator: the slide and the count in the user's texts, placed
// where it was dropped or at the bottom centre, and parked whenever there is
// nothing to show.

#include "tests/clock/windows_fixture.h"

namespace windows_test {
namespace {

// Switches the indicator on and stores its three texts before each test, so a test that wants it
// off or without texts must undo that itself.
class PageTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    set_dword(common::kVelmora, "pageset", 1);
    for (auto [k, v] : {std::pair{"beforeString", "第"}, {"middleString", "页，共"}, {"endString", "页"}}) {
      common::ini_access(s, "write", common::kTimeData, "pageset", k, v);
    }
  }

  // Parking moves the window above the screen, so a negative top means hidden; the form's visible
  // flag is not consulted.
  bool shown() const { return page.form.top() >= 0; }

  // The 100 ms of fake time after the refresh lets any timer step it starts run before the test
  // looks.
  void refresh(int no, int count) {
    frm->run.page_no = no;
    frm->run.page_count = count;
    page.refresh_page();
    s.advance(100);
  }
};

TEST_F(PageTest, ShowsThePageTextAtTheBottomCentre) {
  refresh(1, 5);
  ASSERT_TRUE(shown());
  EXPECT_EQ(page.Label1.caption(), "第1页，共5页");
  EXPECT_EQ(page.Label1.font_size(), 40);
  EXPECT_EQ(page.Label1.fore_color(), 0x0000FF);
  // Forms are placed in twips, 15 to a pixel; the window's lower edge must lie 100 twips above the
  // screen's.
  EXPECT_NEAR(page.form.top() + page.form.height(), s.toolkit().primary_screen_px().height() * 15.0 - 100, 1);
  EXPECT_NEAR(page.form.left() + page.form.width() / 2, s.toolkit().primary_screen_px().width() * 15.0 / 2, 1);
  refresh(5, 5);  // the last slide is shown
  EXPECT_TRUE(shown());
}

TEST_F(PageTest, ParksForPageZeroCountZeroOrPageBeyondCount) {
  const struct {
    int no, count;
  } cases[] = {{0, 5}, {3, 0}, {6, 5}};
  for (const auto& c : cases) {
    // Showing 1/5 first makes the parked result come from the refused pair and not from an earlier
    // case.
    refresh(1, 5);
    ASSERT_TRUE(shown());
    refresh(c.no, c.count);
    EXPECT_FALSE(shown()) << c.no << "/" << c.count;
  }
}

TEST_F(PageTest, ParksWhenSwitchedOffOrNeverSwitchedOn) {
  set_dword(common::kVelmora, "pageset", 0);
  refresh(1, 5);
  EXPECT_FALSE(shown());
  // A missing switch counts as off, the same as a stored 0.
  common::reg_delete(s.registry(), common::kHkcu, common::kVelmora, "pageset");
  refresh(1, 5);
  EXPECT_FALSE(shown());
}

TEST_F(PageTest, WithoutTextsTheNumbersRunTogether) {
  common::ini_access(s, "delall", common::kTimeData, "pageset", "", "");
  refresh(3, 12);
  // Page 3 of 12 with three empty texts gives "3" followed directly by "12".
  EXPECT_EQ(page.Label1.caption(), "312");
}

TEST_F(PageTest, StoredPositionIsUsedAndOneOffTheScreenPulledBack) {
  common::ini_access(s, "write", common::kTimeData, "pageset", "left", "1500");
  common::ini_access(s, "write", common::kTimeData, "pageset", "top", "900");
  refresh(2, 5);
  EXPECT_EQ(page.form.left(), 1500);
  EXPECT_EQ(page.form.top(), 900);
  // A left edge of 999999 twips lies far beyond the screen, so the window falls back to the
  // horizontal centre instead of stopping at the edge.
  common::ini_access(s, "write", common::kTimeData, "pageset", "left", "999999");
  refresh(2, 5);
  const double sw = s.toolkit().primary_screen_px().width() * 15.0;
  EXPECT_NEAR(page.form.left(), (sw - page.form.width()) / 2, 1);
}

}  // namespace
}  // namespace windows_test
