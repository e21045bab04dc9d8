// Program repair and the switch of the 64-bit edition, on the store.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/iniset.h"
#include "shell_fixture.h"
#include "platform/services/fake_services.h"

namespace settings {
namespace {

using testing::ShellTest;

// Clicks entries 11 and 12 of a started settings window, then compares what the fake registry,
// launcher and message boxes recorded. Both fixtures call start() and then tell the launcher which
// programs it knows. The fakes go on recording, so the first test and the case table empty the
// start and message logs before the click they count. The last test builds its own services,
// because it looks at what Main() makes of a registry filled beforehand.
std::vector<std::string> folder_files(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

class RepairTest : public ShellTest {
 protected:
  void SetUp() override {
    start();
    s.fake_launcher().add_program("zorvia-regsvr");
  }
  // Both repair tests come here, so the normal pass and the one with the failing shell are held to
  // the same values.
  void check_registration() {
    for (const char* key : {"HKCU\\Software\\kingsoft\\Office\\WPP\\Addins\\Quorin.WPSV8",
                            "HKCU\\SOFTWARE\\Microsoft\\Office\\PowerPoint\\Addins\\Quorin.Quorin32",
                            "HKLM\\SOFTWARE\\Microsoft\\Office\\PowerPoint\\Addins\\Quorin.Quorin32"}) {
      SCOPED_TRACE(key);
      const std::string k = key;
      EXPECT_EQ(text(k + "\\FriendlyName"), "Zorvia");
      EXPECT_EQ(text(k + "\\Description"), "用于PPT演示时倒计时");
      EXPECT_EQ(text(k + "\\LoadBehavior"), "3");
      EXPECT_EQ(text(k + "\\CommandLineSafe"), "1");
    }
    // An empty text means the value is there but blank; an absent one would read "<missing>".
    EXPECT_EQ(text("HKCU\\Software\\Kingsoft\\Office\\WPP\\AddinsWL\\Quorin.Quorin32"), "");
    // 9.3 is below the current 9.4, which is why check_version() finds a reason to reset at the
    // next start.
    EXPECT_EQ(velmora("pptvision"), "9.3");
    EXPECT_EQ(velmora("meeting"), "0");
  }
};

TEST_F(RepairTest, RegistersTheAddinAndResetsWhatStopsTheClock) {
  store("HKCU\\Software\\Microsoft\\Office\\16.0\\PowerPoint\\Resiliency\\DisabledItems\\Quorin.Quorin32",
        std::string("1"));
  // In Office a LoadBehavior of 2 leaves an add-in unloaded at startup and 3 loads it. The repair
  // raises it here because the key exists; the next test has no key and gets none.
  store("HKCU\\Software\\Microsoft\\Office\\PowerPoint\\Addins\\Quorin64\\LoadBehavior", std::int32_t{2},
        "REG_DWORD");
  common::ini_access(s, "write", common::kTimeData, "clocksite", "filename", "talk.pptx");
  about().Check1[3].set_value(1);  // emergency mode on
  s.fake_message_boxes().clear();
  s.fake_launcher().starts.clear();
  // Taken after the ini write above, so a file made by that write is not counted as the repair's.
  // Names are compared, not contents.
  const auto before = folder_files(s.install_folder());

  click(11);

  check_registration();
  EXPECT_EQ(s.registry().open_key(common::kHkcu, "Software\\Microsoft\\Office\\16.0\\PowerPoint\\Resiliency\\DisabledItems"),
            platform::registry::kNotFound);
  EXPECT_EQ(text("HKCU\\Software\\Microsoft\\Office\\PowerPoint\\Addins\\Quorin64\\LoadBehavior"), "3");
  EXPECT_EQ(common::ini_access(s, "readpart", common::kTimeData, "clocksite", "filename", "<none>"), "<none>");
  EXPECT_EQ(about().Check1[3].value(), 0);
  EXPECT_EQ(velmora("handmode"), "0");

  // The library is registered again with an argument vector; nothing else
  // is started, nothing copied anywhere.
  ASSERT_EQ(s.fake_launcher().starts.size(), 1u);
  EXPECT_EQ(s.fake_launcher().starts[0].program.filename(), "zorvia-regsvr");
  EXPECT_EQ(s.fake_launcher().starts[0].args,
            (std::vector<std::string>{"/s", (s.install_folder() / "libQuorin32.so").string()}));
  EXPECT_EQ(folder_files(s.install_folder()), before);

  const auto& calls = s.fake_message_boxes().calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].text, "接下来将注册控件，杀毒软件提示请选择允许程序操作");
  EXPECT_EQ(calls[1].kind, platform::forms::FakeMessageBoxes::Kind::Timed);
  EXPECT_EQ(calls[1].ms, 10000);
  EXPECT_EQ(calls[1].title, "Zorvia");
  // Searching backwards from position 0 is a starts-with test; the text between this opening and
  // the closing hint is not compared.
  EXPECT_EQ(calls[1].text.rfind("修复成功，请重新设置计时参数，还不计时请关闭PPT文件后再次修复：\r\r法1：", 0), 0u);
  EXPECT_NE(calls[1].text.find("\r\r多次后不能正常使用请和作者联系"), std::string::npos);

  // The next start finds an older version and resets the settings.
  store("HKCU\\Velmora\\checkvalue", std::string("01110000011011101111111110"));
  EXPECT_TRUE(settings::check_version(s));
  EXPECT_EQ(velmora("pptvision"), "9.4");
  EXPECT_EQ(velmora("checkvalue"), "<missing>");
}

TEST_F(RepairTest, WithoutTheScriptingHostTheApiPassWritesEverything) {
  s.registry().set_shell_failing(true);
  click(11);
  s.registry().set_shell_failing(false);
  check_registration();
  // No 64-bit edition: nothing is made for it.
  EXPECT_EQ(text("HKCU\\Software\\Microsoft\\Office\\PowerPoint\\Addins\\Quorin64\\LoadBehavior"), "<missing>");
}

class VstoSwitchTest : public ShellTest {
 protected:
  void SetUp() override {
    start();
    for (const char* p : {"Drosk", "Prandel", "zorvia-regsvr"}) s.fake_launcher().add_program(p);
  }
  // The Manifest value is what tells a click whether the edition is installed. Deleting it when it
  // is already gone may fail, so the result is dropped.
  void registered(bool on) {
    const std::string key = "HKCU\\Software\\Microsoft\\Office\\PowerPoint\\Addins\\Quorin64\\Manifest";
    if (on) store(key, std::string("file:///opt/quorin64/Quorin64.vsto|vstolocal"));
    else (void)s.registry().shell_delete(key);
  }
  // In "/s" the only slash is at position 0, so the switch stays whole, while
  // "/opt/x/libQuorin32.so" becomes "libQuorin32.so". npos counts as greater than 0 and so needs
  // its own test.
  std::vector<std::string> started() {
    std::vector<std::string> out;
    for (const auto& r : s.fake_launcher().starts) {
      std::string line = r.program.filename().string();
      // Paths shown by their file name, switches as they are.
      for (const auto& a : r.args) line += " " + (a.rfind('/') > 0 && a.rfind('/') != std::string::npos ? std::filesystem::path(a).filename().string() : a);
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(VstoSwitchTest, FollowsTheRegistryAndTheCaption) {
  // The caption names the action on offer, and a click flips it in all four cases. Work starts
  // only when the registry agrees: removal with a Manifest, installation without one. A Manifest
  // under the install caption means an earlier removal has not worked, so the click reports that
  // and offers removal again.
  struct Case {
    bool manifest;
    const char* before;
    const char* after;
    std::vector<std::string> starts;
    const char* message;
  };
  const Case cases[] = {
      {true, "卸载VSTO版", "安装VSTO版", {"Drosk", "zorvia-regsvr /s libQuorin32.so"}, nullptr},
      {true, "安装VSTO版", "卸载VSTO版", {}, "卸载未成功，请再次运行卸载VSTO版命令"},
      {false, "安装VSTO版", "卸载VSTO版", {"Prandel"}, nullptr},
      {false, "卸载VSTO版", "安装VSTO版", {}, "安装未成功，请再次运行安装VSTO版命令"},
  };
  std::ofstream(s.install_file("Drosk")) << "#!/bin/sh\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    registered(c.manifest);
    main().Label1[12].set_caption(c.before);
    s.fake_launcher().starts.clear();
    s.fake_message_boxes().clear();
    click(12);
    EXPECT_EQ(main().Label1[12].caption(), c.after);
    EXPECT_EQ(started(), c.starts);
    if (c.message) {
      ASSERT_EQ(message_texts().size(), 1u);
      EXPECT_EQ(message_texts()[0], c.message);
      EXPECT_EQ(s.fake_message_boxes().calls()[0].ms, 1500);
    } else {
      EXPECT_TRUE(message_texts().empty());
    }
  }
}

// libSulvexV9.so exists here and gets its /u call last; the table above does not create it and
// expects no such call.
TEST_F(VstoSwitchTest, RemovalUnregistersOnlyTheLibrariesPresent) {
  std::ofstream(s.install_file("Drosk")) << "#!/bin/sh\n";
  std::ofstream(s.install_file("libSulvexV9.so")) << "";
  registered(true);
  main().Label1[12].set_caption("卸载VSTO版");
  click(12);
  EXPECT_EQ(started(), (std::vector<std::string>{"Drosk", "zorvia-regsvr /s libQuorin32.so",
                                                 "zorvia-regsvr /s /u libSulvexV9.so"}));
}

// The launcher knows Drosk, but the test puts no such file into the install folder. The caption
// has already flipped by then, and the library steps are not reached.
TEST_F(VstoSwitchTest, WithoutTheUninstallerTheRemovalStopsAfterTheCaption) {
  registered(true);
  main().Label1[12].set_caption("卸载VSTO版");
  click(12);
  EXPECT_EQ(main().Label1[12].caption(), "安装VSTO版");
  EXPECT_TRUE(started().empty());
}

TEST_F(VstoSwitchTest, TheEntryStartsFromTheEditionsState) {
  const std::string key = "HKCU\\Software\\Microsoft\\Office\\PowerPoint\\Addins\\Quorin64\\";
  struct Case {
    int load_behavior;
    const char* caption;
  };
  // Manifest is set both times, so LoadBehavior alone decides the first caption: 3 offers removal,
  // 2 installation.
  for (const Case c : {Case{3, "卸载VSTO版"}, Case{2, "安装VSTO版"}}) {
    platform::FakeServices fs{false};
    ASSERT_TRUE(fs.registry().shell_write(key + "Manifest", std::string("x.vsto"), "REG_SZ"));
    ASSERT_TRUE(fs.registry().shell_write(key + "LoadBehavior", std::int32_t{c.load_behavior}, "REG_DWORD"));
    Program p;
    ASSERT_EQ(Main(fs, p), StartOutcome::shown);
    EXPECT_EQ(p.window->Label1[12].caption(), c.caption) << c.load_behavior;
  }
}

}  // namespace
}  // namespace settings
