// The crystal and the progress face over whole runs: the count at every
// second, the reminders as the checkvalue flags ask, the blink, the
// overtime and the end action at time-out.

#include <map>
#include <set>
#include <utility>

#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/system/disk_writes.h"
#include "tests/clock/face_end_cases.h"
#include "tests/clock/face_fixture.h"
#include "tests/clock/preset_rows.h"

namespace face_test {
namespace {

using platform::sound::FakeSound;

using face_runs::EndCase;
using face_runs::file_of;
using face_runs::hms;

class FaceRunTest : public FaceFixture, public ::testing::WithParamInterface<Face> {
 protected:
  tavrel::FaceClock& f() { return face(GetParam()); }
  // The layer the blink hides: the digits or the bar.
  bool lit() {
    return GetParam() == Face::crystal ? crystal.Image2[0].visible() : progress.timeShowPercent.visible();
  }
  // The crystal row shows exactly the pictures of a "hh:mm:ss" text.
  void expect_row(const std::string& text) {
    if (GetParam() != Face::crystal) return;
    const std::size_t places[] = {0, 1, 3, 4, 6, 7};
    for (int slot = 0; slot < 6; ++slot) {
      const int d = text[places[slot]] - '0';
      ASSERT_EQ(crystal.Image2[slot].picture().image().cacheKey(),
                crystal.Image1[static_cast<std::size_t>(d)].image().cacheKey())
          << text << " slot " << slot;
    }
  }
};

// A countdown draws its next second 900 ms into the count: the first one
// too, not only once the ticks have found their steps.
TEST_P(FaceRunTest, TheFirstSecondIsDrawnOnTime) {
  start(GetParam());
  ASSERT_EQ(f().count_text, "00:20:00");
  s.advance(930 - 20);  // start() has let 20 ms pass
  EXPECT_EQ(f().count_text, "00:19:59");
}

// Twenty minutes with reminders at 60, 30 and 5 seconds (the last one
// looping the reminder tone): every whole second shows its count, each
// reminder fires once at its second with its blink, pop-up and sound.
TEST_P(FaceRunTest, TwentyMinutesShowEverySecondAndFireEachReminder) {
  auto& cur = frm->current_settings;
  cur.checkvalue = "11110100011011101111111110";  // keep reminding on
  cur.EndEvent = 0;
  start(GetParam());
  EXPECT_EQ(f().count_text, "00:20:00");
  ASSERT_FALSE(s.fake_sound().calls().empty());
  EXPECT_EQ(file_of(s.fake_sound().calls().front()), "start.wav");

  std::map<std::string, std::string> shown_at;  // sound -> count shown then
  std::size_t seen = s.fake_sound().calls().size();
  std::vector<int> popup_stages;
  std::int64_t now = 0;
  for (int k = 1; k < 1200; ++k) {
    const std::int64_t target = static_cast<std::int64_t>(k) * 1000 + 150;
    s.advance(target - now);
    now = target;
    ASSERT_EQ(f().count_text, hms(1200 - k)) << "at second " << k;
    expect_row(hms(1200 - k));
    const auto& calls = s.fake_sound().calls();
    for (; seen < calls.size(); ++seen) {
      const auto& c = calls[seen];
      if (c.op == FakeSound::Op::play_wav || c.op == FakeSound::Op::loop_wav) shown_at[file_of(c)] = f().count_text;
    }
    if (frm->popup_open_timer.enabled()) {
      popup_stages.push_back(std::stoi(f().alarm_label()));
      frm->popup_open_timer.set_enabled(false);
      // The reminder brings the face home and starts its blink.
      s.advance(50);
      now += 50;
      EXPECT_TRUE(f().blink_timer.enabled());
      EXPECT_TRUE(f().blink_flag);
      EXPECT_GE(f().left(), 0);
    }
  }
  EXPECT_EQ(shown_at["a1.wav"], "00:01:00");
  EXPECT_EQ(shown_at["a2.wav"], "00:00:30");
  EXPECT_EQ(shown_at["ding.wav"], "00:00:05");
  EXPECT_EQ(shown_at.count("a3.wav"), 0u);  // keep reminding loops the tone instead
  EXPECT_EQ(popup_stages, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(s.fake_sound().wav_looping());

  // Time-out: the tone stops, the time-out sound plays, the count goes on.
  s.advance(1200 * 1000 + 50 - now);
  EXPECT_FALSE(s.fake_sound().wav_looping());
  EXPECT_EQ(file_of(s.fake_sound().calls().back()), "end.wav");
  EXPECT_FALSE(f().tick_timer.enabled());
  EXPECT_FALSE(f().blink_timer.enabled());
  EXPECT_TRUE(lit());
  EXPECT_TRUE(f().overtime_timer.enabled());
  EXPECT_EQ(banner.stages, (std::vector<std::string>{"4"}));
  s.advance(3000);
  EXPECT_EQ(frm->run.count_phase, common::CountPhase::overtime);
  EXPECT_EQ(f().count_text, "00:00:03");
  s.advance(2000);
  EXPECT_EQ(f().count_text, "00:00:05");  // overtime counts on
}

struct FlagCase {
  const char* name;
  const char* checkvalue;
  bool comes_out;  // the face comes home and times its blink
  bool blinks;     // the blink toggles the face
  bool popup;
  bool sound;
};

class FaceFlagTest : public FaceFixture, public ::testing::WithParamInterface<std::tuple<Face, FlagCase>> {};

// The first reminder does exactly what its flags ask.
TEST_P(FaceFlagTest, ReminderFollowsItsFlags) {
  const Face which = std::get<0>(GetParam());
  const FlagCase& c = std::get<1>(GetParam());
  frm->current_settings.checkvalue = c.checkvalue;
  frm->current_settings.Time_all = *platform::convert::TimeValue::from_seconds(90);
  start(which);
  s.fake_sound().clear_calls();
  s.advance(30 * 1000 + 150);  // 60 s left
  EXPECT_EQ(frm->popup_open_timer.enabled(), c.popup);
  bool played = false;
  for (const auto& call : s.fake_sound().calls()) played |= call.op == FakeSound::Op::play_wav;
  EXPECT_EQ(played, c.sound);
  s.advance(100);
  EXPECT_EQ(face(which).blink_timer.enabled(), c.comes_out);
  EXPECT_EQ(face(which).blink_flag, c.blinks);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, FaceFlagTest,
    ::testing::Combine(
        ::testing::Values(Face::crystal, Face::progress),
        ::testing::Values(FlagCase{"all", "11110000011011101111111110", true, true, true, true},
                          FlagCase{"timing_off", "01110000011011101111111110", false, false, false, false},
                          FlagCase{"reminder_off", "10110000011011101111111110", false, false, false, false},
                          FlagCase{"no_blink", "11110000011001101111111110", true, false, true, true},
                          FlagCase{"no_window", "11110000011011100111111110", true, true, false, true},
                          FlagCase{"no_sound", "11110000011011101111101110", true, true, true, false})),
    [](const auto& param_info) {
      return face_name(std::get<0>(param_info.param)) + "_" + std::get<1>(param_info.param).name;
    });

// The blink alternates lit and dark at the face's own rate (the crystal's
// 200 ms, the progress bar's 250 ms) for its whole length, while the count
// ticks (and redraws) in between; the flip at a change of the second keeps
// a lit face lit, so a lit phase may last two steps.
TEST_P(FaceRunTest, BlinkAlternatesForItsWholeLength) {
  frm->current_settings.checkvalue = "11110000011011101111111110";
  frm->current_settings.Time_all = *platform::convert::TimeValue::from_seconds(90);
  start(GetParam());
  s.advance(29 * 1000);  // the first reminder comes at 60 s left
  ASSERT_FALSE(f().blink_timer.enabled());
  while (!f().blink_timer.enabled()) s.advance(1);
  const int period = GetParam() == Face::crystal ? 200 : 250;
  std::vector<std::pair<bool, int>> runs;  // (lit, length in ms)
  const std::string count_at_start = f().count_text;
  int guard = 0;
  while (f().blink_timer.enabled() && ++guard < 20000) {
    s.advance(1);
    if (runs.empty() || runs.back().first != lit()) {
      runs.emplace_back(lit(), 0);
    }
    ++runs.back().second;
  }
  // tellShowtime 3: 5 x 3 + 2 ticks, the last of which restores.
  // Lit from the start for at least half a tick, then dark and lit in turn
  // over the 15 ticks between; the last tick darkens and restores at once.
  ASSERT_GE(runs.size(), 3u);
  EXPECT_GE(runs.front().second, period / 2);
  int between = 0, dark_phases = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].first, i % 2 == 0) << "phase " << i;
    if (i == 0 || i + 1 == runs.size()) continue;
    between += runs[i].second;
    if (runs[i].first) {
      EXPECT_TRUE(runs[i].second == period || runs[i].second == 2 * period) << "lit phase " << i << ": " << runs[i].second;
    } else {
      EXPECT_EQ(runs[i].second, period) << "dark phase " << i;
      ++dark_phases;
    }
  }
  EXPECT_EQ(between, 15 * period);
  EXPECT_GE(dark_phases, 5);
  EXPECT_TRUE(lit());
  EXPECT_NE(f().count_text, count_at_start);  // the count went on meanwhile
}

// Keep reminding with a third reminder far above 6553 s: the blink count
// does not overflow and the face blinks until the time-out. The count's
// ticks in between are left out (as when the tick is held up), so only the
// blink runs through the long middle of the show; the other reminders come
// before the third, so none is passed meanwhile.
TEST_P(FaceRunTest, LongThirdReminderBlinksToTheEnd) {
  auto& cur = frm->current_settings;
  cur.checkvalue = "11110100011011101111111110";
  cur.Time_all = *platform::convert::TimeValue::from_seconds(7010);
  cur.Time_one = 7006;
  cur.Time_two = 7003;
  cur.Time_three = 7000;
  cur.EndEvent = 0;
  start(GetParam());
  s.advance(10 * 1000 + 200);
  ASSERT_TRUE(f().blink_timer.enabled());
  EXPECT_GE(f().blink_ticks, 7000 * 5 - 10);
  f().tick_timer.set_enabled(false);
  s.advance((7010 - 22) * 1000);
  f().tick_timer.set_enabled(true);
  s.advance(10 * 1000);
  EXPECT_EQ(f().count_text, "00:00:02");
  ASSERT_TRUE(f().blink_timer.enabled());
  bool dark = false, light = false;
  for (int i = 0; i < 100; ++i) {
    s.advance(10);
    (lit() ? light : dark) = true;
  }
  EXPECT_TRUE(dark && light);
  s.advance(3000);
  EXPECT_FALSE(f().blink_timer.enabled());
  EXPECT_TRUE(f().overtime_timer.enabled());
  EXPECT_TRUE(lit());
}

// A busy machine holds the time-out tick back 1.5 s: the talk's use is its
// time, and the overtime counts from the end itself.
TEST_P(FaceRunTest, AHeldBackTimeoutCountsTheDelayAsOvertime) {
  frm->current_settings.Time_all = *platform::convert::TimeValue::from_seconds(10);
  frm->current_settings.EndEvent = 0;
  start(GetParam());
  s.advance(9'700);
  ASSERT_TRUE(f().tick_timer.enabled());
  s.vclock().move(1'500);  // the machine runs something else meanwhile
  s.advance(300);
  ASSERT_FALSE(f().tick_timer.enabled());
  EXPECT_EQ(frm->run.count_base_ms, 10'000);
  s.advance(1'000);
  EXPECT_EQ(f().count_text, "00:00:02");
}

// The show ends while the clock counts on: the next overtime tick records
// the run, clears the show's values and parks the face.
TEST_P(FaceRunTest, ShowEndInOvertimeClosesTheRun) {
  auto& cur = frm->current_settings;
  cur.Time_all = *platform::convert::TimeValue::from_seconds(10);
  cur.EndEvent = 0;
  cur.checkvalue = "11110100011011101111111110";
  start(GetParam());
  s.advance(10 * 1000 + 50 + 4000);
  EXPECT_EQ(f().count_text, "00:00:04");
  frm->run.show_name.clear();
  s.advance(1000);
  EXPECT_FALSE(f().overtime_timer.enabled());
  EXPECT_LT(f().left(), -kScreenW * 15);
  EXPECT_GT(frm->run.over_base_ms, 3900);
  EXPECT_FALSE(common::ini_access(s, "readpart", common::kTimeData, "clocksite", "out_time", "").empty());
  EXPECT_FALSE(s.fake_sound().wav_looping());
}

// The presentation program quits right after a show that ended before its
// time-out (end action 2): the show poll finds the show gone and the clock
// told to close in one tick. The run ends before the program does, as the
// face's next tick would have ended it: the talk's record is kept and the
// remaining time it published last does not outlive it.
TEST_P(FaceRunTest, ClosingAtTheShowsEndKeepsTheRunsRecord) {
  face_runs::arrange_recorded_run(s, *frm, 2);
  start(GetParam());
  s.advance(5 * 1000 + 50);
  ASSERT_TRUE(f().tick_timer.enabled());
  ASSERT_FALSE(common::ini_access(s, "readpart", common::kTimeData, "time", "time", "").empty());
  // Neither exitpptpd nor clockopen is in the store any more.
  frm->show_poll_timer.on_timer();
  ASSERT_TRUE(frm->ended());
  EXPECT_EQ(face_runs::recorded_runs(s), 1u);
  EXPECT_EQ(common::ini_access(s, "readpart", common::kTimeData, "time", "time", ""), "");
  EXPECT_EQ(common::value_text(common::reg_read(s.registry(), common::kHkcu, common::kVelmora, "time")), "");
  EXPECT_FALSE(f().tick_timer.enabled());
}

// The face of the settings cannot draw (its pictures are missing or do not
// read): the glass face counts for the run instead, and one line names the
// files, however many runs start.
struct MissingPicturesCase {
  const char* name;
  std::vector<int> gone;        // pictures removed
  std::vector<int> broken;      // pictures that are no picture
  const char* named;            // what the line names
};

class MissingPicturesTest : public FaceFixture, public ::testing::WithParamInterface<MissingPicturesCase> {};

TEST_P(MissingPicturesTest, TheGlassFaceCountsAndOneLineNamesThem) {
  const MissingPicturesCase& c = GetParam();
  for (int i : c.gone) (void)s.files().remove(s.install_folder() / "crystal" / tavrel::time_crystal::picture_file(i));
  for (int i : c.broken) write_data("crystal", tavrel::time_crystal::picture_file(i), "not a picture");
  crystal.load_window();
  glass.load_window();
  frm->current_settings.Fontselect = "020080";
  for (int run = 0; run < 2; ++run) {
    frm->start_run("deck.pptx", tavrel::RunVariant::often);
    s.advance(2000);
    EXPECT_EQ(frm->run.active_face, common::FaceCode::glass);
    EXPECT_TRUE(glass.tick_timer.enabled());
    EXPECT_FALSE(crystal.tick_timer.enabled());
    EXPECT_EQ(glass.Label1[1].caption(), "00:19:58");
    // The glass face's place: on screen.
    EXPECT_GE(glass.left(), 0);
  }
  std::size_t lines = 0;
  for (const auto& line : s.fake_log().lines()) lines += line.text.find("cannot draw") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 1u);
  EXPECT_TRUE(s.fake_log().contains(c.named));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, MissingPicturesTest,
    ::testing::Values(MissingPicturesCase{"all_gone", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}, {},
                                          "crystal/0.png, crystal/1.png, crystal/2.png, crystal/3.png, "
                                          "crystal/4.png, crystal/5.png, crystal/6.png, crystal/7.png, "
                                          "crystal/8.png, crystal/9.png, crystal/left.png, crystal/colon.png, "
                                          "crystal/right.png)"},
                      MissingPicturesCase{"one_broken_one_gone", {12}, {5}, "(crystal/5.png, crystal/colon.png)"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(FaceFixture, ACrystalFaceWithItsPicturesCountsItself) {
  crystal.load_window();
  glass.load_window();
  frm->current_settings.Fontselect = "020080";
  frm->start_run("deck.pptx", tavrel::RunVariant::often);
  s.advance(2000);
  EXPECT_EQ(frm->run.active_face, common::FaceCode::crystal);
  EXPECT_TRUE(crystal.tick_timer.enabled());
  EXPECT_FALSE(s.fake_log().contains("cannot draw"));
}

// A run's start brings its face onto the screen itself: the speaker does
// not wait for the face's placing timer.
TEST_F(FaceFixture, ARunStartPutsItsFaceOnTheScreenAtOnce) {
  struct Case {
    const char* fontselect;
    common::FaceCode code;
    tavrel::ClockFace* face;
  };
  crystal.load_window();
  progress.load_window();
  glass.load_window();
  for (const Case& c : {Case{"020080", common::FaceCode::crystal, &crystal}, Case{"110081", common::FaceCode::glass, &glass},
                        Case{"320080", common::FaceCode::progress, &progress}}) {
    SCOPED_TRACE(c.fontselect);
    frm->current_settings.Fontselect = c.fontselect;
    frm->start_run("deck.pptx", tavrel::RunVariant::often);
    ASSERT_EQ(frm->run.active_face, c.code);
    EXPECT_GE(c.face->left(), 0);
    EXPECT_GE(c.face->top(), 0);
    EXPECT_LE(c.face->left() + c.face->width(), kScreenW * 15);
    EXPECT_LE(c.face->top() + c.face->height(), kScreenH * 15);
    s.advance(2000);
  }
}

// The session ends the clock (SIGTERM, SIGHUP) while it counts: the run
// ends as at its show's end (recorded, its values gone from the store) and
// one line tells its values; the clock's own clockopen goes with it.
class SessionEndTest : public FaceFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  void start_face(const std::string& name) {
    if (name == "glass") {
      start_glass();
    } else {
      start(name == "crystal" ? Face::crystal : Face::progress);
    }
  }
  // The run of "deck.pptx" on the clock that stored clockopen, counted 5 s.
  void count_five_seconds() {
    face_runs::arrange_recorded_run(s, *frm, 1);
    frm->run.run_file = "deck.pptx";
    common::reg_fallback_write(s.registry(), common::kVelmora, "clockopen", std::string("True"), common::REG_SZ);
    start_face(GetParam());
    s.advance(5 * 1000 + 50);
  }
  void expect_run_ended_and_told(std::string_view pause_time = "00:00:00") {
    ASSERT_TRUE(frm->ended());
    EXPECT_EQ(face_runs::recorded_runs(s), 1u);
    EXPECT_TRUE(s.fake_log().contains("\"deck.pptx\" ends with the clock: set_time=00:00:10 use_time=00:00:05 "
                                      "out_time=00:00:00 pause_time=" + std::string(pause_time) + " (recorded)"));
    for (const char* name : {"time", "clockopen", "pptname"}) {
      EXPECT_EQ(common::value_text(common::reg_read(s.registry(), common::kHkcu, common::kVelmora, name)), "")
          << name;
    }
    EXPECT_EQ(common::ini_access(s, "readpart", common::kTimeData, "time", "time", ""), "");
  }
};

TEST_P(SessionEndTest, ARunUnderWayIsRecordedAndTold) {
  count_five_seconds();
  ASSERT_FALSE(common::ini_access(s, "readpart", common::kTimeData, "time", "time", "").empty());
  frm->end_now();
  expect_run_ended_and_told();
}

// A run paused when the signal comes is under way all the same: it is
// recorded with its pause, told, and its values go.
TEST_P(SessionEndTest, APausedRunIsRecordedAndToldWithItsPause) {
  count_five_seconds();
  frm->menu_pause_Click();
  ASSERT_TRUE(frm->run.paused());
  s.advance(2000);
  frm->end_now();
  expect_run_ended_and_told("00:00:02");
}

// The signal is taken up from the event pump inside the count's own tick:
// the tick ends the run when it resumes, and the program right after.
TEST_P(SessionEndTest, FromInsideTheTickTheRunIsRecordedOnce) {
  face_runs::arrange_recorded_run(s, *frm, 1);
  frm->run.run_file = "deck.pptx";
  start_face(GetParam());
  s.advance(5 * 1000 - 200);
  platform::forms::Timer& tick = GetParam() == "glass"     ? glass.tick_timer
                                 : GetParam() == "crystal" ? crystal.tick_timer
                                                           : progress.tick_timer;
  face_runs::poll_inside_next_tick(s, tick, [this] { frm->end_now(); });
  s.advance(300);
  expect_run_ended_and_told();
}

INSTANTIATE_TEST_SUITE_P(Faces, SessionEndTest, ::testing::Values("crystal", "progress", "glass"));

// The crystal face pumps events inside its overtime tick, and the closing
// poll can run from there: the tick ends the run once when it resumes, and
// the next poll closes the program.
TEST_F(FaceFixture, CrystalClosingFromInsideTheOvertimeTickRecordsTheRunOnce) {
  face_runs::arrange_recorded_run(s, *frm, 0);
  start(Face::crystal);
  s.advance(10 * 1000 + 50 + 2000);
  ASSERT_TRUE(crystal.overtime_timer.enabled());
  face_runs::close_from_inside_tick(s, *frm, crystal.overtime_timer);
}

// The remaining time reaches the add-in every even second and every tick
// of the last ten.
TEST_P(FaceRunTest, PublishesEvenSecondsAndTheLastTen) {
  frm->current_settings.Time_all = *platform::convert::TimeValue::from_seconds(20);
  frm->current_settings.EndEvent = 0;
  start(GetParam());
  auto published = [&] { return common::ini_access(s, "readpart", common::kTimeData, "time", "time", ""); };
  // The ticks land 1 ms after each tenth of a second of the count.
  s.advance(1000);  // 19.999 s: odd second above ten, not written
  EXPECT_EQ(published(), "20099");  // the last tick of second 20
  s.advance(1000);  // 18.999 s
  EXPECT_EQ(published(), "18999");
  s.advance(9000);  // 9.999 s: every tick from here
  EXPECT_EQ(published(), "9999");
  EXPECT_EQ(common::value_text(common::reg_read(s.registry(), common::kHkcu, common::kVelmora, "time")), "9999");
}

// A face kept out of sight comes out for a reminder and goes away again
// when its blink has ended. (The progress face starts where its set-up put
// it; only the crystal face starts parked.)
TEST_P(FaceRunTest, HiddenFaceComesOutForTheReminderOnly) {
  frm->current_settings.checkvalue = "11110000111011101111111110";  // digit 9: keep it hidden
  frm->current_settings.Time_all = *platform::convert::TimeValue::from_seconds(90);
  start(GetParam());
  s.advance(1000);
  EXPECT_FALSE(f().stay_shown);
  if (GetParam() == Face::crystal) {
    EXPECT_LT(f().top(), 0);
  }
  s.advance(29 * 1000 + 300);
  EXPECT_GE(f().top(), 0);  // out for the reminder
  s.advance(5000);
  EXPECT_FALSE(f().blink_timer.enabled());
  EXPECT_LT(f().top(), 0);
  EXPECT_FALSE(f().place_timer.enabled());
}

INSTANTIATE_TEST_SUITE_P(Faces, FaceRunTest, ::testing::Values(Face::crystal, Face::progress),
                         [](const auto& param_info) { return face_name(param_info.param); });

// Every face a reminder blinks.
enum class Blinking { glass, crystal, progress };

std::string blinking_name(Blinking b) {
  switch (b) {
    case Blinking::glass:
      return "glass";
    case Blinking::crystal:
      return "crystal";
    case Blinking::progress:
      return "progress";
  }
  return "";
}

// A run on any of the faces.
class EveryFaceTest : public FaceFixture, public ::testing::WithParamInterface<Blinking> {
 protected:
  // Calls fn with the window of the face under test.
  template <class Fn>
  void with_face(Fn fn) {
    if (GetParam() == Blinking::glass) {
      fn(glass);
    } else {
      fn(face(GetParam() == Blinking::crystal ? Face::crystal : Face::progress));
    }
  }
  void start_face() {
    switch (GetParam()) {
      case Blinking::glass:
        start_glass();
        break;
      case Blinking::crystal:
        start(Face::crystal);
        break;
      case Blinking::progress:
        start(Face::progress);
        break;
    }
  }
};

class BlinkSecondsTest : public EveryFaceTest {
 protected:
  bool blinking() {
    return GetParam() == Blinking::glass ? glass.blink_timer.enabled()
                                         : face(GetParam() == Blinking::crystal ? Face::crystal : Face::progress)
                                               .blink_timer.enabled();
  }
  // The face shows `count` to the eye: its count is that, and it is lit
  // (the digits, or the bar drawn for that count, not in a dark half).
  bool shows(const std::string& count) {
    switch (GetParam()) {
      case Blinking::glass:
        return glass.Picture1.visible() && glass.Picture2.visible() && glass.Label1[1].caption() == count;
      case Blinking::crystal:
        return crystal.Image2[0].visible() && crystal.count_text == count;
      case Blinking::progress:
        return progress.timeShowPercent.visible() && progress.count_text == count;
    }
    return false;
  }
  // After how many ms (looked at every 5 ms) the face shows `count`; -1
  // when not within `ms`.
  int ms_until_shown(const std::string& count, int ms) {
    for (int t = 0; t <= ms; t += 5) {
      if (shows(count)) return t;
      s.advance(5);
    }
    return -1;
  }
  // For how many ms (looked at every 5 ms, up to `ms`) the face goes on
  // showing `count`.
  int ms_kept_shown(const std::string& count, int ms) {
    int t = 0;
    for (; t < ms && shows(count); t += 5) s.advance(5);
    return t;
  }
};

// While a reminder blinks, half of its phases are dark: a second whose
// count changes in one is only seen when the face lights again. The flips
// keep their place just after the changes, so that every second of the
// blink is drawn within 40 ms of its change, on each stage: the display has
// the rest of a tenth of a second to show it. Five flips a second would
// darken every other second just after it is drawn, a glimpse the eye does
// not read: each second stays lit for most of a step once it shows.
TEST_P(BlinkSecondsTest, EverySecondOfAReminderBlinkIsSeenSoonAfterItChanges) {
  auto& cur = frm->current_settings;
  set_reg("second_screen", 1);  // the stages show in the banner
  cur.Time_all = *platform::convert::TimeValue::from_seconds(90);
  cur.checkvalue = "11110000011011101111111110";
  cur.tellShowtime = 3;
  cur.EndEvent = 0;
  start_face();
  ASSERT_EQ(frm->run.time_source, 0);
  const std::int64_t count_start = frm->run.segment_start - frm->run.count_base_ms;
  const auto advance_to = [&](std::int64_t count_ms) { s.advance(count_start + count_ms - s.vclock().monotonic_ms()); };
  // Each stage's tick comes when the count reaches its second (60, 30 and
  // 5 s left); its blink runs about three seconds from there.
  struct Stage {
    std::int64_t reached_ms;
    int seconds_left;
  };
  for (const Stage& stage : {Stage{30'000, 60}, Stage{60'000, 30}, Stage{85'000, 5}}) {
    for (int k = 0; k < 4; ++k) {
      const int shown = stage.seconds_left - 1 - k;
      SCOPED_TRACE(shown);
      // Where the drawn second changes: 900 ms past a whole second.
      advance_to(stage.reached_ms + 900 + k * 1000);
      ASSERT_NE(ms_until_shown(hms(shown), 40), -1) << "not drawn within 40 ms of its change";
      EXPECT_GE(ms_kept_shown(hms(shown), 150), 150) << "darkened soon after it was drawn";
      if (k == 1) {
        EXPECT_TRUE(blinking()) << "the blink is over too soon to tell";
      }
    }
  }
}

// A reminder's blink that starts as the time runs out: the time-out's tick
// falls due while the blink's start pumps events and ends the run there.
// The ended run stays ended: no later tick counts it on or records it again,
// on a writable disk (one row) as on a full one (given up once, at the end).
class BlinkAtTimeOutTest : public BlinkSecondsTest {
 protected:
  void time_out_as_blink_starts() {
    face_runs::arrange_recorded_run(s, *frm, 1);
    start_face();
    with_face([this](auto& f) { time_out_as_blink_starts(f); });
  }
  template <class F>
  void time_out_as_blink_starts(F& f) {
    bool armed = true;
    f.tick_timer.on_timer = [&, tick = f.tick_timer.on_timer] {
      // The time-out's tick: the 10 s and the last 900 ms of grace are counted.
      const std::int64_t elapsed = frm->run.count_base_ms + s.clock().monotonic_ms() - frm->run.segment_start;
      if (!armed || elapsed <= 10 * 1000 - 100) {
        tick();
        return;
      }
      armed = false;
      f.place_state = tavrel::PlaceState::start_blink;
      face_runs::poll_inside_next_tick(s, f.place_timer, tick);
      f.place_timer.fire_now();
    };
    s.advance(10 * 1000 + 50);
    ASSERT_FALSE(armed) << "the time never ran out";
    s.advance(3000);
    EXPECT_FALSE(f.tick_timer.enabled());
    EXPECT_FALSE(f.blink_timer.enabled());
  }
  std::size_t given_up_lines() {
    std::size_t n = 0;
    for (const auto& line : s.fake_log().lines()) n += line.text.find("given up") != std::string::npos ? 1 : 0;
    return n;
  }
};

TEST_P(BlinkAtTimeOutTest, RecordsTheRunOnce) {
  time_out_as_blink_starts();
  EXPECT_EQ(face_runs::recorded_runs(s), 1u);
}

TEST_P(BlinkAtTimeOutTest, OnAFullDiskGivesTheRunUpOnce) {
  clock_test::exec(s, "create trigger full before insert on timesum begin"
                      " select raise(abort, 'database or disk is full'); end");
  time_out_as_blink_starts();
  frm->end_now();
  EXPECT_EQ(face_runs::recorded_runs(s), 0u);
  EXPECT_EQ(given_up_lines(), 1u);
}

// The window thread that counts never waits for the disk: no file is
// replaced, no store change written and no file opened or closed by it from
// the first tick to the last, through the reminders, the last ten seconds
// and the add-in's request to show the face again; and yet every value it
// publishes reaches the add-in's places, written beside it, and the request
// is honoured and taken from both places.
class CountingWindowThreadTest : public EveryFaceTest {
 protected:
  // The next `n` ticks of the face under test come late, by 1 to 5 ms in
  // turn, as on a busy machine: the faces look for the request at a count of
  // whole five milliseconds, which ticks on time never read. (A look while
  // the remaining time is written leaves the file's request for a later
  // one: the looks go on through an odd second.)
  void make_ticks_late(int n) {
    late_ticks = n;
    late_ms = 0;
    with_face([this](auto& f) {
      f.tick_timer.on_timer = [this, tick = f.tick_timer.on_timer] {
        if (late_ticks > 0) {
          --late_ticks;
          s.vclock().move(late_ms++ % 5 + 1);
        }
        tick();
      };
    });
  }
  int late_ticks = 0;
  int late_ms = 0;
};

TEST_P(CountingWindowThreadTest, WritesNothingToTheDiskWhileItCounts) {
  auto& cur = frm->current_settings;
  cur.Time_all = *platform::convert::TimeValue::from_seconds(40);
  cur.Time_one = 30;
  cur.Time_two = 20;
  cur.Time_three = 5;
  cur.checkvalue = "11110000011011101111111110";  // blink, pop-up and sound at every reminder
  cur.EndEvent = 0;
  start_face();
  const auto disk_uses = [] {
    return std::pair(platform::system::disk_writes_on_this_thread(), platform::system::file_uses_on_this_thread());
  };
  const auto published = [&] { return common::ini_access(s, "readpart", common::kTimeData, "time", "time", ""); };
  std::set<std::string> seen;
  // Into the last second before time-out, looked at every tenth of a second.
  for (int t = 100; t <= 39'500; t += 100) {
    if (t == 12'000) {
      // The face hidden by hand, and the add-in's button asking for it.
      frm->hidetimes_Click();
      ASSERT_EQ(frm->hidetimes.caption(), common::kShowClockCaption);
      common::ini_access(s, "write", common::kTimeData, "timer", "timershow", "True");
      common::reg_fallback_write(s, common::kVelmora, "timershow", std::string("True"), common::REG_SZ);
      make_ticks_late(30);
    }
    const auto before = disk_uses();
    s.advance(100);
    const auto after = disk_uses();
    ASSERT_EQ(after.first, before.first) << "changes written in the 100 ms up to " << t << " ms of the count";
    ASSERT_EQ(after.second, before.second) << "files opened or closed in the 100 ms up to " << t << " ms of the count";
    seen.insert(published());
  }
  ASSERT_FALSE(published().empty());
  EXPECT_EQ(common::value_text(common::reg_read(s.registry(), common::kHkcu, common::kVelmora, "time")), published());
  // Every even second and every tick of the last ten came through.
  EXPECT_GT(seen.size(), 50u);
  EXPECT_EQ(frm->run.face_hidden, common::kHideClockCaption);
  EXPECT_EQ(common::ini_access(s, "readpart", common::kTimeData, "timer", "timershow", "<none>"), "<none>");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      common::reg_read(s.registry(), common::kHkcu, common::kVelmora, "timershow")));
}

// The run's start replaces no file on the window thread either: what an
// earlier run left in TimeData.db is cleared beside it, before the first
// remaining time of the new run, which is there after it.
TEST_P(CountingWindowThreadTest, ReplacesNoFileAsItsRunStarts) {
  common::ini_access(s, "write", common::kTimeData, "pagetime", "pagetime", "True");
  common::ini_access(s, "write", common::kTimeData, "RIRorividez", "secondclockstart", "True");
  common::ini_access(s, "write", common::kTimeData, "time", "time", "1234");
  crystal.load_window();
  progress.load_window();
  glass.load_window();
  frm->current_settings.Fontselect = GetParam() == Blinking::glass     ? "110081"
                                     : GetParam() == Blinking::crystal ? "020080"
                                                                       : "320080";
  const auto replaced = platform::system::file_replacements_on_this_thread();
  frm->start_run("deck.pptx", tavrel::RunVariant::often);
  s.advance(2500);
  EXPECT_EQ(platform::system::file_replacements_on_this_thread(), replaced);
  const auto in_file = [&](const char* section, const char* key) {
    return common::ini_access(s, "readpart", common::kTimeData, section, key, "<none>");
  };
  EXPECT_EQ(in_file("pagetime", "pagetime"), "<none>");
  EXPECT_EQ(in_file("RIRorividez", "secondclockstart"), "<none>");
  const std::string published = in_file("time", "time");
  EXPECT_NE(published, "1234");
  EXPECT_NE(published, "<none>");
}

INSTANTIATE_TEST_SUITE_P(Faces, CountingWindowThreadTest,
                         ::testing::Values(Blinking::glass, Blinking::crystal, Blinking::progress),
                         [](const auto& param_info) { return blinking_name(param_info.param); });

INSTANTIATE_TEST_SUITE_P(Faces, BlinkAtTimeOutTest,
                         ::testing::Values(Blinking::glass, Blinking::crystal, Blinking::progress),
                         [](const auto& param_info) { return blinking_name(param_info.param); });

INSTANTIATE_TEST_SUITE_P(Faces, BlinkSecondsTest,
                         ::testing::Values(Blinking::glass, Blinking::crystal, Blinking::progress),
                         [](const auto& param_info) { return blinking_name(param_info.param); });

class FaceEndTest : public FaceFixture, public ::testing::WithParamInterface<std::tuple<Face, EndCase>> {};

TEST_P(FaceEndTest, TimeOutActsByEndEvent) {
  const Face which = std::get<0>(GetParam());
  const EndCase& c = std::get<1>(GetParam());
  face_runs::arrange_end(c, s, *frm);
  start(which);
  s.advance(10 * 1000 + 50);
  face_runs::expect_end(c, s, *frm, face(which), times_up.shown, kScreenW);
}

INSTANTIATE_TEST_SUITE_P(
    EndEvents, FaceEndTest,
    ::testing::Combine(
        ::testing::Values(Face::crystal, Face::progress),
        ::testing::ValuesIn(face_runs::kEndCases)),
    [](const auto& param_info) {
      return face_name(std::get<0>(param_info.param)) + "_" + std::get<1>(param_info.param).name;
    });

}  // namespace
}  // namespace face_test
