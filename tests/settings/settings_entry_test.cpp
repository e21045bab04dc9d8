// The number-box rules and the duration check both settings pages use.
#include <gtest/gtest.h>

#include <QUrl>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/services/fake_services.h"
#include "settings/settings_entry.h"
#include "tests/support/file_bytes.h"

namespace settings {
namespace {

namespace forms = platform::forms;

// Tries the pages' input rules one by one against fake services: numbers while typed and when the
// box is left, the key filter, the spacing of durations, packed strings, picked files and help
// topics. What a rule did is read from its result or the box's text, and from what the fakes
// recorded. The number-box and help loops reuse one set of fakes, so they clear the messages
// before each case, while durations run as parameterized tests with fresh services. Dialog answers
// are queued before the call that asks for them.
class EntryTest : public ::testing::Test {
 protected:
  class Page : public forms::Form {
   public:
    explicit Page(forms::Toolkit& t) : Form(t, "Page") {}
    forms::TextBox Text2{this, "Text2"};
  };

  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& c : s.fake_message_boxes().calls()) out.push_back(c.text);
    return out;
  }

  // Declared before page, which is built from its toolkit and has to be destroyed first.
  platform::FakeServices s{false};
  Page page{s.toolkit()};
};

// number is what check_number_box() returns, with nullopt for an emptied box; message tells
// whether the range's own text has to be shown.
struct BoxCase {
  const char* typed;
  const NumberRange* range;
  const char* shown;
  std::optional<int> number;
  bool message;
};

TEST_F(EntryTest, NumberBoxRangeRuleOnEveryKindOfText) {
  // Hours accept 23 and refuse 24; alarms refuse 0 and 10000 but accept 9999. A refused number is
  // replaced by the range's fallback, 0 for hours and 60 for alarms, and the result is that
  // fallback, not what was typed. An accepted one is rewritten in plain form, so "007" becomes
  // "7".
  const BoxCase cases[] = {
      {"75", &kMinutesRange, "0", 0, true},
      {"007", &kHoursRange, "7", 7, false},
      {"23", &kHoursRange, "23", 23, false},
      {"24", &kHoursRange, "0", 0, true},
      {"0", &kAlarmRange, "60", 60, true},
      {"9999", &kAlarmRange, "9999", 9999, false},
      {"10000", &kAlarmRange, "60", 60, true},
      {"-5", &kAlarmRange, "60", 60, true},                    // pasted sign
      {"12abc", &kMinutesRange, "12", 12, false},              // pasted: its leading number
      {"abc", &kHoursRange, "0", 0, false},                    // no number: 0, in range
      {"abc", &kAlarmRange, "60", 60, true},                   // 0 is below the alarms' range
      {"99999999999999999999", &kHoursRange, "0", 0, true},    // huge
      {"1e999", &kHoursRange, "0", 0, true},                   // beyond any number
      {"1.9", &kHoursRange, "1", 1, false},                    // the whole part
      {"1000", &kPageRangeStandard, "2", 2, true},
      {"", &kHoursRange, "", std::nullopt, false},             // emptied: stays empty
  };
  for (const BoxCase& c : cases) {
    s.fake_message_boxes().clear();
    std::optional<int> result;
    // Start from another text so that the typed one is a change.
    page.Text2.on_change = nullptr;
    page.Text2.set_text("x");
    // Attached only now, so that the "x" is not checked. If the rule's own rewrite fires the
    // handler again, the text is in range by then, which keeps it to a single message.
    page.Text2.on_change = [&] { result = check_number_box(s, page.Text2, *c.range); };
    page.Text2.set_text(c.typed);
    EXPECT_EQ(page.Text2.text(), c.shown) << c.typed;
    EXPECT_EQ(result, c.number) << c.typed;
    if (c.message) {
      ASSERT_EQ(messages().size(), 1u) << c.typed;
      EXPECT_EQ(messages()[0], c.range->message);
      EXPECT_EQ(s.fake_message_boxes().calls()[0].ms, c.range->ms);
      EXPECT_EQ(s.fake_message_boxes().calls()[0].title, "Zorvia");
      EXPECT_EQ(page.Text2.sel_start(), static_cast<int>(std::string(c.shown).size())) << "caret at the end";
    } else {
      EXPECT_TRUE(messages().empty()) << c.typed;
    }
  }
}

// Leaving is stricter than typing: "12abc" gave 12 there but falls back to 3 here, and an empty
// box is filled too, both silently. The message is kept for real numbers out of range, such as 31
// for the show time or 99999999999, which does not fit a 32-bit int.
TEST_F(EntryTest, LeaveRuleOfReminderTimeAndBarHeight) {
  struct Case {
    const char* left;
    const NumberRange* range;
    const char* shown;
    bool message;
  } cases[] = {
      {"", &kShowTimeRange, "3", false},      {"abc", &kShowTimeRange, "3", false},
      {"12abc", &kShowTimeRange, "3", false}, {"31", &kShowTimeRange, "3", true},
      {"2", &kShowTimeRange, "2", false},     {"30", &kShowTimeRange, "30", false},
      {"-4", &kShowTimeRange, "3", true},     {"9", &kBarHeightRange, "30", true},
      {"200", &kBarHeightRange, "200", false}, {"99999999999", &kBarHeightRange, "30", true},
  };
  for (const Case& c : cases) {
    s.fake_message_boxes().clear();
    page.Text2.set_text(c.left);
    check_box_on_leave(s, page.Text2, *c.range);
    EXPECT_EQ(page.Text2.text(), c.shown) << c.left;
    EXPECT_EQ(messages(), c.message ? std::vector<std::string>{c.range->message} : std::vector<std::string>{})
        << c.left;
  }
}

// The filter changes the key in place, and 0 stands for a swallowed key, so each loop passes a
// copy and keeps the original to compare. With '-' and '.' swallowed, signs and fractions reach a
// box by pasting rather than by keys.
TEST(DigitKeyFilter, LetsDigitsBackspaceAndEnterThrough) {
  for (int key : {int{'0'}, int{'5'}, int{'9'}, 8, 13}) {
    int k = key;
    digit_key_filter(k);
    EXPECT_EQ(k, key);
  }
  for (int key : {int{'a'}, int{'-'}, int{'.'}, int{' '}, int{'+'}, 0x4E00}) {
    int k = key;
    digit_key_filter(k);
    EXPECT_EQ(k, 0) << key;
  }
}

// what appears in failure output only; the test names are built from the index, since GoogleTest
// does not accept spaces in them. entries run from the limit to alarm 3, and messages lists the
// expected boxes in order.
struct DurationCase {
  const char* what;
  std::vector<DurationEntry> entries;
  std::vector<std::string> messages;
  bool ok;
};

class DurationTest : public ::testing::TestWithParam<DurationCase> {
 protected:
  platform::FakeServices s{false};
};

// The third argument ends the gap message, so the expected texts repeat it. The check goes on
// after a first gap, and the whole list of boxes is compared.
TEST_P(DurationTest, RefusesWithItsMessage) {
  const DurationCase& c = GetParam();
  EXPECT_EQ(check_durations(s, c.entries, "多10秒以上，请修改后再保存"), c.ok) << c.what;
  std::vector<std::string> seen;
  for (const auto& call : s.fake_message_boxes().calls()) {
    seen.push_back(call.text);
    EXPECT_EQ(call.kind, platform::forms::FakeMessageBoxes::Kind::Modal);
    EXPECT_EQ(call.title, "Zorvia");
  }
  EXPECT_EQ(seen, c.messages) << c.what;
}

DurationEntry limit(int s, bool on = true) { return {"计时时长", s, on}; }
// i runs from 1 to 3; the empty name at index 0 lets it index the array directly.
DurationEntry alarm(int i, int s, bool on = true) {
  static const char* names[] = {"", "报警1", "报警2", "报警3"};
  return {names[i], s, on};
}

// Equal times are refused even when one of the pair is unticked. The gap rule looks at ticked
// entries: 60 and 50 pass with exactly 10, 60 and 55 do not. A last ticked alarm needs 3 s, so 3
// passes while 2 and 0 are refused, but a limit of 2 s alone is accepted. In the largest case
// 2147483640 plus 10 does not fit a 32-bit int, yet the 7 s between the two alarms still has to be
// found too small.
INSTANTIATE_TEST_SUITE_P(
    Cases, DurationTest,
    ::testing::Values(
        DurationCase{"defaults", {limit(900), alarm(1, 60), alarm(2, 30), alarm(3, 5)}, {}, true},
        DurationCase{"equal unticked pair",
                     {limit(900), alarm(1, 60), alarm(2, 60, false), alarm(3, 5)},
                     {"报警1和报警2设置时长不能相同，请修改"},
                     false},
        DurationCase{"limit equals alarm 1",
                     {limit(60), alarm(1, 60, false), alarm(2, 30, false), alarm(3, 5, false)},
                     {"计时时长和报警1设置时长不能相同，请修改"},
                     false},
        DurationCase{"gap of exactly 10", {limit(900), alarm(1, 60), alarm(2, 50), alarm(3, 5, false)}, {}, true},
        DurationCase{"gap of 5",
                     {limit(900), alarm(1, 60), alarm(2, 55), alarm(3, 5, false)},
                     {"报警1要比\r\r报警2\r\r多10秒以上，请修改后再保存"},
                     false},
        DurationCase{"two gaps and a short last alarm",
                     {limit(900), alarm(1, 12), alarm(2, 5), alarm(3, 2)},
                     {"报警1要比\r\r报警2\r\r多10秒以上，请修改后再保存",
                      "报警2要比\r\r报警3\r\r多10秒以上，请修改后再保存", "报警3设定时长要在3秒以上，请修改再保存"},
                     false},
        DurationCase{"only the limit, 2 s", {limit(2), alarm(1, 60, false), alarm(2, 30, false), alarm(3, 5, false)},
                     {}, true},
        DurationCase{"unticked alarm at 0", {limit(900), alarm(1, 0, false), alarm(2, 30), alarm(3, 5)}, {}, true},
        DurationCase{"ticked last alarm at 0",
                     {limit(900), alarm(1, 60, false), alarm(2, 30, false), alarm(3, 0)},
                     {"报警3设定时长要在3秒以上，请修改再保存"},
                     false},
        DurationCase{"limit and alarm 3, 3 s", {limit(900), alarm(1, 60, false), alarm(2, 30, false), alarm(3, 3)},
                     {}, true},
        DurationCase{"largest alarms do not overflow",
                     {limit(86399), alarm(1, 2147483647), alarm(2, 2147483640), alarm(3, 5)},
                     {"计时时长要比\r\r报警1\r\r多10秒以上，请修改后再保存",
                      "报警1要比\r\r报警2\r\r多10秒以上，请修改后再保存"},
                     false}),
    [](const auto& param_info) { return std::to_string(param_info.index); });

TEST(PackedTexts, PartsAndFaceDigits) {
  EXPECT_EQ(split_parts("01.gif\\-2147483643"), (std::vector<std::string>{"01.gif", "-2147483643"}));
  EXPECT_EQ(split_parts("a.wav"), (std::vector<std::string>{"a.wav"}));
  EXPECT_EQ(split_parts("\\"), (std::vector<std::string>{"", ""}));

  // Positions count from 1: the first digit of 310049 is 3 and the sixth is 9. A position past the
  // end gives nullopt.
  EXPECT_EQ(fontselect_digit("310049", 1), 3);
  EXPECT_EQ(fontselect_digit("310049", 6), 9);
  EXPECT_EQ(fontselect_digit("3100", 6), std::nullopt);
  // The size index is the number in digits 4 and 5: "04" in 310049 gives 4, "18" in 011181 gives
  // 18. Three digits are too few.
  EXPECT_EQ(fontselect_size_index("310049"), 4);
  EXPECT_EQ(fontselect_size_index("011181"), 18);
  EXPECT_EQ(fontselect_size_index("011"), std::nullopt);
}

class PickTest : public ::testing::Test {
 protected:
  // Puts the source beside the target folders, not in them, so a pick really has to copy. The
  // temporary stream closes at the end of its statement, so the bytes are written before the path
  // is returned.
  std::filesystem::path outside(const std::string& name, const std::string& bytes) {
    const auto dir = s.install_folder() / "elsewhere";
    std::filesystem::create_directories(dir);
    const auto file = dir / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  std::string content(const std::filesystem::path& p) {
    return zorvia::test::file_bytes(p);
  }
  platform::FakeServices s{false};
};

TEST_F(PickTest, ChosenFileIsCopiedIntoTheFolderUnderItsOwnName) {
  s.fake_dialogs().open_answers.push_back({outside("bell.wav", "RIFF-new").string()});
  const Picked picked = pick_into_folder(s, "声音文件(*.wav),*.mp3|*.wav;*.mp3", "sounds");
  EXPECT_EQ(picked.outcome, Pick::placed);
  EXPECT_EQ(picked.name, "bell.wav");
  EXPECT_EQ(content(s.install_folder() / "sounds" / "bell.wav"), "RIFF-new");
  ASSERT_EQ(s.fake_dialogs().calls().size(), 1u);
  EXPECT_EQ(s.fake_dialogs().calls()[0].request.title, "导入文件名称");
  EXPECT_EQ(s.fake_dialogs().calls()[0].request.initial_dir, (s.install_folder() / "sounds").string());
}

// The pick still counts as placed: the name is usable, but "new" is not copied over "old".
TEST_F(PickTest, AFileOfThatNameAlreadyThereIsKept) {
  std::filesystem::create_directories(s.install_folder() / "picture");
  std::ofstream(s.install_folder() / "picture" / "01.gif", std::ios::binary) << "old";
  s.fake_dialogs().open_answers.push_back({outside("01.gif", "new").string()});
  const Picked picked = pick_into_folder(s, "x|*.gif", "picture");
  EXPECT_EQ(picked.outcome, Pick::placed);
  EXPECT_EQ(content(s.install_folder() / "picture" / "01.gif"), "old");
  // A file picked from the folder itself is named as it is.
  s.fake_dialogs().open_answers.push_back({(s.install_folder() / "picture" / "01.gif").string()});
  EXPECT_EQ(pick_into_folder(s, "x|*.gif", "picture").name, "01.gif");
}

TEST_F(PickTest, NothingIsNamedUnlessTheFileIsInPlace) {
  // In each of these the name stays empty, so a caller has nothing to store. An empty answer is a
  // cancelled dialog. "/tmp/" has no file name part, and ".." is not a name a copy could take.
  struct Case {
    std::vector<std::string> answer;
    Pick outcome;
  } cases[] = {
      {{}, Pick::cancelled},
      {{"/a/x.wav", "/a/y.wav"}, Pick::several},
      {{"/nowhere/at/all/gone.wav"}, Pick::failed},  // the copy fails
      {{"/tmp/lnk"}, Pick::skipped},
      {{"/tmp/.."}, Pick::failed},
      {{"/tmp/"}, Pick::failed},
  };
  for (const Case& c : cases) {
    s.fake_dialogs().open_answers.push_back(c.answer);
    const Picked picked = pick_into_folder(s, "x|*.wav", "sounds");
    const std::string shown = c.answer.empty() ? "<cancel>" : c.answer.front();
    EXPECT_EQ(picked.outcome, c.outcome) << shown;
    EXPECT_EQ(picked.name, "") << shown;
  }
  // A real file whose name holds a backslash would split the stored names.
  s.fake_dialogs().open_answers.push_back({outside("a\\b.wav", "RIFF").string()});
  // split_parts() would read a stored a\b.wav as "a" and "b.wav".
  EXPECT_EQ(pick_into_folder(s, "x|*.wav", "sounds").outcome, Pick::backslash);
  EXPECT_FALSE(std::filesystem::exists(s.install_folder() / "sounds" / "gone.wav"));
}

TEST_F(PickTest, HelpTopicIsShownByTheDesktopOrTheProgramsOwnWindow) {
  const auto folder = s.install_folder() / "Zorvia.chm";
  const auto page = folder / "4.4、标准设置.htm";
  std::filesystem::create_directories(folder);
  std::ofstream(page) << "<html></html>";
  enum class By { desktop, own_window, message };
  const struct Case {
    const char* what;
    const char* topic;
    bool html_application;
    bool opener_fails;
    By shown_by;
  } cases[] = {
      {"the desktop shows it", "4.4、标准设置.htm#_4.4.1", true, false, By::desktop},
      {"no HTML application", "4.4、标准设置.htm#_4.4.1", false, false, By::own_window},
      {"the opener ends with an error", "4.4、标准设置.htm#_4.4.1", true, true, By::own_window},
      {"a topic without an anchor", "4.4、标准设置.htm", false, false, By::own_window},
      {"a missing topic", "4.5、精简设置.htm", true, false, By::message},
  };
  for (const Case& c : cases) {
    auto& launcher = s.fake_launcher();
    launcher.opens.clear();
    launcher.applications.clear();
    if (c.html_application) launcher.applications.insert("text/html");
    launcher.fail_opens = c.opener_fails;
    s.fake_message_boxes().clear();
    // Dialog calls are not cleared between cases, so a new window is found by comparing with this
    // count.
    const std::size_t windows_before = s.fake_dialogs().calls().size();
    open_help_topic(s, c.topic);
    const std::string topic = c.topic;
    const std::string anchor = topic.find('#') == std::string::npos ? "" : topic.substr(topic.find('#') + 1);
    switch (c.shown_by) {
      case By::desktop: {
        ASSERT_EQ(launcher.opens.size(), 1u) << c.what;
        // Parsed as a URL because the page name has non-ASCII characters and the anchor travels as
        // the fragment; the decoded parts can then be compared with the plain ones.
        const QUrl shown(QString::fromStdString(launcher.opens[0]));
        EXPECT_EQ(shown.toLocalFile().toStdString(), page.string()) << c.what;
        EXPECT_EQ(shown.fragment().toStdString(), anchor) << c.what;
        EXPECT_EQ(s.fake_dialogs().calls().size(), windows_before) << c.what;
        break;
      }
      // Reached both when no application takes text/html and when the opener fails; the fallback
      // window has to get the same page and anchor.
      case By::own_window: {
        ASSERT_EQ(s.fake_dialogs().calls().size(), windows_before + 1) << c.what;
        const auto& call = s.fake_dialogs().calls().back();
        EXPECT_EQ(call.kind, forms::FakeCommonDialogs::Kind::Html) << c.what;
        EXPECT_EQ(call.prompt, page.string()) << c.what;
        EXPECT_EQ(call.default_text, anchor) << c.what;
        EXPECT_TRUE(s.fake_log().contains("not shown by the desktop")) << c.what;
        break;
      }
      // A page that does not exist is not handed to the desktop, although an HTML application is
      // there.
      case By::message:
        EXPECT_EQ(s.fake_dialogs().calls().size(), windows_before) << c.what;
        EXPECT_TRUE(launcher.opens.empty()) << c.what;
        break;
    }
    const std::vector<std::string> expected_messages =
        c.shown_by == By::message ? std::vector<std::string>{"无法打开帮助文件！"} : std::vector<std::string>{};
    std::vector<std::string> messages;
    for (const auto& m : s.fake_message_boxes().calls()) messages.push_back(m.text);
    EXPECT_EQ(messages, expected_messages) << c.what;
  }
}

}  // namespace
}  // namespace settings
