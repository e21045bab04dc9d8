// Reading presentations: slide order and titles from a package, outlines,
// and a reason for every file that is damaged or no presentation.

#include "host/presentation_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/system/system.h"
#include "tests/host/pptx_maker.h"
#include "tests/support/memory_growth.h"

namespace {

using zorvia_host::read_presentation;
using Titles = std::vector<std::string>;

// The titles read, or with `says` not empty, a refusal for size naming it.
bool as_expected(const zorvia_host::ReadOutcome& r, const Titles& titles, const char* says) {
  if (*says == '\0') return r.content && r.content->titles == titles;
  return !r.content && r.error.find("太大") != std::string::npos && r.error.find(says) != std::string::npos;
}

// read(std::string& why) -> bool, run in a child: it holds, and memory
// grows by less than 200 MiB meanwhile.
template <class Read>
void expect_within_memory(Read read) {
  const auto m = zorvia::test::memory_growth(read);
  ASSERT_TRUE(m.ran);
  EXPECT_TRUE(m.result) << m.note;
  EXPECT_GE(m.peak_mib, 0);
  EXPECT_LT(m.peak_mib, 200);
}

TEST(Pptx, TitlesOfEverySlideInShowOrder) {
  const Titles titles = {"季度回顾 Quarterly review", "Agenda & <goals>", ""};
  const auto r = read_presentation("deck.pptx", zorvia_test::make_pptx(titles));
  ASSERT_TRUE(r.content) << r.error;
  EXPECT_EQ(r.content->titles, titles);
}

TEST(Pptx, OrderComesFromThePresentationNotFromPartNames) {
  const std::string p = "http://schemas.openxmlformats.org/presentationml/2006/main";
  const std::string a = "http://schemas.openxmlformats.org/drawingml/2006/main";
  const std::string r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const auto slide = [&](std::string title) {
    return "<p:sld xmlns:p=\"" + p + "\" xmlns:a=\"" + a + "\"><p:cSld><p:spTree><p:sp><p:nvSpPr><p:nvPr>"
           "<p:ph type=\"ctrTitle\"/></p:nvPr></p:nvSpPr><p:txBody><a:p><a:r><a:t>" + title +
           "</a:t></a:r><a:r><a:t> part two</a:t></a:r></a:p><a:p><a:r><a:t>line 2</a:t></a:r></a:p></p:txBody>"
           "</p:sp></p:spTree></p:cSld></p:sld>";
  };
  const auto bytes = zorvia_test::make_zip({
      {"ppt/presentation.xml", "<p:presentation xmlns:p=\"" + p + "\" xmlns:r=\"" + r +
                                   "\"><p:sldIdLst><p:sldId id=\"1\" r:id=\"b\"/><p:sldId id=\"2\" r:id=\"a\"/>"
                                   "</p:sldIdLst></p:presentation>"},
      {"ppt/_rels/presentation.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"a\" Target=\"slides/slide1.xml\"/>"
       "<Relationship Id=\"b\" Target=\"/ppt/slides/../slides/slide2.xml\"/></Relationships>"},
      {"ppt/slides/slide1.xml", slide("First part")},
      {"ppt/slides/slide2.xml", slide("Second part")},
  });
  const auto result = read_presentation("order.PPTX", bytes);
  ASSERT_TRUE(result.content) << result.error;
  EXPECT_EQ(result.content->titles, (Titles{"Second part part two line 2", "First part part two line 2"}));
}

TEST(Pptx, DamagedOrForeignFilesGiveTheirReason) {
  const std::string good = zorvia_test::make_pptx({"One", "Two", "Three"});
  std::string flipped = good;
  // A byte inside the first part's compressed data: its check sum fails.
  flipped[60] = static_cast<char>(flipped[60] ^ 0x5A);
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"truncated", good.substr(0, good.size() / 2), "不是有效的压缩包"},
      {"empty", "", "不是有效的压缩包"},
      {"text", "just some text, not a package", "不是有效的压缩包"},
      {"other package", zorvia_test::make_zip({{"word/document.xml", "<w:document/>"}}), "不是演示文稿"},
      {"bad xml", zorvia_test::make_zip({{"ppt/presentation.xml", "<p:presentation"}}), "已损坏"},
      {"slide missing",
       zorvia_test::make_zip({{"ppt/presentation.xml",
                               "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                               "<p:sldIdLst><p:sldId r:id=\"x\"/></p:sldIdLst></p:presentation>"},
                              {"ppt/_rels/presentation.xml.rels",
                               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                               "<Relationship Id=\"x\" Target=\"slides/slide9.xml\"/></Relationships>"}}),
       "无法读取第 1 张幻灯片（ppt/slides/slide9.xml）"},
      {"flipped byte", flipped, "已损坏"},
      // A few KB whose slide holds one attribute of 16 MiB: refused before
      // the XML reader spends time growing with its square.
      {"one attribute of 16 MiB", zorvia_test::make_pptx({"One"}, 16u << 20), "第 1 张幻灯片（ppt/slides/slide1.xml）不是有效的 XML"},
      // The same for a run of characters between the declaration and the
      // slide's root element, which the XML reader scans as a token.
      {"a run of 33 MiB before a slide's root", zorvia_test::make_pptx({"One"}, 0, 33u << 20),
       "第 1 张幻灯片（ppt/slides/slide1.xml）不是有效的 XML"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = read_presentation("talk.pptx", c.bytes);
    EXPECT_FALSE(r.content);
    EXPECT_NE(r.error.find("\"talk.pptx\""), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
}

// A few KB of package can inflate to a title of tens of MB, and an outline
// can hold one line as long: both share one budget of titles, counted as the
// file holds them, and past it the file is refused with the reason. A title
// within it is kept cut to what a slide can show. Either way in bounded
// memory (and so bounded time).
TEST(Titles, OutlinesAndPackagesShareOneBudgetAndLongTitlesAreCut) {
  const std::string fifteen_mb(15'000'000, 'y');
  const std::string nine_mb(9'000'000, 'z');
  const std::string shown = std::string(zorvia_host::kMaxTitleChars, 'y') + "\u2026";
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
    Titles titles;      // when read
    const char* says;   // when refused
  };
  const std::vector<Case> cases = {
      {"a 15 MB title", "long.pptx", zorvia_test::make_pptx({"First", fifteen_mb}), {"First", shown}, ""},
      {"a 15 MB line", "long.txt", "First\n" + fifteen_mb + "\r\n", {"First", shown}, ""},
      {"a 60 MiB title", "big.pptx", zorvia_test::make_pptx({"First", std::string(60u << 20, 'x'), "Third"}), {},
       "第 2 张幻灯片"},
      {"a 60 MiB line", "big.txt", "First\n" + std::string(60u << 20, 'x') + "\nThird\n", {}, "第 2 行"},
      {"titles together past it", "many.pptx", zorvia_test::make_pptx({nine_mb, "short", nine_mb}), {}, "第 3 张幻灯片"},
      {"lines together past it", "many.txt", nine_mb + "\nshort\n" + nine_mb, {}, "第 3 行"},
      // Blank lines are slides too, each held at a cost: past a few
      // million of them the file is refused, within the text's budget.
      {"blank lines past it", "blank.txt", std::string(20'000'000, '\n'), {}, "第 2097153 行"},
      {"4 Mi blank lines", "blank.txt", std::string(4u << 20, '\n'), {}, "其幻灯片超过 2097152 张（第 2097153 行）"},
      {"slides past the most", "many.pptx", [] {
         std::string ids;
         for (std::size_t i = 0; i <= zorvia_host::kMaxSlides; ++i) ids += "<p:sldId r:id=\"s\"/>";
         return zorvia_test::make_zip({
             {"ppt/presentation.xml",
              "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><p:sldIdLst>" + ids +
                  "</p:sldIdLst></p:presentation>"},
             {"ppt/_rels/presentation.xml.rels",
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"s\" Target=\"slides/slide1.xml\"/></Relationships>"},
             {"ppt/slides/slide1.xml", "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"/>"},
         });
       }(), {}, "其幻灯片超过 2097152 张"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_within_memory([&](std::string& why) {
      const auto r = read_presentation(c.name, c.bytes);
      why = r.content ? "read" : r.error;
      return as_expected(r, c.titles, c.says);
    });
  }
  // Titles as long as a slide shows are kept whole; a Chinese title is cut
  // between characters.
  const std::string chinese = [] {
    std::string s;
    for (std::size_t i = 0; i <= zorvia_host::kMaxTitleChars; ++i) s += "页";
    return s;
  }();
  const std::string whole(zorvia_host::kMaxTitleChars, 'w');
  const auto r = read_presentation("edge.txt", whole + "\n" + chinese);
  ASSERT_TRUE(r.content) << r.error;
  EXPECT_EQ(r.content->titles, (Titles{whole, chinese.substr(0, chinese.size() - 3) + "\u2026"}));
}

// Slide ids that all name one large part would inflate it once each.
TEST(Pptx, OnePartNamedByManySlidesIsReadWithinABudget) {
  std::string ids;
  std::string rels;
  for (int i = 1; i <= 2000; ++i) {
    ids += "<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"r" + std::to_string(i) + "\"/>";
    rels += "<Relationship Id=\"r" + std::to_string(i) + "\" Target=\"slides/slide1.xml\"/>";
  }
  const std::string big_slide = "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">" +
                                std::string(1u << 20, ' ') + "</p:sld>";
  const auto bytes = zorvia_test::make_zip({
      {"ppt/presentation.xml",
       "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><p:sldIdLst>" +
           ids + "</p:sldIdLst></p:presentation>"},
      {"ppt/_rels/presentation.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels +
           "</Relationships>"},
      {"ppt/slides/slide1.xml", big_slide},
  });
  const auto r = read_presentation("many.pptx", bytes);
  EXPECT_FALSE(r.content);
  EXPECT_NE(r.error.find("太大"), std::string::npos) << r.error;
}

// A file of pieces, each a text repeated: a file of hundreds of MB without
// holding them. It counts what was read of it.
class PiecedFile final : public platform::system::FileReader {
 public:
  void add(std::string pattern, std::uint64_t times = 1) {
    size_ += pattern.size() * times;
    pieces_.push_back({std::move(pattern), times});
  }
  std::uint64_t size() const override { return size_; }
  std::optional<std::size_t> read_at(std::uint64_t offset, char* buf, std::size_t n) override {
    std::size_t done = 0;
    std::uint64_t start = 0;  // of the piece
    for (const Piece& p : pieces_) {
      const std::uint64_t length = p.pattern.size() * p.times;
      while (done < n && offset + done >= start && offset + done < start + length) {
        const std::uint64_t at = offset + done - start;
        const std::size_t in_pattern = static_cast<std::size_t>(at % p.pattern.size());
        const std::size_t k = std::min(n - done, p.pattern.size() - in_pattern);
        std::memcpy(buf + done, p.pattern.data() + in_pattern, k);
        done += k;
      }
      start += length;
    }
    bytes_read += done;
    return done;
  }
  std::uint64_t bytes_read = 0;

 private:
  struct Piece {
    std::string pattern;
    std::uint64_t times;
  };
  std::vector<Piece> pieces_;
  std::uint64_t size_ = 0;
};

// Files of hundreds of MB are read only as far as they are needed: a deck
// with a 300 MB video opens having read a few KB of it, and an outline of
// 300 MB is refused from its start, also where that start ends inside a
// character (the line named is the one where the budget ran out).
TEST(LargeFiles, AreReadOnlyAsFarAsTheyAreNeeded) {
  constexpr std::uint64_t k300Mb = 300ull << 20;
  struct Case {
    const char* what;
    const char* name;
    std::function<void(PiecedFile&)> make;
    Titles titles;             // when read
    const char* says;          // when refused
    std::uint64_t most_read;   // of the file
  };
  const std::vector<Case> cases = {
      {"a deck with a 300 MB video", "video.pptx",
       [&](PiecedFile& f) {
         const auto deck =
             zorvia_test::with_stored_run(zorvia_test::make_pptx({"One", "Two"}), "ppt/media/media1.mp4", k300Mb, 'v');
         f.add(deck.head);
         f.add(std::string(1u << 20, deck.fill), deck.run >> 20);
         f.add(deck.tail);
       },
       {"One", "Two"}, "", 256u << 10},
      {"an outline of 300 MB", "outline.txt",
       [&](PiecedFile& f) {
         f.add("First\n");
         f.add(std::string(1u << 20, 'x'), k300Mb >> 20);
       },
       {}, "第 2 行", 40u << 20},
      // Lines of sixteen bytes, the start read cut inside a character.
      {"an outline of 35 MB of Chinese lines", "lines.txt", [&](PiecedFile& f) {
         std::string lines;
         for (int i = 0; i < 10'000; ++i) lines += "页页页页页\n";
         f.add(lines, 220);
       }, {},
       "第 1048577 行", 40u << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PiecedFile file;
    c.make(file);
    expect_within_memory([&](std::string& why) {
      const auto r = zorvia_host::read_presentation(c.name, file);
      why = (r.content ? "read" : r.error) + ", " + std::to_string(file.bytes_read) + " bytes read";
      return file.bytes_read <= c.most_read && as_expected(r, c.titles, c.says);
    });
  }
}

TEST(Outline, OneTitlePerLine) {
  struct Case {
    std::string bytes;
    Titles titles;
  };
  for (const auto& c : std::vector<Case>{
           {"One\nTwo\n", {"One", "Two"}},
           {"One\r\n\r\nThree", {"One", "", "Three"}},
           {"\xEF\xBB\xBF开场\n", {"开场"}},
           {"\xBF\xAA\xB3\xA1\n", {"开场"}},  // GB18030
       }) {
    const auto r = read_presentation("outline.txt", c.bytes);
    ASSERT_TRUE(r.content) << r.error;
    EXPECT_EQ(r.content->titles, c.titles);
  }
  EXPECT_FALSE(read_presentation("outline.txt", "").content);
}

TEST(Presentation, OtherKindsOfFileAreRefused) {
  const auto r = read_presentation("old.ppt", "whatever");
  EXPECT_FALSE(r.content);
  EXPECT_NE(r.error.find("（.pptx 或 .txt）"), std::string::npos) << r.error;
}

}  // namespace
