// The time's-up message and its click shield: the message shows the
// settings' title and text over a shield that takes the clicks on the
// primary screen until the message is closed, by its button or its close
// box; with a compositor the shield is the faint window itself.

#include "clock/Frm_black.h"
#include "tests/clock/windows_fixture.h"

namespace windows_test {
namespace {

class ExitTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    auto& cur = frm->current_settings;
    cur.tellShowtittle = "Zorvia";
    cur.tellShowtext = "已超时";
    s.toolkit().set_screens({QRect(0, 0, 1280, 800)});
  }
};

TEST_F(ExitTest, ShieldTakesClicksUntilTheButtonClosesTheMessage) {
  bool checked = false;
  s.toolkit().set_modal_runner([&](platform::forms::Form& f) {
    auto* w = exit_message.window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(&f, &w->form);
    EXPECT_EQ(w->form.caption(), "Zorvia");
    EXPECT_EQ(w->Label2.caption(), "已超时");
    EXPECT_EQ(w->form.width(), 3000);  // a short text gives the narrowest window
    EXPECT_NEAR(w->Command1.left() + w->Command1.width() / 2, 1500, 1);
    EXPECT_TRUE(s.fake_desktop().click_taken(10, 10));
    EXPECT_TRUE(s.fake_desktop().click_taken(1279, 799));
    EXPECT_EQ(frm->run.full_screen_width, s.toolkit().full_screen_size_px().width());
    // The message keeps itself on top while it is open.
    s.advance(2000);
    EXPECT_TRUE(w->Timer1.enabled());
    EXPECT_TRUE(s.fake_desktop().click_taken(640, 400));
    w->Command1.press();
    checked = true;
  });
  exit_message.show_times_up();
  EXPECT_TRUE(checked);
  EXPECT_TRUE(s.fake_desktop().input_covers().empty());
  EXPECT_FALSE(s.fake_desktop().click_taken(640, 400));
  EXPECT_EQ(exit_message.window(), nullptr);
}

TEST_F(ExitTest, CloseBoxRemovesTheShieldAsTheButtonDoes) {
  s.toolkit().set_modal_runner([&](platform::forms::Form& f) {
    EXPECT_FALSE(s.fake_desktop().input_covers().empty());
    f.unload();
  });
  exit_message.show_times_up();
  EXPECT_TRUE(s.fake_desktop().input_covers().empty());
}

TEST_F(ExitTest, LongTextWidensTheMessageAndEachShowingReadsTheSettingsAnew) {
  std::vector<double> widths;
  std::vector<std::string> texts;
  s.toolkit().set_modal_runner([&](platform::forms::Form& f) {
    widths.push_back(exit_message.window()->form.width());
    texts.push_back(exit_message.window()->Label2.caption());
    EXPECT_EQ(exit_message.window()->form.width(), exit_message.window()->Label2.width() + 1000);
    f.unload();
  });
  frm->current_settings.tellShowtext = "时间到了，请各位嘉宾移步会场外的茶歇区域继续交流";
  exit_message.show_times_up();
  frm->current_settings.tellShowtext = "谢谢";
  s.toolkit().set_modal_runner([&](platform::forms::Form& f) {
    texts.push_back(exit_message.window()->Label2.caption());
    f.unload();
  });
  exit_message.show_times_up();
  ASSERT_EQ(widths.size(), 1u);
  EXPECT_GT(widths[0], 3000);
  EXPECT_EQ(texts.back(), "谢谢");
}

TEST_F(ExitTest, WithACompositorTheShieldIsTheFaintWindow) {
  s.fake_desktop().set_compositor(true);
  s.toolkit().set_modal_runner([&](platform::forms::Form& f) {
    tavrel::Frm_black* black = exit_message.shield();
    ASSERT_NE(black, nullptr);
    EXPECT_TRUE(s.fake_desktop().input_covers().empty());
    EXPECT_EQ(black->form.alpha(), 10);
    EXPECT_TRUE(black->form.visible());
    EXPECT_EQ(black->form.left(), 0);
    EXPECT_EQ(black->form.height(), frm->run.full_screen_height * 15 + 3000);
    f.unload();
  });
  exit_message.show_times_up();
  EXPECT_EQ(exit_message.shield(), nullptr);
}

}  // namespace
}  // namespace windows_test
