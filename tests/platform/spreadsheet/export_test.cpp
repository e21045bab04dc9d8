// Exported workbooks and CSV files, read back by independent readers.
#include "platform/spreadsheet/export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/platform/spreadsheet/sheet_fixture.h"

namespace platform::spreadsheet::test {
namespace {

// Cells a user's list can hold: separators, quotes, line breaks, texts that
// a spreadsheet would take for a formula, Chinese text, numbers.
ExportSheet awkward_sheet() {
  ExportSheet s(0, 4);
  s.add_row({"序号", "时钟名称", "计时时长", "备注"});
  s.add_row({"", "a,b", "say \"hi\"", "line1\r\nline2"});
  s.add_row({"", "=1+1", "+2", "-3"});
  s.add_row({"", "@SUM(A1)", "\tx", "讲话 人"});
  s.add_row({"", "", "plain", "'quoted already"});
  // Rows and columns count from 0 and row 0 is the header. add_row() takes texts, so the numbers
  // are set afterwards in the cells left empty for them.
  s.at(1, 0) = 1.0;
  s.at(2, 0) = 2.0;
  s.at(3, 0) = 30000.0;
  s.at(4, 0) = 2.5;
  return s;
}

std::string read_xlsx(const fs::path& p) {
  // The script prints a cell per line: row and column counted from 1, kind, number format and
  // value, with tabs and line breaks within a value written as escapes.
  return run(std::string(ZORVIA_PYTHON) + " " + quoted(source_folder() / "read_xlsx.py") + " " + quoted(p));
}

TEST(WriteXlsx, TextsAreTextCellsNumbersAreNumberCellsAndNothingIsAFormula) {
  TempDir dir;
  const fs::path p = dir.path() / "list.xlsx";
  const WriteResult w = write_xlsx(p, "sheet1", awkward_sheet());
  ASSERT_TRUE(w) << w.description;
  // The cell set by at(1, 0) is "2 1" here. Row 5 has no column 2, as an empty text gives no cell.
  // Formula-like texts keep their exact characters, since the text kind and the "@" format already
  // keep them from being calculated; the CSV needs an apostrophe instead.
  EXPECT_EQ(read_xlsx(p),
            "sheet\tsheet1\n"
            "1\t1\ts\t@\t序号\n"
            "1\t2\ts\t@\t时钟名称\n"
            "1\t3\ts\t@\t计时时长\n"
            "1\t4\ts\t@\t备注\n"
            "2\t1\tn\tGeneral\t1.0\n"
            "2\t2\ts\t@\ta,b\n"
            "2\t3\ts\t@\tsay \"hi\"\n"
            "2\t4\ts\t@\tline1\\r\\nline2\n"
            "3\t1\tn\tGeneral\t2.0\n"
            "3\t2\ts\t@\t=1+1\n"
            "3\t3\ts\t@\t+2\n"
            "3\t4\ts\t@\t-3\n"
            "4\t1\tn\tGeneral\t30000.0\n"
            "4\t2\ts\t@\t@SUM(A1)\n"
            "4\t3\ts\t@\t\\tx\n"
            "4\t4\ts\t@\t讲话 人\n"
            "5\t1\tn\tGeneral\t2.5\n"
            "5\t3\ts\t@\tplain\n"
            "5\t4\ts\t@\t'quoted already\n");
  // Nothing but the workbook is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(WriteXlsx, ANameNoWorksheetCanBearGivesSheet1) {
  TempDir dir;
  ExportSheet s(0, 1);
  s.add_row({"x"});
  for (const char* name : {"a/b", "", "[x]", "a name far longer than thirty-one characters"}) {
    // The names hold a slash or nothing at all, so their hash names the file. Each needs a file of
    // its own, because write_xlsx() refuses a path that exists.
    const fs::path p = dir.path() / (std::to_string(std::hash<std::string>{}(name)) + ".xlsx");
    ASSERT_TRUE(write_xlsx(p, name, s));
    EXPECT_EQ(read_xlsx(p), "sheet\tSheet1\n1\t1\ts\t@\tx\n") << name;
  }
}

TEST(WriteXlsx, ATableLongerThanAWorksheetIsRefused) {
  TempDir dir;
  // One row more than fits, all of them empty: the count alone has to cause the refusal, and no
  // file may be left behind.
  const ExportSheet s(kWorksheetMaxRows + 1, 1);
  EXPECT_FALSE(write_xlsx(dir.path() / "big.xlsx", "sheet1", s));
  EXPECT_FALSE(fs::exists(dir.path() / "big.xlsx"));
}

TEST(WriteCsv, QuotesWhatWouldShiftColumnsAndDisarmsFormulas) {
  // After the byte order mark, an apostrophe goes before texts starting with =, +, -, @ or a tab.
  // A text that already starts with one gets no second, and numbers get none. The text ends with
  // an empty line after the last row.
  EXPECT_EQ(csv_text(awkward_sheet()),
            "\xEF\xBB\xBF"
            "序号,时钟名称,计时时长,备注\r\n"
            "1,\"a,b\",\"say \"\"hi\"\"\",\"line1\r\nline2\"\r\n"
            "2,'=1+1,'+2,'-3\r\n"
            "30000,'@SUM(A1),'\tx,讲话 人\r\n"
            "2.5,,plain,'quoted already\r\n"
            "\r\n");
}

TEST(WriteCsv, ReadsBackInAnRfc4180Reader) {
  TempDir dir;
  const fs::path p = dir.path() / "sheet1.csv";
  ASSERT_TRUE(write_new_csv(p, awkward_sheet()));
  // The apostrophes come back as part of the values, while the quotes around fields and the
  // doubling inside them are gone.
  EXPECT_EQ(run(std::string(ZORVIA_PYTHON) + " " + quoted(source_folder() / "read_csv.py") + " " + quoted(p)),
            "序号\t时钟名称\t计时时长\t备注\n"
            "1\ta,b\tsay \"hi\"\tline1\\r\\nline2\n"
            "2\t'=1+1\t'+2\t'-3\n"
            "30000\t'@SUM(A1)\t'\\tx\t讲话 人\n"
            "2.5\t\tplain\t'quoted already\n"
            "\n");
}

TEST(WriteCsv, CellWithACommaAloneIsQuoted) {
  ExportSheet s(0, 2);
  s.add_row({"a,b", "c"});
  EXPECT_EQ(csv_text(s), "\xEF\xBB\xBF\"a,b\",c\r\n\r\n");
}

TEST(Export, NeverOverwritesAnExistingFile) {
  TempDir dir;
  const ExportSheet s = awkward_sheet();
  for (const char* name : {"old.xlsx", "old.csv"}) {
    const fs::path p = dir.path() / name;
    put(p, "the user's own file");
    // The extension picks the writer, so both are held to the same rule.
    const WriteResult w = fs::path(name).extension() == ".xlsx" ? write_xlsx(p, "sheet1", s) : write_new_csv(p, s);
    EXPECT_FALSE(w) << name;
    EXPECT_NE(w.description.find(p.string()), std::string::npos) << w.description;
    EXPECT_EQ(slurp(p), "the user's own file") << name;
  }
  // The two old files are all there is: a refused export leaves no partial file beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// Exports hold the names of a user's list: like the workbooks, they are
// their owner's alone, whatever the process's umask lets through.
TEST(Export, FilesAreReadableByTheirOwnerOnly) {
  TempDir dir;
  const ExportSheet s = awkward_sheet();
  // With no bits masked, the permissions checked below are the writers' own doing and not the
  // umask's.
  const mode_t old_mask = ::umask(0);
  const WriteResult xlsx = write_xlsx(dir.path() / "a.xlsx", "sheet1", s);
  const WriteResult csv = write_new_csv(dir.path() / "a.csv", s);
  ::umask(old_mask);
  // Checked after the mask is restored, since a failing ASSERT returns at once and would leave the
  // mask at 0 for the tests that follow.
  ASSERT_TRUE(xlsx) << xlsx.description;
  ASSERT_TRUE(csv) << csv.description;
  for (const char* name : {"a.xlsx", "a.csv"}) {
    EXPECT_EQ(fs::status(dir.path() / name).permissions(), fs::perms::owner_read | fs::perms::owner_write) << name;
  }
}

TEST(Export, AFolderThatCannotBeWrittenIsReported) {
  const ExportSheet s = awkward_sheet();
  EXPECT_FALSE(write_xlsx("/nonexistent-zorvia-folder/a.xlsx", "sheet1", s));
  EXPECT_FALSE(write_new_csv("/nonexistent-zorvia-folder/a.csv", s));
}

TEST(Export, NewPathsCarryTheTimeAndSkipNamesTaken) {
  TempDir dir;
  // Single digits on purpose: month, day and time must be padded to two digits, giving
  // 20260307-090502.
  const clock::LocalDateTime t{2026, 3, 7, 9, 5, 2};
  const fs::path first = new_export_path(dir.path(), "sheet1", t, ".xlsx");
  EXPECT_EQ(first, dir.path() / "sheet1-20260307-090502.xlsx");
  // new_export_path() returns a path without creating the file, so the test takes the name itself.
  // The suffixes then start at 2.
  put(first, "");
  const fs::path second = new_export_path(dir.path(), "sheet1", t, ".xlsx");
  EXPECT_EQ(second, dir.path() / "sheet1-20260307-090502-2.xlsx");
  put(second, "");
  EXPECT_EQ(new_export_path(dir.path(), "sheet1", t, ".xlsx"), dir.path() / "sheet1-20260307-090502-3.xlsx");
}

TEST(Export, NumbersShowAsPlainDigits) {
  struct Case {
    double v;
    const char* text;
  };
  // Whole numbers show no decimal point, and 1e14 is still written out in full, while 1e20 takes
  // an exponent.
  for (const Case& c : {Case{1, "1"}, Case{-7, "-7"}, Case{0, "0"}, Case{1e14, "100000000000000"}, Case{0.25, "0.25"},
                        Case{1e20, "1e+20"}, Case{2.5, "2.5"}}) {
    EXPECT_EQ(number_text(c.v), c.text) << c.v;
  }
}

}  // namespace
}  // namespace platform::spreadsheet::test
