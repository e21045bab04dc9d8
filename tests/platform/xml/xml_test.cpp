// Parts of packages through expat: what is refused before it can cost the
// reader, and a handler that gives up stopping the parse.
#include "platform/xml/xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::xml {
namespace {

struct Recorder {
  int starts = 0;
  std::string text;
  void on_start(Name, const XML_Char**) { ++starts; }
  void on_end(Name) {}
  void on_text(std::string_view s) { text.append(s); }
};

std::string nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<a>";
  s += "x";
  for (int i = 0; i < depth; ++i) s += "</a>";
  return s;
}

TEST(XmlParse, DeepNestingAndDocumentTypesAreRefused) {
  struct Case {
    const char* what;
    std::string part;
    bool parsed;
  };
  const std::string laughs = "<!DOCTYPE r [<!ENTITY e \"" + std::string(1000, 'l') + "\">]><r>&e;&e;&e;</r>";
  for (const auto& c : std::vector<Case>{
           {"a plain part", "<?xml version=\"1.0\"?><r><c a=\"1\">t</c></r>", true},
           {"nesting at the limit", nested(kMaxDepth), true},
           {"one level deeper", nested(kMaxDepth + 1), false},
           {"far deeper", nested(200000), false},
           {"a document type without entities", "<!DOCTYPE r><r/>", false},
           {"an internal entity", laughs, false},
           {"a document type after blanks", "<?xml version=\"1.0\"?>" + std::string(4096, ' ') + laughs, false},
           {"an entity never declared", "<r>&e;</r>", false},
       }) {
    Recorder r;
    EXPECT_EQ(parse(c.part, r), c.parsed) << c.what;
    // Nothing past the limit reaches the handler, and no entity is expanded.
    EXPECT_LE(r.starts, kMaxDepth) << c.what;
    EXPECT_EQ(r.text.find('l'), std::string::npos) << c.what;
  }
}

// A handler that has given up is not fed the rest of a large part.
TEST(XmlParse, AHandlerThatFailedStopsTheParse) {
  struct GivesUp {
    bool failed = false;
    int starts = 0;
    void on_start(Name, const XML_Char**) { failed = ++starts == 2; }
    void on_end(Name) {}
    void on_text(std::string_view) {}
  };
  std::string part = "<r>";
  for (int i = 0; i < 1000; ++i) part += "<c/>";
  part += "</r>";
  GivesUp h;
  EXPECT_FALSE(parse(part, h));
  EXPECT_EQ(h.starts, 2);
}

}  // namespace
}  // namespace platform::xml
