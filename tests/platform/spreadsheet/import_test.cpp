// Name lists read from workbooks made by independent writers (openpyxl,
// xlwt) and by our own export, and from CSV files in every encoding a list
// arrives in.
#include "platform/spreadsheet/import.h"

#include <gtest/gtest.h>
#include <cstring>

#include <string>
#include <string_view>
#include <vector>

#include "platform/profile/text_encoding.h"
#include "platform/spreadsheet/export.h"
#include "platform/spreadsheet/import_detail.h"
#include "tests/platform/spreadsheet/sheet_fixture.h"
#include "tests/platform/spreadsheet/hostile_workbooks.h"
#include "tests/support/memory_growth.h"

namespace platform::spreadsheet::test {
namespace {

using Names = std::vector<std::string>;

// Tabs out of alphabetical order; a header in row 1; Chinese names,
// numbers, an empty and a blank cell, a second column that is not read.
std::vector<FixtureSheet> several_sheets() {
  return {
      {"名单",
       {{0, 0, std::string("姓名")},
        {0, 1, std::string("部门")},
        {1, 0, std::string("张三")},
        {1, 1, std::string("销售")},
        {2, 0, 1001.0},
        {3, 1, std::string("only a second column")},
        {4, 0, std::string("  ")},
        {5, 0, std::string("Li Si")},
        {6, 0, 2.5},
        {7, 0, std::string("张三")}}},
      {"Alpha", {{1, 1, std::string("header")}, {2, 1, std::string("王五")}, {3, 2, std::string("right")}}},
      {"空表", {}},
  };
}

class WorkbookImport : public ::testing::TestWithParam<const char*> {
 protected:
  fs::path make() {
    const fs::path p = dir.path() / (std::string("list") + GetParam());
    make_workbook(p, several_sheets());
    return p;
  }
  TempDir dir;
};

TEST_P(WorkbookImport, SheetsInTabOrderAndTheirFirstColumnsNames) {
  const fs::path p = make();
  Names sheets;
  ASSERT_TRUE(read_sheet_names(p, sheets));
  EXPECT_EQ(sheets, (Names{"名单", "Alpha", "空表"}));

  SheetCells cells;
  Names names{"left over"};
  ASSERT_TRUE(read_sheet(p, "名单", cells));
  EXPECT_EQ(sheet_names_column(cells), (Names{"张三", "1001", "Li Si", "2.5", "张三"}));
  ASSERT_TRUE(read_names_column(p, "名单", names));
  EXPECT_EQ(names, (Names{"张三", "1001", "Li Si", "2.5", "张三"}));
  // The used range starts where the sheet's first cell stands.
  ASSERT_TRUE(read_sheet(p, "Alpha", cells));
  EXPECT_EQ(sheet_names_column(cells), (Names{"王五"}));
  ASSERT_TRUE(read_names_column(p, "Alpha", names));
  EXPECT_EQ(names, (Names{"王五"}));
  ASSERT_TRUE(read_sheet(p, "空表", cells));
  EXPECT_TRUE(sheet_names_column(cells).empty());
  ASSERT_TRUE(read_names_column(p, "空表", names));
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(read_names_column(p, "Sheet9", names));

  const ReadResult missing = read_sheet(p, "Sheet9", cells);
  EXPECT_FALSE(missing);
  EXPECT_FALSE(missing.description.empty());
}

// A later sheet of names is found whichever sheets before it give none,
// and the look through them reads no more than a share of what a read of
// one sheet may, each sheet counted: past it, it cannot tell.
TEST_P(WorkbookImport, ALaterSheetOfNamesIsFoundWithinABoundedLook) {
  const fs::path p = make();
  EXPECT_EQ(later_sheets_hold_names(p, 1), NamesFound::yes);  // Alpha
  EXPECT_EQ(later_sheets_hold_names(p, 2), NamesFound::no);   // 空表
  EXPECT_EQ(later_sheets_hold_names(p, 3), NamesFound::no);
  const FixtureSheet names{"名单", {{0, 0, std::string("姓名")}, {1, 0, std::string("张三")}}};
  const FixtureSheet header_only{"表头", {{0, 0, std::string("姓名")}}};
  const auto empty_then_names = [&](int empty) {
    std::vector<FixtureSheet> sheets;
    for (int i = 0; i < empty; ++i) sheets.push_back(i % 2 ? header_only : FixtureSheet{"空", {}});
    for (int i = 0; i < empty; ++i) sheets[static_cast<std::size_t>(i)].name += std::to_string(i);
    sheets.push_back(names);
    return sheets;
  };
  const struct {
    int empty;
    NamesFound found;
  } cases[] = {{8, NamesFound::yes}, {100, NamesFound::undecided}};
  for (const auto& c : cases) {
    const fs::path many = dir.path() / (std::to_string(c.empty) + GetParam());
    make_workbook(many, empty_then_names(c.empty));
    EXPECT_EQ(later_sheets_hold_names(many, 1), c.found) << c.empty << " sheets without names first";
  }
}

TEST_P(WorkbookImport, TruncatedOrForeignFilesAreRefused) {
  const fs::path good = make();
  const std::string bytes = slurp(good);
  const fs::path cut = dir.path() / (std::string("cut") + GetParam());
  put(cut, bytes.substr(0, bytes.size() / 2));
  const fs::path text = dir.path() / (std::string("text") + GetParam());
  put(text, "姓名\r\n张三\r\n");
  const fs::path empty = dir.path() / (std::string("empty") + GetParam());
  put(empty, "");
  for (const fs::path& p : {cut, text, empty, dir.path() / (std::string("absent") + GetParam())}) {
    Names sheets;
    SheetCells cells;
    const ReadResult listed = read_sheet_names(p, sheets);
    const ReadResult read = read_sheet(p, "名单", cells);
    EXPECT_FALSE(listed && read) << p;
    EXPECT_FALSE(listed ? read.description.empty() : listed.description.empty()) << p;
  }
}

// A few KB of workbook whose one long text is shown by many cells would
// expand to gigabytes if every cell got its own copy; it is refused with a
// message before the copies are made.
TEST_P(WorkbookImport, ALongTextShownByManyCellsIsRefusedInBoundedMemory) {
  const bool xlsx = std::string(GetParam()) == ".xlsx";
  const fs::path p = dir.path() / (std::string("amplified") + GetParam());
  // freexl reads an .xls string only within one record, so it takes more
  // cells there; an .xlsx text stays within what a cell may hold.
  FixtureSheet sheet{"名单", {}, xlsx ? 700 : 8600, xlsx ? 100000 : 8000};
  make_workbook(p, {sheet});
  ASSERT_LT(fs::file_size(p), 512u * 1024);
  const auto m = zorvia::test::memory_growth([&](std::string& why) {
    SheetCells cells;
    const ReadResult r = read_sheet(p, "名单", cells);
    why = r.description;
    return !r && r.description.find("64 MiB") != std::string::npos;
  });
  ASSERT_TRUE(m.ran);
  EXPECT_TRUE(m.result) << "refused for another reason: " << m.note;
  EXPECT_GE(m.peak_mib, 0);
  EXPECT_LT(m.peak_mib, 200);
}

// Workbooks of a few dozen KB whose parts would expand to gigabytes: the
// shared-string table counts against the workbook's text budget, entries as
// well as bytes; parts nesting deeper than any workbook, or declaring
// entities, are refused before they are expanded. Each is refused in bounded
// memory (and so bounded time); the first, made the same way, is read.
TEST(XlsxImport, HostileWorkbooksAreRefusedInBoundedMemory) {
  TempDir dir;
  for (const HostileWorkbook& c : hostile_workbooks()) {
    SCOPED_TRACE(c.what);
    ASSERT_LT(c.package.size(), 200u * 1024);
    const fs::path p = dir.path() / "hostile.xlsx";
    put(p, c.package);
    const auto m = zorvia::test::memory_growth([&](std::string& why) {
      SheetCells cells;
      const ReadResult r = read_sheet(p, "名单", cells);
      why = r ? "read" : r.description;
      if (*c.says == '\0') return r && sheet_names_column(cells) == Names{"张三"};
      return !r && r.description.find(c.says) != std::string::npos;
    });
    ASSERT_TRUE(m.ran);
    EXPECT_TRUE(m.result) << m.note;
    EXPECT_GE(m.peak_mib, 0);
    EXPECT_LT(m.peak_mib, 200);
  }
}

// Lists that cost testers seconds to minutes and up to gigabytes, and the
// lists at their limits: each is read, or refused with its reason, in
// bounded memory.
TEST(ListImport, EveryListIsReadOrRefusedWithItsReasonInBoundedMemory) {
  TempDir dir;
  for (const HostileList& c : hostile_lists()) {
    SCOPED_TRACE(c.what);
    const fs::path p = dir.path() / c.file;
    put(p, c.bytes);
    const auto m = zorvia::test::memory_growth([&](std::string& why) { return reads_as_expected(p, c, why); });
    ASSERT_TRUE(m.ran);
    EXPECT_TRUE(m.result) << m.note;
    EXPECT_GE(m.peak_mib, 0);
    EXPECT_LT(m.peak_mib, 200);
  }
}

// freexl reads past a 64-byte buffer when a container's directory entry
// claims a longer name; such a file is refused before freexl is handed it.
TEST(XlsImport, ADirectoryEntryClaimingALongNameIsRefusedBeforeFreexlReadsIt) {
  TempDir dir;
  const fs::path good = dir.path() / "good.xls";
  make_workbook(good, several_sheets());
  EXPECT_EQ(detail::xls_container_check(good), 0);
  std::string bytes = slurp(good);
  // The root entry, the first of the directory, gets a name length of 0xF416.
  const auto shift = static_cast<unsigned char>(bytes[0x1E]);
  std::uint32_t first_dir = 0;
  std::memcpy(&first_dir, bytes.data() + 0x30, 4);
  const std::size_t entry = (static_cast<std::size_t>(first_dir) + 1) << shift;
  ASSERT_EQ(bytes.substr(entry, 4), std::string("R\0o\0", 4));
  bytes[entry + 0x41] = '\xF4';
  const fs::path bad = dir.path() / "bad.xls";
  put(bad, bytes);
  EXPECT_NE(detail::xls_container_check(bad), 0);
  Names sheets;
  const ReadResult r = read_sheet_names(bad, sheets);
  EXPECT_FALSE(r);
  // Refused by the check, not by a reader that stopped on the file.
  EXPECT_NE(r.code, 4) << r.description;
  EXPECT_NE(r.description.find(".xls"), std::string::npos) << r.description;
}

// freexl lays out every cell a worksheet's dimensions span as it opens the
// workbook, however few hold something: a workbook whose sheet spans more
// than a sheet may hold is refused from its records before freexl opens
// it, whichever sheet is asked for, in bounded memory.
TEST(XlsImport, AWorkbookSpanningMoreCellsThanASheetHoldsIsRefusedBeforeItIsOpened) {
  TempDir dir;
  struct Case {
    const char* what;
    std::vector<FixtureSheet> sheets;
    bool read;
  };
  const auto names = [](std::vector<FixtureCell> more) {
    std::vector<FixtureCell> cells{{0, 0, std::string("姓名")}, {1, 0, std::string("张三")}};
    cells.insert(cells.end(), more.begin(), more.end());
    return cells;
  };
  const Case cases[] = {
      {"65536 rows by 32 columns", {{"名单", names({{65535, 31, 1.5}})}}, true},
      {"65536 rows by 33 columns", {{"名单", names({{65535, 32, 1.5}})}}, false},
      {"65536 rows by 256 columns", {{"名单", names({{65535, 255, 1.5}})}}, false},
      {"a second sheet of 65536 rows by 201 columns", {{"名单", names({})}, {"big", {{65535, 200, 1.5}}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path p = dir.path() / "span.xls";
    make_workbook(p, c.sheets);
    ASSERT_LT(fs::file_size(p), 64u * 1024);
    const auto m = zorvia::test::memory_growth([&](std::string& why) {
      SheetCells cells;
      const ReadResult r = read_sheet(p, "名单", cells);
      why = r ? "read" : r.description;
      if (c.read) return r && sheet_names_column(cells) == Names{"张三"};
      Names sheets;
      const ReadResult listed = read_sheet_names(p, sheets);
      return !r && r.description.find("工作表超过 2097152 个单元格") != std::string::npos && !listed &&
             listed.description == r.description;
    });
    ASSERT_TRUE(m.ran);
    EXPECT_TRUE(m.result) << m.note;
    EXPECT_GE(m.peak_mib, 0);
    EXPECT_LT(m.peak_mib, 200);
  }
}

// A reader that gives no answer is stopped or ends, and the refusal says
// which: a person's file is not taken for a damaged one without a reason.
TEST(XlsImport, AReaderThatGivesNoAnswerIsNamedForWhatBecameOfIt) {
  TempDir dir;
  const fs::path p = dir.path() / "list.xls";
  make_workbook(p, several_sheets());
  struct Restore {
    fs::path saved = xls_reader();
    ~Restore() { set_xls_reader(saved); }
  } restore;
  const struct {
    const char* what;
    const char* script;  // the reader's stand-in, for /bin/sh; none: no program
    const char* says;
  } cases[] = {
      {"crashes", "kill -SEGV $$", "读取程序崩溃（信号 11"},
      {"runs out of processor time", "ulimit -S -t 1; while :; do :; done", "读取程序用完了处理器时间"},
      {"answers more than a sheet can hold", "exec head -c 200000000 /dev/zero", "读取程序的回答超过"},
      {"ends without an answer", "exit 7", "读取程序异常退出（退出码 7）"},
      {"answers part of an answer", "printf 'ab'", "读取程序的回答不完整"},
      {"cannot be started", nullptr, "无法启动读取程序"},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path reader = dir.path() / ("reader" + std::to_string(++i));
    if (c.script) {
      put(reader, std::string("#!/bin/sh\n") + c.script + "\n");
      fs::permissions(reader, fs::perms::owner_all);
    }
    set_xls_reader(reader);
    Names sheets;
    const ReadResult r = read_sheet_names(p, sheets);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.code, kReaderStopped);
    EXPECT_NE(r.description.find(c.says), std::string::npos) << r.description;
    EXPECT_TRUE(sheets.empty());
  }
}

// A number cell reads as its number format shows it: a date or a time as
// such, the same in either kind of workbook; other numbers as plain
// digits. The formats are ones the writer spells out and ones every
// program knows by number.
TEST_P(WorkbookImport, NumbersReadAsTheirFormatShowsThem) {
  struct Case {
    double value;
    const char* format;
    const char* reads;
  };
  const Case cases[] = {
      {45352, "yyyy-mm-dd", "2024-03-01"},
      {45352.5208449, "yyyy-mm-dd", "2024-03-01"},
      {45352.5208449, "yyyy-mm-dd hh:mm:ss", "2024-03-01 12:30:01"},
      {45352.5208449, "hh:mm:ss", "12:30:01"},
      {0.25, "hh:mm:ss", "06:00:00"},
      {45352.5208449, "d-mmm-yy", "2024-03-01"},
      {45352.5208449, "yyyy\"年\"m\"月\"d\"日\"", "2024-03-01"},
      {45352.5208449, "[h]:mm:ss", "12:30:01"},
      {45352.5208449, "mm:ss", "12:30:01"},
      {45352.5208449, "mm-dd-yy", "2024-03-01"},
      {45352.5208449, "m/d/yy h:mm", "2024-03-01 12:30:01"},
      {45352.5208449, "h:mm AM/PM", "12:30:01"},
      {45352.5208449, "[$-F800]dddd, mmmm dd, yyyy", "2024-03-01"},
      {1, "yyyy-mm-dd", "1900-01-01"},
      {59, "yyyy-mm-dd", "1900-02-28"},
      {61, "yyyy-mm-dd", "1900-03-01"},
      {45352.5208449, "0.00", "45352.5208449"},
      {45352.5208449, "0.0%", "45352.5208449"},
      {45352, "General", "45352"},
      {1001, "\"No.\"0", "1001"},
  };
  std::vector<FixtureCell> cells{{0, 0, std::string("姓名")}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    cells.push_back({static_cast<int>(i) + 1, 0, cases[i].value, cases[i].format});
  }
  const fs::path p = dir.path() / (std::string("formats") + GetParam());
  make_workbook(p, {{"名单", cells}});
  SheetCells read;
  ASSERT_TRUE(read_sheet(p, "名单", read));
  const Names names = sheet_names_column(read);
  ASSERT_EQ(names.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(names[i], cases[i].reads) << cases[i].value << " as " << cases[i].format;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WorkbookImport, ::testing::Values(".xlsx", ".xls"),
                         [](const auto& param_info) { return std::string(param_info.param + 1); });

TEST(XlsxImport, ReadsOurOwnExportsInlineStringsAndEscapes) {
  TempDir dir;
  ExportSheet s(0, 2);
  s.add_row({"抽签人", "顺序号"});
  s.add_row({"line1\r\nline2", ""});
  s.add_row({"=1+1", ""});
  s.at(1, 1) = 2.0;
  s.at(2, 1) = 1.0;
  const fs::path p = dir.path() / "result.xlsx";
  ASSERT_TRUE(write_xlsx(p, "名单", s));
  SheetCells cells;
  ASSERT_TRUE(read_sheet(p, "名单", cells));
  EXPECT_EQ(cells.cells, (std::vector<CellText>{{0, 0, "抽签人"},
                                                {0, 1, "顺序号"},
                                                {1, 0, "line1\r\nline2"},
                                                {1, 1, "2"},
                                                {2, 0, "=1+1"},
                                                {2, 1, "1"}}));
}

// The names of a sheet read alone, keeping only the column they stand in,
// are the names its cells give, refused alike: wherever the used range
// starts, whatever order the rows and cells were written in.
TEST(XlsxImport, ANamesColumnReadAloneIsTheOneItsCellsGive) {
  struct Case {
    const char* what;
    std::string rows;  // the worksheet's rows; shared strings 0 "姓名", 1 "张三", 2 "李四", 3 "  "
    Names names;
    const char* refused;  // a part of the refusal, or empty
  };
  const auto cell = [](const char* ref, const char* value, const char* type = " t=\"s\"") {
    return std::string("<c r=\"") + ref + "\"" + type + "><v>" + value + "</v></c>";
  };
  const auto row = [](int r, const std::string& cells) {
    return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>";
  };
  const std::string long_name = "<is><t>" + std::string(1001, 'x') + "</t></is>";
  const std::string long_cell = "<is><t>" + std::string(4 * 32767 + 1, 'x') + "</t></is>";
  TempDir dir;
  for (const Case& c : std::vector<Case>{
           {"a header and names", row(1, cell("A1", "0")) + row(2, cell("A2", "1")) + row(3, cell("A3", "2")),
            {"张三", "李四"}, ""},
           {"names beside other columns", row(1, cell("A1", "0") + cell("B1", "0")) + row(2, cell("A2", "1") + cell("B2", "7", "")),
            {"张三"}, ""},
           {"a range starting at C3", row(3, cell("C3", "0")) + row(4, cell("C4", "2") + cell("D4", "1")), {"李四"}, ""},
           {"a cell further left in a later row", row(1, cell("B1", "0")) + row(2, cell("B2", "1")) + row(3, cell("A3", "2")),
            {"李四"}, ""},
           {"a cell further left below the names", row(1, cell("B1", "0")) + row(2, cell("B2", "1")) +
                                                       row(3, cell("A3", "0")) + row(4, cell("A4", "2")),
            {"姓名", "李四"}, ""},
           {"rows written out of order", row(3, cell("A3", "2")) + row(1, cell("A1", "0")) + row(2, cell("A2", "1")),
            {"张三", "李四"}, ""},
           {"cells of one row out of order", row(1, cell("B1", "0") + cell("A1", "0")) + row(2, cell("A2", "1")),
            {"张三"}, ""},
           {"a blank name and a number", row(1, cell("A1", "0")) + row(2, cell("A2", "3")) + row(3, cell("A3", "12", "")),
            {"12"}, ""},
           {"a name of 1001 characters", row(1, cell("A1", "0")) + row(2, cell("A2", "1")) +
                                             row(3, "<c r=\"A3\" t=\"inlineStr\">" + long_name + "</c>"),
            {}, "第 3 行的姓名超过 1000 个字符"},
           {"a long name in another column", row(1, cell("A1", "0")) + row(2, cell("A2", "1") +
                                                 "<c r=\"B2\" t=\"inlineStr\">" + long_name + "</c>"),
            {"张三"}, ""},
           {"a cell cut at its limit beside the names", row(1, cell("A1", "0")) +
                                                            row(2, cell("A2", "1") + "<c r=\"B2\" t=\"inlineStr\">" + long_cell + "</c>"),
            {}, "第 2 行的单元格超过 32767 个字符"},
           {"a cell cut at its limit among the names", row(1, cell("A1", "0")) +
                                                           row(2, "<c r=\"A2\" t=\"inlineStr\">" + long_cell + "</c>"),
            {}, "第 2 行的姓名超过 1000 个字符"},
           {"a shared string that is not there", row(1, cell("A1", "0")) + row(2, cell("A2", "9")), {}, "工作表部件格式不正确"},
           {"a shared string named by no number", row(1, cell("A1", "0")) + row(2, cell("A2", "1x")), {}, "工作表部件格式不正确"},
           // A shared-string cell without a value is an empty cell.
           {"a name cell without a value", row(1, cell("A1", "0")) + row(2, "<c r=\"A2\" t=\"s\"/>") + row(3, cell("A3", "2")),
            {"李四"}, ""},
           {"a name cell with an empty value", row(1, cell("A1", "0")) + row(2, cell("A2", "")) + row(3, cell("A3", "2")),
            {"李四"}, ""},
           {"a name cell with a closed empty value", row(1, cell("A1", "0")) + row(2, "<c r=\"A2\" t=\"s\"><v/></c>") +
                                                         row(3, cell("A3", "2")),
            {"李四"}, ""},
           {"cells without a value beside the names",
            row(1, cell("A1", "0") + "<c r=\"B1\" t=\"s\"/>") + row(2, cell("A2", "1") + cell("B2", "")) +
                row(3, cell("A3", "2") + "<c r=\"B3\" t=\"s\"><v/></c><c r=\"C3\" s=\"1\" t=\"s\"/>"),
            {"张三", "李四"}, ""},
       }) {
    SCOPED_TRACE(c.what);
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const fs::path p = dir.path() / "list.xlsx";
    put(p, workbook_package("<sst xmlns=\"" + main + "\"><si><t>姓名</t></si><si><t>张三</t></si><si><t>李四</t></si>"
                            "<si><t>  </t></si></sst>",
                            "<worksheet xmlns=\"" + main + "\"><sheetData>" + c.rows + "</sheetData></worksheet>"));
    SheetCells cells;
    const ReadResult by_cells = read_sheet(p, "名单", cells);
    Names names;
    const ReadResult alone = read_names_column(p, "名单", names);
    EXPECT_EQ(bool(alone), bool(by_cells));
    EXPECT_EQ(alone.code, by_cells.code);
    EXPECT_EQ(alone.description, by_cells.description);
    if (*c.refused == '\0') {
      ASSERT_TRUE(alone) << alone.description;
      EXPECT_EQ(names, c.names);
      EXPECT_EQ(sheet_names_column(cells), c.names);
    } else {
      EXPECT_NE(alone.description.find(c.refused), std::string::npos) << alone.description;
    }
  }
}

// Writes the Strict form of a transitional workbook: its parts and their
// relationships in the Strict namespaces, as a spreadsheet program saves
// "Strict Open XML"; the package's own relationships keep theirs. Gives
// the names of the parts it rewrote, one a line.
std::string write_strict(const fs::path& from, const fs::path& to) {
  const char* script =
      "import sys, zipfile\n"
      "src, dst = sys.argv[1:]\n"
      "pairs = [(b\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\",\n"
      "          b\"http://purl.oclc.org/ooxml/spreadsheetml/main\"),\n"
      "         (b\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\",\n"
      "          b\"http://purl.oclc.org/ooxml/officeDocument/relationships\")]\n"
      "with zipfile.ZipFile(src) as a, zipfile.ZipFile(dst, \"w\", zipfile.ZIP_DEFLATED) as b:\n"
      "    for i in a.infolist():\n"
      "        data = a.read(i)\n"
      "        if any(old in data for old, new in pairs):\n"
      "            print(i.filename)\n"
      "        for old, new in pairs:\n"
      "            data = data.replace(old, new)\n"
      "        b.writestr(i, data)\n";
  return run(python() + " -c '" + script + "' " + quoted(from) + " " + quoted(to));
}

// A workbook saved as Strict Open XML gives what its transitional form
// gives: its sheets, their cells and names, through its relationships,
// its shared strings, and its styles' number formats (a date).
TEST(XlsxImport, AStrictWorkbookReadsAsItsTransitionalForm) {
  TempDir dir;
  std::vector<FixtureSheet> styled = several_sheets();
  styled[0].cells.push_back({8, 0, 45352.0, "yyyy-mm-dd"});
  const struct {
    const char* what;
    std::vector<FixtureSheet> sheets;
    Names names;  // of the first sheet
    const char* part;  // one the Strict form names otherwise
  } cases[] = {
      {"inline strings and styles", styled, {"张三", "1001", "Li Si", "2.5", "张三", "2024-03-01"}, "xl/styles.xml"},
      {"shared strings", {FixtureSheet{"名单", {}, 3, 4}}, {"xxxx", "xxxx"}, "xl/sharedStrings.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path transitional = dir.path() / "transitional.xlsx";
    const fs::path strict = dir.path() / "strict.xlsx";
    make_workbook(transitional, c.sheets);
    const std::string rewritten = write_strict(transitional, strict);
    for (const std::string& part : {std::string("_rels/.rels"), std::string("xl/workbook.xml"),
                                   std::string("xl/_rels/workbook.xml.rels"), std::string("xl/worksheets/sheet1.xml"),
                                   std::string(c.part)}) {
      EXPECT_NE(rewritten.find(part + "\n"), std::string::npos) << part << " kept its namespaces";
    }
    Names transitional_sheets;
    ASSERT_TRUE(read_sheet_names(transitional, transitional_sheets));
    Names names;
    ASSERT_TRUE(read_names_column(transitional, c.sheets.front().name, names));
    ASSERT_EQ(names, c.names);
    Names strict_sheets;
    const ReadResult listed = read_sheet_names(strict, strict_sheets);
    ASSERT_TRUE(listed) << listed.description;
    EXPECT_EQ(strict_sheets, transitional_sheets);
    for (const std::string& sheet : transitional_sheets) {
      SCOPED_TRACE(sheet);
      SheetCells want;
      SheetCells got;
      ASSERT_TRUE(read_sheet(transitional, sheet, want));
      const ReadResult read = read_sheet(strict, sheet, got);
      ASSERT_TRUE(read) << read.description;
      EXPECT_EQ(got.cells, want.cells);
      Names want_names;
      Names got_names;
      ASSERT_TRUE(read_names_column(transitional, sheet, want_names));
      ASSERT_TRUE(read_names_column(strict, sheet, got_names));
      EXPECT_EQ(got_names, want_names);
    }
  }
}

// The package's _xHHHH_ escapes stand for the character they name, a
// surrogate for U+FFFD; anything short of one is kept as written.
TEST(XlsxImport, EscapesOfCharactersAreDecodedWhereverTheyStand) {
  const struct {
    std::string_view written;
    std::string read;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"_x000D_", "\r"},
      {"line1_x000D__x000A_line2", "line1\r\nline2"},
      {"a_x00e9_b_x4E2D_", "a\u00e9b\u4e2d"},
      {"_xD800_", "\uFFFD"},
      {"a_b_c_", "a_b_c_"},
      {"__x0041_", "_A"},
      {"_x_x0041_x", "_xAx"},
      {"_x0041", "_x0041"},
      {"_x004G_", "_x004G_"},
      {"_x41_", "_x41_"},
      {"_X0041_", "_X0041_"},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::decode_xstring(c.written), c.read) << c.written;
  // In a shared string, one of runs (an escape cut between two), and in a
  // cell's own string.
  TempDir dir;
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const fs::path p = dir.path() / "list.xlsx";
  put(p, workbook_package("<sst xmlns=\"" + main + "\"><si><t>a_x000D_b</t></si><si><r><t>x_x00</t></r><r><t>41_</t></r></si>"
                          "<si><t>a_b</t></si></sst>",
                          "<worksheet xmlns=\"" + main + "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                          "<c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
                          "<c r=\"D1\" t=\"inlineStr\"><is><t>_x4E2D_</t></is></c></row></sheetData></worksheet>"));
  SheetCells cells;
  ASSERT_TRUE(read_sheet(p, "名单", cells));
  EXPECT_EQ(cells.cells, (std::vector<CellText>{{0, 0, "a\rb"}, {0, 1, "xA"}, {0, 2, "a_b"}, {0, 3, "\u4e2d"}}));
}

// Cells that show one shared string hold the table's copy rather than one
// each, and read as its text.
TEST(XlsxImport, CellsShowingOneSharedStringShareItsText) {
  TempDir dir;
  const fs::path p = dir.path() / "list.xlsx";
  make_workbook(p, {FixtureSheet{"名单", {}, 3, 10}});
  SheetCells cells;
  ASSERT_TRUE(read_sheet(p, "名单", cells));
  ASSERT_EQ(cells.cells.size(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(cells.cells[i], (CellText{i, 0, "xxxxxxxxxx"}));
    EXPECT_TRUE(cells.cells[i].text.shares_with(cells.cells[0].text)) << i;
  }
  EXPECT_EQ(sheet_names_column(cells), (Names{"xxxxxxxxxx", "xxxxxxxxxx"}));
  // Text of its own is not taken for shared.
  EXPECT_FALSE(CellText({0, 0, "xxxxxxxxxx"}).text.shares_with(cells.cells[0].text));
}

TEST(WorkbookKindTest, ByExtensionInAnyCase) {
  EXPECT_EQ(workbook_kind("a/名单.XLSX"), WorkbookKind::xlsx);
  EXPECT_EQ(workbook_kind("b.Xls"), WorkbookKind::xls);
  EXPECT_EQ(workbook_kind("c.csv"), WorkbookKind::other);
  EXPECT_EQ(workbook_kind("d.xlsm"), WorkbookKind::other);
  Names sheets;
  EXPECT_FALSE(read_sheet_names("d.ods", sheets));
}

// UTF-16 by hand, every character as one or two units, with or without
// its mark.
std::string utf16(const std::u16string& text, bool little_endian, bool mark) {
  std::string out;
  for (char16_t u : mark ? u"\uFEFF" + text : text) {
    const char lo = static_cast<char>(u & 0xFF);
    const char hi = static_cast<char>(u >> 8);
    out += little_endian ? lo : hi;
    out += little_endian ? hi : lo;
  }
  return out;
}

// The same list in every encoding gives the same names; a list in UTF-16
// without a mark is known by its line breaks or by its Latin header.
TEST(CsvImport, EveryEncodingGivesTheSameNames) {
  const std::string utf8 = "Name,Note\r\n张三,1\r\n\"李, 四\",2\r\nWang\r\n";
  const std::u16string wide = u"Name,Note\r\n张三,1\r\n\"李, 四\",2\r\nWang\r\n";
  const std::u16string chinese = u"姓名\r\n张三\r\n\"李, 四\"\r\nWang\r\n";
  const auto gb = profile::detail::utf8_to_gb18030(utf8);
  ASSERT_TRUE(gb.has_value());
  ASSERT_FALSE(profile::detail::is_valid_utf8(*gb));
  const Names expected{"张三", "李, 四", "Wang"};
  const std::pair<const char*, std::string> files[] = {
      {"UTF-8", utf8},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8},
      {"GB18030", *gb},
      {"UTF-16LE with its mark", utf16(wide, true, true)},
      {"UTF-16BE with its mark", utf16(wide, false, true)},
      {"UTF-16LE without a mark", utf16(wide, true, false)},
      {"UTF-16BE without a mark", utf16(wide, false, false)},
      {"UTF-16LE without a mark, LF line ends", utf16(u"Name\n张三\n\"李, 四\"\nWang", true, false)},
      {"UTF-16LE without a mark, Chinese header", utf16(chinese, true, false)},
      {"UTF-16BE without a mark, Chinese header", utf16(chinese, false, false)},
      {"UTF-16BE without a mark, Chinese header, LF", utf16(u"姓名\n张三\n\"李, 四\"\nWang", false, false)},
  };
  for (const auto& [what, bytes] : files) {
    const auto text = decode_csv_text(bytes);
    ASSERT_TRUE(text.has_value()) << what;
    EXPECT_EQ(csv_names(*text), expected) << what;
  }
  const auto astral = decode_csv_text(utf16(u"姓名\r\n\U00020BB7吉\r\n", true, false));
  ASSERT_TRUE(astral.has_value());
  EXPECT_EQ(csv_names(*astral), (Names{"\U00020BB7吉"}));
}

// Bytes that are no text in any encoding the import reads are refused, so
// a picture or a program is never taken as a name list.
TEST(CsvImport, BytesThatAreNoTextAreRefused) {
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1F\xF3\xFF\x61", 33);
  const std::pair<const char*, std::string> files[] = {
      {"a PNG picture", png},
      {"NUL bytes in 8-bit text", std::string("name\r\na\0b\r\n", 11)},
      {"bytes that are neither UTF-8 nor GB18030", "name\r\n\x80\xFF\r\n"},
      {"UTF-16 with a lone surrogate", utf16(u"姓名\r\n\xD800x\r\n", true, true)},
      {"UTF-16 with a NUL character", utf16(std::u16string(u"姓名\r\na\0b\r\n", 9), true, false)},
  };
  for (const auto& [what, bytes] : files) EXPECT_FALSE(decode_csv_text(bytes).has_value()) << what;
}

TEST(CsvImport, LinesFieldsAndQuotes) {
  struct Case {
    const char* what;
    std::string text;
    Names names;
  };
  const Case cases[] = {
      {"duplicates kept, empty lines skipped", "name\r\na\r\n\r\nb\r\na\r\n", {"a", "b", "a"}},
      {"LF line ends", "name\na\nb", {"a", "b"}},
      {"header only", "name\r\n", {}},
      {"empty file", "", {}},
      {"CR-only line ends are one line", "name\ra\rb\r", {}},
      {"blank names skipped, blanks kept", "name\n  \n a \n", {" a "}},
      {"first field only", "name,no\na,b,c\n,d\n", {"a"}},
      {"unquoted quotes stay", "name\nsay \"hi\",x\n", {"say \"hi\""}},
      {"quoted field with comma and quote", "name\r\n\"a,\"\"b\"\"\",1\r\nd\r\n", {"a,\"b\"", "d"}},
      {"what follows a closing quote is kept", "name\n\"a\"b,c\n", {"ab"}},
      {"a quoted blank is blank, a quoted quote is not", "name\n\"  \" ,x\n\"\"\"\"\n\"\"\n", {"\""}},
      {"a quoted later field does not end the line", "name,x\r\ne,\"1\r\n2\"\r\nf\r\n", {"e", "2\"", "f"}},
      {"the export's apostrophe is dropped", "name\n'=1+1\n'+2\n'-3\n'@x\n'plain\n", {"=1+1", "+2", "-3", "@x", "'plain"}},
      {"a quote left open is a character of its line", "name\n\"甲\n乙\n丙\n丁\n", {"\"甲", "乙", "丙", "丁"}},
      {"a quote left open at the end", "name\n\"abc\ndef", {"\"abc", "def"}},
      {"a quote closed on a later line before a line end", "姓名\r\n\"张三\r\n李四\r\n屏幕15\"\r\n赵六\r\n",
       {"\"张三", "李四", "屏幕15\"", "赵六"}},
      {"a quote closed on a later line before a comma", "name\n\"a\nb\",c\nd\n", {"\"a", "b\"", "d"}},
      {"CR LF and LF mixed", "name\r\na\nb\r\nc\r\n", {"a", "b", "c"}},
      {"LF and CR LF mixed, the header's LF first", "姓名\na\r\nb\nc\r\n", {"a", "b", "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(csv_names(c.text), c.names) << c.what;
}

TEST(CsvImport, ReadsBackOurOwnExportExactly) {
  ExportSheet s(0, 2);
  s.add_row({"抽签人", "顺序号"});
  for (const char* name : {"a,b", "say \"hi\"", "=SUM(A1)", "-1", "@x", "张三", "'kept"}) {
    s.add_row({name, ""});
  }
  Names expected;
  for (std::size_t r = 1; r < s.rows(); ++r) expected.push_back(std::get<std::string>(s.at(r, 0)));
  const auto text = decode_csv_text(csv_text(s));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(csv_names(*text), expected);
}

}  // namespace
}  // namespace platform::spreadsheet::test
