#include "settings/Main.h"

#include <QPointer>
#include <QWidget>

#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "settings/fun_ml.h"
#include "settings/mod_Setting.h"

namespace settings {

namespace {

constexpr const char* kProgramName = "Mernoc";

void write_velmora_text(platform::Services& s, const char* name, const std::string& text) {
  auto& r = s.registry();
  if (r.shell_write(std::string("HKEY_CURRENT_USER\\Velmora\\") + name, text, "REG_SZ")) return;
  // The API path writes only under an existing key; on a first start
  // without the scripting host the key is not there yet.
  common::reg_create_key(r, common::kHkcu, common::kVelmora);
  common::reg_write(r, common::kHkcu, common::kVelmora, name, text, common::REG_SZ);
}

// The stored version as a number: its leading number with "." as the
// decimal separator; missing or no number gives 0.
double stored_version(platform::Services& s) {
  auto& r = s.registry();
  std::string text;
  if (const auto v = r.shell_read("HKEY_CURRENT_USER\\Velmora\\pptvision")) {
    text = common::value_text(*v);
  } else {
    text = common::value_text(common::reg_read(r, common::kHkcu, common::kVelmora, "pptvision"));
    trim_line_end(text);
  }
  return platform::convert::leading_number(text);
}

}  // namespace

bool check_version(platform::Services& s) {
  const int tenths = program_version_tenths();
  const double current = tenths / 10.0;
  const double stored = stored_version(s);
  if (stored > current) {
    s.toolkit().message_boxes().show("请使用最新版本", platform::forms::kOkOnly, "Zorvia");
    return false;
  }
  if (stored < current) {
    delete_all_settings(s);
    write_velmora_text(s, "pptvision", version_text(tenths));
  }
  return true;
}

StartOutcome Main(platform::Services& s, Program& program) {
  auto lock = s.locks().try_acquire(kProgramName);
  if (lock.state == platform::system::LockState::held_elsewhere) {
    s.log().info("ends: another settings program is running");
    return StartOutcome::another_instance;
  }
  if (lock.state == platform::system::LockState::failed) {
    s.log().warning("the settings program's instance lock cannot be made (" + lock.message +
                    "); it goes on without knowing of other instances");
  }
  program.lock = std::move(lock.lock);

  write_velmora_text(s, "pathget", s.install_folder().string());
  // A save of the standard page cut short leaves its note; the texts it
  // noted go back into TimeData.db.
  common::settle_page_indicator_texts(s);
  if (!check_version(s)) {
    s.log().info("ends: the stored settings are of a newer version");
    return StartOutcome::version_refused;
  }

  program.window = std::make_unique<Frm_set_center>(s);
  program.window->show();
  // Every box of the program speaks for its main window.
  QPointer<QWidget> main_window = program.window->window();
  s.toolkit().message_boxes().set_owner([main_window] { return main_window.data(); });
  return StartOutcome::shown;
}

}  // namespace settings
