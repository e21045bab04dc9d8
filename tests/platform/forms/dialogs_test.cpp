// Message boxes and common dialogs: the fakes record and answer from their
// script; the Qt box closes itself on time.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <chrono>

#include "tests/platform/forms/forms_fixture.h"

namespace platform::forms::test {
namespace {

// Three layers are checked here: plain functions that work out answers, text and filters; the
// fakes, scripted through their own type and called through the toolkit's interfaces; and real Qt
// boxes on a real scheduler. A fake takes its answers in the order they were pushed and records
// each call. A Qt box blocks its caller until it closes, so the timer that looks at it or answers
// it has to be started before the call.
TEST(MessageBoxes, AnswersFollowTheButtons) {
  struct Case {
    int flags;
    std::vector<int> answers;
  };
  // The answers come in button order, and icon or default-button flags leave them alone: kYesNo
  // with kDefaultButton2 still lists Yes first.
  for (const Case& c : {Case{kOkOnly, {kAnswerOk}}, Case{kOkCancel | kQuestion, {kAnswerOk, kAnswerCancel}},
                        Case{kYesNo | kDefaultButton2, {kAnswerYes, kAnswerNo}},
                        Case{kYesNoCancel, {kAnswerYes, kAnswerNo, kAnswerCancel}},
                        Case{kAbortRetryIgnore, {kAnswerAbort, kAnswerRetry, kAnswerIgnore}},
                        Case{kRetryCancel, {kAnswerRetry, kAnswerCancel}}}) {
    EXPECT_EQ(message_box_answers(c.flags), c.answers) << c.flags;
  }
}

TEST(MessageBoxes, CarriageReturnsBreakLines) {
  EXPECT_EQ(message_display_text("a\r\rb"), QString("a\n\nb"));
  // A CR followed by LF counts as one break, while the two CRs above give two.
  EXPECT_EQ(message_display_text("a\r\nb\nc"), QString("a\nb\nc"));
  EXPECT_EQ(message_display_text("名称错误，无法执行命令"), QString::fromUtf8("名称错误，无法执行命令"));
}

TEST_F(FormsTest, FakeMessageBoxesRecordAndAnswerFromTheScript) {
  // Both names lead to the same boxes: answers are scripted and calls inspected through the fake,
  // while the calls go through the interface that program code uses.
  FakeMessageBoxes& boxes = *fake.message_boxes;
  MessageBoxes& api = toolkit.message_boxes();
  boxes.push_answer(kAnswerNo);
  boxes.push_answer(kAnswerRetry);  // not a button of the next box
  EXPECT_EQ(api.show("保存?", kYesNo | kQuestion, "Zorvia"), kAnswerNo);
  // Retry is not offered by an OK/Cancel box, so the first button, OK, is the answer.
  EXPECT_EQ(api.show("x", kOkCancel, "Zorvia"), kAnswerOk);
  EXPECT_EQ(api.show("y", kYesNoCancel, "Zorvia"), kAnswerYes);  // script empty: first button
  api.timed_message("取值范围0-23之间", "Zorvia", 1000);
  // The timed message is recorded along with the three modal boxes. The assertion stops the test
  // before the indexes below could run past the end.
  ASSERT_EQ(boxes.calls().size(), 4u);
  EXPECT_EQ(boxes.calls()[0].kind, FakeMessageBoxes::Kind::Modal);
  EXPECT_EQ(boxes.calls()[0].text, "保存?");
  EXPECT_EQ(boxes.calls()[0].flags, kYesNo | kQuestion);
  EXPECT_EQ(boxes.calls()[0].answer, kAnswerNo);
  EXPECT_EQ(boxes.calls()[3].kind, FakeMessageBoxes::Kind::Timed);
  EXPECT_EQ(boxes.calls()[3].ms, 1000);
  EXPECT_EQ(boxes.calls()[3].title, "Zorvia");
}

TEST_F(FormsTest, TimersKeepRunningUnderAFakeModalBox) {
  class F : public Form {
   public:
    explicit F(Toolkit& t) : Form(t, "F") {}
    Timer Timer1{this, "Timer1", 100, true};
  } f(toolkit);
  int ticks = 0;
  f.Timer1.on_timer = [&] { ++ticks; };
  f.load();
  // The hook runs while show() has not yet returned. It moves the simulated clock by 1000 ms, in
  // which a 100 ms timer ticks ten times, with no real waiting.
  fake.message_boxes->while_shown = [&](const FakeMessageBoxes::Call&) { scheduler.advance(1000); };
  toolkit.message_boxes().show("名称错误，无法执行命令", kOkOnly, "Zorvia");
  EXPECT_EQ(ticks, 10);
}

TEST(QtMessageBoxes, TimedMessageClosesItself) {
  auto scheduler = clock::make_qt_scheduler();
  auto boxes = make_qt_message_boxes(*scheduler);
  QString shown_text;
  // Look at the box while it is up.
  auto peek = scheduler->start_single_shot(10, [&] {
    // The caller gets no handle to the box, so it is searched for among the top-level widgets. Its
    // text is copied now because the box has closed by the time timed_message returns; if no box
    // is visible, the text stays empty and the comparison fails.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) shown_text = box->text();
    }
  });
  const auto t0 = std::chrono::steady_clock::now();
  boxes->timed_message("取值范围0-59之间\r第二行", "Zorvia", 80);
  const auto elapsed = std::chrono::steady_clock::now() - t0;
  scheduler->stop(peek);
  EXPECT_EQ(shown_text, QString::fromUtf8("取值范围0-59之间\n第二行"));
  // The lower bound sits 10 ms under the requested 80 to allow for timer rounding. The upper one
  // is wide, for slow machines, and only shows that no user was needed.
  EXPECT_GE(elapsed, std::chrono::milliseconds(70));
  EXPECT_LT(elapsed, std::chrono::seconds(20));  // it returned on its own
}

TEST(QtMessageBoxes, ModalBoxLetsTimersRunAndReturnsTheButton) {
  auto scheduler = clock::make_qt_scheduler();
  auto boxes = make_qt_message_boxes(*scheduler);
  int ticks = 0;
  // A timer that keeps ticking under the box and, at its fifth tick,
  // answers it as the user would.
  auto tick = scheduler->start_repeating(5, [&] {
    // Only the fifth tick goes on to click, about 25 ms after the start. The box must be up by
    // then, since no later tick tries again and show() would keep waiting.
    if (++ticks != 5) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->button(QMessageBox::No)->click();
    }
  });
  EXPECT_EQ(boxes->show("继续?", kYesNo, "Zorvia"), kAnswerNo);
  // The callback holds a reference to ticks, so the repeating timer is stopped before that
  // variable goes out of scope.
  scheduler->stop(tick);
  EXPECT_GE(ticks, 5);
}

TEST(CommonDialogs, FileFilterTakesTheQtForm) {
  // Descriptions and patterns alternate between the bars. A pattern list already in the
  // description is replaced, not doubled; semicolons become spaces and *.* becomes *, which also
  // matches names without a dot.
  EXPECT_EQ(qt_file_filter("Pictures (*.bmp;*.jpg)|*.bmp;*.jpg|All files (*.*)|*.*"),
            QString("Pictures (*.bmp *.jpg);;All files (*)"));
  // A description without a pattern gets one added.
  EXPECT_EQ(qt_file_filter("Excel|*.xls"), QString("Excel (*.xls)"));
  EXPECT_EQ(qt_file_filter(""), QString());
}

TEST_F(FormsTest, FakeCommonDialogsRecordAndAnswer) {
  FakeCommonDialogs& d = *fake.dialogs;
  // One entry answers one dialog, so these two files come back together from a single open_files
  // call.
  d.open_answers.push_back({"/tmp/a.xls", "/tmp/b.xls"});
  d.color_answers.push_back(Color{0x00FF00});
  d.font_answers.push_back(FontChoice{"隶书", 36, true, false});
  CommonDialogs& api = toolkit.dialogs();
  EXPECT_EQ(api.open_files({"打开", "Excel|*.xls", "/tmp", ""}), (std::vector<std::string>{"/tmp/a.xls", "/tmp/b.xls"}));
  EXPECT_TRUE(api.open_files({"打开", "", "", ""}).empty());  // script empty: cancelled
  // A cancelled save gives nullopt, where a cancelled open gives an empty list.
  EXPECT_EQ(api.save_file({"保存", "", "", "out.csv"}), std::nullopt);
  EXPECT_EQ(api.choose_color(0xFF), Color{0x00FF00});
  EXPECT_EQ(api.choose_font({"宋体", 12}), (FontChoice{"隶书", 36, true, false}));
  // Cancelled dialogs are recorded too, and all kinds share one list in call order: two opens,
  // then save, colour and font.
  ASSERT_EQ(d.calls().size(), 5u);
  EXPECT_EQ(d.calls()[0].request.filter, "Excel|*.xls");
  EXPECT_EQ(d.calls()[2].kind, FakeCommonDialogs::Kind::SaveFile);
  EXPECT_EQ(d.calls()[2].request.file_name, "out.csv");
  EXPECT_EQ(d.calls()[3].initial_color, 0xFF);
  EXPECT_EQ(d.calls()[4].initial_font.name, "宋体");
}

}  // namespace
}  // namespace platform::forms::test
