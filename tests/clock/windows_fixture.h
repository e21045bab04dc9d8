/*
 * Builds five auxiliary windows and an exit message over one shared set of fake services, then
 * joins them to a controller made afresh for each test. SetUp goes in a fixed order: the
 * controller gets the window pointers, the windows get the controller, run state and registry keys
 * are filled in, and only then are the windows loaded. The helpers let a test seed the registry or
 * a sound file and read back what the windows stored.
 */
#pragma once
// The auxiliary clock windows attached to a real controller on fake
// services and virtual time, each loaded as the controller loads it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "clock/Frm_exit.h"
#include "clock/Frm_hudong.h"
#include "clock/Frm_page.h"
#include "clock/Frm_process.h"
#include "clock/Frm_process_two.h"
#include "clock/Frm_single.h"
#include "clock/Frmclock.h"
#include "common/iniset.h"
#include "common/mod_Setting.h"
#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"

namespace windows_test {

class WindowsFixture : public ::testing::Test {
 protected:
  static constexpr int kScreenW = 1280;
  static constexpr int kScreenH = 760;

  platform::FakeServices s;
  tavrel::Frm_process process{s};
  tavrel::Frm_process_two process_two{s};
  tavrel::Frm_single single{s};
  tavrel::Frm_hudong hudong{s};
  tavrel::Frm_page page{s};
  tavrel::Frm_exit exit_message{s};
  // Declared last, so it is destroyed first, while the windows whose addresses it was given still
  // exist.
  std::unique_ptr<tavrel::Frmclock> frm;

  void SetUp() override {
    tavrel::ClockWindowSet set;
    set.process = &process;
    set.process_two = &process_two;
    set.single = &single;
    set.hudong = &hudong;
    set.page = &page;
    frm = std::make_unique<tavrel::Frmclock>(s, set);
    for (tavrel::AuxWindow* w : std::initializer_list<tavrel::AuxWindow*>{&process, &process_two, &single, &hudong, &page}) {
      w->attach(*frm);
    }
    // Not part of the window set, so it is attached by itself and neither loaded nor unloaded
    // here.
    exit_message.attach(*frm);
    frm->run.full_screen_width = kScreenW;
    frm->run.full_screen_height = kScreenH;
    frm->run.show_name = "deck.pptx";
    frm->current_settings = common::default_clock_settings();
    common::reg_create_key(s.registry(), common::kHkcu, common::kVelmora);
    common::reg_create_key(s.registry(), common::kHkcu, common::kRIRorividez);
    for (tavrel::ClockWindow* w : std::initializer_list<tavrel::ClockWindow*>{&process, &process_two, &single, &hudong, &page}) {
      w->load_window();
    }
  }

  void TearDown() override {
    // Runs before any member is destroyed, so the controller is still alive while the windows
    // unload.
    for (tavrel::ClockWindow* w : std::initializer_list<tavrel::ClockWindow*>{&process, &process_two, &single, &hudong, &page}) {
      w->unload_window();
    }
  }

  void set_dword(std::string_view key, std::string_view name, std::int32_t v) {
    common::reg_write(s.registry(), common::kHkcu, key, name, v, common::REG_DWORD);
  }
  void set_sz(std::string_view key, std::string_view name, std::string_view v) {
    common::reg_write(s.registry(), common::kHkcu, key, name, std::string(v), common::REG_SZ);
  }
  std::string reg_text(std::string_view key, std::string_view name) {
    return common::value_text(common::reg_read(s.registry(), common::kHkcu, key, name));
  }
  std::string ini(std::string_view section, std::string_view key) {
    return common::ini_access(s, "readpart", common::kTimeData, section, key, "");
  }
  void write_sound(const std::string& name) {
    // The four-byte file only has to exist; a failed write is ignored here.
    s.files().make_folders(s.install_folder() / "sounds");
    (void)s.files().write_file(s.install_folder() / "sounds" / name, "RIFF");
  }
  // Screen size in twips at 15 per pixel: 1280 gives 19200 and 760 gives 11400.
  static constexpr std::int32_t kScreenWTwips = kScreenW * 15;
  static constexpr std::int32_t kScreenHTwips = kScreenH * 15;
};

}  // namespace windows_test
