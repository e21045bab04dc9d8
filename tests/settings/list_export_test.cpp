// Exports from the settings program: where the workbook goes, how it is
// opened, and what the user is told when it cannot be written.
#include "settings/list_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/services/fake_services.h"

namespace settings::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test a small table of a header and one data row, and a clock that stands at a known
// second, so that exported file names can be written out in full.
class ListExportTest : public ::testing::Test {
 protected:
  ListExportTest() {
    // The file name carries this moment: 2026-05-04 13:02:09 becomes 20260504-130209.
    s.vclock().set_local({2026, 5, 4, 13, 2, 9});
    table.add_row({"序号", "时钟名称"});
    table.add_row({"1", "早会"});
    // Replaces the text "1" with a number, so the export has to handle a numeric cell beside the
    // text ones.
    table.at(1, 0) = 1.0;
  }

  std::vector<fs::path> exports() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(s.install_folder())) {
      const std::string n = e.path().filename().string();
      // A match at position 0 means that the name starts with sheet1; other files in the install
      // folder are left out.
      if (n.rfind("sheet1", 0) == 0) out.push_back(e.path().filename());
    }
    // A directory is listed in no fixed order, so the names are sorted to make the comparison
    // repeatable.
    std::sort(out.begin(), out.end());
    return out;
  }

  platform::FakeServices s{false};
  ExportSheet table{0, 2};
};

TEST_F(ListExportTest, WritesANewWorkbookEachTimeAndOpensIt) {
  s.fake_launcher().applications.insert(std::string(kWorkbookMime));
  export_to_excel(s, "sheet1", table);
  // The clock has not moved, so the stamp is the same and the second file gets the suffix -2
  // instead of overwriting the first.
  export_to_excel(s, "sheet1", table);
  // The hyphen sorts before the dot, so the second file is listed first here, while the launcher
  // below keeps the order of the calls.
  EXPECT_EQ(exports(), (std::vector<fs::path>{"sheet1-20260504-130209-2.xlsx", "sheet1-20260504-130209.xlsx"}));
  EXPECT_EQ(s.fake_launcher().opens,
            (std::vector<std::string>{(s.install_folder() / "sheet1-20260504-130209.xlsx").string(),
                                      (s.install_folder() / "sheet1-20260504-130209-2.xlsx").string()}));
  EXPECT_TRUE(s.fake_message_boxes().calls().empty());
}

// Whatever keeps the file from being shown, the user is told where it is.
TEST_F(ListExportTest, AFileNothingShowsIsNamed) {
  const struct Case {
    const char* what;
    bool display;
    bool application;
    bool opener_fails;
  } cases[] = {
      {"no application", true, false, false},
      {"no display", false, true, false},
      {"the opener ends with an error", true, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    s.fake_desktop().set_available(k.display);
    // The services are shared by all rounds, so what an earlier round registered or reported is
    // cleared before the next export.
    s.fake_launcher().applications.clear();
    if (k.application) s.fake_launcher().applications.insert(std::string(kWorkbookMime));
    s.fake_launcher().fail_opens = k.opener_fails;
    s.fake_message_boxes().clear();
    export_to_excel(s, "sheet1", table);
    ASSERT_EQ(s.fake_message_boxes().calls().size(), 1u);
    const auto& call = s.fake_message_boxes().calls()[0];
    EXPECT_EQ(call.kind, platform::forms::FakeMessageBoxes::Kind::Timed);
    EXPECT_NE(call.text.find(s.install_folder().string()), std::string::npos) << call.text;
    EXPECT_NE(call.text.find(".xlsx"), std::string::npos) << call.text;
  }
  // An open that ended with an error is not recorded either, so the list stays empty after all
  // three rounds.
  EXPECT_TRUE(s.fake_launcher().opens.empty());
}

// The header row does not count as data: the user gets a message and no file is created.
TEST_F(ListExportTest, AHeaderRowAloneIsNotExported) {
  ExportSheet headers(0, 2);
  headers.add_row({"序号", "时钟名称"});
  export_to_excel(s, "sheet1", headers);
  ASSERT_EQ(s.fake_message_boxes().calls().size(), 1u);
  EXPECT_EQ(s.fake_message_boxes().calls()[0].text, "没有要导出的数据");
  EXPECT_EQ(s.fake_message_boxes().calls()[0].title, "Zorvia");
  EXPECT_TRUE(exports().empty());
}

TEST_F(ListExportTest, AWorkbookThatCannotBeWrittenIsReportedAndLeavesNoFile) {
  // A cell longer than a worksheet cell holds.
  table.add_row({"2", std::string(40000, 'x')});
  export_to_excel(s, "sheet1", table);
  ASSERT_EQ(s.fake_message_boxes().calls().size(), 1u);
  const auto& call = s.fake_message_boxes().calls()[0];
  EXPECT_EQ(call.flags, platform::forms::kInformation);
  EXPECT_EQ(call.text.rfind("Error: ", 0), 0u) << call.text;
  EXPECT_NE(call.text.find("\r\n\r\n"), std::string::npos);
  // No partly written workbook may stay behind, and nothing may be handed to the launcher.
  EXPECT_TRUE(exports().empty());
  EXPECT_TRUE(s.fake_launcher().opens.empty());
}

}  // namespace
}  // namespace settings::testing
