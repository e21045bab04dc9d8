/*
 * Sets up a glass face run that tests can step through by hand. SetUp wires the face, the
 * recorders and the controller together, fills in the run state and settings, and loads the
 * window. A test then adjusts the settings, calls start() and advances the virtual clock, reading
 * results from the face, the fake services and the recorders' counters.
 */
#pragma once
// A primary glass face attached to a real controller on fake services and
// virtual time, with a recording banner and time's-up message.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "clock/Frmclock.h"
#include "clock/time_glass.h"
#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"

namespace glass_test {

struct RecordingBanner : tavrel::Banner, tavrel::StageBanner {
  std::vector<std::string> stages;
  int stops = 0;
  std::int32_t l = 0, t = 0;
  void load_window() override {}
  void unload_window() override {}
  bool count_timer_on() const override { return false; }
  std::int32_t width() const override { return 6000; }
  std::int32_t height() const override { return 900; }
  void move_to(std::int32_t left, std::int32_t top) override {
    l = left;
    t = top;
  }
  void stop_timers() override { ++stops; }
  void show_stage(std::string_view stage) override { stages.emplace_back(stage); }
};

struct RecordingTimesUp : tavrel::TimesUpMessage {
  int shown = 0;
  void show_times_up() override { ++shown; }
};

// Color keeps red in its lowest byte and QRgb keeps it in the third, so the channels swap:
// 0x0000FF becomes qRgb(255, 0, 0).
inline QRgb to_qrgb(platform::forms::Color c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

class GlassFixture : public ::testing::Test {
 protected:
  // In pixels; form positions are compared in units of 15 per pixel, so this width is 28800 there.
  static constexpr int kScreenW = 1920;
  static constexpr int kScreenH = 1040;

  platform::FakeServices s;
  tavrel::time_glass glass{s};
  RecordingBanner banner;
  RecordingTimesUp times_up;
  // Declared last so that it is destroyed first, while the face and banner it was given pointers
  // to still exist.
  std::unique_ptr<tavrel::Frmclock> frm;

  void SetUp() override {
    tavrel::ClockWindowSet set;
    set.glass = &glass;
    set.process = &banner;
    frm = std::make_unique<tavrel::Frmclock>(s, set);
    glass.attach(*frm);
    glass.set_times_up(&times_up);
    frm->run.full_screen_width = kScreenW;
    frm->run.full_screen_height = kScreenH;
    frm->run.show_name = "deck.pptx";
    frm->run.active_face = common::FaceCode::glass;
    auto& cur = frm->current_settings;
    cur = common::default_clock_settings();
    // 1200 seconds, with reminders when 60, 30 and 5 seconds are left.
    cur.Time_all = *platform::convert::TimeValue::from_seconds(20 * 60);
    cur.Time_one = 60;
    cur.Time_two = 30;
    cur.Time_three = 5;
    cur.Fontselect = "110081";  // transparent face, top right, size 50, red
    // Backslash-separated: the start sound, one for each of the three reminders, then the time-out
    // sound.
    cur.tellsoundname = "start.wav\\a1.wav\\a2.wav\\a3.wav\\end.wav";
    for (const char* name : {"start.wav", "a1.wav", "a2.wav", "a3.wav", "end.wav", "ding.wav"}) {
      write_data("sounds", name, "RIFF");
    }
    glass.load_window();
  }

  void write_data(const char* folder, const std::string& name, const std::string& bytes) {
    // The folder is made first because a fresh install folder may lack it.
    s.files().make_folders(s.install_folder() / folder);
    (void)s.files().write_file(s.install_folder() / folder / name, bytes);
  }

  void write_png(const std::string& name, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(10, 120, 30));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    write_data("picture", name, bytes.toStdString());
  }

  void set_reg(std::string_view name, std::int32_t v) {
    common::reg_create_key(s.registry(), common::kHkcu, common::kVelmora);
    common::reg_write(s.registry(), common::kHkcu, common::kVelmora, name, v, common::REG_DWORD);
  }

  // Starts the face as the controller's run start does.
  void start() {
    // The 20 ms let the first timers run, so tests timing from the count's beginning must allow
    // for them.
    glass.start_setup();
    s.advance(20);
  }
};

}  // namespace glass_test
