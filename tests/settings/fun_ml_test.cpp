// The settings program's procedure library.

#include "settings/fun_ml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/services/fake_services.h"
#include "settings/Modcomdlg.h"
#include "settings/inteltime.h"
#include "settings/ppt_open_check.h"
#include "settings/talk_ml.h"
#include "settings/zhucebiao.h"

namespace settings {
namespace {

TEST(ProcedureLibrary, TextHelpers) {
  std::string s = "abc\tdef\r";
  // The text is cut at the first tab and not only at the line end, so "abc\tdef\r" gives "abc".
  // The argument is changed in place as well as returned, which the next check relies on.
  EXPECT_EQ(trim_line_end(s), "abc");
  EXPECT_EQ(s, "abc");
  std::string plain = "plain";
  EXPECT_EQ(trim_line_end(plain), "plain");

  // Hours, minutes and seconds are added up as seconds: 15 * 60 = 900, and 23 * 3600 + 59 * 60 +
  // 59 = 86399. Text that is no time gives nullopt, not zero.
  EXPECT_EQ(duration_seconds("00:15:00"), 900);
  EXPECT_EQ(duration_seconds("23:59:59"), 86399);
  EXPECT_EQ(duration_seconds("later"), std::nullopt);

  EXPECT_EQ(file_name_of("/home/a/sounds/alarm.wav"), "alarm.wav");
  EXPECT_EQ(file_name_of("/home/a/my\\alarm.wav"), "my\\alarm.wav") << "a native name may hold a backslash";
  EXPECT_EQ(file_name_of("alarm.wav"), "alarm.wav");
  // Only a forward slash separates folders, and a path that ends in one has an empty name.
  EXPECT_EQ(file_name_of("sounds/"), "");

  EXPECT_EQ(text_width("abc"), 1.5);
  // An ASCII letter or digit counts half and a Chinese character one, so two characters and a
  // digit make 2.5. The space in "a b" counts one: 0.5 + 1 + 0.5 = 2.
  EXPECT_EQ(text_width("讲课1"), 2.5);
  EXPECT_EQ(text_width("a b"), 2);

  EXPECT_TRUE(hinstance_unreadable(std::nullopt));
  EXPECT_TRUE(hinstance_unreadable(-1));
  // A missing value, a negative one and one far beyond 32 bits are all unreadable.
  EXPECT_TRUE(hinstance_unreadable(std::int64_t{1} << 40));
  EXPECT_FALSE(hinstance_unreadable(0x400000));

  EXPECT_EQ(host_of("https://www.example.org:8443/time?x=1"), "www.example.org");
  EXPECT_EQ(host_of("www.example.org"), "www.example.org");
  // Unlike host_of, this keeps the port; the user part before the @, the path, the query and the
  // fragment go in either case.
  EXPECT_EQ(host_and_port_of("https://user@127.0.0.7:4443/time?x=1"), "127.0.0.7:4443");
  EXPECT_EQ(host_and_port_of("https://www.example.org#top"), "www.example.org");
}

TEST(ProcedureLibrary, EditingTitlesGiveTheDocumentName) {
  EXPECT_EQ(edit_title_to_name("Microsoft PowerPoint - [Q3 report.pptx]"), "Q3 report.pptx");
  EXPECT_EQ(edit_title_to_name("deck.pptx - PowerPoint"), "deck.pptx");
  EXPECT_EQ(edit_title_to_name("deck.pptx - WPS 演示"), "deck.pptx");
  EXPECT_EQ(edit_title_to_name("list.xlsx - Spreadsheets"), "list.xlsx");
  // Brackets hold the name only in the first form above; here they hold a mode marker, which is
  // dropped together with the program name.
  EXPECT_EQ(edit_title_to_name("deck.pptx [兼容模式] - Microsoft PowerPoint"), "deck.pptx");
}

TEST(ProcedureLibrary, PresenceTests) {
  platform::FakeServices s{false};
  EXPECT_FALSE(wps_version(s));
  ASSERT_TRUE(s.registry().shell_write("HKCU\\Software\\kingsoft\\Office\\6.0\\Common\\Version", std::string("11.1"),
                                       "REG_SZ"));
  EXPECT_TRUE(wps_version(s));

  EXPECT_TRUE(progid_exists(s, "Excel.Sheet\\CurVer", ""));
  EXPECT_FALSE(progid_exists(s, "Word.Document\\CurVer", ""));
  // The trailing backslash addresses the key's default value, the one that the empty name in
  // progid_exists asks for.
  ASSERT_TRUE(s.registry().shell_write("HKCR\\Word.Document\\CurVer\\", std::string("Word.Document.8"), "REG_SZ"));
  EXPECT_TRUE(progid_exists(s, "Word.Document\\CurVer", ""));

  // Only a WPS window, neither of its processes: not open.
  s.fake_desktop().add_window({.class_name = "QWidget", .title = "WPS 2019", .visible = true});
  EXPECT_FALSE(is_presentation_open(s));
  // The window added above is still there, so this shows that window and process together count as
  // open.
  s.fake_processes().names = {"wpp.exe"};
  EXPECT_TRUE(is_presentation_open(s));
}

TEST(ProcedureLibrary, KeysAreMadeAndDeletedWhole) {
  platform::FakeServices s{false};
  const auto hkcu = platform::registry::kCurrentUser;
  // The missing parent Software\A is made along with B. Later, open_key returning 0 means that the
  // key exists.
  reg_create_key(s, hkcu, "Software\\A\\B");
  EXPECT_EQ(s.registry().open_key(hkcu, "Software\\A\\B"), 0);
  reg_delete_key(s, hkcu, "Software\\A\\");
  EXPECT_EQ(s.registry().open_key(hkcu, "Software\\A"), 0) << "a key with subkeys stays";
  // B has no subkeys, so it can go. The trailing backslash is accepted in the path of a key to
  // delete.
  reg_delete_key(s, hkcu, "Software\\A\\B\\");
  EXPECT_NE(s.registry().open_key(hkcu, "Software\\A\\B"), 0);
}

TEST(ProcedureLibrary, FileDialogRefusesOverlongNames) {
  platform::FakeServices s{false};
  EXPECT_TRUE(file_dialog(s, false, "选择", "声音|*.wav", std::string(261, 'a')).empty());
  ASSERT_EQ(s.fake_message_boxes().calls().size(), 1u);
  EXPECT_EQ(s.fake_message_boxes().calls()[0].text, "Filename Length Overflow");
  EXPECT_EQ(s.fake_message_boxes().calls()[0].title, "Zorvia - FileDialog Function");
  // The length is checked before any dialog opens, so the user sees the message box alone and the
  // result is empty.
  EXPECT_TRUE(s.fake_dialogs().calls().empty());
  // One answer is queued, for the open dialog. The save dialog below finds none, which stands for
  // a user who cancels.
  s.fake_dialogs().open_answers.push_back({"/home/u/alarm.wav"});
  EXPECT_EQ(file_dialog(s, false, "选择", "声音|*.wav"), std::vector<std::string>{"/home/u/alarm.wav"});
  EXPECT_TRUE(file_dialog(s, true, "保存", "CSV|*.csv").empty()) << "cancelled";
}

TEST(ProcedureLibrary, AnUnusableConfigFallsBackToTheDefaults) {
  platform::FakeServices s{false};
  const auto ini = s.install_file("Config.ini");
  // An address nobody configured names no outside host.
  EXPECT_EQ(time_site(s, 1), "") << "no Config.ini";
  EXPECT_EQ(probe_host(s), "");
  EXPECT_FALSE(page_font_variable(s));
  // The length is passed because the text begins with a NUL byte, where a plain C string would end
  // and leave the file empty. The temporary stream closes at the end of the statement, so the
  // bytes are on disk before the next read.
  std::ofstream(ini, std::ios::binary) << std::string("\x00\xff\xfe[[[Configs\n=\n\x01\x02", 14);
  EXPECT_EQ(time_site(s, 6), "");
  EXPECT_EQ(config_setting(s, "支持网址"), "");
  // The file has to go first, since a directory cannot be made where a file of that name exists.
  std::filesystem::remove(ini);
  std::filesystem::create_directory(ini);  // not readable as a file
  EXPECT_EQ(time_site(s, 2), "");
  EXPECT_FALSE(page_font_variable(s));
  std::filesystem::remove(ini);
  // The spaces around TRUE and its capitals must not matter. Site 3 has a key without a value,
  // which reads the same as a missing key.
  std::ofstream(ini) << "[Configs]\n页码字体可变= TRUE \n校时网址1=https://time.example.org/now\n校时网址3=\n";
  EXPECT_TRUE(page_font_variable(s));
  EXPECT_EQ(time_site(s, 1), "https://time.example.org/now");
  EXPECT_EQ(time_site(s, 3), "");
  EXPECT_EQ(probe_host(s), "time.example.org");
  // Opening the stream again empties the file, so the settings above are gone. Site 1 is empty and
  // site 2 is absent, so the search has to pass over both kinds of gap to reach site 3.
  std::ofstream(ini) << "[Configs]\n校时网址1=\n校时网址3=https://127.0.0.7:4443/now\n";
  EXPECT_EQ(first_time_site(s), "https://127.0.0.7:4443/now");
  EXPECT_EQ(probe_host(s), "127.0.0.7:4443") << "the first configured site, on its port";
}

}  // namespace
}  // namespace settings
