#pragma once
// Workbooks of a few dozen KB whose parts would expand to gigabytes, as
// testers found them: for the tests, the benchmarks and the fuzz corpus.

#include <string>
#include <string_view>
#include <vector>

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

// A package with one sheet "名单", these shared strings and this worksheet.
inline std::string workbook_package(const std::string& shared_strings, const std::string& worksheet) {
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return zorvia_test::make_zip({
      {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                              "\"><sheets><sheet name=\"名单\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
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
  // An internal entity of 1 MB referenced 3,000 times, after enough blanks
  // that the text expanded stays within expat's own ratio of amplification.
  const std::string laughs = "<?xml version=\"1.0\"?>" + std::string(56u << 20, ' ') + "<!DOCTYPE worksheet [<!ENTITY e \"" +
                             std::string(1u << 20, 'x') + "\">]>" + ws + "<row><c t=\"inlineStr\"><is><t>" +
                             repeated("&e;", 3000) + "</t></is></c></row></sheetData></worksheet>";
  std::vector<HostileWorkbook> out;
  out.push_back({"sound", workbook_package(sst + "<si><t>姓名</t></si><si><t>张三</t></si></sst>", two_names), ""});
  out.push_back({"empty-shared-strings", workbook_package(sst + repeated("<si/>", 13'400'000) + "</sst>", two_names),
                 "shared strings hold more than 64 MiB"});
  out.push_back({"one-letter-shared-strings",
                 workbook_package(sst + repeated("<si><t>a</t></si>", 3'900'000) + "</sst>", two_names),
                 "shared strings hold more than 64 MiB"});
  out.push_back({"nested-elements", workbook_package(sst + "</sst>", ws + repeated("<x>", 9'600'000)),
                 "worksheet part is not well-formed"});
  out.push_back({"entity-expansion", workbook_package(sst + "</sst>", laughs), "worksheet part is not well-formed"});
  return out;
}

}  // namespace platform::spreadsheet::test
