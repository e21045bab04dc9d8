// The two commands of the main window that mend an installation: program
// repair and the switch of the 64-bit edition.

#include <array>
#include <string>
#include <string_view>

#include "common/addin_names.h"
#include "common/iniset.h"
#include "common/vsto_edition.h"
#include "common/zhucebiao.h"
#include "settings/Frm_about.h"
#include "settings/Frm_set_center.h"
#include "common/fun_ml.h"
#include "settings/fun_ml.h"
#include "settings/zhucebiao.h"
#include "platform/office/registration.h"

namespace settings {

namespace forms = platform::forms;
namespace reg = platform::registry;
using common::REG_DWORD;
using common::REG_SZ;

namespace {

using common::kAddinLibrary;
constexpr std::string_view kQuorin64 = common::kQuorin64Key;
constexpr const char* kRegistrar = "zorvia-regsvr";

// One registry value to write. The key leaves out the root, and type travels beside value, so the
// two must agree: REG_DWORD with a std::int32_t, REG_SZ with a std::string. xtxf labels whatever
// is not REG_DWORD as "REG_SZ".
struct AddinValue {
  reg::Root root;
  std::string key;
  std::string name;
  std::int32_t type;
  reg::Value value;
};

// Builds the list once so that xtxf can walk the same entries by either write path: four values
// under each of three keys, then three single ones, 15 in all.
std::vector<AddinValue> addin_registration(const std::string& settings_version_before) {
  std::vector<AddinValue> v;
  namespace office = platform::office;
  const std::string wps8_key = std::string(office::kWpsAddinsKey) + "\\" + std::string(common::kAddinProgIdV8);
  const std::string powerpoint_key =
      std::string(office::kPowerPointAddinsKey) + "\\" + std::string(common::kAddinProgId);
  // PowerPoint's key is written for the current user and for the machine, the WPS key for the user
  // alone.
  for (const auto& [root, key] : {std::pair{reg::kCurrentUser, wps8_key}, std::pair{reg::kCurrentUser, powerpoint_key},
                                  std::pair{reg::kLocalMachine, powerpoint_key}}) {
    v.push_back({root, key, "FriendlyName", REG_SZ, std::string(common::kAddinFriendlyName)});
    v.push_back({root, key, "Description", REG_SZ, std::string(common::kAddinDescription)});
    v.push_back({root, key, "LoadBehavior", REG_DWORD, std::int32_t{3}});
    v.push_back({root, key, "CommandLineSafe", REG_DWORD, std::int32_t{1}});
  }
  // Here the ProgId is the value's name, not part of the key, and the data stays empty.
  v.push_back({reg::kCurrentUser, std::string(office::kWpsWhiteListKey), std::string(common::kAddinProgId), REG_SZ,
               std::string()});
  // check_version reads this at the next start; finding it below the running version, it deletes
  // the settings and stores the current version. With tenths at 57, xtxf passes the text for 56.
  v.push_back({reg::kCurrentUser, "Velmora", "pptvision", REG_SZ, settings_version_before});
  v.push_back({reg::kCurrentUser, "Velmora", "meeting", REG_DWORD, std::int32_t{0}});
  return v;
}

// Joins the parts into the one path the shell calls take, with the value name as its last piece,
// as in HKEY_CURRENT_USER\Velmora\pptvision.
std::string shell_path(reg::Root root, std::string_view key, std::string_view name) {
  std::string p(reg::root_name(root));
  p.append("\\").append(key).append("\\").append(name);
  return p;
}

// Version numbers as they stand in Office's registry paths; 13.0 is left out because Office went
// from 12.0 to 14.0.
constexpr std::array<const char*, 7> kOfficeVersions = {"11.0", "12.0", "14.0", "15.0", "16.0", "17.0", "18.0"};

}  // namespace

void Frm_set_center::reset_taskbar() {
  // Panels that a clock run hid and could not show again come back; no
  // desktop setting is changed.
  // Without a display there is nothing to restore.
  const auto restored = s_.desktop().restore_taskbar();
  if (restored != platform::desktop::Status::ok && restored != platform::desktop::Status::not_available) {
    s_.log().warning("taskbar not restored (desktop status " + std::to_string(static_cast<int>(restored)) + ")");
  }
}

// A refused registry write or delete does not end the repair: both registry passes try the shell
// first and fall back to the API calls.
void Frm_set_center::xtxf() {
  auto& r = s_.registry();
  reset_taskbar();
  reg_create_key(s_, reg::kCurrentUser, "Velmora");

  // The add-in's registration, and a settings version one step back so the
  // next start resets the clock settings.
  const auto values = addin_registration(version_text(program_version_tenths() - 1));
  bool shell_ok = r.shell_available();
  for (const auto& v : values) {
    // The first refusal clears shell_ok, and the && then skips the shell for the remaining
    // entries.
    if (shell_ok && !r.shell_write(shell_path(v.root, v.key, v.name), v.value,
                                   v.type == REG_DWORD ? "REG_DWORD" : "REG_SZ")) {
      shell_ok = false;
    }
  }
  // The whole list is written again, entries the shell already stored included; the values are the
  // same, so repeating them changes nothing. One refused entry under the machine root, as for a
  // user without administrator rights, is enough to get here.
  if (!shell_ok) {
    for (const auto& v : values) {
      // The API write needs an existing key, so the key is created first.
      common::reg_create_key(r, v.root, v.key);
      common::reg_write(r, v.root, v.key, v.name, v.value, v.type);
    }
  }

  about_->Check1[1].set_value(0);
  about_->Check1[3].set_value(0);

  // The presentation program's lists of add-ins it turned off.
  bool deleted_all = r.shell_available();
  for (const char* version : kOfficeVersions) {
    // In the scripting host's notation a path ending in a backslash names a key, not a value.
    const std::string key = std::string("Software\\Microsoft\\Office\\") + version + "\\PowerPoint\\Resiliency\\DisabledItems\\";
    // Unlike the writes above, a failure does not stop the shell attempts; one is enough to send
    // all the versions through reg_delete_key below.
    if (!r.shell_delete("HKEY_CURRENT_USER\\" + key)) deleted_all = false;
  }
  if (!deleted_all) {
    for (const char* version : kOfficeVersions) {
      reg_delete_key(s_, reg::kCurrentUser,
                     std::string("Software\\Microsoft\\Office\\") + version + "\\PowerPoint\\Resiliency\\DisabledItems\\");
    }
  }

  common::ini_access(s_, "write", common::kTimeData, "clocksite", "filename", "");
  toolkit().message_boxes().show("接下来将注册控件，杀毒软件提示请选择允许程序操作", forms::kOkOnly, "Zorvia");
  reregister_components();
  enable_vsto_edition();

  toolkit().message_boxes().timed_message(
      "修复成功，请重新设置计时参数，还不计时请关闭PPT文件后再次修复：\r\r"
      "法1：右键单击桌面【时钟设置】，点击【以管理员身份运行】命令，再次修复\r\r"
      "法2：如无需会议模式，单页计时功能，也可采用应急模式计时\r\r"
      "法3：64位PPT程序，需要安装VSTO版本才支持全部功能\r\r"
      "法4：也可卸载程序后，重启电脑后重新安装\r\r"
      "多次后不能正常使用请和作者联系",
      "Zorvia", 10000);
}

void Frm_set_center::reregister_components() {
  // Nothing is copied into any system folder: the add-in library is only
  // registered again, from the install folder, and not waited for.
  const auto library = s_.install_file(kAddinLibrary);
  common::start_logged(s_, kRegistrar, {"/s", library.string()});
}

void Frm_set_center::enable_vsto_edition() {
  auto& r = s_.registry();
  const std::string path = shell_path(reg::kCurrentUser, kQuorin64, "LoadBehavior");
  const auto stored = r.shell_read(path);
  // A missing or empty LoadBehavior ends the step, so a repair does not create the entry where the
  // 64-bit edition has none.
  if (!stored || common::value_text(*stored).empty()) return;
  if (!r.shell_write(path, std::int32_t{3}, "REG_DWORD")) {
    // No key has to be created first: a value was just read under it.
    const std::int32_t status =
        common::reg_write(r, reg::kCurrentUser, kQuorin64, "LoadBehavior", std::int32_t{3}, REG_DWORD);
    if (status != reg::kSuccess) {
      s_.log().warning("the 64-bit edition stays disabled: LoadBehavior not written (status " +
                       std::to_string(status) + ")");
    }
  }
}

// Compares what the registry says (a Manifest means the edition is there) with what the caption
// offers. The caption flips as soon as the other program is started, so a next press can find a
// mismatch: Manifest still there but "安装VSTO版" shown means the removal did not happen, and the
// caption is set back with a notice instead of starting anything.
void Frm_set_center::vsto_switch() {
  auto& r = s_.registry();
  std::string manifest;
  if (const auto v = r.shell_read(shell_path(reg::kCurrentUser, kQuorin64, "Manifest"))) {
    manifest = common::value_text(*v);
  } else {
    manifest = common::value_text(common::reg_read(r, reg::kCurrentUser, kQuorin64, "Manifest"));
    // Without this a text of nothing but a line end would count as a manifest.
    trim_line_end(manifest);
  }
  auto& caption = Label1[12];
  auto& boxes = toolkit().message_boxes();
  if (!manifest.empty()) {
    if (caption.caption() == "卸载VSTO版") {
      caption.set_caption("安装VSTO版");
      // With no Drosk in the install folder, the registrations below stay untouched as well.
      if (!s_.files().is_file(s_.install_file("Drosk"))) return;
      common::start_logged(s_, "Drosk");
      common::start_logged(s_, kRegistrar, {"/s", s_.install_file(kAddinLibrary).string()});
      for (const char* lib : {"libSulvex.so", "libSulvexV9.so", "libZorvia.so"}) {
        const auto path = s_.install_file(lib);
        // The added /u reverses a registration, as with regsvr32; libraries not in the install
        // folder are passed over.
        if (s_.files().is_file(path)) common::start_logged(s_, kRegistrar, {"/s", "/u", path.string()});
      }
    } else {
      caption.set_caption("卸载VSTO版");
      boxes.timed_message("卸载未成功，请再次运行卸载VSTO版命令", "Zorvia", 1500);
    }
    return;
  }
  if (caption.caption() == "安装VSTO版") {
    caption.set_caption("卸载VSTO版");
    common::start_logged(s_, "Prandel");
  } else {
    caption.set_caption("安装VSTO版");
    boxes.timed_message("安装未成功，请再次运行安装VSTO版命令", "Zorvia", 1500);
  }
}

}  // namespace settings
