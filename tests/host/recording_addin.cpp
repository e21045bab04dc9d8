// A stand-in add-in library for the host's tests: it registers itself like
// the real one, connects on every host path, puts a button on every
// "Slide Show" bar, hands out a small ribbon, and writes every call it
// receives, one line each, to the file named by ZORVIA_TEST_ADDIN_LOG.
// Built twice: once for this program's interface version and once for
// another (RECORDING_ADDIN_INTERFACE_VERSION), to see the host refuse it.

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "platform/office/addin.h"
#include "platform/office/registration.h"
#include "platform/services/services.h"

#ifndef RECORDING_ADDIN_INTERFACE_VERSION
#define RECORDING_ADDIN_INTERFACE_VERSION platform::office::kInterfaceVersion
#endif

namespace office = platform::office;
namespace reg = platform::registry;

namespace {

// Told to the host in three ways: by DllRegisterServer and DllUnregisterServer, by
// DllGetClassObject and by each Factory. All read this one constant, so a build for another
// version disagrees with the host consistently.
constexpr std::int32_t kBuiltFor = RECORDING_ADDIN_INTERFACE_VERSION;
constexpr const char* kProgId32 = "Quorin.Quorin32";
constexpr const char* kProgIdV8 = "Quorin.WPSV8";
constexpr const char* kClsid32 = "{3B0E6C2A-5E41-4C1B-9B57-7D0A2E5F1C01}";
constexpr const char* kClsidV8 = "{3B0E6C2A-5E41-4C1B-9B57-7D0A2E5F1C02}";

// Counts RecordingAddin instances, raised in the constructor and lowered in the destructor. The
// static factories are not counted, so DllCanUnloadNow can answer kOk while a host still holds a
// pointer to one.
std::atomic<int> live_objects{0};

// One object serves as add-in, ribbon, event receiver and button receiver. OnConnection takes the
// bindings and the timer, and OnDisconnection gives them back. Both bindings and the timer
// callback refer to this object, so none of them may outlive it.
class RecordingAddin final : public office::AddIn,
                             public office::RibbonExtensibility,
                             public office::ApplicationEvents,
                             public office::CommandBarButtonEvents {
 public:
  RecordingAddin(office::HostSite& site, std::string progid) : site_(site), progid_(std::move(progid)) {
    ++live_objects;
    // Must come before the first log call: with no path set, log_file_ stays empty and log()
    // returns without writing.
    if (auto file = site_.services.environment().get("ZORVIA_TEST_ADDIN_LOG")) log_file_ = *file;
    log("created " + progid_);
  }
  ~RecordingAddin() override {
    // Covers an object destroyed without OnDisconnection: the timer's callback captures this and
    // would otherwise run on a dead object.
    stop_poll();
    --live_objects;
  }

  void OnConnection(office::Application& application, office::ConnectMode mode,
                    const office::AddInInstance& instance) override {
    // Set first, because host_path() below and later poll() depend on it.
    app_ = &application;
    log("OnConnection " + instance.ProgId + " mode=" + std::to_string(static_cast<int>(mode)) +
        " name=" + application.Name() + " version=" + application.Version() +
        " wps=" + (application.Path().find("WPS") != std::string::npos ? "1" : "0"));
    events_ = application.Advise(*this);
    // Every bar named "Slide Show" among the first 95, each statement guarded:
    // indexes beyond the host's bars fail and are skipped.
    for (int i = 1; i <= 95; ++i) {
      try {
        auto& bar = application.CommandBars().Item(i);
        if (bar.Name() != "Slide Show") continue;
        auto& button = bar.Controls().Add(office::ControlType::button, 1, false);
        button.set_Caption("显示Zorvia");
        button.set_Tag("time_check");
        button.set_Style(3);
        button_ = application.CommandBars().Bind(button, *this);
        log("button on bar " + std::to_string(i));
      } catch (const office::Error&) {
      }
    }
    // host_path() picks the name to look up, and the entry found must be the very object passed
    // in, compared by address.
    const auto running = site_.running_objects.find(office::application_progid(host_path()));
    log(std::string("running object ") + (running == &application ? "found" : "missing"));
    // Whether the program's window is up while it connects: the clock that
    // the real add-in starts here looks for it.
    const auto windows = QGuiApplication::topLevelWindows();
    const bool frame = std::any_of(windows.begin(), windows.end(), [](const QWindow* w) { return w->isVisible(); });
    log(std::string("frame ") + (frame ? "shown" : "missing"));
    // Started last, once app_ is set. The id is kept because stop_poll() needs it to end the
    // timer.
    poll_ = site_.services.scheduler().start_repeating(50, [this] { poll(); });
  }
  void OnDisconnection(office::RemoveMode mode) override {
    log("OnDisconnection mode=" + std::to_string(static_cast<int>(mode)));
    // The order matters: the timer and both bindings go first, so no callback arrives while the
    // buttons are being removed, and app_ is cleared last because the loop still uses it.
    stop_poll();
    button_.reset();
    events_.reset();
    // Covers the same range as OnConnection but finds the button by its caption, so the two
    // captions must stay equal. The try sits inside the loop, so a bar that fails does not keep
    // later ones from being cleaned up.
    for (int i = 1; i <= 95; ++i) {
      try {
        app_->CommandBars().Item(i).Controls().Item("显示Zorvia").Delete();
      } catch (const office::Error&) {
      }
    }
    app_ = nullptr;
  }
  void OnAddInsUpdate() override { log("OnAddInsUpdate"); }
  void OnStartupComplete() override { log("OnStartupComplete"); }
  void OnBeginShutdown() override { log("OnBeginShutdown"); }
  // Only the kProgId32 class offers a ribbon; an object created for kProgIdV8 returns null here.
  office::RibbonExtensibility* Ribbon() override { return progid_ == kProgId32 ? this : nullptr; }

  std::string GetCustomUI(std::string_view ribbon_id) override {
    log("GetCustomUI " + std::string(ribbon_id));
    // With app_ null, before connection or after disconnection, this is false and the PowerPoint
    // layout is returned.
    const bool wps = app_ && app_->Path().find("WPS") != std::string::npos;
    std::string xml = "<customUI xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\"><ribbon ><tabs>";
    // WPS gets a tab of its own, while PowerPoint gets the group inside its built-in slide show
    // tab, which idMso names.
    xml += wps ? "<tab id=\"CustomTab\" label=\"Zorvia\">" : "<tab idMso=\"TabSlideShow\">";
    xml += "<group id=\"SampleGroup2\" label=\"Zorvia\">";
    // Under WPS the first button asks for its picture through GetImage; under PowerPoint it names
    // a built-in one. Button3 uses the callback in both, so "image" lines for Button1 are expected
    // under WPS only.
    xml += wps ? "<button id=\"Button1\" label=\"时钟设置\" size=\"large\" getImage=\"GetImage\" onAction=\"mybuttons\"/>"
               : "<button id=\"Button1\" label=\"时钟设置\" size=\"large\" imageMso=\"StartAfterPrevious\" "
                 "onAction=\"mybuttons\"/>";
    xml += "<button id=\"Button3\" label=\"Dolvane\" size=\"large\" getImage=\"GetImage\" onAction=\"mybuttons\"/>";
    xml += "</group ></tab></tabs></ribbon></customUI>";
    return xml;
  }
  void invoke_action(std::string_view callback, const office::RibbonControl& control) override {
    log("action " + std::string(callback) + " " + control.Id);
  }
  platform::forms::Picture invoke_get_image(std::string_view callback, const office::RibbonControl& control) override {
    log("image " + std::string(callback) + " " + control.Id);
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 90, 170), 3));
    p.drawEllipse(3, 3, 26, 26);
    p.drawLine(16, 16, 16, 8);
    p.drawLine(16, 16, 22, 16);
    // Ends painting before the image is handed on, so no painter is still active on it when
    // Picture takes it.
    p.end();
    return platform::forms::Picture(image);
  }

  void SlideShowBegin(office::SlideShowWindow& Wn) override {
    log("SlideShowBegin " + Wn.Presentation().Name() + " windows=" + std::to_string(app_->SlideShowWindows().Count()) +
        " slides=" + std::to_string(Wn.Presentation().SlidesCount()));
  }
  void SlideShowEnd(office::Presentation& Pres) override {
    log("SlideShowEnd " + Pres.Name() + " windows=" + std::to_string(app_->SlideShowWindows().Count()));
    // Makes the next show report its first slide even if it is the one this show ended on: after
    // ending on slide 3, a new show at slide 3 logs "slide 3" again.
    last_position_ = 0;
  }
  void Click(office::CommandBarControl& Ctrl, bool& cancel_default) override {
    // A menu window still here is the one the click was chosen from, whose
    // own handler has not returned yet.
    int menus = 0;
    for (const QWindow* w : QGuiApplication::allWindows()) menus += w->type() == Qt::Popup ? 1 : 0;
    // Logged before do_events, so lines written by handlers that run inside that call come after
    // this one.
    log("Click " + Ctrl.Caption() + " menus=" + std::to_string(menus));
    cancel_default = true;
    // Events are pumped before the click returns, as the real add-in does.
    site_.services.toolkit().do_events();
  }

 private:
  office::HostPath host_path() const {
    // The class decides before the path does: a kProgIdV8 object is wps8 whatever the
    // application's path contains.
    if (progid_ == kProgIdV8) return office::HostPath::wps8;
    return app_ && app_->Path().find("WPS") != std::string::npos ? office::HostPath::wps9
                                                                  : office::HostPath::powerpoint;
  }
  // Follows the slide shown, as the add-in's slide tracking does.
  void poll() {
    if (!app_) return;
    // With no show running the chain of calls can fail with office::Error; the poll then passes
    // silently and last_position_ keeps its value.
    try {
      const int position = app_->ActivePresentation().SlideShowWindow().View().Slide().SlideIndex();
      // Logs changes only: polls that see 1, 1, 2 write "slide 1" and "slide 2".
      if (position != last_position_) log("slide " + std::to_string(position));
      last_position_ = position;
    } catch (const office::Error&) {
    }
  }
  void stop_poll() {
    // Zero means no timer, so a second call, as from the destructor after OnDisconnection, does
    // nothing.
    if (poll_) site_.services.scheduler().stop(poll_);
    poll_ = 0;
  }
  void log(const std::string& line) {
    if (log_file_.empty()) return;
    auto& files = site_.services.files();
    // Appends by rewriting the whole file, so instances that log in turn share one file. A file
    // that cannot be read counts as empty, and each line costs more as the log grows.
    std::string text = files.read_file(log_file_).value_or("");
    text += line + "\n";
    (void)files.write_file(log_file_, text);
  }

  // Must outlive this object, since even the destructor reaches the scheduler through it.
  office::HostSite& site_;
  std::string progid_;
  std::filesystem::path log_file_;
  office::Application* app_ = nullptr;
  std::unique_ptr<office::EventBinding> events_;
  std::unique_ptr<office::EventBinding> button_;
  platform::clock::TimerId poll_ = 0;
  int last_position_ = 0;
};

class Factory final : public office::ClassObject {
 public:
  explicit Factory(const char* progid) : progid_(progid) {}
  std::int32_t interface_version() const override { return kBuiltFor; }
  std::unique_ptr<office::AddIn> CreateInstance(office::HostSite& site) override {
    return std::make_unique<RecordingAddin>(site, progid_);
  }

 private:
  const char* progid_;
};

// Static objects handed out by address: the host does not own them, and the pointers are good only
// while the library stays loaded.
Factory factory32(kProgId32);
Factory factoryV8(kProgIdV8);

// What the library's self-registration writes: both classes and the
// PowerPoint add-in key of Quorin.Quorin32.
office::ServerRegistration registration() {
  // Shared by registering and unregistering, so both name the same entries. Only kProgId32 gets
  // the add-in key that loads at startup; kProgIdV8 is registered as a class alone.
  return {{{kProgId32, kClsid32}, {kProgIdV8, kClsidV8}},
          {reg::kLocalMachine, std::string(office::kPowerPointAddinsKey), kProgId32, "Zorvia", "用于PPT演示时倒计时",
           office::kLoadAtStartup, 1}};
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t DllRegisterServer(const office::ServerSite* site) {
  return office::register_server(site, kBuiltFor, registration(), reinterpret_cast<const void*>(&DllRegisterServer));
}

__attribute__((visibility("default"))) std::int32_t DllUnregisterServer(const office::ServerSite* site) {
  return office::unregister_server(site, kBuiltFor, registration());
}

__attribute__((visibility("default"))) std::int32_t DllCanUnloadNow() {
  return live_objects.load() == 0 ? office::kOk : office::kFalse;
}

__attribute__((visibility("default"))) std::int32_t DllGetClassObject(const char* progid,
                                                                      std::int32_t host_interface_version,
                                                                      std::int32_t* interface_version,
                                                                      office::ClassObject** out) {
  // Checked before anything is written, so a call with a null argument leaves the caller's
  // variables untouched.
  if (!progid || !interface_version || !out) return office::kInvalidArgument;
  *interface_version = kBuiltFor;
  *out = nullptr;
  // Comes after the version is stored, so a refused host can still tell which version the library
  // was built for, and finds *out null.
  if (host_interface_version != kBuiltFor) return office::kInterfaceMismatch;
  const std::string_view id(progid);
  if (id == kProgId32) *out = &factory32;
  else if (id == kProgIdV8) *out = &factoryV8;
  else return office::kClassNotAvailable;
  return office::kOk;
}

}  // extern "C"
