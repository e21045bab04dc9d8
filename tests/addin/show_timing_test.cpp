// Slide-show begin and end on each host path: the values published for the
// clock and their order, the k rule of the end, meeting mode, the
// presentation list with the time limit off, and the timers switched.

#include "addin/fun_ml.h"
#include "addin/show_timing.h"
#include "addin_fixture.h"
#include "common/iniset.h"
#include "addin/AutoPPT.h"

namespace addin_test {
namespace {

// Timer1..Timer8 after a timed begin, and after an end with k = 0.
constexpr const char* kTimedBegin = "10000100";

struct PathCase {
  const char* label;
  HostPath path;
  const char* version;
};

class Show : public AddinTest, public ::testing::WithParamInterface<PathCase> {
 protected:
  void SetUp() override {
    add_program("tavrel");
    connect(GetParam().path, GetParam().version);
    set("checkvalue", std::string("11110000011011101111111110"));
    log().clear();
  }
};

TEST_P(Show, TimedBeginPublishesTheShowWithPptnameLast) {
  auto& doc = open("talk.pptx", 5);
  doc.Run();
  host->app().go_to(*doc.show(), 1);
  const std::vector<std::string> expected{"set handname=talk.pptx", "set currentppt=talk.pptx", "set currentpage=1",
                                          "set currentcount=5",     "set exitpptpd=1",          "set exitpagepd=1",
                                          "set pptvision=9.4",      "set pptname=talk.pptx"};
  EXPECT_EQ(log(), expected);
  EXPECT_EQ(form().countdown_total, "");
  EXPECT_EQ(form().seen_page, "0");
  // Timer7 goes off with a timed show; the WPS 9 event switched its poll off.
  EXPECT_EQ(timers(), kTimedBegin);
  // The clock was started at connection and again at the begin (it holds no
  // lock here).
  EXPECT_EQ(started(), (std::vector<std::string>{"tavrel", "tavrel"}));
}

TEST_P(Show, EndDeletesTheRunValuesWhenNoOtherShowRuns) {
  auto& doc = open();
  doc.Run();
  set("timershow", std::string("True"));
  set("time", std::string("00:01:00"));
  set("meetname", std::string("old"));
  log().clear();
  host->app().end_show(*doc.show());
  EXPECT_EQ(text("handname"), "1");
  for (auto name : {"exitpptpd", "exitpagepd", "pptname", "timershow", "time", "meetname"}) {
    EXPECT_FALSE(text(name)) << name;
  }
  // Timer3 cleans up after the show.
  EXPECT_EQ(timers().substr(0, 6), "001000");
  EXPECT_EQ(form().countdown_total, "");
}

TEST_P(Show, EndOfOneOfTwoShowsOnlyWritesHandname) {
  auto& a = open("a.pptx");
  auto& b = open("b.pptx");
  a.Run();
  b.Run();
  // The second show while one runs publishes the slide values only.
  EXPECT_EQ(text("handname"), "b.pptx");
  EXPECT_EQ(text("pptname"), "a.pptx");
  log().clear();
  host->app().end_show(*b.show());
  // meeting is not stored, so the group runs again through the API.
  ASSERT_FALSE(log().empty());
  for (const auto& line : log()) EXPECT_EQ(line, "set handname=1");
  EXPECT_EQ(text("pptname"), "a.pptx");
  host->app().end_show(*a.show());
  EXPECT_FALSE(text("pptname"));
  EXPECT_FALSE(text("exitpagepd"));
}

TEST_P(Show, EndWithQuitAtTimeOutStartsQuitHostOnlyOutsideMeetingMode) {
  auto& doc = open();
  doc.Run();
  m->settings.EndEvent = 2;
  m->settings.checkvalue = "1";
  host->app().end_show(*doc.show());
  EXPECT_TRUE(form().Timer4.enabled());

  form().Timer4.set_enabled(false);
  set("meeting", 1);
  auto& other = open("b.pptx");
  other.Run();  // the meeting's first show: followed, not timed
  m->settings.EndEvent = 2;
  m->settings.checkvalue = "1";
  host->app().end_show(*other.show());
  EXPECT_FALSE(form().Timer4.enabled());
}

TEST_P(Show, UntimedShowIsPublishedWithDefaultsAndSlideTracking) {
  set("checkvalue", std::string("01110000011011101111111110"));
  form().Timer3.set_enabled(true);  // the previous show's clean-up still running
  auto& doc = open("plain.pptx");
  doc.Run();
  EXPECT_EQ(text("pptname"), "plain.pptx");
  EXPECT_EQ(m->settings.EndEvent, 0);
  EXPECT_EQ(m->settings.Time_all, 155);
  EXPECT_EQ(m->settings.checkvalue, "11110000011011101111111110");
  // Timer7 keeps its state: on by design on the WPS 9 form.
  EXPECT_EQ(timers(), GetParam().path == HostPath::wps9 ? "00000110" : "00000100");
  EXPECT_FALSE(text("pptvision"));  // no version check without timing
}

TEST_P(Show, APresentationInTheListIsTimedWithTheTimeLimitOff) {
  set("checkvalue", std::string("01110000011011101111111110"));
  write_ini("flieall", "file", "other.pptx,Q3, final.pptx,special.pptx");
  auto& doc = open("special.pptx");
  doc.Run();
  EXPECT_EQ(timers(), kTimedBegin);
  host->app().end_show(*doc.show());

  // "Q3, final.pptx" holds a comma: it is found as a run of elements.
  auto& comma = open("Q3, final.pptx");
  comma.Run();
  EXPECT_EQ(timers(), kTimedBegin);
  host->app().end_show(*comma.show());

  auto& unlisted = open("Special.pptx");
  unlisted.Run();
  EXPECT_FALSE(form().Timer1.enabled());
  EXPECT_TRUE(form().Timer6.enabled());
}

TEST_P(Show, MeetingModeFollowsTheFirstShowAndTimesTheSecond) {
  set("meeting", 1);
  auto& deck = open("meeting.pptx");
  auto& talk = open("talk.pptx");
  auto& third = open("third.pptx");
  host->app().activate(deck);
  deck.Run();
  EXPECT_EQ(text("meetname"), "meeting.pptx");
  EXPECT_FALSE(text("pptname"));
  EXPECT_EQ(form().meeting_page, "0");
  EXPECT_TRUE(form().Timer7.enabled());

  host->app().activate(talk);
  talk.Run();
  EXPECT_EQ(text("pptname"), "talk.pptx");
  EXPECT_FALSE(form().Timer7.enabled());
  EXPECT_TRUE(form().Timer1.enabled());

  // A third show only stops the meeting watch.
  form().Timer7.set_enabled(true);
  host->app().activate(third);
  log().clear();
  third.Run();
  EXPECT_FALSE(form().Timer7.enabled());
  EXPECT_EQ(std::count(log().begin(), log().end(), "set pptname=third.pptx"), 0);
  host->app().end_show(*third.show());

  // The talk ends while the meeting's show goes on.
  form().meeting_page = "4";
  host->app().end_show(*talk.show());
  EXPECT_EQ(text("exitpagepd"), "1");
  EXPECT_EQ(text("meetname"), "meeting.pptx");
  EXPECT_FALSE(text("pptname"));
  EXPECT_FALSE(text("exitpptpd"));
  EXPECT_EQ(form().meeting_page, "0");
  EXPECT_FALSE(form().Timer6.enabled());
  EXPECT_TRUE(form().Timer7.enabled());

  // The meeting ends: everything goes.
  host->app().end_show(*deck.show());
  EXPECT_FALSE(form().Timer7.enabled());
  EXPECT_FALSE(text("exitpagepd"));
  EXPECT_FALSE(text("meetname"));
}

TEST_P(Show, ANewerSettingsVersionStopsTheTimedShowBeforePptname) {
  set("pptvision", std::string("9.5"));
  auto& doc = open();
  doc.Run();
  ASSERT_EQ(s.fake_message_boxes().calls().size(), 1u);
  EXPECT_EQ(s.fake_message_boxes().calls()[0].text, "请使用最新版本");
  EXPECT_FALSE(text("pptname"));
  EXPECT_EQ(text("exitpptpd"), "1");
  EXPECT_FALSE(form().Timer1.enabled());
}

TEST_P(Show, ARunningClockIsNotStartedAgain) {
  s.fake_locks().set_running("tavrel", true);
  s.fake_launcher().starts.clear();
  open().Run();
  EXPECT_TRUE(started().empty());
}

// The one clock times one show: a begin while another presentation program
// still reports its show takes the clock from that show's run, and says so;
// a show of this host ended and begun again does not.
TEST_P(Show, ABeginOverAnotherProgramsShowIsLogged) {
  auto& doc = open("b.pptx");
  doc.Run();
  host->app().end_show(*doc.show());
  doc.Run();
  EXPECT_FALSE(s.fake_log().contains("begins while another presentation program shows"));
  host->app().end_show(*doc.show());

  set("exitpptpd", 1);
  set("handname", std::string("a.pptx"));
  doc.Run();
  EXPECT_TRUE(s.fake_log().contains(
      "the show of \"b.pptx\" begins while another presentation program shows \"a.pptx\": the one clock ends that "
      "show's run and times this show"));
}

INSTANTIATE_TEST_SUITE_P(Paths, Show,
                         ::testing::Values(PathCase{"PowerPoint16", HostPath::powerpoint, "16.0"},
                                           PathCase{"PowerPoint11", HostPath::powerpoint, "11.0"},
                                           PathCase{"WPS9", HostPath::wps9, "12.0"},
                                           PathCase{"WPS8", HostPath::wps8, ""}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

// ---- the WPS 9 window-count poll ----

class Wps9Poll : public AddinTest {
 protected:
  void SetUp() override {
    add_program("tavrel");
    connect(HostPath::wps9, "12.0");
    // The host raises no events until its first show: drop the sink.
    m->wpsv9.reset();
  }
};

TEST_F(Wps9Poll, TheWindowCountStandsInForTheEvents) {
  set("checkvalue", std::string("11110000011011101111111110"));
  auto& doc = open();
  doc.Run();
  EXPECT_FALSE(text("handname"));
  s.advance(200);
  EXPECT_EQ(text("handname"), "talk.pptx");
  EXPECT_EQ(text("pptname"), "talk.pptx");
  EXPECT_EQ(form().show_count, "1");
  EXPECT_TRUE(form().Timer8.enabled());
  host->app().end_show(*doc.show());
  s.advance(200);
  EXPECT_EQ(text("handname"), "1");
  EXPECT_FALSE(text("pptname"));
  EXPECT_TRUE(form().Timer8.enabled());
}

TEST_F(Wps9Poll, AnUntimedShowIsNotGivenPptname) {
  set("checkvalue", std::string("0"));
  open().Run();
  s.advance(200);
  EXPECT_EQ(text("exitpptpd"), "1");
  EXPECT_FALSE(text("pptname"));
  EXPECT_TRUE(form().Timer6.enabled());
}

TEST_F(Wps9Poll, MeetnameIsWrittenAndReadBack) {
  set("meeting", 1);
  open("deck.pptx").Run();
  s.advance(200);
  EXPECT_EQ(text("meetname"), "deck.pptx");
}

TEST_F(AddinTest, Wps9EventCopiesOnANonWpsApplicationOnlyStopThePoll) {
  office::HostConfig config{HostPath::wps9, "12.0", "/opt/Office"};
  host = std::make_unique<office::MemoryHost>(config, &running);
  path = HostPath::wps9;
  m->host_app_v9 = &host->app();
  auto& f = m->Frm_tixing_V9();
  auto& doc = open();
  doc.Run();
  quorin::show_begin_timing(*m, quorin::ShowCopy::wps9_event, &host->app(), f, nullptr);
  EXPECT_FALSE(f.Timer8.enabled());
  EXPECT_FALSE(text("handname"));
  f.Timer8.set_enabled(true);
  quorin::show_end_timing(*m, quorin::ShowCopy::wps9_poll, &host->app(), f);
  EXPECT_FALSE(f.Timer8.enabled());
  EXPECT_FALSE(text("handname"));
}

// ---- the presentation list ----

struct ListCase {
  const char* stored;
  const char* op;
  const char* name;
  bool result;
  const char* after;  // the stored text afterwards
};

class PptList : public AddinTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(PptList, ReadsWritesAndRemoves) {
  const auto& c = GetParam();
  write_ini("flieall", "file", c.stored);
  EXPECT_EQ(quorin::ppt_list(*m, c.op, c.name), c.result);
  EXPECT_EQ(common::ini_access(s.profile(), "readpart", s.install_file("TimeData.db"), "flieall", "file", ""), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PptList,
    ::testing::Values(ListCase{"", "read", "a.pptx", false, ""},
                      ListCase{"a.pptx,b.pptx", "read", "b.pptx", true, "a.pptx,b.pptx"},
                      ListCase{"a.pptx,B.pptx", "read", "b.pptx", false, "a.pptx,B.pptx"},
                      ListCase{"a.pptx, b.pptx", "read", "b.pptx", false, "a.pptx, b.pptx"},
                      ListCase{"  a.pptx,b.pptx  ", "read", "b.pptx", true, "a.pptx,b.pptx"},
                      ListCase{"x.pptx,Q3, final.pptx", "read", "Q3, final.pptx", true, "x.pptx,Q3, final.pptx"},
                      ListCase{"Q3, x.pptx", "read", "Q3, final.pptx", false, "Q3, x.pptx"},
                      ListCase{"a.pptx", "write", "b.pptx", false, "a.pptx,b.pptx"},
                      ListCase{"", "write", "b.pptx", false, "b.pptx"},
                      ListCase{"a,b,c", "del", "b", false, "a,c"},
                      ListCase{"b", "del", "b", false, ""},
                      ListCase{"a,b", "other", "b", false, "a,b"}));

}  // namespace
}  // namespace addin_test
