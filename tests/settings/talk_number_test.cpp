// Drawing by number: the numbers a scripted random source gives, the
// speaker count asked for, and a fair draw from the real source.
#include "settings/talk_number.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/services/fake_services.h"
#include "tests/settings/pages_fixture.h"

namespace settings::testing {
namespace {

class NumberDraw : public PagesTest {
 protected:
  talk_number& page() { return open<talk_number>(0); }
  void answer(const char* text) { s.fake_dialogs().input_answers.push_back(std::string(text)); }
  // One tick of the roll with the value r.
  void tick(double r) {
    ASSERT_TRUE(s.fake_random().push(r));
    s.advance(10);
  }
};

TEST_F(NumberDraw, ScriptedValuesPickAmongTheNumbersStillFree) {
  start();
  talk_number& p = page();
  EXPECT_EQ(p.Label2.caption(), talk_number::kDefaultSentence);
  answer("4");
  p.Command1.press();
  EXPECT_EQ(p.Text1.text(), "4");
  EXPECT_FALSE(p.Command1.enabled());
  EXPECT_TRUE(p.Command2.enabled());
  // Closing always works; the keys go to "下一个".
  EXPECT_TRUE(p.Command5.enabled());
  EXPECT_TRUE(p.Command2.has_focus());
  // Free 1, 2, 3, 4: floor(4 r) picks.
  tick(0.99);
  EXPECT_EQ(p.Label1.caption(), "4");
  tick(0.0);
  EXPECT_EQ(p.Label1.caption(), "1");
  tick(0.5);
  EXPECT_EQ(p.Label1.caption(), "3");
  p.Command2.press();
  EXPECT_EQ(p.Text2.text(), "3");
  EXPECT_TRUE(p.Command1.enabled());
  EXPECT_TRUE(p.Command1.has_focus());
  // The roll has stopped: time passing changes nothing.
  s.advance(100);
  EXPECT_EQ(p.Label1.caption(), "3");

  // Free 1, 2, 4.
  p.Command1.press();
  EXPECT_EQ(p.Label1.caption(), "");
  tick(0.7);
  EXPECT_EQ(p.Label1.caption(), "4");
  p.Command2.press();
  EXPECT_EQ(p.Text2.text(), "3,4");
  // Free 1, 2: recording one records the other and ends the round.
  p.Command1.press();
  tick(0.4);
  EXPECT_EQ(p.Label1.caption(), "1");
  p.Command2.press();
  EXPECT_EQ(p.Text2.text(), "3,4,1,2");
  EXPECT_EQ(p.Label2.caption(), "本轮抽签结束!");
  EXPECT_FALSE(p.Command1.enabled());
  EXPECT_TRUE(p.Command3.enabled());
  EXPECT_TRUE(p.Command3.has_focus());
  // "下一轮" rolls again with the keys on "下一个": Enter there stops the
  // roll and the next Enter, now on "抽签", starts another.
  answer("3");
  p.Command3.press();
  EXPECT_TRUE(p.Command2.has_focus());
  tick(0.0);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(p.Command2.widget(), &enter);
  EXPECT_EQ(p.Text2.text(), "1");
  ASSERT_TRUE(p.Command1.has_focus());
  QCoreApplication::sendEvent(p.Command1.widget(), &enter);
  EXPECT_TRUE(p.Timer1.running());
  EXPECT_TRUE(p.Command2.has_focus());
}

TEST_F(NumberDraw, NextBeforeTheFirstStepRecordsNothing) {
  start();
  talk_number& p = page();
  answer("3");
  p.Command1.press();
  tick(0.0);
  p.Command2.press();
  EXPECT_EQ(p.Text2.text(), "1");
  // A new roll: "下一个" before its first tick does not record 1 again.
  p.Command1.press();
  p.Command2.press();
  EXPECT_EQ(p.Text2.text(), "1");
  EXPECT_TRUE(p.Command2.enabled());
  tick(0.9);
  p.Command2.press();
  EXPECT_EQ(p.Text2.text(), "1,3,2");
}

TEST_F(NumberDraw, SpeakerCountAnswers) {
  struct Case {
    const char* answer;  // nullptr: cancel
    const char* total;   // "" when refused
  };
  const Case cases[] = {{"1", ""},     {"100", ""},  {"abc", ""}, {"", ""},      {nullptr, ""},
                        {"2.5", "2"},  {"3.5", "4"}, {"99.5", ""}, {"12abc", "12"}, {"99", "99"}};
  start();
  for (const Case& c : cases) {
    talk_number& p = page();
    if (c.answer) answer(c.answer);
    p.Command1.press();
    EXPECT_EQ(p.Text1.text(), c.total) << (c.answer ? c.answer : "cancel");
    EXPECT_EQ(p.Timer1.running(), *c.total != '\0') << (c.answer ? c.answer : "cancel");
    if (*c.total) {
      // Stop and leave the page for the next case (a question, if any,
      // is answered with its first button, Yes).
      tick(0.0);
      p.Command2.press();
    }
    p.Command5.press();
    EXPECT_FALSE(p.loaded());
  }
  const auto& calls = s.fake_dialogs().calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].request.title, "抽签人数");
  EXPECT_EQ(calls[0].default_text, "10");
}

TEST_F(NumberDraw, ClosingMidRoundAsks) {
  start();
  talk_number& p = page();
  answer("5");
  p.Command1.press();
  tick(0.0);
  p.Command2.press();
  s.fake_message_boxes().push_answer(platform::forms::kAnswerNo);
  p.Command5.press();
  EXPECT_TRUE(p.loaded());
  EXPECT_EQ(message_texts(), std::vector<std::string>{"抽签没有完成，确定要退出吗？"});
}

TEST_F(NumberDraw, TheSentenceEditIsStoredAndShownNextTime) {
  start();
  talk_number& p = page();
  p.Command6.press();
  EXPECT_TRUE(p.Text3.visible());
  EXPECT_EQ(p.Label2.caption(), "你抽签的");
  p.Command6.press();  // an empty word
  EXPECT_EQ(p.Label2.caption(), "你抽签的序号为：");
  answer("3");
  p.Command1.press();
  EXPECT_EQ(p.Label2.caption(), "你抽签的序号为：");
  tick(0.0);
  p.Command2.press();
  p.Command5.press();  // "Yes" to the question
  EXPECT_FALSE(p.loaded());
  EXPECT_EQ(page().Label2.caption(), "你抽签的序号为：");
}

// Services whose random source is the program's generator, from a fixed
// seed: the same draws on every run, so the bounds below cannot be missed by
// chance.
class RealRandomServices : public platform::FakeServices {
 public:
  RealRandomServices() { random_ = platform::random::make_seeded_random(20261215); }
};

TEST(NumberDrawFairness, EachOfTenNumbersComesUpEvenly) {
  RealRandomServices s;
  Program program;
  ASSERT_EQ(Main(s, program), StartOutcome::shown);
  program.window->set_page(0, [](Frm_set_center& m) { return std::make_unique<talk_number>(m); });
  program.window->Label1[0].on_click();
  auto& p = dynamic_cast<talk_number&>(*program.window->page(0));
  std::array<int, 11> counts{};
  for (int draw = 0; draw < 60000; ++draw) {
    s.fake_dialogs().input_answers.push_back(std::string("10"));
    if (draw == 0) {
      p.Command1.press();
    } else {
      p.Command3.press();
    }
    s.advance(10);
    p.Command2.press();
    ++counts[static_cast<std::size_t>(std::stoi(p.Text2.text()))];
    p.Command2.set_enabled(false);
    p.Command3.set_enabled(true);
  }
  for (int n = 1; n <= 10; ++n) {
    EXPECT_GE(counts[static_cast<std::size_t>(n)], 5700) << n;
    EXPECT_LE(counts[static_cast<std::size_t>(n)], 6300) << n;
  }
}

}  // namespace
}  // namespace settings::testing
