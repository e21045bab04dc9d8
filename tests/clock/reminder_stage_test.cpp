// The reminder stage each countdown tick reaches, from the ticks' seconds
// left and elapsed time alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/reminder_stage.h"
#include "common/mod_Setting.h"

namespace tavrel {
namespace {

struct Tick {
  std::int64_t seconds_left;
  std::int64_t elapsed_ms;
};

struct StageCase {
  const char* name;
  std::vector<Tick> ticks;
  std::vector<int> stages;  // the stage each tick reaches (0: none)
};

// A 90 s countdown with reminders at 60, 30 and 5 s left.
const ReminderPoints kPoints{90, 60, 30, 5};

const StageCase kCases[] = {
    {"EachPointOnceThoughSeveralTicksFallInItsSecond",
     {{61, 29'901}, {60, 30'001}, {60, 30'101}, {60, 30'901}, {59, 31'001}},
     {0, 1, 0, 0, 0}},
    {"ATickHeldBackPastAPointsSecondGivesItLate",
     {{61, 29'901}, {58, 32'001}, {58, 32'101}},
     {0, 1, 0}},
    {"ATickHeldBackPastTwoPointsGivesTheLaterOne",
     {{62, 28'901}, {29, 61'950}},
     {0, 2}},
    {"TheStartIsNoReminder",
     {{91, 0}, {90, 900}},
     {0, 0}},
    {"ACountThatWentBackIsANewRunThatPassedNothing",
     {{70, 20'901}, {40, 1}},
     {0, 0}},
    {"ADropLargerThanTheTimeBetweenTicksIsANewRun",
     {{88, 2'001}, {20, 2'300}},
     {0, 0}},
};

class ReminderStageTest : public ::testing::TestWithParam<StageCase> {};

TEST_P(ReminderStageTest, ReachesEachStageOnce) {
  const StageCase& c = GetParam();
  common::ClockSettings settings = common::default_clock_settings();
  ReminderStages stages;
  std::vector<int> got;
  for (const Tick& t : c.ticks) got.push_back(stages.reached(settings, kPoints, t.seconds_left, t.elapsed_ms).stage);
  EXPECT_EQ(got, c.stages);
}

INSTANTIATE_TEST_SUITE_P(Ticks, ReminderStageTest, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace tavrel
