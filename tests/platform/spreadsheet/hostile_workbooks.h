#pragma once
// Workbooks of a few dozen KB whose parts would expand to gigabytes, as
// testers found them: for the tests, the benchmarks and the fuzz corpus.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/import.h"

#include "tests/host/pptx_maker.h"

namespace platform::spreadsheet::test {

struct HostileWorkbook {
  const char* what;
  std::string package;
  const char* says;  // what the refusal says; empty: the sheet is read, its one name "张三"
};

inline std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The package with the entries of `part` (its local header and its
// directory entry) saying it inflates to `bytes`, its data as it was: what
// a reader learns of a part before it inflates any of it.
inline std::string with_declared_size(std::string package, std::string_view part, std::uint32_t bytes) {
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(package[at])) |
           static_cast<std::size_t>(static_cast<unsigned char>(package[at + 1])) << 8;
  };
  // A local header holds the size at 22, its name's length at 26 and the
  // name at 30; a directory entry at 24, 28 and 46.
  struct Entry {
    std::string_view signature;
    std::size_t size_at, name_length_at, name_at;
  };
  for (const Entry& e : {Entry{std::string_view("PK\3\4", 4), 22, 26, 30}, Entry{std::string_view("PK\1\2", 4), 24, 28, 46}}) {
    for (std::size_t at = package.find(e.signature); at != std::string::npos; at = package.find(e.signature, at + 4)) {
      if (std::string_view(package).substr(at + e.name_at, u16(at + e.name_length_at)) != part) continue;
      for (std::size_t i = 0; i < 4; ++i) package[at + e.size_at + i] = static_cast<char>((bytes >> (8 * i)) & 0xFF);
    }
  }
  return package;
}

// A package with one sheet "名单", these shared strings and this worksheet;
// its workbook part lists `sheets` (the elements within <sheets>).
inline std::string workbook_package(const std::string& shared_strings, const std::string& worksheet,
                                    const std::string& sheets = "<sheet name=\"名单\" sheetId=\"1\" r:id=\"rId1\"/>") {
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return zorvia_test::make_zip({
      {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\"><sheets>" + sheets + "</sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
       "<Relationship Id=\"rId2\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
      {"xl/sharedStrings.xml", shared_strings},
      {"xl/worksheets/sheet1.xml", worksheet},
  });
}

// The first is a sound workbook made the same way; the others are refused.
inline std::vector<HostileWorkbook> hostile_workbooks() {
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string sst = "<sst xmlns=\"" + main + "\">";
  const std::string ws = "<worksheet xmlns=\"" + main + "\"><sheetData>";
  const std::string two_names = ws + "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                     "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row></sheetData></worksheet>";
  // An internal entity of 1 MB referenced 3,000 times, after enough comments
  // that the text expanded stays within expat's own ratio of amplification.
  const std::string laughs = "<?xml version=\"1.0\"?>" + repeated("<!--" + std::string(65000, ' ') + "-->", 900) +
                             "<!DOCTYPE worksheet [<!ENTITY e \"" +
                             std::string(1u << 20, 'x') + "\">]>" + ws + "<row><c t=\"inlineStr\"><is><t>" +
                             repeated("&e;", 3000) + "</t></is></c></row></sheetData></worksheet>";
  std::vector<HostileWorkbook> out;
  out.push_back({"sound", workbook_package(sst + "<si><t>姓名</t></si><si><t>张三</t></si></sst>", two_names), ""});
  out.push_back({"empty-shared-strings", workbook_package(sst + repeated("<si/>", 13'400'000) + "</sst>", two_names),
                 "共享字符串的文字超过 64 MiB"});
  out.push_back({"one-letter-shared-strings",
                 workbook_package(sst + repeated("<si><t>a</t></si>", 3'900'000) + "</sst>", two_names),
                 "共享字符串的文字超过 64 MiB"});
  out.push_back({"nested-elements", workbook_package(sst + "</sst>", ws + repeated("<x>", 9'600'000)),
                 "工作表部件格式不正确"});
  out.push_back({"entity-expansion", workbook_package(sst + "</sst>", laughs), "工作表部件格式不正确"});
  return out;
}

// A name list as a user picks it (its file name gives its kind) and what
// reading it gives: the refusal's reason, or the names.
struct HostileList {
  const char* what;
  const char* file;
  std::string bytes;
  const char* says;  // a part of the refusal; empty: the list is read
  std::size_t count = 0;  // when read: the number of names, the first and the last
  std::string first;
  std::string last;
};

// Lines of a CSV list: a header and `count` names "n1" to "n<count>".
inline std::string numbered_csv(std::size_t count) {
  std::string out = "姓名\r\n";
  out.reserve(count * 10);
  for (std::size_t i = 1; i <= count; ++i) out += "n" + std::to_string(i) + "\r\n";
  return out;
}

// A workbook of one sheet: a header and the names in column A as shared
// strings, and in column B a number for every row when `numbered`.
inline std::string names_workbook(const std::vector<std::string>& names, bool numbered) {
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  std::string sst = "<sst xmlns=\"" + main + "\"><si><t>姓名</t></si>";
  std::string ws = "<worksheet xmlns=\"" + main + "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string row = std::to_string(i + 2);
    sst += "<si><t>" + names[i] + "</t></si>";
    ws += "<row r=\"" + row + "\"><c r=\"A" + row + "\" t=\"s\"><v>" + std::to_string(i + 1) + "</v></c>";
    if (numbered) ws += "<c r=\"B" + row + "\"><v>" + std::to_string(i + 1) + "</v></c>";
    ws += "</row>";
  }
  return workbook_package(sst + "</sst>", ws + "</sheetData></worksheet>");
}

// Lists that testers found costing seconds to minutes and up to gigabytes,
// and the lists at their limits: each is read or refused with its reason.
inline std::vector<HostileList> hostile_lists() {
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string sst = "<sst xmlns=\"" + main + "\"><si><t>姓名</t></si><si><t>张三</t></si></sst>";
  const std::string ws = "<worksheet xmlns=\"" + main + "\"><sheetData>";
  const std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                           "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>";
  std::vector<std::string> listed;
  for (int i = 1; i <= 300000; ++i) listed.push_back("名字" + std::to_string(i));
  std::vector<std::string> unique;
  for (std::size_t i = 1; i < kMaxNames; ++i) unique.push_back("n" + std::to_string(i));
  const std::vector<std::string> unique_600000(unique.begin(), unique.begin() + 600000);
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
  const std::string sound_sheet = ws + rows + "</sheetData></worksheet>";
  // A run of characters between the declaration and the root element.
  const auto run_before = [&](std::size_t mib, const std::string& part) {
    return declaration + std::string(mib << 20, '0') + part;
  };
  std::string sheets;
  for (int i = 1; i <= 10001; ++i) {
    sheets += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) + "\" r:id=\"rId1\"/>";
  }
  std::vector<HostileList> out;
  out.push_back({"mixed-line-ends", "mixed.csv", "姓名\na\r\nb\nc\r\n", "", 3, "a", "c"});
  out.push_back({"name-of-1000", "long.csv", "姓名\r\na\r\n" + repeated("名", 1000) + "\r\n", "", 2, "a", repeated("名", 1000)});
  out.push_back({"name-of-1001", "long.csv", "姓名\r\na\r\n" + repeated("名", 1001) + "\r\n",
                 "第 3 行的姓名超过 1000 个字符", 0, {}, {}});
  // A doubled quote in a quoted name is one character of it.
  const std::string quoted_1000 = "\"" + repeated("\"\"", 500) + repeated("名", 500) + "\"";
  const std::string name_1000 = repeated("\"", 500) + repeated("名", 500);
  out.push_back({"quoted-name-of-1000", "quoted.csv", "姓名\r\n" + quoted_1000 + "\r\n", "", 1, name_1000, name_1000});
  out.push_back({"quoted-name-of-1001", "quoted.csv", "姓名\r\n" + quoted_1000 + "x\r\n",
                 "第 2 行的姓名超过 1000 个字符", 0, {}, {}});
  out.push_back({"name-of-16-MiB", "long.csv", "姓名\r\n" + std::string(16u << 20, 'x') + "\r\n",
                 "第 2 行的姓名超过 1000 个字符", 0, {}, {}});
  out.push_back({"1048576-names", "many.csv", numbered_csv(1048576), "", 1048576, "n1", "n1048576"});
  out.push_back({"1048577-names", "many.csv", numbered_csv(1048577), "名单超过 1048576 个姓名", 0, {}, {}});
  out.push_back({"workbook-name-of-1001", "long.xlsx", names_workbook({"a", repeated("名", 1001)}, false),
                 "第 3 行的姓名超过 1000 个字符", 0, {}, {}});
  out.push_back({"workbook-name-of-60-MiB", "long.xlsx", names_workbook({std::string(60u << 20, 'x')}, false),
                 "第 2 行的姓名超过 1000 个字符", 0, {}, {}});
  out.push_back({"workbook-note-of-200000-beside-a-name", "note.xlsx",
                 workbook_package(sst, ws + "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"2\"><c r=\"A2\" "
                                           "t=\"s\"><v>1</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>" +
                                           std::string(200000, 'x') + "</t></is></c></row></sheetData></worksheet>"),
                 "第 2 行的单元格超过 32767 个字符", 0, {}, {}});
  out.push_back({"two-columns-300000-rows", "two.xlsx", names_workbook(listed, true), "", 300000, "名字1", "名字300000"});
  out.push_back({"10001-sheets", "sheets.xlsx", workbook_package(sst, ws + rows + "</sheetData></worksheet>", sheets),
                 "工作簿的工作表超过 10000 个", 0, {}, {}});
  out.push_back({"attribute-of-16-MiB", "token.xlsx",
                 workbook_package(sst, ws + "<row r=\"1\" x=\"" + std::string(16u << 20, 'x') + "\"/>" + rows +
                                           "</sheetData></worksheet>"),
                 "工作表部件格式不正确", 0, {}, {}});
  out.push_back({"comment-of-16-MiB", "token.xlsx",
                 workbook_package(sst, ws + "<!--" + std::string(16u << 20, 'x') + "-->" + rows + "</sheetData></worksheet>"),
                 "工作表部件格式不正确", 0, {}, {}});
  out.push_back({"7800000-attributes", "token.xlsx",
                 workbook_package(sst, ws + "<row" + repeated(" a=\"\"", 7'800'000) + "/>" + rows + "</sheetData></worksheet>"),
                 "工作表部件格式不正确", 0, {}, {}});
  out.push_back({"prolog-run-of-8-MiB-in-sheet", "prolog.xlsx", workbook_package(sst, run_before(8, sound_sheet)),
                 "工作表部件格式不正确", 0, {}, {}});
  out.push_back({"prolog-run-of-33-MiB-in-sheet", "prolog.xlsx", workbook_package(sst, run_before(33, sound_sheet)),
                 "工作表部件格式不正确", 0, {}, {}});
  out.push_back({"prolog-run-of-8-MiB-in-shared-strings", "prolog.xlsx",
                 workbook_package(run_before(8, sst), sound_sheet), "共享字符串部件无法读取", 0, {}, {}});
  out.push_back({"prolog-run-of-33-MiB-in-shared-strings", "prolog.xlsx",
                 workbook_package(run_before(33, sst), sound_sheet), "共享字符串部件无法读取", 0, {}, {}});
  out.push_back({"600000-unique-names", "unique.xlsx", names_workbook(unique_600000, false), "", 600000, "n1", "n600000"});
  // A sheet's rows hold the header and one name fewer than a list may hold.
  out.push_back({"1048575-unique-names", "unique.xlsx", names_workbook(unique, false), "", kMaxNames - 1, "n1", "n1048575"});
  // Parts whose entries say they inflate past 1 GiB are refused before any
  // of them is inflated.
  constexpr std::uint32_t kOverOneGiB = (1u << 30) + 1;
  out.push_back({"worksheet-part-over-1-GiB", "big.xlsx",
                 with_declared_size(workbook_package(sst, sound_sheet), "xl/worksheets/sheet1.xml", kOverOneGiB),
                 "工作表部件大于 1 GiB", 0, {}, {}});
  out.push_back({"shared-strings-part-over-1-GiB", "big.xlsx",
                 with_declared_size(workbook_package(sst, sound_sheet), "xl/sharedStrings.xml", kOverOneGiB),
                 "共享字符串部件大于 1 GiB", 0, {}, {}});
  // A worksheet part in UTF-16 is parsed by expat whole: past 256 MiB it is
  // refused before any of it is parsed.
  std::string utf16_sheet = "\xff\xfe";
  for (const char c : sound_sheet) utf16_sheet += std::string{c, '\0'};
  out.push_back({"utf16-worksheet-part-over-256-MiB", "wide.xlsx",
                 with_declared_size(workbook_package(sst, utf16_sheet), "xl/worksheets/sheet1.xml", (256u << 20) + 1),
                 "UTF-16 编码的工作表部件大于 256 MiB", 0, {}, {}});
  // A worksheet part past 64 MiB of what a sheet holds around its rows is
  // read as one of a few KB.
  out.push_back({"worksheet-part-of-65-MiB", "big.xlsx",
                 workbook_package(sst, ws + std::string(65u << 20, ' ') + rows + "</sheetData></worksheet>"), "", 1,
                 "张三", "张三"});
  // Names beside seven more columns: more cells than a sheet's cells may
  // be, but the names are all that is kept.
  out.push_back({"names-beside-7-columns-270000-rows", "wide.xlsx",
                 workbook_package(sst, ws + rows + repeated("<row><c t=\"s\"><v>1</v></c>" + repeated("<c><v>7</v></c>", 7) + "</row>",
                                                            270000) + "</sheetData></worksheet>"),
                 "", 270001, "张三", "张三"});
  // Rows past the last a sheet holds, numbered or following the last.
  out.push_back({"row-1048577", "rows.xlsx",
                 workbook_package(sst, ws + rows + "<row r=\"1048577\"><c t=\"s\"><v>1</v></c></row></sheetData></worksheet>"),
                 "工作表超过 1048576 行", 0, {}, {}});
  out.push_back({"cell-A1048577", "rows.xlsx",
                 workbook_package(sst, ws + rows + "<row><c r=\"A1048577\" t=\"s\"><v>1</v></c></row></sheetData></worksheet>"),
                 "工作表超过 1048576 行", 0, {}, {}});
  out.push_back({"1048577-rows-without-numbers", "rows.xlsx",
                 workbook_package(sst, ws + rows + repeated("<row/>", 1048575) + "</sheetData></worksheet>"),
                 "工作表超过 1048576 行", 0, {}, {}});
  return out;
}

// Reads a list as the name-list page does: a CSV file's names, or the
// names of a workbook's first sheet.
inline ReadResult read_list(const std::filesystem::path& file, std::vector<std::string>& names) {
  if (file.extension() == ".csv") {
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto text = decode_csv_text(std::move(bytes));
    if (!text) return {false, 0, "no text"};
    return read_csv_names(*text, names);
  }
  std::vector<std::string> sheets;
  if (ReadResult r = read_sheet_names(file, sheets); !r) return r;
  if (sheets.empty()) return {false, 0, "no worksheet"};
  return read_names_column(file, sheets.front(), names);
}

// Whether the list reads as the case says; `why` tells what it gave.
inline bool reads_as_expected(const std::filesystem::path& file, const HostileList& c, std::string& why) {
  std::vector<std::string> names;
  const ReadResult r = read_list(file, names);
  if (!r) {
    why = r.description;
    return *c.says != '\0' && r.description.find(c.says) != std::string::npos;
  }
  why = "read " + std::to_string(names.size()) + " names";
  return *c.says == '\0' && names.size() == c.count && names.front() == c.first && names.back() == c.last;
}

}  // namespace platform::spreadsheet::test
