/*
 * These tests cover text helpers and the database connection text. Two functions strip a
 * presentation program's window title down to the file name, one for slide show titles and one for
 * editing titles, and tables of Chinese and English titles fix what each removes. The length test
 * fixes the unit in which text is counted, and the last test parses the connection text and opens
 * the database with it.
 */
#include "common/fun_ml.h"

#include <gtest/gtest.h>

#include "platform/database/database.h"
#include "platform/services/fake_services.h"

namespace common {
namespace {

TEST(TextLengthTest, CountsCharactersNotBytes) {
  // The emoji is four bytes in UTF-8 but a surrogate pair in UTF-16, hence 2. The last text is
  // written as two literals because a hex escape takes in every hex digit after it, and the a
  // would become part of it.
  struct Case {
    std::string_view text;
    std::size_t length;
  } cases[] = {
      {"", 0},       {"abc", 3},
      {"讲课", 2},   {"a讲", 2},
      {"😀", 2},     // beyond the basic plane: two units, as stored lengths count it
      {"\xff" "a", 2},  // a stray byte is one character
  };
  for (const auto& c : cases) EXPECT_EQ(text_length(c.text), c.length) << c.text;
}

TEST(TitleToNameTest, SlideShowTitles) {
  // In the plan.ppt row the program's prefix, the mode note and the enclosing brackets all go,
  // which leaves the bare name. Spaces inside a name stay, as in Q3 report.pptx.
  struct Case {
    std::string_view title;
    std::string_view name;
  } cases[] = {
      {"PowerPoint 幻灯片放映 - [Q3 report.pptx]", "Q3 report.pptx"},
      {"PowerPoint Slide Show - [plan.ppt [Compatibility Mode]]", "plan.ppt"},
      {"Microsoft PowerPoint - [PowerPoint 幻灯片放映 - [old.ppt]]", "old.ppt"},
      {"WPS演示 幻灯片放映 - [讲稿.pptx [只读]]", "讲稿.pptx"},
      {"Kingsoft Presentation Slide Show - [k.dps]", "k.dps"},
      {"WPS Presentation Slide Show - [w.pptx [兼容模式]]", "w.pptx"},
      {"PowerPoint Slide Show - [r.pptx [Read-Only]]", "r.pptx"},
      {"PowerPoint Slide Show - x", ""},  // fewer than two characters left
      {"PowerPoint Slide Show - ", ""},
      {"PowerPoint 幻灯片放映 - 【讲】", "讲"},  // brackets of several bytes go whole
  };
  for (const auto& c : cases) EXPECT_EQ(show_title_to_name(c.title), c.name) << c.title;
}

TEST(TitleToNameTest, EditingTitles) {
  // Brackets are optional in these titles: report.pptx comes without them and notes with them. A
  // star or a note in round brackets after the name goes too, so b.pptx* gives b.pptx.
  struct Case {
    std::string_view title;
    std::string_view name;
  } cases[] = {
      {"report.pptx - WPS 2019", "report.pptx"},
      {"[notes] - PowerPoint", "notes"},
      {"deck.pptx [兼容模式] - Microsoft PowerPoint", "deck.pptx"},
      {"Microsoft PowerPoint - [a.ppt]", "a.ppt"},
      {"b.pptx* - WPS 演示", "b.pptx"},
      {"c.pptx(只读) - WPS 2019", "c.pptx"},
      {"d.pptx (Product Activation Failed) - PowerPoint", "d.pptx"},
      // Only the first PowerPoint form that is present goes.
      {"Microsoft PowerPoint - e.pptx - PowerPoint", "e.pptx - PowerPoint"},
      {"  f.pptx  ", "f.pptx"},
  };
  for (const auto& c : cases) EXPECT_EQ(edit_title_to_name(c.title), c.name) << c.title;
}

TEST(ConnectionTextTest, NamesTheInstallFoldersDatabaseWithoutPassword) {
  platform::FakeServices s;
  const std::string text = db_connection_text(s);
  // The search leaves out the first letter so that it finds both Password and password.
  EXPECT_EQ(text.find("assword"), std::string::npos);
  const auto parsed = platform::database::parse_connection_text(text);
  // Stops the test here on a failure, since the next check reads through parsed.
  ASSERT_TRUE(parsed.ok()) << parsed.message();
  EXPECT_EQ(parsed->data_source, s.install_file("testData.db"));
  EXPECT_TRUE(s.open_database(text).ok());
}

}  // namespace
}  // namespace common
