// The standard page's tabs, the four system settings it stores the moment
// they change, its help link, the special timing and the hover marks.
#include <cerrno>
#include <string>

#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "settings/Frm_about.h"
#include "settings/Frm_set_center.h"
#include "settings/Settings_Standard.h"
#include "settings/SettingsPageControls.h"
#include "settings/fun_ml.h"
#include "settings/settings_entry.h"

namespace settings {

namespace forms = platform::forms;

namespace {

constexpr double kPanelLeft = 300;
constexpr double kPanelTop = 535;

constexpr const char* kHotkeyDefault = "012";

void store_now(platform::Services& s, std::string_view name, int value) {
  report_store(s, write_setting_now(s, name, std::int32_t{value}, common::REG_DWORD));
}

}  // namespace

// -------------------------------------------------------------------- tabs

void Settings_Standard::Image2_Click(int index) {
  if (!raise_tab(*this, main_, index, kStandardPageRules)) return;
  switch (index) {
    case 1:
      Frame1.set_visible(true);
      Picture7.set_visible(false);
      Picture8.set_visible(false);
      Picture10.set_visible(false);
      break;
    case 2:
      Frame1.set_visible(false);
      Picture7.set_visible(true);
      Picture8.set_visible(false);
      Picture10.set_visible(false);
      Picture7.move(kPanelLeft, kPanelTop);
      break;
    case 3:
      Frame1.set_visible(false);
      Picture7.set_visible(false);
      Picture8.set_visible(true);
      Picture10.set_visible(false);
      Picture8.move(kPanelLeft, kPanelTop);
      fill_tab3();
      break;
    default:
      break;
  }
}

void Settings_Standard::Image2_MouseMove(int index) { hover_tab(*this, main_, index, kStandardPageRules); }

void Settings_Standard::fill_tab3() {
  static constexpr const char* kKeys[] = {"F2", "F3", "F4", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
  for (int i = 0; i <= 1; ++i) {
    Combo8[i].clear();
    for (const char* key : kKeys) Combo8[i].add_item(key);
  }
  const std::string hotkey = stored_hotkey();
  // The first choice finds the second list empty and stores nothing; the
  // second stores the pair unless the file holds it already.
  filling_hotkeys_ = true;
  Combo8[0].set_list_index(hotkey[0] - '0');
  Combo8[1].set_list_index(hotkey[1] - '0');
  filling_hotkeys_ = false;

  Combo9.clear();
  for (const char* m : {"方法1", "方法2", "方法3"}) Combo9.add_item(m);
  std::int32_t clockmode = 0;
  if (!common::regfallback(s_.registry(), [&](common::RegOps& ops) {
        ops.read_int(common::kVelmora, "clockmode", clockmode);
      })) {
    clockmode = 0;
  }
  // A time base outside the list leaves it without a choice, and nothing
  // is stored.
  Combo9.set_list_index(clockmode);
}

std::string Settings_Standard::stored_hotkey() {
  const std::string value = common::ini_access(s_, "readpart", common::kTimeData, "Serial", "Hotkey", kHotkeyDefault);
  // Two different keys, as two digits; anything else is the default.
  const bool usable = value.size() == 3 && value[0] >= '0' && value[0] <= '9' && value[1] >= '0' &&
                      value[1] <= '9' && value[0] != value[1];
  return usable ? value : kHotkeyDefault;
}

// ---------------------------------------------------- the immediate stores

void Settings_Standard::Check1_Click(int index) {
  if (index == 3) store_now(s_, "second_screen", Check1[3].value());
}

void Settings_Standard::Check6_Click() { store_now(s_, "pageset", Check6.value()); }

void Settings_Standard::Combo9_Click() {
  if (Combo9.list_index() >= 0) store_now(s_, "clockmode", Combo9.list_index());
}

void Settings_Standard::Combo8_Click(int index) {
  if (restoring_hotkey_ || Combo8[0].list_index() < 0 || Combo8[1].list_index() < 0) return;
  const std::string stored_keys = stored_hotkey();
  const auto put_back = [&] {
    restoring_hotkey_ = true;
    Combo8[index].set_list_index(stored_keys[static_cast<std::size_t>(index)] - '0');
    restoring_hotkey_ = false;
  };
  if (Combo8[0].text() != Combo8[1].text()) {
    const std::string hotkey = std::to_string(Combo8[0].list_index()) + std::to_string(Combo8[1].list_index()) + "2";
    // Showing the stored pair changes nothing and is not written again.
    if (common::ini_access(s_, "readpart", common::kTimeData, "Serial", "Hotkey", "") == hotkey) return;
    // Filling in the default keys only views the tab: a write that does not
    // take then goes to the log, not into a box the user did not ask for.
    const auto stored = [&](bool ok, std::string_view what) {
      if (!filling_hotkeys_) return report_store(s_, ok);
      if (!ok) s_.log().warning(std::string("the default hot keys could not be stored: ") + std::string(what));
      return ok;
    };
    // The clock reloads its hot keys when it sees the flag.
    ReloadAnnouncement flag(s_, "hot_change");
    const platform::profile::Edit edit = platform::profile::Edit::set("Serial", "Hotkey", hotkey);
    errno = 0;
    if (!write_install_ini(s_, common::kTimeData, {&edit, 1})) {
      const int error = errno;
      const auto file = s_.install_file(common::kTimeData);
      if (filling_hotkeys_) {
        stored(false, "TimeData.db [Serial] Hotkey");
      } else {
        // The page's sentence, and which file would not take the keys.
        report_unwritable(s_, file, "hot keys", platform::profile::Profile::failure_cause(file, error), kSaveFailed);
      }
      // The clock keeps the stored keys, and the list shows them.
      put_back();
      return;
    }
    stored(flag.made(), "HKCU\\Velmora\\hot_change");
    return;
  }
  // One key for both commands: the earlier key comes back.
  Combo8[index].set_list_index(stored_keys[static_cast<std::size_t>(index)] - '0');
  timed_message(s_, "系统热键设置不能相同", 800);
}

// --------------------------------------------- help, special timing, hover

void Settings_Standard::Lab_help_Click() { open_help_topic(s_, kHelpTopic); }

void Settings_Standard::Image1_Click() { open_special_timing(main_, kStandardPageRules); }

void Settings_Standard::Form_MouseMove() {
  main_.clear_panel_highlight();
  for (int i = 1; i <= 3; ++i) {
    if (Image2[i].height() == kPageTabHeight) Image2[i].set_picture(main_.Image3[1].picture());
  }
}

}  // namespace settings
