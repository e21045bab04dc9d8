// Parts of packages through expat: what is refused before it can cost the
// reader, and a handler that gives up stopping the parse.
#include "platform/xml/xml.h"
#include "tests/platform/xml/skim_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::xml {
namespace {

// Handler for the tests of nesting, token length and runs outside the root. It keeps a count of
// elements opened and the text joined in the order it came, so it does not matter into how many
// calls expat cuts the text. It has no `reads_text_in`, so a part given to it is not skimmed, and
// no `failed` flag, so a refusal seen with it comes from the parser and not from the handler.
struct Recorder {
  int starts = 0;
  std::string text;
  void on_start(Name, const Attributes&) { ++starts; }
  void on_end(Name) {}
  void on_text(std::string_view s) { text.append(s); }
};

// Feeds `rest` in 64 KiB pieces, as a package's parts are inflated, until
// the parser refuses one; `rest` is left at what was not fed.
bool feed_in_pieces(Parser<Recorder>& parser, std::string_view& rest) {
  // No call here says the part has ended. A caller that gets true must still call `feed({},
  // true)`, or a part that stops with an element open would pass as read. An empty `rest` gives
  // true without the parser being touched.
  while (!rest.empty()) {
    // The template argument is spelled out because `rest.size()` and `1u << 16` are of different
    // types, from which `std::min` could not deduce one. The last piece is whatever is left:
    // 150000 bytes go in as 65536, 65536 and 18928.
    const std::size_t n = std::min<std::size_t>(rest.size(), 1u << 16);
    const bool fed = parser.feed(rest.substr(0, n), false);
    // Taken off before the result is looked at, so a refused piece counts as fed. After a refusal
    // `rest.size()` is the number of bytes the parser was never shown, which the test of runs
    // outside the root measures.
    rest.remove_prefix(n);
    if (!fed) return false;
  }
  return true;
}

// Written out `times` over with nothing between, so `repeated("<c/>", 3)` is "<c/><c/><c/>"; zero
// times gives an empty string.
std::string repeated(std::string_view s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

// `nested(2)` is "<a><a>x</a></a>". An opening tag takes three bytes, so the "x" always stands at
// offset `depth * 3`. Tests below rely on that offset to put other elements in place of the
// innermost text; a longer tag name here would make them cut into the tags.
std::string nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<a>";
  s += "x";
  for (int i = 0; i < depth; ++i) s += "</a>";
  return s;
}

// The limit is tried from both sides, at `kMaxDepth` and one past it, so a change that shifts it
// by one level shows up. The far deeper part checks that the depth is watched as elements open,
// since the count of starts is held to the limit even when the part is refused.
TEST(XmlParse, DeepNestingAndDocumentTypesAreRefused) {
  struct Case {
    const char* what;
    std::string part;
    bool parsed;
  };
  // One entity of 1000 letters "l", used three times, would come to 3000 letters if it were
  // expanded. No other part in this test has an "l" in its text, so a single "l" reaching the
  // handler proves an expansion.
  const std::string laughs = "<!DOCTYPE r [<!ENTITY e \"" + std::string(1000, 'l') + "\">]><r>&e;&e;&e;</r>";
  // The document type without entities is there because the declaration itself is refused, not
  // just what it declares. The 4096 blanks put the declaration well away from the start of the
  // part, so looking for it in the first bytes alone would not find it. The last part has no
  // document type at all, and its reference must fail for want of a declaration.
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
    // A fresh handler for each part, as the count and the text would otherwise carry over into the
    // next case.
    Recorder r;
    EXPECT_EQ(parse(c.part, r), c.parsed) << c.what;
    // Nothing past the limit reaches the handler, and no entity is expanded.
    EXPECT_LE(r.starts, kMaxDepth) << c.what;
    // Checked for refused parts as well: the verdict alone would not show that expanded text had
    // been handed over before the refusal.
    EXPECT_EQ(r.text.find('l'), std::string::npos) << c.what;
  }
}

// A token longer than kMaxToken is refused before expat scans it again at
// every piece; text between tags and in CDATA sections, which expat passes on
// as it comes, may be as long as a part. Every part is fed in 64 KiB pieces,
// as a package's parts are inflated.
TEST(XmlParse, ATokenOverOneMiBIsRefusedLongTextIsRead) {
  struct Case {
    const char* what;
    std::string part;
    bool parsed;
  };
  // Exactly as long as the limit on a token. Inside a tag or a comment the markup around it tips
  // the token over, while as text between tags it may be repeated freely.
  const std::string big(kMaxToken, 'x');
  std::string quoted_closers;  // ">" in an attribute value ends no tag
  // Blocks of 64 bytes, 63 letters and a ">", which come to `kMaxToken` bytes altogether. Code
  // that took any ">" for the end of a tag would see a fresh, short token every 64 bytes and never
  // reach the limit.
  for (std::size_t i = 0; i < kMaxToken / 64; ++i) quoted_closers += std::string(63, 'x') + ">";
  std::string attributes;
  // The names a0, a1, a2 and so on are all different, so the element is not refused for an
  // attribute written twice. The loop runs until the attributes alone are longer than `kMaxToken`,
  // though each of them is only a few bytes: it is the length of the whole tag that counts.
  for (std::size_t i = 0; attributes.size() <= kMaxToken; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
  // The first part sits on the limit. `<r a="` is 6 bytes and `"/>` is 3, so a value of `kMaxToken
  // - 9` bytes makes a tag of exactly `kMaxToken`; the second part, with the full value, is 9
  // bytes over. The end tag is padded with blanks, which XML permits before the ">", so its length
  // is the only thing wrong with it. The last part puts short tokens of several kinds beside long
  // text, which must not be added to their length.
  for (const auto& c : std::vector<Case>{
           {"an attribute just within", "<r a=\"" + big.substr(9) + "\"/>", true},
           {"an attribute past it", "<r a=\"" + big + "\"/>", false},
           {"an attribute holding > past it", "<r a=\"" + quoted_closers + "\"/>", false},
           {"an attribute in single quotes holding \" past it", "<r a='\"" + big + "'/>", false},
           {"many attributes in one element", "<r" + attributes + "/>", false},
           {"a comment past it", "<r><!--" + big + "--></r>", false},
           {"a comment before the root past it", "<!--" + big + "--><r/>", false},
           {"a processing instruction past it", "<r><?pi " + big + "?></r>", false},
           {"an end tag past it", "<r></r" + std::string(kMaxToken, ' ') + ">", false},
           {"a reference past it", "<r>&" + big + ";</r>", false},
           {"text of 3 MiB", "<r>" + big + big + big + "</r>", true},
           {"a CDATA section of 3 MiB", "<r><![CDATA[" + big + big + big + "]]></r>", true},
           {"short tokens around long text", "<r a=\"1\"><!--c--><?p i?>" + big + "&amp;" + big + "<s b='2'/></r>", true},
       }) {
    Recorder r;
    // The parser works on `r` for as long as it is fed, so the handler is declared first and
    // outlives it.
    Parser<Recorder> parser(r);
    std::string_view rest = c.part;
    const bool fed = feed_in_pieces(parser, rest);
    // The end of the part is announced only when each piece was accepted; `&&` keeps a parser that
    // has refused from being fed again. For a part that should be read, both the pieces and the
    // end must be accepted.
    EXPECT_EQ(fed && parser.feed({}, true), c.parsed) << c.what;
    // A part refused whole is refused as one piece too.
    Recorder whole;
    // A second handler and a second parse, this time without cuts. The verdict must not depend on
    // the token having been seen growing from piece to piece.
    EXPECT_EQ(parse(c.part, whole), c.parsed) << c.what;
  }
}

// Expat scans the characters before the root element and after it as
// tokens, so a long run of them is refused as a long token is: while the
// part is still being fed, before expat has scanned it again and again.
// Blanks there are legal, and read, up to the same length.
TEST(XmlParse, ARunOutsideTheRootOverOneMiBIsRefusedAsItIsFed) {
  struct Case {
    const char* what;
    std::string part;
    bool parsed;
  };
  const std::string declaration = "<?xml version=\"1.0\"?>";
  // Twice the limit, so that a refusal made on time leaves a good deal of the part unfed. It is
  // made of digits, which are not allowed outside the root but are plain text inside it; the same
  // run is therefore refused in the first cases and read in the last two.
  const std::string run(2 * kMaxToken, '0');
  // Exactly the limit, for the runs that must still be read. Two of them with a line feed between
  // make one run of `2 * kMaxToken + 1` bytes, which is over.
  const std::string blanks(kMaxToken, ' ');
  const std::string root = "<r a=\"1\"><c/><d></d></r>";
  // A run is measured by itself. Blanks of the full length before the root and again after it are
  // read, as are those on either side of a comment, though together they are twice the limit. The
  // last part checks that the parser still knows it is inside the root after empty elements, and
  // that a "/" in an attribute value does not make a start tag look like an empty element; a
  // mistake in either would have its text taken for a run outside.
  for (const auto& c : std::vector<Case>{
           {"a run between the declaration and the root", declaration + run + root, false},
           {"a run before the root without a declaration", run + root, false},
           {"a run after the root", declaration + root + run, false},
           {"a run after an empty root", "<r/>" + run, false},
           {"a run between two comments before the root", "<!--a-->" + run + "<!--b-->" + root, false},
           {"blanks past it before the root", declaration + blanks + "\n" + blanks + root, false},
           {"blanks just within, before and after the root", declaration + blanks + root + blanks, true},
           {"blanks just within on both sides of a comment", blanks + "<!--c-->" + blanks + root, true},
           {"text of 2 MiB inside the root", "<r>" + run + "</r>" + blanks, true},
           {"text of 2 MiB inside an element after empty ones", "<r><e/><e a='/'/><e a='/'>" + run + "</e></r>", true},
       }) {
    Recorder r;
    Parser<Recorder> parser(r);
    std::string_view rest = c.part;
    const bool fed = feed_in_pieces(parser, rest);
    if (c.parsed) {
      // For a part within the limits the end is announced too, so that it is known to be read to
      // its close and not merely not yet refused.
      EXPECT_TRUE(fed && parser.feed({}, true)) << c.what;
    } else {
      // The refusal must come from one of the pieces. Waiting for the end of the part would also
      // give the right verdict, but only after the whole run had been scanned. With a run of 2
      // MiB, a refusal soon after the first MiB leaves nearly another MiB unfed, well above the
      // half MiB asked for below.
      EXPECT_FALSE(fed) << c.what;
      // Refused about where the run passed the limit, not at the part's end.
      EXPECT_GE(rest.size(), kMaxToken / 2) << c.what;
    }
  }
}

// Names are resolved as namespaces declare them, in scope while the
// element that declares them is open; what namespaces forbid is refused,
// as expat's own namespace processing refuses it.
TEST(XmlParse, NamesResolveInTheirNamespacesAndMisusedOnesAreRefused) {
  // Handler that writes down what names resolved to. An element in no namespace has an empty first
  // half, so `<r>` is recorded as " r" with a leading blank, distinct from "u r".
  struct Seen {
    std::vector<std::string> names;  // "namespace local" of each element
    std::string id;                  // attribute id of namespace "q" of the first element holding one
    void on_start(Name n, const Attributes& a) {
      names.push_back(std::string(n.first) + " " + std::string(n.second));
      // Looked up until an element gives a value that is not empty. For `<c id="1" x:id="2"/>`
      // with x bound to "q" it must be "2": the plain `id` is in no namespace and must not be
      // taken for the one asked for.
      if (id.empty()) id = attr(a, "q", "id");
    }
    void on_end(Name) {}
    void on_text(std::string_view) {}
  };
  struct Case {
    const char* what;
    std::string part;
    // Doubles as the verdict expected, which works because a part that is read has at least its
    // root to record.
    std::vector<std::string> names;  // empty: refused
    std::string id = {};
  };
  // Scope is checked on both sides of an end tag: in `<r xmlns="u"><c xmlns=""><d/></c><e/></r>`
  // the elements c and d have no namespace, and e is back in "u". An attribute may use a prefix
  // that is declared later in the same tag, so names can be resolved only once the whole tag has
  // been looked through. In the case of two attributes that become one, `p:a` and `s:a` differ as
  // written, but both prefixes stand for "u", and so the pair collides only after resolving.
  for (const auto& c : std::vector<Case>{
           {"no namespace", "<r><c/></r>", {" r", " c"}},
           {"a default namespace", "<r xmlns=\"u\"><c/></r>", {"u r", "u c"}},
           {"a prefix", "<p:r xmlns:p=\"u\"><p:c/><c/></p:r>", {"u r", "u c", " c"}},
           {"a declaration in scope only inside its element", "<r><a xmlns=\"u\" xmlns:p=\"v\"><b/></a><c/></r>",
            {" r", "u a", "u b", " c"}},
           {"a default namespace undeclared", "<r xmlns=\"u\"><c xmlns=\"\"><d/></c><e/></r>", {"u r", " c", " d", "u e"}},
           {"a prefix declared again inside", "<p:r xmlns:p=\"u\"><p:c xmlns:p=\"v\"/><p:d/></p:r>", {"u r", "v c", "u d"}},
           {"an attribute by its namespace", "<r xmlns:x=\"q\"><c id=\"1\" x:id=\"2\"/></r>", {" r", " c"}, "2"},
           {"an attribute whose prefix is declared after it", "<r x:id=\"3\" xmlns:x=\"q\"/>", {" r"}, "3"},
           {"the xml prefix, bound without a declaration", "<r xml:space=\"preserve\" xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"/>",
            {" r"}},
           {"an element prefix never declared", "<p:r/>", {}},
           {"a prefix used outside its element", "<r><a xmlns:p=\"u\"/><p:b/></r>", {}},
           {"an attribute prefix never declared", "<r p:a=\"1\"/>", {}},
           {"a prefix declared empty", "<r xmlns:p=\"\"/>", {}},
           {"the xml prefix bound elsewhere", "<r xmlns:xml=\"u\"/>", {}},
           {"the xmlns prefix declared", "<r xmlns:xmlns=\"u\"/>", {}},
           {"another prefix bound to the xml namespace", "<r xmlns:p=\"http://www.w3.org/XML/1998/namespace\"/>", {}},
           {"a name of two colons", "<p:r:s xmlns:p=\"u\"/>", {}},
           {"a name ending in a colon", "<r p:=\"1\" xmlns:p=\"u\"/>", {}},
           {"a local name starting with a digit", "<r p:1=\"1\" xmlns:p=\"u\"/>", {}},
           {"two attributes that are one once resolved", "<r xmlns:p=\"u\" xmlns:s=\"u\" p:a=\"1\" s:a=\"2\"/>", {}},
           {"a processing instruction target with a colon", "<r><?p:i x?></r>", {}},
       }) {
    Seen seen;
    const bool parsed = parse(c.part, seen);
    EXPECT_EQ(parsed, !c.names.empty()) << c.what;
    // Names are compared only for parts that were read. A refused part may have handed over
    // elements before the fault was met, such as the root ahead of an undeclared prefix, and what
    // was seen by then is not laid down here.
    if (parsed) {
      EXPECT_EQ(seen.names, c.names) << c.what;
      EXPECT_EQ(seen.id, c.id) << c.what;
    }
  }
}

// A handler that has given up is not fed the rest of a large part.
TEST(XmlParse, AHandlerThatFailedStopsTheParse) {
  // Handler with a `failed` flag that it raises at the second element, the first `<c/>` inside the
  // root. The flag is assigned anew at each start, so a third start would clear it again; the
  // parser has to notice it before handing over another element.
  struct GivesUp {
    bool failed = false;
    int starts = 0;
    void on_start(Name, const Attributes&) { failed = ++starts == 2; }
    void on_end(Name) {}
    void on_text(std::string_view) {}
  };
  // Well formed, with 1001 elements, so the handler's flag is the one reason for `parse` to return
  // false.
  std::string part = "<r>";
  for (int i = 0; i < 1000; ++i) part += "<c/>";
  part += "</r>";
  GivesUp h;
  EXPECT_FALSE(parse(part, h));
  // Exactly two: the element that raised the flag is the last one handed over, though the whole
  // part was given in one call and 999 more elements were at hand.
  EXPECT_EQ(h.starts, 2);
}

// Without reads_text_in expat reads the whole part; with it the part is
// skimmed first, and the handler must see the same, bar the text it does
// not read, and the same parts must be refused.
TEST(XmlParse, ASkimmedPartIsReadAsExpatReadsIt) {
  // A part and the verdict both readers must agree on. There is no list of expected events,
  // because what expat alone hands over serves as the expectation for the skimmed reading.
  struct Case {
    const char* what;
    std::string part;
    bool parsed;
    std::string text_elsewhere = {};  // what expat is still fed outside <t> and <v>
  };
  const std::string ns = " xmlns=\"u\" xmlns:q=\"q\"";
  // Longer than the smaller pieces used below by far, so that one stretch of blanks, or one
  // comment holding it, runs across many pieces.
  const std::string blanks(3000, ' ');
  std::string many;  // attributes of an element, more than a few
  // Gives a0='0' up to a299='299', all different. Parts below add one more `a150` to it, so that a
  // repeated name has to be found among hundreds as well as among a few.
  for (int k = 0; k < 300; ++k) many += " a" + std::to_string(k) + "='" + std::to_string(k) + "'";
  // Widens ASCII only, putting a zero byte after each character or before it. The braces matter:
  // they make a string of the two characters listed, the zero included. No byte-order mark is
  // added, so the table can try the encoding with one and without.
  const auto utf16 = [](std::string_view ascii, bool low_first) {
    std::string out;
    for (const char c : ascii) out += low_first ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
  };
  // In the nesting cases the "x" of `nested(n)` at offset `n * 3` gives way to `<p><q/></p>`,
  // which adds two levels: from `kMaxDepth - 1` that is one too deep, from `kMaxDepth - 2` it just
  // fits. The siblings are put in at offset 3 afterwards, since doing it first would move the "x".
  // Where `text_elsewhere` is given, the part or a piece of it is still read by expat, so text
  // outside `<t>` and `<v>` does arrive. The backslash in `?\?>` keeps the two question marks and
  // the ">" from forming a trigraph.
  for (const auto& c : std::vector<Case>{
           {"comments and blanks around cells", "<?xml version=\"1.0\"?><!--a--><r" + ns + ">" + blanks +
                "<!-- b - c --><c a=\"1\" q:id='2'/>\n <c><v>1<!--x-->2</v></c><!---->" + blanks + "</r><!--d-->", true},
           {"text beside cells", "<r><row>x y<c/>z</row><c><is><t>n\u00e9</t>w<t> m </t></is></c></r>", true},
           {"empty elements of every shape", "<r" + ns + "><c/><c /><c\ta = '1'\n/><c a=\"&amp;\"/><c a=\"\t\"/>"
                "<q:c q:id=\"3\" b=\"'\"/><c xmlns=\"v\" a=\"1\"/><c\u00e9/></r>", true},
           {"an empty element with many attributes",
                "<r><c a0=\"\" a1=\"\" a2=\"\" a3=\"\" a4=\"\" a5=\"\" a6=\"\" a7=\"\" a8=\"\" a9=\"\" b0=\"\" b1=\"\" "
                "b2=\"\" b3=\"\" b4=\"\" b5=\"\" b6=\"\" b7=\"\" b8=\"\"/></r>", true},
           {"an empty element with hundreds of attributes", "<r><c" + many + "/><c" + many + "></c></r>", true},
           {"an attribute written twice among many", "<r><c" + many + " a150=''/></r>", false},
           {"an attribute written twice among a few", "<r><c a0='' b='' c='' b=''/></r>", false},
           {"attributes of one length that differ in one character",
            "<r><row customFormat='0' customHeight='0' outlineLevel='0' hidden='0' hiddeN='0' ab='' aB=''/>"
            "<c abxcd='' abycd='' abcdefgh_x_abcdefgh='' abcdefgh_y_abcdefgh='' abcdefghi='' abcdefghj=''/></r>",
            true},
           {"an attribute of two to three letters written twice", "<r><c ab='' ac='' ab=''/></r>", false},
           {"an attribute of four to seven letters written twice", "<r><c hidden='' hiddeN='' hidden=''/></r>", false},
           {"an attribute of eight to sixteen letters written twice",
            "<r><c customFormat='' customHeight='' customHeight=''/></r>", false},
           {"an attribute past sixteen letters written twice",
            "<r><c abcdefgh_x_abcdefgh='' abcdefgh_y_abcdefgh='' abcdefgh_x_abcdefgh=''/></r>", false},
           {"an attribute past sixteen letters written twice among many",
            "<r><c" + many + " abcdefgh_x_abcdefgh='' abcdefgh_y_abcdefgh='' abcdefgh_x_abcdefgh=''/></r>", false},
           // A tag written as the one of its name before but for its
           // first value is read as that one was.
           {"rows and cells written alike but for their first value",
            "<r><row r=\"1\" a=\"x\" b='y'><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c></row>"
            "<row r=\"22\" a=\"x\" b='y'><c r=\"B22\" s=\"1\" t=\"s\"><v>1</v></c><c r=\"\" s=\"1\" t=\"s\"/>"
            "<c r=\"C1048576\" s=\"1\" t=\"s\"></c></row></r>", true},
           {"a run of cells alike in text read, some cut between pieces",
            "<r><t><c r=\"1\" s=\"2\"/><c r=\"2\" s=\"2\"/><c r=\"3\" s=\"2\"/><c r=\"4\" s=\"2\"/><c r=\"5\" s=\"2\"/>"
            "<c r=\"6\" s=\"2\"/><c r=\"7\" s=\"2\"/><c r=\"8\" s=\"2\"/><c r=\"9\" s=\"2\"/></t></r>", true},
           {"cells of two shapes one after the other",
            "<r>" + repeated("<c r=\"A1\" s=\"1\" t=\"inlineStr\"><v>1</v></c><c r=\"B1\" xmlns=\"u\" s=\"2\"/>", 3) + "</r>", true},
           {"cells alike but for a later value or attribute",
            "<r><c r=\"A1\" s=\"1\" t=\"s\"/><c r=\"A2\" s=\"2\" t=\"s\"/><c r=\"A3\" s=\"1\" t=\"n\"/><c r=\"A4\" s=\"1\"/>"
            "<c r=\"A5\" s=\"1\" t=\"s\" u=\"1\"/><c r=\"A6\" s=\"1\" t=\"s\" /><c r=\"A7\" s=\"1\" t=\"s\"><v>2</v></c></r>",
            true},
           {"cells alike but for a first value not taken as it stands",
            "<r><c r=\"A1\" s=\"1\"/><c r=\"&amp;1\" s=\"1\"/><c r=\"A&#10;3\" s=\"1\"/><c r=\"\t4\" s=\"1\"/>"
            "<c r=\"\u00e9\" s=\"1\"/><c r=\"'\" s=\"1\"/></r>", true},
           {"cells alike but for a first value of <", "<r><c r=\"A1\" s=\"1\"/><c r=\"<\" s=\"1\"/></r>", false},
           {"cells alike but for a first value of a control character",
            "<r><c r=\"A1\" s=\"1\"/><c r=\"\x01\" s=\"1\"/></r>", false},
           {"cells alike but for their quotes", "<r><c r=\"A1\" s=\"1\"/><c r='A2' s=\"1\"/><c r=\"A3\" s='1'/></r>",
            true},
           {"cells alike but for a first value closed by the other quote",
            "<r><c r=\"A1\" s=\"1\"/><c r=\"A2' s=\"1\"/></r>", false},
           {"cells alike but for an attribute then written twice",
            "<r><c r=\"A1\" s=\"1\"/><c r=\"A2\" s=\"1\" s=\"1\"/></r>", false},
           {"cells alike but for a later value of a reference",
            "<r><c r=\"A1\" s=\"&#49;\" t='&amp;'/><c r=\"A2\" s=\"&#49;\" t='&amp;'/><c r=\"A3\" s=\"&#50;\" t='&amp;'/></r>",
            true},
           {"cells alike but for the default namespace they declare",
            "<r><c xmlns=\"u\" a=\"1\"/><c xmlns=\"v\" a=\"1\"><v>1</v></c><c xmlns=\"\" a=\"1\"/></r>", true},
           {"cells alike but for a name past ASCII after the first value",
            "<r><c r=\"A1\" s=\"1\"/><c r=\"A2\" \u00e9=\"1\"/></r>", true},
           // An element passed over whole as one before it was, nothing
           // but tags passed over inside, is passed over as that one was.
           {"elements passed over alike and not",
            "<r><p><a b=\"1\"/><c d=\"2\"></c></p><p><a b=\"1\"/><c d=\"2\"></c></p><p><a b=\"1\"/><c d=\"3\"></c></p>"
            "<p><a b=\"1\"/><c d=\"2\"></c><e/></p><p><a b=\"1\"/><c d=\"2\">y</c></p><p><a b=\"1\"/><!--z--><c d=\"2\"></c></p>"
            "<p><a b=\"1\"/><x/><c d=\"2\"></c></p><p><a b=\"1\"/><c d=\"2\"><t>w</t></c></p><p><a b=\"1\"/><c d=\"2\"></c></p>"
            "<p><a b=\"&amp;\"/><c d=\"2\"></c></p><p><a b=\"1\"/> <c d=\"2\"></c></p><p><p><a b=\"1\"/><c d=\"2\"></c></p></p></r>",
            true},
           {"elements passed over alike but for an attribute then written twice",
            "<r><p><a b=\"1\"/></p><p><a b=\"1\" b=\"1\"/></p></r>", false},
           {"elements passed over alike but for a control character in a value",
            "<r><p><a b=\"1\"/></p><p><a b=\"\x02\"/></p></r>", false},
           {"elements passed over alike but for their end tag's last character",
            "<r>" + repeated("<p><a b=\"1\"/></p>", 3) + "<p><a b=\"1\"/></p/></r>", false},
           {"elements passed over alike but for an end tag of another name",
            "<r><p><a b=\"1\"/></p><p><a b=\"1\"/></q></r>", false},
           {"an element passed over as one before, deeper than a part may nest",
            nested(kMaxDepth - 1).replace((kMaxDepth - 1) * 3, 1, "<p><q/></p>").replace(3, 0, "<p><q/></p><p><q/></p>"),
            false},
           {"an element passed over as one before, as deep as a part may nest",
            nested(kMaxDepth - 2).replace((kMaxDepth - 2) * 3, 1, "<p><q/></p>").replace(3, 0, "<p><q/></p><p><q/></p>"),
            true},
           {"values of references and blanks",
            "<r><c a=\"&amp;&lt;&gt;&apos;&quot;&#65;&#x4e2D;&#x10FFFF;&#0065;&#9;&#10;&#13;\" b=\"\t\n\r\r\n x\r\"\n"
            "d='\"&#xd;&#xA;'>&#13;</c><c a=\"\r\n\r\"><t>x</t></c></r>", true},
           {"namespaces declared on inner elements",
            "<r xmlns=\"u\"><c xmlns=\"v\" a=\"1\"><d xmlns:q=\"w\" q:id=\"2\"/></c><q:e xmlns:q='q&#50;'/>"
            "<c xmlns=\"\"/><c xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/></r>", true},
           {"the default namespace declared at every cell",
            "<r xmlns=\"u\"><c xmlns=\"v\" r=\"A1\"><v>1</v></c><c r=\"A2\" xmlns='v'><d/></c><e/></r>", true},
           {"the default namespace declared in references and blanks on an inner element",
            "<r><c a=\"1\" xmlns=\"u&#50;&amp;\tw\"><t>x</t></c><c xmlns=\"\"/></r>", true},
           {"the default namespace declared beside a name of x", "<r><c xmlns=\"v\" xa=\"1\" b=\"2\"/></r>", true},
           {"the default namespace declared as the xml one on an inner element",
            "<r><c xmlns=\"http://www.w3.org/XML/1998/namespace\"/></r>", false},
           {"the default namespace declared as the xmlns one on an inner element",
            "<r><c a=\"1\" xmlns=\"http://www.w3.org/2000/xmlns/\"></c></r>", false},
           {"the default namespace declared twice on an inner element", "<r><c xmlns=\"v\" xmlns=\"v\"/></r>", false},
           {"names of the prefix xml on inner elements",
            "<r><t xml:space=\"preserve\"> a </t><c xml:lang='en' xmlns=\"v\" xml:space=\"x&#50;\"/></r>", true},
           {"a name of the prefix xml not well formed on an inner element", "<r><c xml:1a=\"x\"/></r>", false},
           {"a name of the prefix xml with two colons on an inner element", "<r><c xml:a:b=\"x\"/></r>", false},
           {"a prefix declared empty on an inner element", "<r><c xmlns:q=\"\"/></r>", false},
           {"the prefix xml bound otherwise on an inner element", "<r><c xmlns:xml=\"x\"/></r>", false},
           {"an inner element of a prefix declared on its sibling", "<r><c xmlns:q=\"q\"/><q:c/></r>", false},
           {"values past ASCII", "<r><c a=\"\u00e9\u4e2d\U0001F600\x7f>\" b='\u00a0\uFFFD'/></r>", true},
           {"a value of an entity never declared", "<r><c a=\"&e;\"/></r>", false},
           {"a value of a reference to no character XML allows", "<r><c a=\"x&#1;\"/></r>", false},
           {"a value of a reference to a surrogate", "<r><c a=\"&#xD800;\"/></r>", false},
           {"a value of a reference not ended", "<r><c a=\"&#65\"/></r>", false},
           {"a value of a long reference", "<r><c a=\"&#" + std::string(40, '0') + "65;\"/></r>", true},
           {"a value of a control character", "<r><c a=\"\x01\"/></r>", false},
           {"a value of a byte no UTF-8 holds", "<r><c a=\"\xff\"/></r>", false},
           {"a value of a character cut short", "<r><c a=\"\xe4\xb8\"/></r>", false},
           {"a value of an overlong form", "<r><c a=\"\xc0\xaf\"/></r>", false},
           {"a value of U+FFFE", "<r><c a=\"\xef\xbf\xbe\"/></r>", false},
           {"a value of a surrogate", "<r><c a=\"\xed\xa0\x80\"/></r>", false},
           {"a comment between a CR and a line feed", "<r><t>a\r<!--c-->\nb</t></r>", true},
           {"a comment between ] and ]>", "<r><t>]<!--c-->]></t></r>", true},
           {"a comment between ]] and >", "<r><t>]]<!--c-->></t></r>", true},
           {"a comment inside a character", "<r><t>\xe5<!--c-->\xad\xa6</t></r>", false},
           {"a comment at the root's end", "<r><c/></r><!--" + blanks + "-->", true},
           {"text of every width left out", "<r>a\u00e9\u4e2d\U0001F600\u00a0<c/>\t\r\n<x>\u0085</x></r>", true},
           {"]]> in text left out", "<r><x>a]]>b</x></r>", false},
           {"]] and > apart in text left out", "<r><x>a]]&gt;b] ]>]></x></r>", true},
           {"a control character in text left out", "<r><x>a\x01</x></r>", false},
           {"a byte no UTF-8 holds in text left out", "<r><x>a\xff</x></r>", false},
           {"a surrogate in text left out", "<r><x>\xed\xa0\x80</x></r>", false},
           {"U+FFFE in text left out", "<r><x>\xef\xbf\xbe</x></r>", false},
           {"a character cut short in text left out", "<r><x>\xe4\xb8</x></r>", false},
           {"an overlong form in text left out", "<r><x>\xc0\xaf</x></r>", false},
           {"-- inside a comment", "<r><!-- a -- b --></r>", false},
           {"a comment ending ---", "<r><!-- a ---></r>", false},
           {"a control character in a comment", "<r><!-- \x02 --></r>", false},
           {"a byte no UTF-8 holds in a comment", "<r><!-- \xfe --></r>", false},
           {"an empty element after the root", "<r/><c/>", false},
           {"an empty element as the root", "<c a=\"1\"/>", true},
           {"attributes not set apart", "<r><c a=\"1\"b=\"2\"/></r>", false},
           {"an attribute written twice", "<r><c a=\"1\" a=\"2\"/></r>", false},
           {"an attribute prefix never declared", "<r><c p:a=\"1\"/></r>", false},
           {"an element prefix never declared", "<r><p:c/></r>", false},
           {"< in a value", "<r><c a=\"<\"/></r>", false},
           {"a value not closed", "<r><c a=\"1/></r>", false},
           {"an empty element past the depth limit", nested(kMaxDepth).replace(kMaxDepth * 3, 1, "<c/>"), false},
           {"an empty element at the depth limit", nested(kMaxDepth - 1).replace(kMaxDepth * 3 - 3, 1, "<c/>"), true},
           {"references left out", "<r><x>&amp;&lt;&gt;&apos;&quot;&#65;&#x4e2D;&#0000065;&#x10FFFF;</x><t>&#65;</t></r>",
            true},
           {"a reference to no character XML allows", "<r><x>&#1;</x></r>", false},
           {"a reference to a surrogate", "<r><x>&#xD800;</x></r>", false},
           {"a reference past U+10FFFF", "<r><x>&#x110000;</x></r>", false},
           {"a reference to an entity never declared", "<r><x>&e;</x></r>", false},
           {"a reference of no digits", "<r><x>&#x;</x></r>", false},
           {"a long reference", "<r><x>&#" + std::string(40, '0') + "65;</x></r>", true, "A"},
           {"a control character in a CDATA section left out", "<r><x><![CDATA[\x03]]></x></r>", false},
           {"a document type", "<!DOCTYPE r><r>x<c/></r>", false},
           {"CDATA and instructions inside", "<r><x><![CDATA[a]]b<c/>]]></x><?p a?><t><![CDATA[n]]></t><c/></r>", true},
           {"an instruction of a colon", "<r><c/><?p:i x?></r>", false},
           {"instructions left out",
            "<r><?p?>x<c/><?p a b?c ?><t>a<?p ?\?>b</t><?p\ta\r\n?><?_-.9 x\u00e9?><?" + std::string(64, 'p') +
                " x?><?p\u00e9 x?><?a?><?b c?><?d\t?></r>", true},
           {"an instruction between a CR and a line feed", "<r><t>a\r<?p?>\nb</t></r>", true},
           {"an instruction between ] and ]>", "<r><t>]<?p x?>]></t></r>", true},
           {"an instruction inside a character", "<r><t>\xe5<?p?>\xad\xa6</t></r>", false},
           {"an instruction of target xml", "<r><?xml a?></r>", false},
           {"an instruction of target XmL", "<r><?XmL?></r>", false},
           {"an instruction of target xml-", "<r><?xml- a?></r>", true},
           {"an instruction of no target", "<r><? a?></r>", false},
           {"an instruction of a target not a name", "<r><?1 a?></r>", false},
           {"an instruction of ? after its target", "<r><?p?a?></r>", false},
           {"an instruction of a character after its target", "<r><?p=a?></r>", false},
           {"a control character in an instruction", "<r><?p \x02?></r>", false},
           {"a byte no UTF-8 holds in an instruction", "<r><?p \xfe?></r>", false},
           {"an instruction not ended", "<r><?p a></r>", false},
           {"an end tag that closes no element", "<r><c/></x></r>", false},
           {"text after the root", "<r><c/></r>x", false},
           {"a tag begun after the root", "<r/><", false},
           {"UTF-16 with a byte-order mark", "\xff\xfe" + utf16("<r>x<c/><t>y</t></r>", true), true, "x"},
           {"UTF-16 without one", utf16("<r>x<c/><t>y</t></r>", true), true, "x"},
           {"UTF-16, high byte first", utf16("<r>x<c/><t>y</t></r>", false), true, "x"},
       }) {
    // Pieces of 23 bytes hold some tags whole and cut others.
    for (const std::size_t piece : {std::size_t{1} << 16, std::size_t{23}, std::size_t{7}, std::size_t{1}}) {
      // New handlers for each size of piece, as events pile up in them. `Events` has no
      // `reads_text_in`, so this one is read by expat alone and sets the standard for the skimmed
      // one.
      Events plain;
      SkimmedEvents skimmed;
      // A handler that heeds <x> only besides <t> and <v>, read by expat
      // alone and with the other elements passed over.
      Events plain_heeding;
      // Set on the handler itself, where the parser does not look: expat still hands over each
      // tag, and the handler drops those it does not heed. This gives the list that a parser
      // passing over tags by itself must arrive at.
      plain_heeding.heeding = heeds_x;
      // Here the static `heeds` lets the parser pass over tags, and the constructor sets the same
      // filter in the handler. A tag the parser hands over although it could have passed over it
      // is thus not recorded. The comparison asks that no heeded event is lost or changed, not
      // that each unheeded tag was skipped.
      HeedingEvents heeding;
      // Cut at 1 byte, each token is split wherever it can be; at 64 KiB most parts arrive whole.
      // A verdict that changed with the size of the piece would mean state lost or mistaken at a
      // cut.
      const bool read_plain = parse_in_pieces(c.part, piece, plain);
      const bool read_skimmed = parse_in_pieces(c.part, piece, skimmed);
      EXPECT_EQ(read_plain, c.parsed) << c.what << ", pieces of " << piece;
      // Where the skim is more lenient than expat this fails for a part that should be refused,
      // and where it is stricter, for one that should be read.
      EXPECT_EQ(read_skimmed, c.parsed) << c.what << ", pieces of " << piece;
      EXPECT_EQ(parse_in_pieces(c.part, piece, plain_heeding), c.parsed) << c.what << ", pieces of " << piece;
      EXPECT_EQ(parse_in_pieces(c.part, piece, heeding), c.parsed) << c.what << ", heeding, pieces of " << piece;
      // Of a refused part only the verdict is compared. The readers may have come to different
      // points before they refused it.
      if (!c.parsed) continue;
      // Compared entry by entry, so order, attributes, resolved names and the text of `<t>` and
      // `<v>` must all agree. Text that comes in several calls is one entry in both lists, so
      // differing cuts do no harm.
      EXPECT_EQ(heeding.seen, plain_heeding.seen) << c.what << ", heeding, pieces of " << piece;
      // Held to the same expectation as the handler that is given each tag: passing over elements
      // must not let through text that the skim would have left out.
      EXPECT_EQ(heeding.text_elsewhere, c.text_elsewhere) << c.what << ", heeding, pieces of " << piece;
      EXPECT_EQ(skimmed.seen, plain.seen) << c.what << ", pieces of " << piece;
      // Text outside the elements read does not reach the handler.
      EXPECT_EQ(skimmed.text_elsewhere, c.text_elsewhere) << c.what << ", pieces of " << piece;
    }
  }
  // A comment or an instruction left out is held to the length of a
  // token, as one expat reads.
  for (const auto& [open, close] : {std::pair{"<!--", "-->"}, std::pair{"<?p ", "?>"}}) {
    // "<!--" and "-->" take 7 bytes, "<?p " and "?>" take 6. A comment body of `kMaxToken - 7`
    // bytes therefore makes a token of exactly the limit, which is read, and one byte more is
    // refused.
    const std::size_t around = std::strlen(open) + std::strlen(close);
    for (const std::size_t body : {kMaxToken - around, kMaxToken - around + 1}) {
      // The inner brackets make `open` join a `std::string` first. Without them the expression
      // would begin by adding two character pointers, which does not compile.
      const std::string part = "<r><c/>" + (open + std::string(body, 'x')) + close + "</r>";
      Events plain;
      SkimmedEvents skimmed;
      EXPECT_EQ(parse_in_pieces(part, 1u << 16, plain), body == kMaxToken - around) << open << body;
      // The skim leaves these out and hands nothing over for them, yet it must keep count of their
      // length across the pieces, and stop at the same byte as expat's reading above.
      EXPECT_EQ(parse_in_pieces(part, 1u << 16, skimmed), body == kMaxToken - around) << open << body;
    }
  }
}

// A skimmed part is held to its limits, which are given small here: what
// is counted, and what is not.
TEST(XmlParse, ASkimmedPartPastALimitIsRefusedForIt) {
  // Names the limit that must be the one to refuse the part. `declared` is the size announced to
  // the parser ahead of the bytes; zero means that none is announced.
  struct Case {
    const char* what;
    std::string part;
    Limits limits;
    Bound refused;  // none: read
    std::uint64_t declared = 0;  // the size its entry says, when it says one
  };
  // Low byte first, with the byte-order mark in front, so n characters of ASCII take `2 * n + 2`
  // bytes.
  const auto utf16 = [](std::string_view ascii) {
    std::string out = "\xff\xfe";
    for (const char c : ascii) out += std::string{c, '\0'};
    return out;
  };
  // 25 characters, hence 52 bytes. A limit of 52 reads it and 51 refuses it; with a declared size
  // of 53 it is refused under a limit of 52, although the bytes themselves would fit.
  const std::string wide = utf16("<r><c a='1'/><t>x</t></r>");
  // Takes the limit to set as a pointer to a member and leaves the others at their defaults, so a
  // case tests one limit at a time. `utf16_bytes` set low must not touch a part in UTF-8, which
  // one case checks.
  const auto limit = [](std::uint64_t Limits::*which, std::uint64_t n) {
    Limits l;
    l.*which = n;
    return l;
  };
  // Elements of names past ASCII are opened by expat; the root and the
  // elements the skim reads are not counted.
  const std::string foreign = "<r><\u00e9/><c/><\u00e9 a='1'></\u00e9><c><\u00e9/></c></r>";
  // References decoded in values, in the skim's tags; those of text and of
  // tags left to expat are not.
  const std::string referred = "<r a='&amp;'><c a='&#65;&lt;' b='&#x4e2d;'/><t>&amp;&amp;</t><\u00e9 a='&amp;'/></r>";
  // Those of tags written alike, each counted.
  const std::string alike = "<r><c a='1' b='&amp;'/><c a='2' b='&amp;'/></r>";
  // References and attributes inside elements passed over alike.
  const std::string alike_runs = "<r>" + repeated("<p a='&amp;'><c b='&amp;'/></p>", 3) + "</r>";
  // Two kinds of one start tag, one after the other.
  const std::string two_kinds = "<r>" + repeated("<p a='1'><c b='2'/></p><p a='1'><c b='2' d='&amp;'/></p>", 3) + "</r>";
  // Attributes of every element, the root's and expat's included.
  const std::string attributes = "<r a='1'><c a='1' b='2'/><c/><\u00e9 a='1'/></r>";
  for (const auto& c : std::vector<Case>{
           {"elements opened by expat at their limit", foreign, limit(&Limits::expat_elements, 3), Bound::none},
           {"elements opened by expat past it", foreign, limit(&Limits::expat_elements, 2), Bound::expat_elements},
           {"a part in UTF-16 at its limit", wide, limit(&Limits::utf16_bytes, wide.size()), Bound::none},
           {"a part in UTF-16 past it", wide, limit(&Limits::utf16_bytes, wide.size() - 1), Bound::utf16_bytes},
           {"a part in UTF-16 said to be past it", wide, limit(&Limits::utf16_bytes, wide.size()), Bound::utf16_bytes,
            wide.size() + 1},
           {"a part in UTF-8 past the limit of UTF-16", foreign, limit(&Limits::utf16_bytes, 8), Bound::none,
            foreign.size()},
           {"references in values at their limit", referred, limit(&Limits::value_references, 3), Bound::none},
           {"references in values past it", referred, limit(&Limits::value_references, 2), Bound::value_references},
           {"references in tags written alike at their limit", alike, limit(&Limits::value_references, 2), Bound::none},
           {"references in tags written alike past it", alike, limit(&Limits::value_references, 1),
            Bound::value_references},
           {"references inside elements alike at their limit", alike_runs, limit(&Limits::value_references, 6),
            Bound::none},
           {"references inside elements alike past it", alike_runs, limit(&Limits::value_references, 5),
            Bound::value_references},
           {"attributes inside elements alike at their limit", alike_runs, limit(&Limits::attributes, 6), Bound::none},
           {"attributes inside elements alike past it", alike_runs, limit(&Limits::attributes, 5), Bound::attributes},
           {"references inside elements of two kinds at their limit", two_kinds, limit(&Limits::value_references, 3),
            Bound::none},
           {"references inside elements of two kinds past it", two_kinds, limit(&Limits::value_references, 2),
            Bound::value_references},
           {"attributes inside elements of two kinds at their limit", two_kinds, limit(&Limits::attributes, 15), Bound::none},
           {"attributes inside elements of two kinds past it", two_kinds, limit(&Limits::attributes, 14), Bound::attributes},
           {"attributes at their limit", attributes, limit(&Limits::attributes, 4), Bound::none},
           {"attributes past it", attributes, limit(&Limits::attributes, 3), Bound::attributes},
       }) {
    // Whole, as most tags stand whole in a piece (one cut between two is
    // left to expat); by a handler that is handed every tag, and by one
    // that has those of <c> and <r> passed over.
    const auto check = [&]<class H>(H handler, const char* how) {
      // The handler is taken by value, so each call starts with an empty one of its own, and it
      // lives until the parser is done with it.
      Parser<H> parser(handler, c.limits);
      // Announced before the first byte is fed. For a part in UTF-8 a size above `utf16_bytes`
      // must do no harm, as the encoding decides whether that limit applies.
      if (c.declared != 0) parser.expect_bytes(c.declared);
      // The end is announced only if the part itself was accepted. A refusal at either step
      // counts, since the table does not say at which of the two a limit is met.
      const bool read = parser.feed(c.part, false) && parser.feed({}, true);
      EXPECT_EQ(read, c.refused == Bound::none) << c.what << how;
      // The verdict alone would not do: a part refused as malformed would look the same as one
      // past its limit. For a part that was read, the bound must have stayed at none.
      EXPECT_EQ(parser.bound(), c.refused) << c.what << how;
    };
    // This handler has no static `heeds`, so the tags the skim reads are handed to it.
    check(SkimmedEvents{}, "");
    // The same counts must hold when tags are passed over. If a passed-over tag, or an element
    // skipped as one like it before, went uncounted, its references and attributes would escape
    // the limits.
    check(HeedingEvents{}, ", passed over");
  }
}

}  // namespace
}  // namespace platform::xml
