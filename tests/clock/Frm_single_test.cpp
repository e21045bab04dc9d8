// The per-slide window over a show: the slide watch follows the reported
// slide, each slide with a row in `page` is counted and recorded once in
// `pagesum`, its end settings and end signal reach the add-in, and slides
// without a row, beyond the count or after the show park the window.

#include <utility>
#include <vector>

#include "platform/system/disk_writes.h"
#include "tests/clock/windows_fixture.h"
#include "tests/support/held_write.h"

namespace windows_test {
namespace {

struct PageRow {
  int no;
  const char* all;
  const char* remind;
  const char* check;
  const char* end_event;
  const char* title;
};

struct SumRow {
  std::int64_t id;
  std::string set_time, use_time, out_time, pause_time, file;
};

int seconds_of(const std::string& hms) {
  const auto t = platform::convert::time_from_text(hms);
  return t ? t->seconds_of_day() : -1;
}

// A record as expected: its slide, set time, and the whole seconds its use
// and overtime may read (a tick either side of a second).
struct WantedSum {
  std::int64_t id;
  const char* set;
  int use_lo, use_hi, out_lo, out_hi;
};

void expect_sums(const std::vector<SumRow>& rows, const std::vector<WantedSum>& want) {
  ASSERT_EQ(rows.size(), want.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].id, want[i].id);
    EXPECT_EQ(rows[i].set_time, want[i].set);
    EXPECT_GE(seconds_of(rows[i].use_time), want[i].use_lo);
    EXPECT_LE(seconds_of(rows[i].use_time), want[i].use_hi);
    EXPECT_GE(seconds_of(rows[i].out_time), want[i].out_lo);
    EXPECT_LE(seconds_of(rows[i].out_time), want[i].out_hi);
    EXPECT_EQ(rows[i].pause_time, "00:00:00");
    EXPECT_EQ(rows[i].file, "deck.pptx");
  }
}

class SlideTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    set_dword(common::kVelmora, "Page_Record", 1);
    set_dword(common::kVelmora, "exitpagepd", 1);
    write_sound("ding.wav");
  }

  void add_pages(const std::string& file, const std::vector<PageRow>& rows) {
    auto db = s.open_database(s.connection_text());
    ASSERT_TRUE(db);
    int id = 1;
    for (const PageRow& r : rows) {
      ASSERT_TRUE(db->append("page", {{"id", platform::database::Value(id++)},
                                      {"pagename", file},
                                      {"pageno", platform::database::Value(r.no)},
                                      {"pagealltime", r.all},
                                      {"pageremaintime", r.remind},
                                      {"pageclock", "Trebuchet MS"},
                                      {"pagecolour", platform::database::Value(1)},
                                      {"clocksize", "40"},
                                      {"pagesound", "ding.wav"},
                                      {"pagetitle", r.title},
                                      {"pageword", "下一页"},
                                      {"pagecheck", r.check},
                                      {"pageendevent", r.end_event}}));
    }
  }

  // What the add-in writes when the shown slide changes.
  void report(const std::string& ppt, int shown_page, int count) {
    set_sz(common::kRIRorividez, "currentppt", ppt);
    set_dword(common::kRIRorividez, "currentpage", shown_page);
    set_dword(common::kRIRorividez, "currentcount", count);
  }

  // The records appended once what waits beside the window thread is done.
  std::vector<SumRow> sums() {
    s.beside_queue().finish();
    return rows_now();
  }

  // The records appended so far.
  std::vector<SumRow> rows_now() {
    std::vector<SumRow> out;
    auto db = s.open_database(s.connection_text());
    if (!db) return out;
    auto rows = db->query("SELECT ID, set_time, use_time, out_time, pause_time, filename FROM pagesum ORDER BY ID_auto");
    if (!rows) return out;
    for (const auto& r : rows->rows) {
      out.push_back({r[0].integer().value_or(-1), r[1].text(), r[2].text(), r[3].text(), r[4].text(), r[5].text()});
    }
    return out;
  }

  bool on_screen() const { return single.form.top() >= 0 && single.form.top() < kScreenHTwips; }
};

// Slide rows the database refuses are missing from the statistics: the first
// refusal has its line (which slide of which show, why, and its values),
// the others are counted, and when the show ends one line tells how many
// and what each of them lost. A row kept again ends the count: the next
// refusal is told afresh.
TEST_F(SlideTest, RefusedSlideRowsAreToldOnceWithACountAndEveryValue) {
  add_pages("deck.pptx", {{1, "00:00:10", "00:00:03", "11100", "0", ""}, {2, "00:00:20", "00:00:03", "11100", "0", ""}});
  auto db = s.open_database(s.connection_text());
  ASSERT_TRUE(db.ok());
  ASSERT_TRUE(db->execute("CREATE TRIGGER refuse BEFORE INSERT ON pagesum BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
  single.start_slide_watch();
  // 60 slides shown 0.4 s each, the last one until the show ends: 60
  // records refused.
  for (int k = 0; k < 60; ++k) {
    report("deck.pptx", 1 + k % 2, 2);
    s.advance(400);
  }
  single.set_record_page("0");
  EXPECT_TRUE(sums().empty());
  std::vector<std::string> told;
  for (const auto& line : s.fake_log().lines()) {
    if (line.text.find("slide record") != std::string::npos) told.push_back(line.text);
  }
  ASSERT_EQ(told.size(), 2u);
  EXPECT_NE(told[0].find("slide record of slide 1 of deck.pptx not kept: table pagesum of testData.db"),
            std::string::npos) << told[0];
  EXPECT_NE(told[0].find("disk I/O error"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("ID=1 set_time=00:00:10 use_time=00:00:00 out_time=00:00:00 pause_time=00:00:00 "
                         "filename=deck.pptx"), std::string::npos) << told[0];
  EXPECT_NE(told[1].find("failed 59 more times"), std::string::npos) << told[1];
  // Each lost record by its values: slides 2 and 1 in turn.
  std::size_t values = 0;
  for (std::size_t at = 0; (at = told[1].find(" 00:00:20 00:00:00 00:00:00 00:00:00", at)) != std::string::npos; ++at) {
    ++values;
  }
  EXPECT_EQ(values, 30u) << told[1];
  EXPECT_NE(told[1].find("2 00:00:20 00:00:00 00:00:00 00:00:00; 1 00:00:10 00:00:00 00:00:00 00:00:00"),
            std::string::npos) << told[1];

  // The table takes rows again, then refuses one more: a first line again.
  ASSERT_TRUE(db->execute("DROP TRIGGER refuse"));
  s.fake_log().clear();
  report("deck.pptx", 1, 2);
  s.advance(1000);
  report("deck.pptx", 2, 2);
  s.advance(1000);
  ASSERT_EQ(sums().size(), 1u);
  ASSERT_TRUE(db->execute("CREATE TRIGGER refuse BEFORE INSERT ON pagesum BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
  report("deck.pptx", 1, 2);
  s.advance(1000);
  EXPECT_TRUE(s.fake_log().contains("slide record of slide 2 of deck.pptx not kept", platform::log::Level::error));
}

// Three slides with budgets of 10, 20 and 5 seconds; the second one runs 5 s
// past its end and counts on upwards; going back to the first times it
// again; the end of the show records the last slide.
TEST_F(SlideTest, ShowTimesEachSlideAndRecordsItOnce) {
  add_pages("deck.pptx", {{1, "00:00:10", "00:00:03", "11100", "0", "第一页"},
                          {2, "00:00:20", "00:00:05", "00100", "0", ""},
                          {3, "00:00:05", "00:00:00", "00000", "2", "末页"}});
  single.start_slide_watch();
  report("deck.pptx", 1, 3);
  s.advance(500);
  EXPECT_EQ(single.Label1.caption(), "0:10");
  EXPECT_TRUE(on_screen());
  EXPECT_EQ(frm->run.page_no, 1);
  EXPECT_EQ(frm->run.page_count, 3);
  EXPECT_EQ(reg_text(common::kRIRorividez, "pagetitle"), "第一页");
  EXPECT_EQ(reg_text(common::kRIRorividez, "pagecheck"), "11100");
  EXPECT_EQ(ini("RIRorividez", "pageendevent"), "0");
  s.advance(1500);
  EXPECT_EQ(single.Label1.caption(), "0:09");
  s.advance(2000);

  report("deck.pptx", 2, 3);
  s.advance(25000);
  EXPECT_EQ(reg_text(common::kVelmora, "pagetime"), "True");
  EXPECT_EQ(ini("pagetime", "pagetime"), "True");
  EXPECT_TRUE(single.overtime_timer.enabled());
  EXPECT_EQ(reg_text(common::kRIRorividez, "pagetitle"), "");

  report("deck.pptx", 3, 3);
  s.advance(400);
  EXPECT_EQ(reg_text(common::kVelmora, "pagetime"), "");  // cleared at the slide's setup
  EXPECT_EQ(reg_text(common::kRIRorividez, "pageendevent"), "2");
  s.advance(2600);

  report("deck.pptx", 1, 3);  // back to the first slide: timed again
  s.advance(400);
  EXPECT_EQ(single.Label1.caption(), "0:10");
  s.advance(1600);
  common::reg_delete(s.registry(), common::kHkcu, common::kVelmora, "exitpagepd");
  s.advance(400);
  EXPECT_FALSE(on_screen());
  EXPECT_EQ(frm->run.page_no, 0);
  EXPECT_FALSE(single.slide_watch_timer.enabled());

  expect_sums(sums(), {{1, "00:00:10", 3, 4, 0, 0},
                       {2, "00:00:20", 20, 20, 4, 5},
                       {3, "00:00:05", 2, 3, 0, 0},
                       {1, "00:00:10", 1, 2, 0, 0}});
}

// The window thread counts the slides and follows their changes without a
// file opened, closed or written: each slide's record, its settings for the
// add-in and the page-end signal are written beside it, and a slide's row
// is looked up beside it, in the order a slide change makes them.
TEST_F(SlideTest, SlideChangesWhileCountingWriteNothingOnTheWindowThread) {
  add_pages("deck.pptx", {{1, "00:00:03", "00:00:01", "11100", "0", "第一页"},
                          {2, "00:00:20", "00:00:05", "00100", "2", "第二页"}});
  const auto disk_uses = [] {
    return std::pair(platform::system::disk_writes_on_this_thread(), platform::system::file_uses_on_this_thread());
  };
  // Slide 1 runs past its end (the page-end signal is raised), slide 3 has
  // no row, slide 4 is beyond the count, then slides 2 and 1 again.
  const std::vector<std::pair<int, int>> shown = {{0, 1}, {5000, 2}, {8000, 3}, {9000, 4}, {10000, 2}, {12000, 1}};
  single.start_slide_watch();
  std::size_t next = 0;
  bool raised = false;
  for (int t = 0; t < 14000; t += 100) {
    if (next < shown.size() && shown[next].first == t) report("deck.pptx", shown[next++].second, 3);
    const auto before = disk_uses();
    s.advance(100);
    const auto after = disk_uses();
    ASSERT_EQ(after.first, before.first) << "changes written in the 100 ms from " << t << " ms";
    ASSERT_EQ(after.second, before.second) << "files opened or closed in the 100 ms from " << t << " ms";
    if (t == 600) {
      EXPECT_EQ(single.Label1.caption(), "0:03");
      EXPECT_TRUE(on_screen());
    }
    if (t == 4900) {
      // Slide 1 ended with its signal, and counts on upwards.
      raised = reg_text(common::kVelmora, "pagetime") == "True" && ini("pagetime", "pagetime") == "True";
      EXPECT_TRUE(single.overtime_timer.enabled());
    }
    if (t == 8500 || t == 9500) {
      EXPECT_FALSE(on_screen()) << t;
    }
  }
  EXPECT_TRUE(raised);
  EXPECT_TRUE(on_screen());
  EXPECT_EQ(single.Label4[5].caption(), "1");
  // The settings of the slide shown last, and the signal cleared at its
  // setup after the one raised before.
  EXPECT_EQ(reg_text(common::kRIRorividez, "pagetitle"), "第一页");
  EXPECT_EQ(ini("RIRorividez", "pagetitle"), "第一页");
  EXPECT_EQ(ini("RIRorividez", "pageendevent"), "0");
  EXPECT_EQ(reg_text(common::kVelmora, "pagetime"), "");
  EXPECT_EQ(ini("pagetime", "pagetime"), "");
  // Slide 1, then slide 2 each time it was left; slides 3 and 4 none.
  const auto rows = sums();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, 1);
  EXPECT_EQ(rows[0].use_time, "00:00:03");
  EXPECT_GE(seconds_of(rows[0].out_time), 1);
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(rows[i].id, 2);
    EXPECT_EQ(rows[i].set_time, "00:00:20");
    EXPECT_GE(seconds_of(rows[i].use_time), 1);
  }
  EXPECT_TRUE(s.fake_message_boxes().calls().empty());
}

// A slow disk beside the window thread: slide 1's record and the looks of
// slides 2 and 3 wait there while the slides change and the show ends. Each
// slide still has its own record, in order, with its own set time and the
// time it was shown; the rows that come back once their slides were left
// are not taken up.
TEST_F(SlideTest, ASlowDiskBesideKeepsEachSlidesOwnRecordAndDropsRowsOfSlidesLeft) {
  add_pages("deck.pptx", {{1, "00:00:10", "00:00:03", "00000", "0", "第一页"},
                          {2, "00:00:20", "00:00:05", "00000", "0", "第二页"},
                          {3, "00:00:05", "00:00:00", "00000", "0", "末页"}});
  single.start_slide_watch();
  report("deck.pptx", 1, 3);
  s.advance(4000);
  ASSERT_EQ(single.Label4[5].caption(), "1");
  s.set_beside_kept_up(false);
  {
    test_support::HeldWrite held(s.beside_queue());
    report("deck.pptx", 2, 3);
    s.advance(3000);
    report("deck.pptx", 3, 3);
    s.advance(7000);  // past slide 3's 5 s
    single.set_record_page("0");  // the show ends
    EXPECT_TRUE(rows_now().empty());
  }
  s.advance(1000);
  // No row taken up for a slide no longer shown.
  EXPECT_EQ(single.Label4[5].caption(), "0");
  EXPECT_FALSE(single.setup_timer.enabled());
  EXPECT_FALSE(single.tick_timer.enabled());
  EXPECT_NE(reg_text(common::kRIRorividez, "pagetitle"), "末页");

  expect_sums(sums(), {{1, "00:00:10", 3, 4, 0, 0}, {2, "00:00:20", 2, 3, 0, 0}, {3, "00:00:05", 5, 5, 1, 2}});
}

// A slow disk beside the window thread holds a slide's row back for 4 s
// while the slide stays shown. The slide is counted from when it was shown,
// in each time base: what is left of its 10 s, its reminder 3 s before the
// end, its end and the overtime after it, and its record.
TEST_F(SlideTest, ARowComingLateCountsTheSlideFromWhenItWasShown) {
  add_pages("deck.pptx", {{1, "00:00:10", "00:00:03", "11100", "0", ""}, {2, "00:00:30", "00:00:00", "00000", "0", ""}});
  const auto plays = [&] {
    int n = 0;
    for (const auto& c : s.fake_sound().calls()) n += c.op == platform::sound::FakeSound::Op::play_wav;
    return n;
  };
  for (std::int16_t base : {0, 1, 2}) {
    SCOPED_TRACE(base);
    frm->run.time_source = base;
    single.start_slide_watch();
    const int played = plays();
    // Virtual ms since slide 1 was reported.
    std::int64_t now = 0;
    const auto until = [&](std::int64_t ms) {
      s.advance(ms - now);
      now = ms;
    };
    s.set_beside_kept_up(false);
    {
      test_support::HeldWrite held(s.beside_queue());
      report("deck.pptx", 1, 2);
      until(4000);
      ASSERT_EQ(single.Label4[5].caption(), "0");  // the row has not come
    }
    s.set_beside_kept_up(true);
    until(6000);
    EXPECT_EQ(single.Label4[5].caption(), "1");
    const std::string left = single.Label1.caption();
    EXPECT_TRUE(left == "0:04" || left == "0:05") << left;
    EXPECT_FALSE(single.blink_timer.enabled());
    until(8000);
    EXPECT_TRUE(single.blink_timer.enabled());
    EXPECT_EQ(plays() - played, 1);
    EXPECT_EQ(reg_text(common::kVelmora, "pagetime"), "");
    until(11000);
    EXPECT_EQ(reg_text(common::kVelmora, "pagetime"), "True");
    EXPECT_TRUE(single.overtime_timer.enabled());
    EXPECT_EQ(plays() - played, 2);
    until(13000);
    report("deck.pptx", 2, 2);
    until(13600);
    const auto rows = sums();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().id, 1);
    EXPECT_EQ(rows.back().use_time, "00:00:10");
    EXPECT_GE(seconds_of(rows.back().out_time), 2);
    EXPECT_LE(seconds_of(rows.back().out_time), 3);
    common::reg_delete(s.registry(), common::kHkcu, common::kVelmora, "exitpagepd");
    s.advance(600);
    set_dword(common::kVelmora, "exitpagepd", 1);
  }
}

TEST_F(SlideTest, SlidesWithoutARowOrBeyondTheCountParkAndRecordNothing) {
  add_pages("deck.pptx", {{2, "00:00:10", "00:00:00", "00000", "0", ""}});
  single.start_slide_watch();
  report("deck.pptx", 1, 3);
  s.advance(600);
  EXPECT_FALSE(on_screen());
  report("other.pptx", 2, 3);  // same slide number, another presentation
  s.advance(600);
  EXPECT_FALSE(on_screen());
  report("deck.pptx", 2, 3);
  s.advance(600);
  EXPECT_TRUE(on_screen());
  report("deck.pptx", 5, 3);  // a stale count
  s.advance(600);
  EXPECT_FALSE(on_screen());
  report("deck.pptx", 3, 3);
  s.advance(600);
  common::reg_delete(s.registry(), common::kHkcu, common::kVelmora, "exitpagepd");
  s.advance(600);
  ASSERT_EQ(sums().size(), 1u);
  EXPECT_EQ(sums()[0].id, 2);
}

// Blink at the reminder point: ten quarter-second ticks, lit and dark in
// turn, ending lit; the slide's sound plays at the point and at the end.
TEST_F(SlideTest, ReminderBlinksInTurnAndSounds) {
  add_pages("deck.pptx", {{1, "00:00:06", "00:00:04", "11000", "1", ""}});
  single.start_slide_watch();
  report("deck.pptx", 1, 1);
  std::vector<bool> visible;
  for (int t = 0; t < 9000; t += 50) {
    s.advance(50);
    if (single.blink_timer.enabled() || !visible.empty()) visible.push_back(single.Picture1.visible());
  }
  int flips = 0;
  for (std::size_t i = 1; i < visible.size(); ++i) flips += visible[i] != visible[i - 1];
  std::string seq;
  for (bool v : visible) seq += v ? '1' : '0';
  EXPECT_EQ(flips, 10) << seq;
  EXPECT_TRUE(single.Picture1.visible());
  int plays = 0;
  for (const auto& c : s.fake_sound().calls()) plays += c.file.filename() == "ding.wav" && c.op == platform::sound::FakeSound::Op::play_wav;
  EXPECT_EQ(plays, 2);
  EXPECT_FALSE(on_screen());  // end action "1": hidden at the end
}

// The controller clears the slide number once no show runs; a slide whose
// end the slide watch has not seen yet is recorded first, once.
TEST_F(SlideTest, ClearingTheRecordAfterTheShowKeepsTheLastSlide) {
  add_pages("deck.pptx", {{4, "00:01:00", "00:00:00", "00000", "0", ""}});
  single.start_slide_watch();
  report("deck.pptx", 4, 4);
  s.advance(3000);
  single.set_record_page("0");
  common::reg_delete(s.registry(), common::kHkcu, common::kVelmora, "exitpagepd");
  s.advance(600);
  const auto rows = sums();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, 4);
  EXPECT_GE(seconds_of(rows[0].use_time), 2);
}

// The controller's idle poll clears the slide number whenever no show is
// named, and the show's values go one at a time: however they go, and
// however long the gaps between them, the slide on show is recorded once.
TEST_F(SlideTest, TheShowsValuesGoingOneByOneRecordTheLastSlideOnce) {
  const std::vector<std::vector<std::string>> orders = {
      {"pptname", "exitpptpd", "exitpagepd"},
      {"exitpptpd", "exitpagepd", "pptname"},
      {"exitpptpd", "pptname", "exitpagepd"},
      {"exitpagepd", "pptname", "exitpptpd"},
  };
  add_pages("deck.pptx", {{3, "00:01:00", "00:00:00", "00000", "0", ""}});
  // The controller runs its own polls here: it starts each show's run.
  s.fake_desktop().add_window({.class_name = "PPTFrameClass", .title = "deck.pptx - PowerPoint"});
  frm->show();
  for (const auto& order : orders) {
    SCOPED_TRACE(order[0] + ", " + order[1] + ", " + order[2]);
    auto db = s.open_database(s.connection_text());
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->execute("DELETE FROM pagesum"));
    set_dword(common::kVelmora, "clockopen", 1);
    set_dword(common::kVelmora, "exitpptpd", 1);
    set_dword(common::kVelmora, "exitpagepd", 1);
    set_sz(common::kVelmora, "pptname", "deck.pptx");
    report("deck.pptx", 3, 3);
    s.advance(4000);
    for (const std::string& name : order) {
      common::reg_delete(s.registry(), common::kHkcu, common::kVelmora, name);
      s.advance(5000);
    }
    const auto rows = sums();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, 3);
    EXPECT_GE(seconds_of(rows[0].use_time), 3);
  }
}

// A show's values come one at a time at its begin too, its name last, and
// the clock that has just started waits for the show with its slide watch
// on. However long the name takes, the first slide is recorded once, with
// the time it was counted.
class SlideBeginTest : public SlideTest, public ::testing::WithParamInterface<int> {};

TEST_P(SlideBeginTest, TheShowsValuesComingOneByOneRecordTheFirstSlideOnce) {
  const int name_after_ms = GetParam();
  add_pages("deck.pptx", {{1, "00:00:30", "00:00:05", "00000", "0", ""}, {2, "00:00:30", "00:00:05", "00000", "0", ""}});
  s.fake_desktop().add_window({.class_name = "PPTFrameClass", .title = "deck.pptx - PowerPoint"});
  frm->run.show_name.clear();
  set_dword(common::kVelmora, "clockopen", 1);
  frm->show();
  // The clock's first run, for its settings, has no show.
  for (int i = 0; i < 50 && !single.slide_watch_timer.enabled(); ++i) s.advance(10);
  ASSERT_TRUE(single.slide_watch_timer.enabled());
  report("deck.pptx", 1, 2);
  set_dword(common::kVelmora, "exitpptpd", 1);
  set_dword(common::kVelmora, "exitpagepd", 1);
  s.advance(name_after_ms);
  set_sz(common::kVelmora, "pptname", "deck.pptx");
  s.advance(4000);
  report("deck.pptx", 2, 2);
  s.advance(2000);
  for (const char* name : {"pptname", "exitpptpd", "exitpagepd"}) {
    common::reg_delete(s.registry(), common::kHkcu, common::kVelmora, name);
    s.advance(1000);
  }
  const auto rows = sums();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, 1);
  EXPECT_GE(seconds_of(rows[0].use_time), 3);
  EXPECT_EQ(rows[1].id, 2);
  EXPECT_GE(seconds_of(rows[1].use_time), 2);
}

INSTANTIATE_TEST_SUITE_P(NameAfterMs, SlideBeginTest, ::testing::Values(400, 1500));

TEST_F(SlideTest, HandModeSwitchesTheWatchOff) {
  set_dword(common::kVelmora, "handmode", 1);
  single.start_slide_watch();
  report("deck.pptx", 1, 3);
  s.advance(400);
  EXPECT_FALSE(single.slide_watch_timer.enabled());
  EXPECT_EQ(frm->run.page_no, 0);
}

TEST_F(SlideTest, ASequenceChainsAtItsSlideOrAtTheLastSlide) {
  auto& cur = frm->current_settings;
  cur.checkvalue = "01110000011011101111111110";
  cur.EndEvent = 3;
  cur.chain_slide() = 5;
  single.start_slide_watch();
  report("deck.pptx", 4, 9);
  s.advance(400);
  EXPECT_FALSE(frm->clock_end_timer.enabled());
  report("deck.pptx", 5, 9);
  s.advance(300);
  EXPECT_TRUE(frm->clock_end_timer.enabled());
  frm->clock_end_timer.set_enabled(false);
  report("deck.pptx", 4, 4);  // the last slide comes first
  s.advance(300);
  EXPECT_TRUE(frm->clock_end_timer.enabled());
  frm->clock_end_timer.set_enabled(false);
}

TEST_F(SlideTest, RecordingOffWritesNoRowAndShowsNothing) {
  set_dword(common::kVelmora, "Page_Record", 0);
  add_pages("deck.pptx", {{1, "00:00:10", "00:00:00", "00000", "0", ""}});
  single.start_slide_watch();
  report("deck.pptx", 1, 2);
  s.advance(1000);
  report("deck.pptx", 2, 2);
  s.advance(400);
  EXPECT_TRUE(sums().empty());
  EXPECT_TRUE(s.fake_message_boxes().calls().empty());
}

// Counts are rounded half to even; a count of a day or more keeps its row.
TEST_F(SlideTest, RecordedTimesRoundHalfToEvenAndCapAtADay) {
  const struct {
    const char* elapsed;
    const char* over;
    const char* use;
    const char* out;
  } cases[] = {{"4500", "0", "00:00:04", "00:00:00"},
               {"5500", "20000", "00:00:06", "00:00:20"},
               {"0", "90000000", "00:00:00", "23:59:59"}};
  for (const auto& c : cases) {
    single.Label4[0].set_caption("00:01:00");
    single.Label4[1].set_caption(c.elapsed);
    single.Label4[2].set_caption(c.over);
    single.Label4[3].set_caption("0");
    single.Label4[4].set_caption("deck.pptx");
    single.Label4[5].set_caption("7");
    single.save_page_sum();
    EXPECT_EQ(single.Label4[5].caption(), "0");
    single.save_page_sum();  // recorded once
  }
  const auto rows = sums();
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i].use_time, cases[i].use);
    EXPECT_EQ(rows[i].out_time, cases[i].out);
  }
}

// Each time base measures the slide from its start, across midnight too.
TEST_F(SlideTest, EveryTimeBaseCountsAcrossMidnight) {
  for (std::int16_t base : {0, 1, 2}) {
    SCOPED_TRACE(base);
    frm->run.time_source = base;
    s.vclock().set_local({2026, 3, 2, 23, 59, 58, 0, 1});
    single.slide_total_ms = 60000;
    single.end_action = "0";
    single.page_flags = "00001";
    single.slide_font = "Trebuchet MS";
    single.slide_size = 40;
    single.setup_timer_Timer();
    s.advance(4000);
    const std::int32_t counted = single.remaintime("Timer1");
    EXPECT_GE(counted, 3000);
    EXPECT_LE(counted, 5000);
    EXPECT_EQ(single.tick_timer.interval(), 200);
    EXPECT_EQ(single.remaintime("Timer3"), 0);
    single.stop_slide_timers();
  }
}

// A busy machine holds the end's tick back: the slide's use is still its
// time, and what came after the end is counted as overtime, in each time base.
TEST_F(SlideTest, AnEndTickHeldBackCountsTheDelayAsOvertime) {
  add_pages("deck.pptx", {{1, "00:00:03", "00:00:00", "00000", "0", ""}, {2, "00:00:30", "00:00:00", "00000", "0", ""}});
  for (std::int16_t base : {0, 1, 2}) {
    SCOPED_TRACE(base);
    frm->run.time_source = base;
    single.start_slide_watch();
    report("deck.pptx", 1, 2);
    // The tick before the end: 2.7 s of the 3 s counted.
    for (int i = 0; i < 1000 && std::stoll(single.Label4[1].caption()) < 2700; ++i) s.advance(10);
    ASSERT_GE(std::stoll(single.Label4[1].caption()), 2700);
    s.vclock().move(1500);  // the machine runs something else meanwhile
    s.advance(2000);
    EXPECT_TRUE(single.overtime_timer.enabled());
    report("deck.pptx", 2, 2);
    s.advance(600);
    const auto rows = sums();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().id, 1);
    EXPECT_EQ(rows.back().use_time, "00:00:03");
    // 2.7 + 1.5 + 2 s and some of the last 0.6 s: 3 to 4 s past the end.
    EXPECT_GE(seconds_of(rows.back().out_time), 3);
    EXPECT_LE(seconds_of(rows.back().out_time), 4);
    common::reg_delete(s.registry(), common::kHkcu, common::kVelmora, "exitpagepd");
    s.advance(600);
    set_dword(common::kVelmora, "exitpagepd", 1);
  }
}

TEST_F(SlideTest, TimeOfDaySlideShowsTheClockAndNeverSignals) {
  add_pages("deck.pptx", {{1, "00:00:02", "00:00:00", "00000", "3", ""}});
  single.start_slide_watch();
  report("deck.pptx", 1, 1);
  s.advance(5000);
  EXPECT_EQ(reg_text(common::kVelmora, "pagetime"), "");
  EXPECT_TRUE(single.overtime_timer.enabled());
  EXPECT_TRUE(on_screen());
}

}  // namespace
}  // namespace windows_test
