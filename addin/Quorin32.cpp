/*
 * Connects the add-in to its host and takes it off again, along a WPS or a PowerPoint path that
 * is_wps picks from the host's Path. Connection stores the host in the shared Module, then builds
 * the event sink, the hidden form and the buttons; disconnection asks the same questions again and
 * undoes that path. On PowerPoint a registered 64-bit edition takes precedence. The ribbon is XML
 * text, and its button ids and callback names come back through invoke_action and
 * invoke_get_image, so both sides must agree.
 */
#include "addin/Quorin32.h"

#include <array>

#include "addin/AutoPPT.h"
#include "addin/Frm_tixing.h"
#include "addin/addin_setting.h"
#include "addin/button_pictures.h"
#include "addin/launchers.h"
#include "common/fun_ml.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "platform/forms/dialogs.h"
#include "platform/services/services.h"

namespace quorin {

using common::kVelmora;
using common::RegOps;

namespace {

constexpr std::array<std::string_view, 6> kRibbonVersions{"17.0", "16.0", "15.0", "14.0", "13.0", "12.0"};

// The whole text must match: "16.0" passes, while "16" or an empty text does not.
bool ribbon_version(const std::string& v) {
  return std::find(kRibbonVersions.begin(), kRibbonVersions.end(), v) != kRibbonVersions.end();
}

// The text stays empty when there is no host or it gives no version, and then no version test
// matches.
std::string version_of(platform::log::Log& log, office::Application* app) {
  std::string v;
  guarded(log, [&] { v = app_of(app).Version(); });
  return v;
}

// Row n - 1 belongs to ribbon button n, so the order of the rows is fixed by the button ids.
struct ExeRow {
  std::string_view key;
  std::string_view program;
};
constexpr std::array<ExeRow, 4> kExeRows{{{"Velmora", "Mernoc"},
                                          {"Brisquet", "Lumtrel"},
                                          {"Dolvane", "Varnoth"},
                                          {"Kestrum", "Kestrum"}}};

// Opens customUI, ribbon and tabs; the builders add the tab's own start tag before kGroup, and
// kTail closes everything in reverse.
constexpr std::string_view kHead =
    "<customUI xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\"><ribbon ><tabs>";
constexpr std::string_view kGroup = "<group id=\"SampleGroup2\" label=\"Zorvia\">";
constexpr std::string_view kTail = "</group ></tab></tabs></ribbon></customUI>";

// An empty image_mso makes the host ask GetImage for the picture. Texts go in unescaped, so they
// must hold no quotes, ampersands or angle brackets.
std::string button(std::string_view id, std::string_view label, std::string_view image_mso) {
  std::string b = "<button id=\"" + std::string(id) + "\" label=\"" + std::string(label) + "\" size=\"large\" ";
  b += image_mso.empty() ? std::string("getImage=\"GetImage\"") : "imageMso=\"" + std::string(image_mso) + "\"";
  b += " onAction=\"mybuttons\"/>";
  return b;
}

}  // namespace

// Starts from an empty Manifest and LoadBehavior 0, which the ownership tests take as no 64-bit
// edition.
Quorin64State read_quorin64(Module& m) {
  Quorin64State q;
  guarded(m.services.log(), [&] {
    common::regfallback(m.services, [&](RegOps& ops) {
      ops.read_text(kQuorin64Key, "Manifest", q.Manifest);
      ops.read_int(kQuorin64Key, "LoadBehavior", q.LoadBehavior);
    });
  });
  // The callers test Manifest for emptiness, so a mere line end must not count as content.
  common::trim_line_end(q.Manifest);
  return q;
}

bool vsto_active(Module& m, const Quorin64State& q) {
  double version = 0;
  // A version that cannot be read stays 0 and fails the test below; "12.0" passes it, "11.0" does
  // not. LoadBehavior 3 is Office's value for an add-in loaded at startup.
  guarded(m.services.log(), [&] { version = platform::convert::leading_number(app_of(m.host_app).Version()); });
  return version > 11 && !q.Manifest.empty() && q.LoadBehavior == 3;
}

// The handler reaches the module through m_, which is declared before the receiver and so outlives
// it.
Quorin32::Quorin32(std::shared_ptr<Module> module)
    : m_(std::move(module)), button_right_([this] { do_showtime(*m_); }) {}

Quorin32::~Quorin32() = default;

void Quorin32::AddinInstance_OnConnection(office::Application& Application) {
  Module& m = *m_;
  // Set before anything else, because is_wps, version_of and vsto_active all read host_app.
  m.host_app = &Application;
  m.host_app_v9 = &Application;
  common::reg_fallback_write(m.services, kVelmora, "dllname", std::string("32"), common::REG_SZ);
  const Quorin64State q = read_quorin64(m);
  auto& boxes = m.services.toolkit().message_boxes();

  if (is_wps(m.services.log(), m.host_app)) {
    guarded(m.services.log(), [&] { m.wpsv9 = std::make_unique<WPSV9>(m); });
    guarded(m.services.log(), [&] { m.Frm_tixing_V9(); });
    // Only the button depends on the version; the sink and the form above are made either way.
    if (ribbon_version(version_of(m.services.log(), m.host_app))) {
      showbutton_add_v9(m, button_right_);
    } else {
      boxes.show("不支持该版本WPS，请升级或与作者联系", platform::forms::kOkOnly, std::string(kTitle));
    }
    return;
  }

  // The 64-bit edition owns this host: stay out of its way entirely.
  if (vsto_active(m, q)) return;
  // Sink and form are guarded separately, so failing to make one does not keep the other from
  // being tried.
  guarded(m.services.log(), [&] { m.auto_ppt = std::make_unique<AutoPPT>(m); });
  guarded(m.services.log(), [&] { m.Frm_tixing(); });
  const std::string version = version_of(m.services.log(), m.host_app);
  // "16.0" gets the button alone, "11.0" and "10.0" get the menu as well, and "9.0" gets the
  // message.
  if (ribbon_version(version)) {
    showbutton_add(m);
  } else if (version == "11.0" || version == "10.0") {
    setmenu_add(m);
    showbutton_add(m);
  } else {
    boxes.show("不支持该版本，请与作者联系", platform::forms::kOkOnly, std::string(kTitle));
  }
}

void Quorin32::AddinInstance_OnDisconnection() {
  Module& m = *m_;
  const Quorin64State q = read_quorin64(m);
  // Path and version are still asked of the host here, so the pointers are cleared only after the
  // bar items are removed.
  if (is_wps(m.services.log(), m.host_app)) {
    if (ribbon_version(version_of(m.services.log(), m.host_app))) showbutton_del_v9(m);
    button_right_.release();
    m.unload_form(FormKind::tixing_v9);
    m.wpsv9.reset();
    m.host_app_v9 = nullptr;
  } else {
    // This return also skips the deletion at the end, so the run values stay.
    if (vsto_active(m, q)) return;
    const std::string version = version_of(m.services.log(), m.host_app);
    if (ribbon_version(version)) {
      showbutton_del(m);
    } else if (version == "11.0" || version == "10.0") {
      setmenu_del(m);
      showbutton_del(m);
    }
    // The binding goes before the receiver it is bound to, so no click can reach a destroyed
    // object.
    m.cb_binding.reset();
    m.cb_events.reset();
    m.unload_form(FormKind::tixing);
    m.auto_ppt.reset();
    m.host_app = nullptr;
  }
  // Emergency mode keeps the run values for the clock.
  if (is_handmode(m) != 0) return;
  delete_run_values(m);
}

// ---- ribbon ----

bool exe_installed(Module& m, int n) {
  // Keeps the index n - 1 within the four rows; 0 or 5 counts as not installed.
  if (n < 1 || n > 4) return false;
  const auto& row = kExeRows[static_cast<std::size_t>(n - 1)];
  bool installed = false;
  guarded(m.services.log(), [&] {
    std::string folder;
    common::regfallback(m.services, [&](RegOps& ops) { ops.read_text(row.key, "pathget", folder); });
    common::trim_line_end(folder);
    const auto path = program_in(folder, row.program);
    // The file itself must exist: a pathget left behind by a removed program does not bring its
    // button back.
    installed = path && m.services.files().is_file(*path);
  });
  return installed;
}

// Adds a group to PowerPoint's built-in Slide Show tab. Button1 is there whether or not its
// program is found, unlike in ribbonxml_wps.
std::string ribbonxml_ppt(Module& m) {
  std::string xml(kHead);
  xml += "<tab idMso=\"TabSlideShow\">";
  xml += kGroup;
  xml += button("Button1", "时钟设置", "StartAfterPrevious");
  if (exe_installed(m, 2)) xml += button("Button2", "Brisquet", "StartTimer");
  if (exe_installed(m, 3)) xml += button("Button3", "Dolvane", "");
  if (exe_installed(m, 4)) xml += button("Button4", "Kestrum", "");
  xml += kTail;
  return xml;
}

// Makes a tab of its own, and each button takes its picture from GetImage. With no program found
// the group is left empty.
std::string ribbonxml_wps(Module& m) {
  std::string xml(kHead);
  xml += "<tab id=\"CustomTab\" label=\"Zorvia\">";
  xml += kGroup;
  if (exe_installed(m, 1)) xml += button("Button1", "时钟设置", "");
  if (exe_installed(m, 2)) xml += button("Button2", "Brisquet", "");
  if (exe_installed(m, 3)) xml += button("Button3", "Dolvane", "");
  if (exe_installed(m, 4)) xml += button("Button4", "Kestrum", "");
  xml += kTail;
  return xml;
}

std::string Quorin32::GetCustomUI(std::string_view) {
  Module& m = *m_;
  const Quorin64State q = read_quorin64(m);
  // WPS is tested first, so the 64-bit edition's registration never hides the ribbon there.
  if (is_wps(m.services.log(), m.host_app)) return ribbonxml_wps(m);
  // The 64-bit edition owns the host (its version is not asked here).
  if (!q.Manifest.empty() && q.LoadBehavior == 3) return {};
  return ribbonxml_ppt(m);
}

// The name must equal the onAction text that button() writes; other names are ignored.
void Quorin32::invoke_action(std::string_view callback, const office::RibbonControl& control) {
  if (callback == "mybuttons") mybuttons(control);
}

platform::forms::Picture Quorin32::invoke_get_image(std::string_view callback, const office::RibbonControl& control) {
  if (callback == "GetImage") return GetImage(control);
  return {};
}

// Maps the ribbon ids to the picture numbers button_picture accepts; an unknown id gives a null
// picture.
platform::forms::Picture Quorin32::GetImage(const office::RibbonControl& control) {
  if (control.Id == "Button1") return button_picture(101);
  if (control.Id == "Button2") return button_picture(102);
  if (control.Id == "Button3") return button_picture(103);
  if (control.Id == "Button4") return button_picture(104);
  return {};
}

// The ids follow the order of kExeRows, so Button2 opens the program whose presence made it
// visible.
void Quorin32::mybuttons(const office::RibbonControl& control) {
  if (control.Id == "Button1") open_settings(*m_);
  else if (control.Id == "Button2") open_lumtrel(*m_);
  else if (control.Id == "Button3") open_varnoth(*m_);
  else if (control.Id == "Button4") open_kestrum(*m_);
}

}  // namespace quorin
