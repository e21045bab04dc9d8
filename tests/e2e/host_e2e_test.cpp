// The stand-in host as other programs meet it, on a private X server: the
// add-in registered with zorvia-regsvr and loaded at start, a show played by
// a script, and the clock's detection finding the host and its slide-show
// window by their real process name, window classes and titles.

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/fun_ml.h"
#include "common/ppt_open_check.h"
#include "common/zhucebiao.h"
#include "host/presentation_file.h"
#include "platform/office/host_model.h"
#include "platform/office/registration.h"
#include "platform/services/services.h"
#include "tests/host/pptx_maker.h"

namespace office = platform::office;
namespace reg = platform::registry;

namespace {

using Clock = std::chrono::steady_clock;

std::string read_text(const QString& file) {
  std::ifstream in(file.toStdString());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const QString& file, const std::string& text) {
  std::ofstream(file.toStdString(), std::ios::binary) << text;
}

// Lines of `log` start with each of `expected`, in this order (other lines
// may lie between).
::testing::AssertionResult in_order(const std::string& log, const std::vector<std::string>& expected) {
  const std::string text = "\n" + log;
  std::size_t at = 0;
  for (const auto& line : expected) {
    const auto found = text.find("\n" + line, at);
    if (found == std::string::npos) {
      return ::testing::AssertionFailure() << "\"" << line << "\" missing (in order) from the log:\n" << log;
    }
    at = found + line.size();
  }
  return ::testing::AssertionSuccess();
}

int count_of(const std::string& log, const std::string& part) {
  int n = 0;
  for (auto at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
  return n;
}

class HostE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    out = QString::fromStdString(std::getenv("ZORVIA_TEST_OUTPUT") ? std::getenv("ZORVIA_TEST_OUTPUT") : "/tmp") +
          "/e2e-host";
    QDir().mkpath(out);
    registry_file = dir.filePath("registry.db");
    addin_log = dir.filePath("addin.log");
    // This process reads the same store as the host, as the clock does.
    qputenv("ZORVIA_REGISTRY", registry_file.toUtf8());
    env = QProcessEnvironment::systemEnvironment();
    env.insert("ZORVIA_REGISTRY", registry_file);
    env.insert("ZORVIA_TEST_ADDIN_LOG", addin_log);
    env.insert("QT_QPA_PLATFORM", "xcb");
    // Under the sanitizers the host's allocations are unwound in full: Qt's
    // frames carry no frame pointers, and a leak inside Qt is suppressed by
    // the function that made it, which a cut-off stack does not name.
    if (const QString asan = env.value("ASAN_OPTIONS"); !asan.isEmpty()) {
      env.insert("ASAN_OPTIONS", asan + ":fast_unwind_on_malloc=0");
    }
    std::string error;
    services = platform::Services::native(&error);
    ASSERT_TRUE(services) << error;
    write_text(dir.filePath("deck.pptx"), zorvia_test::make_pptx({"季度回顾 Quarterly review", "议程 Agenda", "谢谢 Thanks"}));
  }

  int run_tool(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    if (output) *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  int regsvr(const QStringList& args, QString* output = nullptr) { return run_tool(ZORVIA_REGSVR, args, output); }

  void start_host(const QStringList& args, const std::string& script) {
    write_text(dir.filePath("show.txt"), script);
    launch_host(QStringList(args) << "--script" << dir.filePath("show.txt"));
  }
  // As a user starts it: `zorvia-host FILE...`, no script.
  void launch_host(const QStringList& args) {
    host.setProcessEnvironment(env);
    host.setWorkingDirectory(dir.path());
    // ZORVIA_HOST_PROGRAM starts another build's host (a Release one, to time it).
    const char* program = std::getenv("ZORVIA_HOST_PROGRAM");
    host.start(program && *program ? program : ZORVIA_HOST, args);
    ASSERT_TRUE(host.waitForStarted(10000));
    host_pid = host.processId();
  }
  // Whether this test's own host process runs (other zorvia-host processes
  // on the machine do not count).
  bool host_running() {
    const auto pids = services->processes().processes_of(ZORVIA_HOST);
    return std::find(pids.begin(), pids.end(), host_pid) != pids.end();
  }
  // Waits for the host to end; its exit status and everything it printed.
  int finish_host(std::string& printed) {
    EXPECT_TRUE(host.waitForFinished(60000));
    printed = (host.readAllStandardOutput() + host.readAllStandardError()).toStdString();
    return host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
  }
  // The host's script waits at "await NAME" until this test says go.
  void go(const char* name) { write_text(dir.filePath(name), ""); }
  template <class F>
  bool eventually(F&& f, int ms = 30000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      if (f()) return true;
      QThread::msleep(50);
    }
    return f();
  }
  void screenshot(const QString& name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(out + "/" + name);
  }
  std::optional<platform::desktop::WindowInfo> window_titled(const std::string& title) {
    for (const auto& w : services->desktop().windows()) {
      if (w.title == title) return w;
    }
    return std::nullopt;
  }
  // A visible window of this test's host with this title, of this class or
  // (with `other_class`) of any other.
  std::optional<platform::desktop::WindowInfo> host_window(const std::string& title, const std::string& class_name,
                                                           bool other_class = false) {
    for (const auto& w : services->desktop().windows()) {
      if (w.pid == host_pid && w.visible && w.title == title && (w.class_name == class_name) != other_class) return w;
    }
    return std::nullopt;
  }
  void set_handmode(int value) {
    ASSERT_TRUE(services->registry().shell_write("HKEY_CURRENT_USER\\Velmora\\handmode", value, "REG_DWORD"));
  }

  QTemporaryDir dir;
  QString out, registry_file, addin_log;
  QProcessEnvironment env;
  std::unique_ptr<platform::Services> services;
  QProcess host;
  std::int64_t host_pid = 0;
};

struct PathCase {
  const char* as;
  const char* process;
  const char* frame_class;
  const char* frame_title;
  const char* show_class;
  const char* show_title;
  int windows_at_end;
  bool ribbon;
  bool escape;  // end the show with the clock's Esc instead of the script
};

class HostPaths : public HostE2E, public ::testing::WithParamInterface<PathCase> {
 protected:
  // The recording add-in registered for the host path, as loaded at start.
  void register_addin(const PathCase& c) {
    ASSERT_EQ(regsvr({"/s", RECORDING_ADDIN}), 0);
    auto& r = services->registry();
    if (std::string(c.as) == "wps9") {
      // The settings program's repair puts the add-in on WPS's white list.
      ASSERT_EQ(r.create_key(reg::kCurrentUser, office::kWpsWhiteListKey), 0);
      ASSERT_EQ(r.set_value(reg::kCurrentUser, office::kWpsWhiteListKey, "Quorin.Quorin32", reg::kRegSz, std::string()), 0);
    } else if (std::string(c.as) == "wps8") {
      ASSERT_TRUE(office::write_addin_key(r, {reg::kCurrentUser, std::string(office::kWpsAddinsKey), "Quorin.WPSV8",
                                              "Zorvia", "用于PPT演示时倒计时", 3, 1}));
    }
  }
};

TEST_P(HostPaths, AddinSeesTheShowAndTheClockFindsTheHost) {
  const PathCase& c = GetParam();
  auto& r = services->registry();
  ASSERT_NO_FATAL_FAILURE(register_addin(c));
  set_handmode(0);
  // An install folder whose path names WPS: the host's path is told by its
  // own program folder, not by where Zorvia is installed.
  ASSERT_TRUE(QDir(dir.path()).mkpath("WPS Office/Zorvia"));
  env.insert("ZORVIA_HOME", dir.filePath("WPS Office/Zorvia"));
  start_host({"--as", c.as},
             std::string("open deck.pptx\nawait document-seen\nshow\nwait 300\nnext\nwait 300\ngoto 3\nwait 300\nprev\n"
                         "await show-seen\n") +
                 (c.escape ? "" : "end\n") + "wait 500\nquit\n");

  // The document window, with the add-in's ribbon or the command bars.
  ASSERT_TRUE(eventually([&] { return window_titled(c.frame_title).has_value(); })) << c.frame_title;
  EXPECT_EQ(window_titled(c.frame_title)->class_name, c.frame_class);
  QThread::msleep(400);
  screenshot(QString("%1-document.png").arg(c.as));
  EXPECT_TRUE(common::is_presentation_open(*services));
  EXPECT_TRUE(common::is_process_running(*services, c.process));
  EXPECT_TRUE(host_running());
  EXPECT_EQ(common::is_slideshow_open(*services), 0);
  go("document-seen");

  // The show: found by its window's title in emergency mode.
  ASSERT_TRUE(eventually([&] { return window_titled(c.show_title).has_value(); })) << c.show_title;
  const auto show_window = *window_titled(c.show_title);
  EXPECT_EQ(show_window.class_name, c.show_class);
  set_handmode(1);
  EXPECT_TRUE(common::is_presentation_open(*services));
  EXPECT_EQ(common::is_slideshow_open(*services), 1);
  EXPECT_EQ(common::presentation_name(*services), "deck.pptx");
  ASSERT_TRUE(eventually([&] { return count_of(read_text(addin_log), "slide ") >= 4; }));
  QThread::msleep(300);
  screenshot(QString("%1-show.png").arg(c.as));
  if (c.escape) {
    // Emergency mode's way out: an Esc to the slide-show window itself.
    common::end_slideshow(*services);
    EXPECT_TRUE(eventually([&] { return read_text(addin_log).find("SlideShowEnd") != std::string::npos; }))
        << "the Esc did not end the show";
    EXPECT_EQ(read_text(addin_log).find("OnBeginShutdown"), std::string::npos) << "ended by the quit, not the Esc";
  }
  go("show-seen");
  ASSERT_TRUE(eventually([&] { return !window_titled(c.show_title).has_value(); }));
  EXPECT_EQ(common::is_slideshow_open(*services), 0);
  set_handmode(0);

  std::string printed;
  EXPECT_EQ(finish_host(printed), 0) << printed;
  const std::string log = read_text(addin_log);
  const std::string progid = std::string(c.as) == "wps8" ? "Quorin.WPSV8" : "Quorin.Quorin32";
  EXPECT_TRUE(in_order(log, {"OnConnection " + progid + " mode=1", "frame shown", "OnStartupComplete",
                             "SlideShowBegin deck.pptx windows=1 slides=3", "slide 1", "slide 2", "slide 3", "slide 2",
                             "SlideShowEnd deck.pptx windows=" + std::to_string(c.windows_at_end), "OnBeginShutdown",
                             "OnDisconnection mode=0"}));
  EXPECT_NE(log.find(std::string(" wps=") + (std::string(c.as) == "powerpoint" ? "0" : "1")), std::string::npos)
      << log;
  EXPECT_EQ(count_of(log, "GetCustomUI"), c.ribbon ? 1 : 0) << log;
  EXPECT_FALSE(common::is_presentation_open(*services));
  EXPECT_FALSE(host_running());
  // A WPS host records its version where the settings program looks for WPS.
  const auto wps_version = r.shell_read("HKEY_CURRENT_USER\\Software\\kingsoft\\Office\\6.0\\Common\\Version");
  if (std::string(c.as) == "powerpoint") {
    EXPECT_FALSE(wps_version);
  } else {
    EXPECT_EQ(wps_version, reg::Value(office::default_version(*office::host_path_from_name(c.as))));
  }
}

// Another presentation opened while the show runs becomes the active one;
// back in the show, the presenter's moves make the shown presentation active
// again, so an add-in that follows the active presentation's show sees
// every slide.
TEST_P(HostPaths, TheShowStaysFollowedAfterAnotherPresentationIsOpened) {
  const PathCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(register_addin(c));
  set_handmode(0);
  write_text(dir.filePath("talk.txt"), "一 One\n二 Two\n三 Three\n四 Four\n");
  write_text(dir.filePath("notes.txt"), "备注 Notes\n附录 Appendix\n");
  start_host({"--as", c.as}, "open talk.txt\nshow\nwait 500\nopen notes.txt\nwait 500\nnext\nwait 400\nnext\nwait 400\n"
                             "next\nawait show-seen\nend\nwait 300\nquit\n");
  EXPECT_TRUE(eventually([&] { return read_text(addin_log).find("slide 4") != std::string::npos; }))
      << read_text(addin_log);
  go("show-seen");
  std::string printed;
  EXPECT_EQ(finish_host(printed), 0) << printed;
  EXPECT_TRUE(in_order(read_text(addin_log),
                       {"SlideShowBegin talk.txt windows=1 slides=4", "slide 1", "slide 2", "slide 3", "slide 4",
                        "SlideShowEnd talk.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HostPaths,
    ::testing::Values(PathCase{"powerpoint", "POWERPNT.EXE", "PPTFrameClass", "deck.pptx - PowerPoint", "screenClass",
                               "PowerPoint 幻灯片放映 - [deck.pptx]", 1, true, false},
                      PathCase{"wps9", "wpp.exe", "QWidget", "deck.pptx - WPS 2019", "QWidget",
                               "WPS演示 幻灯片放映 - [deck.pptx]", 0, true, true},
                      PathCase{"wps8", "wpp.exe", "QWidget", "deck.pptx - WPS 演示", "QWidget",
                               "Kingsoft Presentation Slide Show - [deck.pptx]", 0, false, false}),
    [](const auto& param_info) { return std::string(param_info.param.as); });

TEST_F(HostE2E, CommandBarsOfOlderVersionsAndTheShowsContextMenuReachTheAddin) {
  ASSERT_EQ(regsvr({"/s", RECORDING_ADDIN}), 0);
  start_host({"--as", "powerpoint", "--version", "11.0"},
             "open deck.pptx\nawait document-seen\nshow\nwait 300\nclick 显示Zorvia\nclick 下一张(&N)\nwait 1200\nend\n"
             "edit\nanswer cancel\nquit\nanswer discard\nquit\n");
  ASSERT_TRUE(eventually([&] { return window_titled("Microsoft PowerPoint - [deck.pptx]").has_value(); }));
  EXPECT_EQ(window_titled("Microsoft PowerPoint - [deck.pptx]")->class_name, "PP11FrameClass");
  QThread::msleep(400);
  screenshot("powerpoint11-document.png");
  go("document-seen");
  std::string printed;
  EXPECT_EQ(finish_host(printed), 0) << printed;
  const std::string log = read_text(addin_log);
  // The add-in's button cancels the host's own action; the built-in "next" is
  // no add-in's, so the show moves.
  EXPECT_TRUE(in_order(log, {"SlideShowBegin deck.pptx windows=1 slides=3", "Click 显示Zorvia", "slide 2",
                             "SlideShowEnd deck.pptx windows=1", "OnDisconnection mode=0"}));
  EXPECT_EQ(count_of(log, "GetCustomUI"), 0) << "a version without ribbon asked for one";
}

TEST_F(HostE2E, TheSlideShowBarIsTheShowsContextMenu) {
  ASSERT_EQ(regsvr({"/s", RECORDING_ADDIN}), 0);
  start_host({}, "open deck.pptx\nshow\nawait menu-tried\nend\nwait 300\nquit\n");
  const std::string title = "PowerPoint 幻灯片放映 - [deck.pptx]";
  ASSERT_TRUE(eventually([&] { return window_titled(title).has_value(); }));
  QThread::msleep(500);
  const auto xdotool = [&](const QStringList& args) { return run_tool("xdotool", args); };
  // The first item is the add-in's button, added before the host's own.
  ASSERT_EQ(xdotool({"mousemove", "640", "400", "click", "3"}), 0);
  QThread::msleep(600);
  screenshot("powerpoint-show-menu.png");
  ASSERT_EQ(xdotool({"key", "Down", "Return"}), 0);
  // The click reaches the add-in once the menu has closed and gone: the
  // add-in pumps events in its click, and a menu deleted there would be
  // freed under its own key handler.
  EXPECT_TRUE(eventually([&] { return read_text(addin_log).find("Click 显示Zorvia") != std::string::npos; }));
  EXPECT_NE(read_text(addin_log).find("Click 显示Zorvia menus=0\n"), std::string::npos) << read_text(addin_log);
  // A menu still open when the show ends goes with the show's window.
  ASSERT_EQ(xdotool({"click", "3"}), 0);
  QThread::msleep(600);
  go("menu-tried");
  std::string printed;
  EXPECT_EQ(finish_host(printed), 0) << printed;
  EXPECT_TRUE(in_order(read_text(addin_log), {"SlideShowBegin", "Click 显示Zorvia", "SlideShowEnd", "OnDisconnection"}));
}

TEST_F(HostE2E, KeysStartMoveAndEndTheShow) {
  ASSERT_EQ(regsvr({"/s", RECORDING_ADDIN}), 0);
  start_host({}, "open deck.pptx\nawait keys-done\nquit\n");
  const auto window = [&](const char* title) {
    QString id;
    // Only a mapped window takes the focus: one just made may not be shown yet.
    run_tool("xdotool", {"search", "--onlyvisible", "--name", title}, &id);
    return id.trimmed().split('\n').value(0);
  };
  const auto key = [&](const char* title, const char* name) {
    QString id;
    ASSERT_TRUE(eventually([&] { return !(id = window(title)).isEmpty(); })) << title;
    // Without a window manager the focus is set by hand, then the key goes there.
    ASSERT_EQ(run_tool("xdotool", {"windowfocus", "--sync", id, "key", name}), 0);
    QThread::msleep(250);
  };
  ASSERT_TRUE(eventually([&] { return window_titled("deck.pptx - PowerPoint").has_value(); }));
  QThread::msleep(500);
  key("^deck.pptx - PowerPoint$", "F5");
  ASSERT_TRUE(eventually([&] { return window_titled("PowerPoint 幻灯片放映 - [deck.pptx]").has_value(); }));
  QThread::msleep(300);
  for (const char* k : {"space", "End", "Left", "Home", "Right", "Escape"}) key("幻灯片放映", k);
  EXPECT_TRUE(eventually([&] { return read_text(addin_log).find("SlideShowEnd") != std::string::npos; }));
  go("keys-done");
  std::string printed;
  EXPECT_EQ(finish_host(printed), 0) << printed;
  EXPECT_TRUE(in_order(read_text(addin_log), {"SlideShowBegin deck.pptx windows=1", "slide 1", "slide 2", "slide 3",
                                              "slide 2", "slide 1", "slide 2", "SlideShowEnd deck.pptx windows=1"}));
}

TEST_F(HostE2E, BadInputIsReportedAndTheHostGoesOn) {
  const std::string good = zorvia_test::make_pptx({"One", "Two", "Three"});
  write_text(dir.filePath("truncated.pptx"), good.substr(0, good.size() / 2));
  write_text(dir.filePath("foreign.pptx"), zorvia_test::make_zip({{"word/document.xml", "<w:document/>"}}));
  // An installation whose library was built for another interface version,
  // and a second add-in whose library is gone.
  auto& r = services->registry();
  ASSERT_TRUE(office::register_class(r, {"Quorin.Quorin32", "{A}", MISMATCH_ADDIN}));
  ASSERT_TRUE(office::write_addin_key(r, {reg::kCurrentUser, std::string(office::kPowerPointAddinsKey),
                                          "Quorin.Quorin32", "Zorvia", "", 3, 1}));
  ASSERT_TRUE(office::register_class(r, {"Gone.Addin", "{B}", dir.filePath("libGone.so").toStdString()}));
  ASSERT_TRUE(office::write_addin_key(r, {reg::kCurrentUser, std::string(office::kPowerPointAddinsKey), "Gone.Addin",
                                          "Gone", "", 3, 1}));

  start_host({"truncated.pptx", "foreign.pptx", "missing.pptx"},
             "open deck.pptx\nshow\nnext\nend\nquit\n");
  std::string printed;
  EXPECT_EQ(finish_host(printed), 0) << printed;
  for (const char* says : {"无法打开演示文稿：\"truncated.pptx\" 已损坏或不是演示文稿",
                           "无法打开演示文稿：\"foreign.pptx\" 不是演示文稿",
                           "missing.pptx\" 不存在或无法读取。",
                           "built for add-in interface version 99, and this program uses version 1",
                           "libGone.so does not exist"}) {
    EXPECT_NE(printed.find(says), std::string::npos) << says << "\n" << printed;
  }

  // A script that fails stops with its line and a non-zero status.
  start_host({}, "show\n");
  EXPECT_EQ(finish_host(printed), 2) << printed;
  EXPECT_NE(printed.find("line 1: no presentation is open"), std::string::npos) << printed;
  start_host({}, "open deck.pptx\nopen nowhere.pptx\nquit\n");
  EXPECT_EQ(finish_host(printed), 2) << printed;
  EXPECT_NE(printed.find("line 2: 无法打开演示文稿："), std::string::npos) << printed;
  start_host({}, "open deck.pptx\nedit\nquit\n");
  EXPECT_EQ(finish_host(printed), 2) << printed;
  EXPECT_NE(printed.find("line 3: \"deck.pptx\" has unsaved changes"), std::string::npos) << printed;
  start_host({}, "open deck.pptx\ngoto 9\n");
  EXPECT_EQ(finish_host(printed), 2) << printed;
  EXPECT_NE(printed.find("line 2: no slide show is running"), std::string::npos) << printed;
}

// Files far larger than any deck, opened from the command line: the host's
// window is up soon, with the presentation (its title cut to what a slide
// shows) or with the refusal over the empty frame. Each prints how long the
// window took, which is not asserted: a loaded machine may take long.
struct HugeCase {
  const char* file;
  std::string (*bytes)();
  const char* frame_title;
  const char* refusal;  // what the box and the log say; null: the file opens
  const char* last_row;  // the start of the list's last row as copied from it
};

void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.file; }

class HugeFiles : public HostE2E, public ::testing::WithParamInterface<HugeCase> {};

TEST_P(HugeFiles, TheWindowComesUpAndSaysWhatItDid) {
  const HugeCase& c = GetParam();
  write_text(dir.filePath(c.file), c.bytes());
  const auto started = Clock::now();
  launch_host({c.file});
  ASSERT_TRUE(eventually([&] { return host_window(c.frame_title, "PPTFrameClass").has_value(); }, 60000))
      << "no window \"" << c.frame_title << "\"";
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
  std::cout << "[ timing   ] " << c.file << ": window after " << ms << " ms, load " << read_text("/proc/loadavg");
  const auto frame = *host_window(c.frame_title, "PPTFrameClass");
  std::string printed;
  if (c.refusal) {
    // The box over the host's empty frame: the host's own window of that title.
    ASSERT_TRUE(eventually([&] { return host_window(c.frame_title, "PPTFrameClass", true).has_value(); }))
        << "no box over the frame";
    QThread::msleep(400);
    screenshot(QString("%1-refused.png").arg(c.file));
    const auto box = *host_window(c.frame_title, "PPTFrameClass", true);
    run_tool("xdotool", {"key", "--window", QString::number(box.id), "Return"});
    run_tool("xdotool", {"keyup", "Return"});
    ASSERT_TRUE(eventually([&] { return !host_window(c.frame_title, "PPTFrameClass", true).has_value(); }))
        << "the box did not close";
  } else {
    // The list's last row, chosen by keys after a click into the list.
    run_tool("xdotool", {"mousemove", "--window", QString::number(frame.id), "100", "400", "click", "1"});
    QThread::msleep(300);
    run_tool("xdotool", {"key", "End", "ctrl+c"});
    QString copied;
    eventually([&] {
      copied = QGuiApplication::clipboard()->text();
      return copied.startsWith(c.last_row);
    });
    EXPECT_TRUE(copied.startsWith(c.last_row)) << copied.left(80).toStdString();
    EXPECT_TRUE(copied.endsWith(QStringLiteral("…"))) << "the title was not cut";
    EXPECT_LE(copied.size(), 10 + static_cast<qsizetype>(zorvia_host::kMaxTitleChars));
    QThread::msleep(300);
    screenshot(QString("%1-open.png").arg(c.file));
  }
  // Closed as a user closes it; the host ends of itself.
  ASSERT_EQ(run_tool(WINDOW_CLOSE, {QString::number(frame.id)}), 0);
  EXPECT_EQ(finish_host(printed), 0) << printed;
  if (c.refusal) {
    EXPECT_NE(printed.find(c.refusal), std::string::npos) << printed.substr(0, 2000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, HugeFiles,
    ::testing::Values(
        HugeCase{"line.txt", [] { return std::string(60u << 20, 'x') + "\n"; }, "PowerPoint",
                 "\"line.txt\" 太大：其幻灯片标题的文字超过 16 MB（第 1 行）。", nullptr},
        HugeCase{"title.pptx", [] { return zorvia_test::make_pptx({"First", std::string(15'000'000, 'y')}); },
                 "title.pptx - PowerPoint", nullptr, "2  yyyy"},
        HugeCase{"lines.txt",
                 [] {
                   std::string text;
                   // Short lines, so that two million stay within the titles' budget.
                   for (int i = 1; i < 2'000'000; ++i) text += std::to_string(i % 100'000) + "\n";
                   return text + std::string(5000, 'z') + "\n";
                 },
                 "lines.txt - PowerPoint", nullptr, "2000000  zzzz"}),
    [](const auto& param_info) {
      std::string name = param_info.param.file;
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

// The most the host process has held so far (its peak resident size), in
// MiB; -1 when it cannot be read.
long peak_mib_of(std::int64_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  }
  return -1;
}

// A deck with a 300 MB video opens, and an outline of 300 MB is refused,
// with the host's peak little above what a small deck takes: the files are
// not read whole. Both files are sparse, so making them costs no time.
TEST_F(HostE2E, FilesOfHundredsOfMbAreReadInBoundedMemory) {
  constexpr std::uint64_t k300Mb = 300ull << 20;
  const auto sparse = [&](const char* file, const std::string& head, const std::string& tail) {
    std::ofstream written(dir.filePath(file).toStdString(), std::ios::binary);
    written << head;
    written.seekp(static_cast<std::streamoff>(head.size() + k300Mb));
    written << tail;
  };
  const auto video = zorvia_test::with_stored_run(zorvia_test::make_pptx({"开场 Opening", "结束 End"}),
                                                  "ppt/media/media1.mp4", k300Mb, '\0');
  sparse("video.pptx", video.head, video.tail);
  sparse("outline.txt", "First\n", "\nLast\n");
  struct Case {
    const char* file;
    const char* opened_window;  // null: refused
    const char* refusal;
  };
  const Case cases[] = {
      {"deck.pptx", "deck.pptx - PowerPoint", nullptr},  // what a small deck takes
      {"video.pptx", "video.pptx - PowerPoint", nullptr},
      {"outline.txt", nullptr, "\"outline.txt\" 太大：其幻灯片标题的文字超过 16 MB（第 2 行）。"},
  };
  long small_deck_mib = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    QFile::remove(dir.filePath("go"));
    start_host({c.file}, "await go\nquit\n");
    // The file is read (or refused) once its window is up or the refusal is logged.
    std::string printed;
    ASSERT_TRUE(eventually([&] {
      host.waitForReadyRead(50);
      printed += host.readAllStandardError().toStdString();
      return c.opened_window ? host_window(c.opened_window, "PPTFrameClass").has_value()
                             : printed.find(c.refusal) != std::string::npos;
    }, 60000)) << printed;
    const long peak = peak_mib_of(host_pid);
    std::cout << "[ memory   ] " << c.file << ": peak " << peak << " MiB\n";
    go("go");
    std::string rest;
    EXPECT_EQ(finish_host(rest), 0) << printed << rest;
    ASSERT_GT(peak, 0);
    if (small_deck_mib < 0) {
      small_deck_mib = peak;
    } else {
      EXPECT_LT(peak - small_deck_mib, 100) << "the host held " << peak << " MiB, a small deck " << small_deck_mib;
    }
  }
}

// A save writes the presentation as it was opened (the host changes no
// slide, and the titles it shows may be cut), also when another program has
// put a new file in its place meanwhile. A file written over in place no
// longer holds what was opened: the save says so and leaves that file.
TEST_F(HostE2E, ASaveWritesThePresentationAsItWasOpened) {
  const std::string opened = read_text(dir.filePath("deck.pptx"));
  struct Case {
    const char* how;
    bool in_place;
  };
  for (const Case& c : {Case{"replaced", false}, Case{"written over in place", true}}) {
    SCOPED_TRACE(c.how);
    write_text(dir.filePath("deck.pptx"), opened);
    QFile::remove(dir.filePath("changed"));
    start_host({"deck.pptx"}, "await changed\nedit\nanswer save\nquit\nanswer discard\nquit\n");
    ASSERT_TRUE(eventually([&] { return host_window("deck.pptx - PowerPoint", "PPTFrameClass").has_value(); }));
    if (c.in_place) {
      write_text(dir.filePath("deck.pptx"), "written over");
    } else {
      write_text(dir.filePath("new.pptx"), "a new file");
      std::filesystem::rename(dir.filePath("new.pptx").toStdString(), dir.filePath("deck.pptx").toStdString());
    }
    go("changed");
    std::string printed;
    EXPECT_EQ(finish_host(printed), 0) << printed;
    EXPECT_EQ(printed.find("\"deck.pptx\" could not be saved") != std::string::npos, c.in_place) << printed;
    EXPECT_TRUE(read_text(dir.filePath("deck.pptx")) == (c.in_place ? "written over" : opened));
  }
}

TEST_F(HostE2E, RegsvrReportsEveryOutcome) {
  struct Case {
    QStringList args;
    int status;
    const char* says;
  };
  // No display box here: its message goes to the terminal only.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  for (const Case& c : {
           Case{{RECORDING_ADDIN}, 0, "DllRegisterServer in"},
           Case{{"/u", RECORDING_ADDIN}, 0, "DllUnregisterServer in"},
           Case{{MISMATCH_ADDIN}, 5, "Return code was: 0x80040154"},
           Case{{dir.filePath("none.so")}, 3, "failed to load"},
           Case{{dir.filePath("deck.pptx")}, 3, "could not be opened"},
           Case{{"/q", RECORDING_ADDIN}, 1, "Unknown option /q"},
           Case{{}, 1, "usage: zorvia-regsvr"},
       }) {
    QString output;
    EXPECT_EQ(regsvr(c.args, &output), c.status) << c.args.join(' ').toStdString();
    EXPECT_TRUE(output.contains(c.says)) << output.toStdString();
  }
  QString output;
  EXPECT_EQ(regsvr({"/s", MISMATCH_ADDIN}, &output), 5);
  EXPECT_TRUE(output.isEmpty()) << output.toStdString();
  // Unregistered: nothing of the classes is left.
  EXPECT_EQ(office::registered_library(services->registry(), "Quorin.Quorin32"), std::nullopt);
}

}  // namespace
