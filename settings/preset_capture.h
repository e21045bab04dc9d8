#pragma once
// Taking the clock settings that a settings page shows right now as a
// preset: the page's duration tests, then the first 22 values of the
// settings record from its controls. Nothing is stored here.

#include <cstdint>
#include <string>

#include "common/mod_Setting.h"
#include "platform/services/services.h"

namespace settings {

// The controls of a settings page that a preset is made of, as they stand:
// boxes by their text (and background colour where it counts), check boxes
// 0/1, option buttons chosen or not, lists by their index (-1: none).
struct PageValues {
  bool standard = true;  // Settings_Standard; false: Settings_Simple
  std::string Text2[8];  // 1-3 duration, 4-6 alarms, 7 jump page
  int Check2[5] = {};    // 1-4
  int Check1[8] = {};    // 1-7
  int Check3[9] = {};    // 0-8
  int Check4[6] = {};    // 1-5
  int Check5 = 0;        // hide time (standard page)
  bool Option1[5] = {};
  int Combo1 = -1, Combo2 = -1, Combo3 = -1, Combo5 = -1, Combo6 = -1, Combo7 = -1;
  std::string Combo4;    // font name
  std::string Text1[9];  // 2 second clock, 3 picture, 4 seconds shown, 5 background, 6 bar height
  std::int64_t Text1_5_BackColor = 0, Text1_7_BackColor = 0, Text1_8_BackColor = 0;
  std::string Text4[5];  // sounds
  std::string Text5[3];  // activity word, title, time-out text
};

enum class Capture {
  captured,  // the record holds the page's values
  refused,   // a duration test failed; its messages were shown
  failed,    // a box holds no number, or the duration is no time of day
};

Capture capture_page(platform::Services& s, const PageValues& page, common::ClockSettings& record);

}  // namespace settings
