// The per-slide timing page driven through its controls: slides and ranges
// stored one row each, the checks before storing, the boxes' rules and
// spinners, loading a row back, deleting, searching, the pickers, and the
// rows as the clock's per-slide window reads them during a show.
#include "platform/services/fake_services.h"
#include "settings/Frm_singlepage_two.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "settings/Frm_about.h"
#include "settings/settings_entry.h"
#include "tests/clock/windows_fixture.h"
#include "tests/settings/pages_fixture.h"
#include "tests/settings/slide_range_cases.h"

namespace settings::testing {
namespace {

using ::testing::ElementsAre;

// Opens the page as panel entry 5 does.
Frm_singlepage_two& open_slides_page(Frm_set_center& main) {
  main.Label1[5].on_click();
  auto* page = dynamic_cast<Frm_singlepage_two*>(main.page(5));
  EXPECT_NE(page, nullptr);
  return *page;
}

void add_slides_page(Frm_set_center& main) {
  main.set_page(5, [](Frm_set_center& m) { return std::make_unique<Frm_singlepage_two>(m); });
}

// Types a file name and slides and presses "录入".
void enter(Frm_singlepage_two& p, const std::string& file, const std::string& slides) {
  p.Text2[0].set_text(file);
  p.Text2[1].set_text(slides);
  p.Command1.press();
}

class SlidesPageTest : public PagesTest {
 protected:
  void SetUp() override {
    start();
    add_slides_page(main());
  }
  Frm_singlepage_two& page() { return open_slides_page(main()); }

  // (pagename, pageno) in stored order.
  Slides stored() {
    Slides out;
    auto rows = db().query("select pagename, pageno from page order by rowid");
    EXPECT_TRUE(rows.ok());
    if (rows) {
      for (const auto& r : *rows) out.emplace_back(r[0].text(), r[1].integer().value_or(-1));
    }
    return out;
  }
  std::vector<std::string> list_rows(Frm_singlepage_two& p) {
    std::vector<std::string> out;
    for (int i = 0; i < p.List1.list_count(); ++i) out.push_back(p.List1.list(i));
    return out;
  }
  std::vector<int> selection(Frm_singlepage_two& p) {
    std::vector<int> out;
    for (int i = 0; i < p.List1.list_count(); ++i) {
      if (p.List1.selected(i)) out.push_back(i);
    }
    return out;
  }
};

TEST_F(SlidesPageTest, EntryFiveShowsThePageMaximisedInTheMainWindow) {
  Frm_singlepage_two& p = page();
  EXPECT_TRUE(p.loaded());
  EXPECT_EQ(p.caption(), "单页计时");
  EXPECT_EQ(p.mdi_parent(), &main());
  EXPECT_EQ(p.window_state(), 2);
  // The starting values and lists.
  EXPECT_EQ(p.Text2[1].text(), "1");
  EXPECT_EQ(p.Text2[2].text(), "3");
  EXPECT_EQ(p.Text2[5].text(), "30");
  EXPECT_EQ(p.VScrol1[1].value(), 999);
  EXPECT_EQ(p.VScrol1[2].value(), 56);
  EXPECT_EQ(p.VScrol1[5].value(), 29);
  EXPECT_EQ(p.Combo2.list_count(), 4);
  EXPECT_EQ(p.Combo3.text(), "红色");
  EXPECT_EQ(p.Combo4.text(), "60");
  EXPECT_EQ(p.Combo4.list_count(), 15);
  std::vector<std::string> fonts;
  for (int i = 0; i < p.Combo1.list_count(); ++i) fonts.push_back(p.Combo1.list(i));
  EXPECT_THAT(fonts, ::testing::Contains("Trebuchet MS"));
  EXPECT_EQ(p.Combo1.list_index(), 0);
  EXPECT_FALSE(p.Check1[3].visible());
  EXPECT_FALSE(p.Text2[9].visible());
  EXPECT_GE(p.column_gap().size(), 1u);
  EXPECT_LE(p.column_gap().size(), 50u);
  EXPECT_EQ(p.List1.tab_stops(), std::vector<int>{163});

  // Opened again while open: the same page, not loaded afresh.
  p.Text2[0].set_text("kept.pptx");
  EXPECT_EQ(&page(), &p);
  EXPECT_EQ(p.Text2[0].text(), "kept.pptx");
  // "帮助" opens the page's help topic.
  const auto help = s.install_folder() / "Zorvia.chm";
  ASSERT_TRUE(s.files().make_folders(help));
  ASSERT_TRUE(s.files().write_file(help / "4.8、单页计时.htm", "<html></html>"));
  s.fake_launcher().applications.insert("text/html");
  p.Lab_help.on_click();
  EXPECT_EQ(s.fake_launcher().opens, std::vector<std::string>{(help / "4.8、单页计时.htm").string()});
  // "关闭" unloads it; the entry then opens a fresh page.
  p.Cmd_close.press();
  EXPECT_FALSE(p.loaded());
  EXPECT_EQ(page().Text2[0].text(), "");
}

TEST_F(SlidesPageTest, ASlideOrRangeIsStoredOneRowPerSlideInOrder) {
  Frm_singlepage_two& p = page();
  check_slide_ranges(
      [&](const std::string& file, const std::string& typed) {
        s.fake_message_boxes().clear();
        enter(p, file, typed);
      },
      [&] { return p.Text2[1].text(); }, [&] { return message_texts(); }, [&] { return stored(); });
  // Every stored slide has its row appended to the list, as stored.
  EXPECT_EQ(p.List1.list_count(), static_cast<int>(stored().size()));
  const std::string& gap = p.column_gap();
  EXPECT_EQ(p.List1.list(0), "f3.pptx\t03" + gap + "03:00" + gap + "00:30" + gap + "红色" + gap + "60");
  auto ids = db().query("select id from page where pagename = 'f5-3.pptx' order by rowid");
  ASSERT_TRUE(ids.ok());
  EXPECT_EQ((*ids)[0][0].integer(), 2);
  EXPECT_EQ((*ids)[2][0].integer(), 4);
}

TEST_F(SlidesPageTest, ChecksBeforeStoring) {
  Frm_singlepage_two& p = page();
  // "录入" first takes the focus from the box being edited to "删除",
  // whether or not anything is stored.
  p.Text2[5].set_focus();
  enter(p, "", "1");
  EXPECT_THAT(message_texts(), ElementsAre("没有选择文件名称，请选择"));
  EXPECT_TRUE(p.Cmd_del.has_focus());
  EXPECT_FALSE(p.Text2[5].has_focus());

  // With "余" ticked the flash time may equal the countdown, never exceed it.
  s.fake_message_boxes().clear();
  p.Text2[2].set_text("3");
  p.Text2[3].set_text("0");
  p.Text2[4].set_text("3");
  p.Text2[5].set_text("1");
  enter(p, "a.pptx", "1");
  EXPECT_THAT(message_texts(), ElementsAre("闪烁时间超过了总计时"));
  p.Text2[5].set_text("0");
  enter(p, "a.pptx", "1");
  // Unticked, the two are not compared.
  (void)p.Check1[0].set_value(0);
  p.Text2[4].set_text("10");
  enter(p, "a.pptx", "2");
  // A name wider than 20 gets advice and is stored all the same.
  s.fake_message_boxes().clear();
  enter(p, "一二三四五六七八九十一二三四五六七八九十.pptx", "1");
  EXPECT_THAT(message_texts(), ElementsAre("建议文件名控制在20个字符以内"));
  // A slide already stored is refused; the rest of the range goes on.
  s.fake_message_boxes().clear();
  enter(p, "A.PPTX", "1-3");
  EXPECT_THAT(message_texts(), ElementsAre("A.PPTX第1页已录入，修改请先删除再录入", "A.PPTX第2页已录入，修改请先删除再录入"));
  EXPECT_TRUE(p.Text2[1].has_focus()) << "a refused slide sends the focus to the slide box";
  EXPECT_EQ(stored(), (Slides{{"a.pptx", 1}, {"a.pptx", 2}, {"一二三四五六七八九十一二三四五六七八九十.pptx", 1}, {"A.PPTX", 3}}));
}

TEST_F(SlidesPageTest, BoxRulesAndSpinnersKeepEachOther) {
  Frm_singlepage_two& p = page();
  p.Text2[2].set_text("07");
  EXPECT_EQ(p.Text2[2].text(), "7");
  EXPECT_EQ(p.VScrol1[2].value(), 52);
  p.Text2[3].set_text("75");
  EXPECT_EQ(p.Text2[3].text(), "0");
  EXPECT_THAT(message_texts(), ElementsAre("取值范围0-59之间"));
  p.VScrol1[4].press_up();  // 0 -> 1
  EXPECT_EQ(p.Text2[4].text(), "1");
  p.Text2[5].set_text("");
  p.Text2_LostFocus(5);
  EXPECT_EQ(p.Text2[5].text(), "0");

  p.VScrol1[1].press_up();  // slide 1 -> 2
  EXPECT_EQ(p.Text2[1].text(), "2");
  p.Text2[1].set_text("3-");  // a range still being typed
  EXPECT_EQ(p.Text2[1].text(), "3-");
  p.Text2[1].set_text("8-3");
  p.Text2_LostFocus(1);
  EXPECT_EQ(p.Text2[1].text(), "3-8");
  (void)p.VScrol1[1].set_value(1);
  EXPECT_EQ(p.Text2[1].text(), "999");

  // Keys: the slide box takes digits and "-", the time boxes digits only.
  const struct {
    int box;
    int key;
    bool passes;
  } keys[] = {{1, '-', true}, {1, '7', true}, {1, 'a', false}, {2, '-', false}, {2, '5', true},
              {3, 8, true},   {4, 13, true},  {0, 'x', true},  {7, '-', true}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.box * 1000 + k.key);
    int key = k.key;
    p.Text2[k.box].on_key_press(key);
    EXPECT_EQ(key != 0, k.passes);
  }

  // "系统时间" has no countdown: its boxes read 0, are disabled, and "余"
  // is unticked; another action enables them again with their 0s.
  ASSERT_TRUE(p.Combo2.set_list_index(3));
  EXPECT_EQ(p.Text2[2].text(), "0");
  EXPECT_EQ(p.Text2[3].text(), "0");
  EXPECT_FALSE(p.Text2[2].enabled());
  EXPECT_FALSE(p.VScrol1[3].enabled());
  EXPECT_EQ(p.Check1[0].value(), 0);
  ASSERT_TRUE(p.Combo2.set_list_index(0));
  EXPECT_TRUE(p.Text2[2].enabled());
  EXPECT_EQ(p.Text2[2].text(), "0");
}

TEST_F(SlidesPageTest, AStoredRowLoadsBackIntoTheControls) {
  Frm_singlepage_two& p = page();
  ASSERT_TRUE(p.Combo1.set_text("LCD数码"));
  ASSERT_TRUE(p.Combo2.set_list_index(3));
  ASSERT_TRUE(p.Combo3.set_list_index(7));
  ASSERT_TRUE(p.Combo4.set_text("80"));
  p.Text2[4].set_text("1");
  p.Text2[5].set_text("5");
  p.Text2[7].set_text("题目, \"引号\" 100%_");
  p.Text2[8].set_text("");
  (void)p.Check1[4].set_value(1);
  enter(p, "x.pptx", "12");
  auto row = db().query("select pagealltime, pageremaintime, pageclock, pagecolour, clocksize, pagecheck, pageendevent from page");
  ASSERT_TRUE(row.ok());
  ASSERT_EQ(row->size(), 1u);
  const auto& r = (*row)[0];
  EXPECT_EQ(r[0].text(), "00:00:00");
  EXPECT_EQ(r[1].text(), "00:01:05");
  EXPECT_EQ(r[2].text(), "DS-Digital");
  EXPECT_EQ(r[3].integer(), 7);
  EXPECT_EQ(r[4].text(), "80");
  EXPECT_EQ(r[5].text(), "01101");
  EXPECT_EQ(r[6].integer(), 3);
  const std::string& gap = p.column_gap();
  EXPECT_EQ(p.List1.list(0), "x.pptx\t12" + gap + "00:00" + gap + "01:05" + gap + "天蓝" + gap + "80");

  // A second page window reads the row back on a double-click.
  p.Cmd_close.press();
  Frm_singlepage_two& q = page();
  ASSERT_EQ(q.List1.list_count(), 1);
  q.List1.on_dbl_click();
  EXPECT_THAT(message_texts(), ElementsAre("请选择待加载时钟名称"));
  ASSERT_TRUE(q.List1.set_selected(0, true));
  q.List1.on_dbl_click();
  EXPECT_EQ(q.Text2[0].text(), "x.pptx");
  EXPECT_EQ(q.Text2[1].text(), "12");
  EXPECT_EQ(q.VScrol1[1].value(), 988);
  EXPECT_EQ(q.Text2[4].text(), "1");
  EXPECT_EQ(q.Text2[5].text(), "5");
  EXPECT_EQ(q.VScrol1[5].value(), 54);
  EXPECT_EQ(q.Combo1.text(), "LCD数码");
  EXPECT_EQ(q.Combo2.list_index(), 3);
  EXPECT_FALSE(q.Text2[2].enabled());
  EXPECT_EQ(q.Combo3.text(), "天蓝");
  EXPECT_EQ(q.Combo4.text(), "80");
  EXPECT_EQ(q.Text2[7].text(), "题目, \"引号\" 100%_");
  EXPECT_EQ(q.Text2[8].text(), "");
  EXPECT_THAT((std::vector<int>{q.Check1[0].value(), q.Check1[1].value(), q.Check1[2].value(), q.Check1[3].value(),
                                q.Check1[4].value()}),
              ElementsAre(0, 1, 1, 0, 1));
  // Storing the loaded slide again is refused.
  s.fake_message_boxes().clear();
  q.Command1.press();
  EXPECT_THAT(message_texts(), ElementsAre("x.pptx第12页已录入，修改请先删除再录入"));

  // A font the box does not offer comes back as the fallback face; a row
  // gone from the table loads nothing.
  ASSERT_TRUE(db().execute("update page set pageclock = 'No Such Font'"));
  q.List1.on_dbl_click();
  EXPECT_EQ(q.Combo1.text(), "Trebuchet MS");
  ASSERT_TRUE(db().execute("delete from page"));
  q.Text2[0].set_text("");
  s.fake_message_boxes().clear();
  q.List1.on_dbl_click();
  EXPECT_THAT(message_texts(), ElementsAre("请保持文件的完整性，使用新版本的全部文件"));
  EXPECT_EQ(q.Text2[0].text(), "");
}

TEST_F(SlidesPageTest, DeletingRemovesTheSelectedSlidesAndSelectsTheNextRow) {
  Frm_singlepage_two& p = page();
  p.Cmd_del.press();
  EXPECT_THAT(message_texts(), ElementsAre("没有记录可删除"));
  enter(p, "x.pptx", "1-8");
  ASSERT_EQ(p.List1.list_count(), 8);
  s.fake_message_boxes().clear();
  p.Text2[0].set_focus();
  p.Cmd_del.press();
  EXPECT_THAT(message_texts(),
              ElementsAre("请鼠标选中待删除的行\r\r同时按下shift按钮可连续多选\r\r同时按下Ctrl按钮可间隔多选"));
  EXPECT_TRUE(p.Text2[0].has_focus());  // a hint moves no focus

  // Rows 4 and 7 (slides 4 and 7): not confirmed, then confirmed. "No"
  // leaves the focus on the list, a deletion on "删除" for the next row.
  ASSERT_TRUE(p.List1.set_selected(3, true));
  ASSERT_TRUE(p.List1.set_selected(6, true));
  s.fake_message_boxes().push_answer(platform::forms::kAnswerNo);
  p.Cmd_del.press();
  EXPECT_EQ(stored().size(), 8u);
  EXPECT_TRUE(p.List1.has_focus());
  p.Text2[0].set_focus();
  s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
  p.Cmd_del.press();
  EXPECT_EQ(stored(), (Slides{{"x.pptx", 1}, {"x.pptx", 2}, {"x.pptx", 3}, {"x.pptx", 5}, {"x.pptx", 6}, {"x.pptx", 8}}));
  EXPECT_EQ(p.List1.list_count(), 6);
  EXPECT_THAT(selection(p), ElementsAre(4));  // last 6 - 2 deleted
  EXPECT_TRUE(p.Cmd_del.has_focus());
  EXPECT_FALSE(p.Text2[0].has_focus());

  // The first row: the new first row is selected; all rows: none is.
  (void)p.List1.set_selected(4, false);
  (void)p.List1.set_selected(0, true);
  s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
  p.Cmd_del.press();
  EXPECT_THAT(selection(p), ElementsAre(0));
  for (int i = 0; i < p.List1.list_count(); ++i) (void)p.List1.set_selected(i, true);
  p.Text2[0].set_focus();
  s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
  p.Cmd_del.press();
  EXPECT_EQ(p.List1.list_count(), 0);
  EXPECT_TRUE(stored().empty());
  EXPECT_TRUE(p.Cmd_del.has_focus());
}

TEST_F(SlidesPageTest, SearchListsMatchingFilesWithoutLetterCase) {
  Frm_singlepage_two& p = page();
  enter(p, "Demo.pptx", "2");
  enter(p, "other.pptx", "1");
  enter(p, "demo.pptx", "2");  // the same slide for the database: refused
  enter(p, "100%_de.pptx", "1");
  ASSERT_EQ(p.List1.list_count(), 3);

  ASSERT_TRUE(p.Check1[5].set_value(1));
  EXPECT_TRUE(p.Text2[9].visible());
  p.Text2[9].set_text("DE");
  std::vector<std::string> names;
  for (int i = 0; i < p.List1.list_count(); ++i) names.push_back(p.List1.item_data(i)[0]);
  EXPECT_THAT(names, ElementsAre("100%_de.pptx", "Demo.pptx"));
  p.Text2[9].set_text("oth");
  ASSERT_EQ(p.List1.list_count(), 1);
  EXPECT_EQ(p.List1.item_data(0)[0], "other.pptx");

  ASSERT_TRUE(p.Check1[5].set_value(0));
  EXPECT_FALSE(p.Text2[9].visible());
  EXPECT_EQ(p.List1.list_count(), 3);
}

TEST_F(SlidesPageTest, PickersFillTheirBoxesOnlyWithAFileTheClockFinds) {
  Frm_singlepage_two& p = page();
  auto& dialogs = s.fake_dialogs();
  dialogs.open_answers.push_back({"/talks/季度 汇报.pptx"});
  p.Command8[0].press();
  EXPECT_EQ(p.Text2[0].text(), "季度 汇报.pptx");
  EXPECT_EQ(dialogs.calls().back().request.title, "导入文件名称");
  // Cancelling empties the box.
  p.Command8[0].press();
  EXPECT_EQ(p.Text2[0].text(), "");
  ASSERT_FALSE(s.fake_message_boxes().calls().empty());
  EXPECT_EQ(s.fake_message_boxes().calls().back().text, "没有选择文件。");
  dialogs.open_answers.push_back(std::vector<std::string>{"/talks/a.pptx", "/talks/b.pptx"});
  p.Command8[0].press();
  EXPECT_EQ(s.fake_message_boxes().calls().back().text, "请只选择一个文件");
  EXPECT_EQ(p.Text2[0].text(), "");

  // A sound is copied into sounds and named; one already there is kept.
  const auto outside = s.install_folder() / "ding.wav";
  ASSERT_TRUE(s.files().write_file(outside, "RIFF-new"));
  dialogs.open_answers.push_back({outside.string()});
  p.Command8[1].press();
  EXPECT_EQ(p.Text2[6].text(), "ding.wav");
  EXPECT_EQ(s.files().read_file(s.install_folder() / "sounds" / "ding.wav"), std::optional<std::string>("RIFF-new"));
  ASSERT_TRUE(s.files().write_file(outside, "RIFF-other"));
  dialogs.open_answers.push_back({outside.string()});
  p.Command8[1].press();
  EXPECT_EQ(p.Text2[6].text(), "ding.wav");
  EXPECT_EQ(s.files().read_file(s.install_folder() / "sounds" / "ding.wav"), std::optional<std::string>("RIFF-new"));
  // A picked name with "\" is refused, and the box keeps its sound.
  const auto split = s.install_folder() / "my\\ding.wav";
  ASSERT_TRUE(s.files().write_file(split, "RIFF-split"));
  s.fake_message_boxes().clear();
  dialogs.open_answers.push_back({split.string()});
  p.Command8[1].press();
  EXPECT_EQ(p.Text2[6].text(), "ding.wav");
  ASSERT_FALSE(s.fake_message_boxes().calls().empty());
  EXPECT_EQ(s.fake_message_boxes().calls().back().text, kNoBackslashInName);
  // A sound that cannot be read is not named.
  dialogs.open_answers.push_back({(s.install_folder() / "missing.wav").string()});
  p.Command8[1].press();
  EXPECT_EQ(p.Text2[6].text(), "");
  // A typed or pasted "\" does not enter the sound's name.
  s.fake_message_boxes().clear();
  p.Text2[6].set_text("my\\ding.wav");
  EXPECT_EQ(p.Text2[6].text(), "myding.wav");
  EXPECT_EQ(s.fake_message_boxes().calls().back().text, kNoBackslashInName);
}

TEST(SlidesPageNoDatabase, TheWindowOpensWithAnEmptyListAndStoresNothing) {
  platform::FakeServices s{false};
  Program program;
  ASSERT_EQ(Main(s, program), StartOutcome::shown);
  add_slides_page(*program.window);
  s.fake_message_boxes().clear();
  Frm_singlepage_two& p = open_slides_page(*program.window);
  std::vector<std::string> texts;
  for (const auto& c : s.fake_message_boxes().calls()) texts.push_back(c.text);
  EXPECT_THAT(texts, ElementsAre("文件丢失，请保存程序的完整性"));
  EXPECT_EQ(p.List1.list_count(), 0);
  s.fake_message_boxes().clear();
  enter(p, "a.pptx", "1");
  ASSERT_EQ(s.fake_message_boxes().calls().size(), 1u);
  EXPECT_EQ(s.fake_message_boxes().calls()[0].text, "文件丢失，请保存程序的完整性");
  EXPECT_EQ(p.List1.list_count(), 0);
}

TEST(SlideListTabStop, FollowsTheScreenResolution) {
  const std::pair<int, int> cases[] = {{79, 0}, {80, 163}, {96, 163}, {100, 163}, {101, 151},
                                       {120, 151}, {130, 151}, {131, 163}, {144, 163}, {150, 163}, {151, 0}, {192, 0}};
  for (const auto& [dpi, stop] : cases) EXPECT_EQ(slide_list_tab_stop(dpi), stop) << dpi;
}

// The page and the clock's per-slide window on one database: what the page
// stores is what the clock times for that slide.
class SlidesReachTheClockTest : public windows_test::WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    ASSERT_EQ(Main(s, program), StartOutcome::shown);
    set_dword(common::kVelmora, "exitpagepd", 1);  // a show is running
    add_slides_page(*program.window);
  }
  void report(const std::string& ppt, int shown_page, int count) {
    set_sz(common::kRIRorividez, "currentppt", ppt);
    set_dword(common::kRIRorividez, "currentpage", shown_page);
    set_dword(common::kRIRorividez, "currentcount", count);
  }
  Program program;
};

TEST_F(SlidesReachTheClockTest, TheClockTimesEachStoredSlideAsEntered) {
  write_sound("ding.wav");
  Frm_singlepage_two& p = open_slides_page(*program.window);
  p.Text2[2].set_text("1");
  p.Text2[3].set_text("30");
  p.Text2[4].set_text("0");
  p.Text2[5].set_text("20");
  p.Text2[6].set_text("ding.wav");
  p.Text2[7].set_text("第二页");
  ASSERT_TRUE(p.Combo1.set_text("LCD数码"));
  ASSERT_TRUE(p.Combo2.set_list_index(2));
  ASSERT_TRUE(p.Combo3.set_list_index(3));
  ASSERT_TRUE(p.Combo4.set_text("80"));
  enter(p, "Deck.PPTX", "3-2");

  single.start_slide_watch();
  const struct {
    int slide;
    bool timed;
  } slides[] = {{1, false}, {2, true}, {3, true}, {4, false}};
  for (const auto& k : slides) {
    SCOPED_TRACE(k.slide);
    single.slide_font.clear();
    report("deck.pptx", k.slide, 4);
    s.advance(500);
    if (!k.timed) {
      EXPECT_EQ(single.slide_font, "");
      continue;
    }
    EXPECT_EQ(single.slide_font, "DS-Digital");
    EXPECT_EQ(single.slide_colour, 3);
    EXPECT_EQ(single.slide_size, 80);
    EXPECT_EQ(platform::convert::time_text(single.slide_time), "00:01:30");
    EXPECT_EQ(single.flash_s, 20);
    EXPECT_EQ(single.slide_sound, "ding.wav");
    EXPECT_EQ(single.page_flags, "11100");
    EXPECT_EQ(single.end_action, "2");
    EXPECT_EQ(reg_text(common::kRIRorividez, "pagetitle"), "第二页");
  }
}

}  // namespace
}  // namespace settings::testing
