#pragma once
// The crystal and the progress face attached to a real controller on fake
// services and virtual time, with a recording banner and time's-up message;
// the primary glass face beside them, for what every face must do alike.
// The crystal face's pictures are drawn here, each in a colour of its own,
// so a test can tell from the window's pixels which picture is shown.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "clock/Frmclock.h"
#include "clock/time_Progress.h"
#include "clock/time_crystal.h"
#include "clock/time_glass.h"
#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"
#include "tests/clock/time_glass_fixture.h"

namespace face_test {

using glass_test::RecordingBanner;
using glass_test::RecordingTimesUp;

// The colour of crystal picture i (digits 0..9, 11 left cap, 12 colon, 13
// right cap); never pure white.
inline QRgb picture_colour(int i) { return qRgb(10 + 15 * i, 90, 220 - 12 * i); }

// A data file of the install folder, its folder made first.
inline void write_data(platform::FakeServices& s, const char* folder, const std::string& name,
                       const std::string& bytes) {
  s.files().make_folders(s.install_folder() / folder);
  (void)s.files().write_file(s.install_folder() / folder / name, bytes);
}

// The crystal face's thirteen pictures; the end caps have pure white outer
// corners.
inline void write_crystal_pictures(platform::FakeServices& s) {
  for (int i = 0; i < 14; ++i) {
    if (i == 10) continue;
    const int w = i <= 9 ? 17 : i == 11 ? 12 : i == 12 ? 7 : 10;
    QImage img(w, 39, QImage::Format_RGB32);
    img.fill(picture_colour(i));
    if (i == 11 || i == 13) {
      const int x = i == 11 ? 0 : w - 1;
      img.setPixel(x, 0, qRgb(255, 255, 255));
      img.setPixel(x, 38, qRgb(255, 255, 255));
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    write_data(s, "crystal", tavrel::time_crystal::picture_file(i), bytes.toStdString());
  }
}

enum class Face { crystal, progress };

inline std::string face_name(Face f) { return f == Face::crystal ? "crystal" : "progress"; }

class FaceFixture : public ::testing::Test {
 protected:
  static constexpr int kScreenW = 1920;
  static constexpr int kScreenH = 1040;

  platform::FakeServices s;
  tavrel::time_crystal crystal{s};
  tavrel::time_Progress progress{s};
  tavrel::time_glass glass{s};
  RecordingBanner banner;
  RecordingTimesUp times_up;
  std::unique_ptr<tavrel::Frmclock> frm;

  void SetUp() override {
    write_crystal_pictures();
    tavrel::ClockWindowSet set;
    set.crystal = &crystal;
    set.progress = &progress;
    set.glass = &glass;
    set.process = &banner;
    frm = std::make_unique<tavrel::Frmclock>(s, set);
    crystal.attach(*frm);
    progress.attach(*frm);
    glass.attach(*frm);
    crystal.set_times_up(&times_up);
    progress.set_times_up(&times_up);
    glass.set_times_up(&times_up);
    frm->run.full_screen_width = kScreenW;
    frm->run.full_screen_height = kScreenH;
    frm->run.show_name = "deck.pptx";
    auto& cur = frm->current_settings;
    cur = common::default_clock_settings();
    cur.Time_all = *platform::convert::TimeValue::from_seconds(20 * 60);
    cur.Time_one = 60;
    cur.Time_two = 30;
    cur.Time_three = 5;
    cur.tellsoundname = "start.wav\\a1.wav\\a2.wav\\a3.wav\\end.wav";
    for (const char* name : {"start.wav", "a1.wav", "a2.wav", "a3.wav", "end.wav", "ding.wav"}) {
      write_data("sounds", name, "RIFF");
    }
  }

  void write_data(const char* folder, const std::string& name, const std::string& bytes) {
    face_test::write_data(s, folder, name, bytes);
  }
  void write_crystal_pictures() { face_test::write_crystal_pictures(s); }

  void set_reg(std::string_view name, std::int32_t v) {
    common::reg_create_key(s.registry(), common::kHkcu, common::kVelmora);
    common::reg_write(s.registry(), common::kHkcu, common::kVelmora, name, v, common::REG_DWORD);
  }

  tavrel::FaceClock& face(Face f) {
    return f == Face::crystal ? static_cast<tavrel::FaceClock&>(crystal) : static_cast<tavrel::FaceClock&>(progress);
  }

  // Loads both windows and starts face f as the controller's run start does.
  void start(Face f) {
    crystal.load_window();
    progress.load_window();
    auto& cur = frm->current_settings;
    cur.Fontselect[0] = f == Face::crystal ? '0' : '3';
    frm->run.active_face = f == Face::crystal ? common::FaceCode::crystal : common::FaceCode::progress;
    frm->run.run_set_time = platform::convert::time_text(cur.Time_all);
    face(f).start_setup();
    s.advance(20);
  }

  // Starts the glass face (transparent, top right) as the run start does.
  void start_glass() {
    glass.load_window();
    frm->current_settings.Fontselect = "110081";
    frm->run.active_face = common::FaceCode::glass;
    glass.start_setup();
    s.advance(20);
  }
};

}  // namespace face_test
