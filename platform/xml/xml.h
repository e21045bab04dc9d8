#pragma once
// Reading the XML parts of zip packages (.pptx, .xlsx) with expat: element
// names resolved into namespace and local name, attributes by namespace and
// name, and a whole part run through a handler object.

#include <expat.h>

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::xml {

// (namespace, local name) of an element or attribute.
using Name = std::pair<std::string_view, std::string_view>;

// The namespaces the package readers match names in. A part's declaration
// of one of them resolves to these very characters, so that a name is
// matched by where its namespace is stored (see in()) rather than
// character by character, at every element of a large part.
inline constexpr char kSpreadsheetNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr char kPresentationNs[] = "http://schemas.openxmlformats.org/presentationml/2006/main";
inline constexpr char kDrawingNs[] = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr char kRelationshipsNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr char kPackageRelationshipsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
// The Strict form of a package names these namespaces otherwise (the
// package's own relationships excepted); a declaration of one resolves to
// the name above, so a reader matches both forms alike.
inline constexpr char kStrictSpreadsheetNs[] = "http://purl.oclc.org/ooxml/spreadsheetml/main";
inline constexpr char kStrictRelationshipsNs[] = "http://purl.oclc.org/ooxml/officeDocument/relationships";

// Whether `name` is `literal`, compared in place: most names of a part are
// a few characters, each compared at every element.
template <std::size_t N>
inline bool is(std::string_view name, const char (&literal)[N]) {
  return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// Whether the name is in the namespace `ns`.
bool same_namespace(std::string_view a, std::string_view b);
inline bool in(const Name& name, std::string_view ns) {
  if (name.first.data() == ns.data()) return name.first.size() == ns.size();
  return name.first.size() == ns.size() && same_namespace(name.first, ns);
}

// The namespaces declared in the elements open while a part is read. Expat
// hands names over as they are written ("c", "r:id") and they are resolved
// here: most elements of a part sit in its default namespace, so a name is
// matched by its few characters rather than by a namespace spelled out in
// front of each one. What expat's own namespace processing refuses is
// refused here too: a prefix never declared or declared empty, the reserved
// prefixes and namespaces bound otherwise, a name with a misplaced colon, and
// two attributes that name the same one once resolved.
class Namespaces {
 public:
  // An element opens at `depth`, its declarations in scope until it
  // closes; false when they are refused, or when its attributes are (see
  // check_attributes).
  bool open(const XML_Char** attrs, int depth) {
    // Most elements have a few short attributes of no namespace, which a
    // glance at their characters finds; the others are looked at again.
    for (int i = 0; attrs[i]; i += 2) {
      for (const XML_Char* c = attrs[i]; *c; ++c) {
        if (*c == ':' || (c == attrs[i] && *c == 'x')) return declare(attrs, depth);
      }
    }
    return true;
  }
  // An element opens at `depth` that declares the default namespace `uri`
  // and nothing else, and has no prefixed name but of the prefix xml: as
  // open() has it, without looking at its attributes again.
  bool declare_default(std::string_view uri, int depth);
  // The element at `depth` closes, and what it declared goes out of scope.
  void close(int depth) {
    if (!declared_.empty() && declared_.back().first == depth) undeclare(depth);
  }
  // An element's name; false when it is malformed or its prefix unbound.
  bool element(const XML_Char* qname, Name& name) const {
    // Most element names are a few characters without a prefix.
    const XML_Char* end = qname;
    while (*end && *end != ':') ++end;
    if (*end) return prefixed(qname, name);
    name = {defaults_.empty() ? std::string_view{} : defaults_.back().uri(),
            std::string_view(qname, static_cast<std::size_t>(end - qname))};
    return true;
  }
  // The name of an element whose name has no prefix.
  Name unprefixed(std::string_view local) const {
    return {defaults_.empty() ? std::string_view{} : defaults_.back().uri(), local};
  }
  // An attribute's name (no namespace without a prefix); false as above.
  bool attribute(std::string_view qname, Name& name) const;

 private:
  bool declare(const XML_Char** attrs, int depth);
  void undeclare(int depth);
  bool prefixed(const XML_Char* qname, Name& name) const;
  // Whether the attributes' prefixes are bound and no two are one.
  bool check_attributes(const XML_Char** attrs);
  // A namespace bound: one of the known ones above, or its own copy.
  struct Bound {
    std::string_view known;
    std::string text;
    std::string_view uri() const { return known.data() ? known : std::string_view(text); }
  };
  static Bound bound(std::string_view uri);
  std::string_view uri(std::string_view prefix) const;  // "" when unbound
  std::vector<Bound> defaults_;  // the default namespace, innermost last ("" none)
  std::map<std::string, std::vector<Bound>, std::less<>> prefixes_;  // innermost last
  std::vector<std::pair<int, std::string>> declared_;  // element depth, prefix ("" the default)
  std::vector<Name> qualified_;  // scratch for check_attributes
};

// An element's attributes as a handler sees them: namespace declarations
// left out, names resolved on request.
class Attributes {
 public:
  Attributes(const XML_Char** raw, const Namespaces& ns) : raw_(raw), ns_(ns) {}
  // Of names all without a colon and none "xmlns", where each begins and
  // ends in a tag, four to an attribute (see Skim::name_spans).
  Attributes(const XML_Char** raw, const Namespaces& ns, const std::uint32_t* plain_spans)
      : raw_(raw), ns_(ns), plain_spans_(plain_spans) {}
  // The value of the attribute `local` in namespace `ns` (empty: none);
  // null when there is none.
  const XML_Char* find(std::string_view ns, std::string_view local) const;
  // Each attribute of no namespace, as (name, value).
  template <class F>
  void each_plain(F f) const {
    if (plain_spans_) {
      for (int i = 0; raw_[i]; i += 2) f(std::string_view(raw_[i], plain_spans_[2 * i + 1] - plain_spans_[2 * i]), raw_[i + 1]);
      return;
    }
    // Most names are a character or two, read once in place.
    for (int i = 0; raw_[i]; i += 2) {
      const XML_Char* end = raw_[i];
      while (*end && *end != ':') ++end;
      if (*end) continue;
      const std::string_view name(raw_[i], static_cast<std::size_t>(end - raw_[i]));
      if (!is(name, "xmlns")) f(name, raw_[i + 1]);
    }
  }

 private:
  const XML_Char** raw_;
  const Namespaces& ns_;
  const std::uint32_t* plain_spans_ = nullptr;
};

// The value of the attribute `local` in namespace `ns` (empty: none); ""
// when there is none.
std::string attr(const Attributes& attrs, std::string_view ns, std::string_view local);

// How deep elements of a part may nest. No part of a package we read comes
// near it; a deeper one only costs the parser memory for its open elements.
inline constexpr int kMaxDepth = 256;

// How long one token of a part may be: a tag with its attributes, a
// comment, a processing instruction, a declaration or a reference. No part
// of a package comes near it. Expat scans an unfinished token again at every
// piece it is fed, so a longer one would cost time growing with its square;
// it is refused before expat is handed it. Text between tags and in CDATA
// sections is no token: expat passes it on as it comes. Characters outside
// the root element (before it or after it) are scanned as tokens, so a run
// of them is bounded the same way.
inline constexpr std::size_t kMaxToken = 1u << 20;

// Follows the markup of a part piece by piece, to find a token longer than
// kMaxToken before the piece that holds it is parsed.
class TokenWatch {
 public:
  // False once the pieces seen so far hold a token, or a run of characters
  // outside the root element, longer than kMaxToken.
  bool next(std::string_view piece) {
    std::size_t i = 0;
    while (i < piece.size()) {
      if (in_ == In::text) {
        const std::size_t from = i;
        i = markup_at(piece, i);
        if (depth_ == 0) {
          outside_ += i - from;
          if (outside_ > kMaxToken) return false;
        }
        if (i == piece.size()) return true;
        outside_ = 0;
        in_ = piece[i++] == '<' ? In::open : In::reference;
        length_ = 1;
        // A tag, as most are, is read on by tag() from its first character.
        if (in_ == In::open && i < piece.size() && piece[i] != '!' && piece[i] != '?') {
          in_ = In::tag;
          closing_ = piece[i] == '/';
        }
        continue;
      }
      if (in_ == In::tag || in_ == In::quoted) {
        if (!tag(piece, i)) return false;
        continue;
      }
      // Inside a reference only its end changes what is read: the
      // characters before it are counted in one go. Most references are a
      // character's (&#22995;), a few bytes looked at in place.
      if (in_ == In::reference) {
        std::size_t end = i;
        while (end < piece.size() && end - i < 16 && piece[end] != ';') ++end;
        if (end < piece.size() && piece[end] != ';') end = std::min(piece.find(';', end), piece.size());
        length_ += end - i;
        if (length_ > kMaxToken) return false;
        if (end == piece.size()) return true;
        i = end;
      }
      // Inside a comment, an instruction or a CDATA section only its closing
      // marks and the ">" right after them change what is read: a character
      // that is neither ends any run of marks, and so do those after it up
      // to the next mark.
      if (in_ == In::comment || in_ == In::instruction || in_ == In::cdata) {
        const char mark = in_ == In::comment ? '-' : in_ == In::cdata ? ']' : '?';
        if (piece[i] != mark && piece[i] != '>') {
          const void* found = std::memchr(piece.data() + i, mark, piece.size() - i);
          const std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - piece.data()) : piece.size();
          if (in_ != In::cdata) length_ += end - i;
          if (length_ > kMaxToken) return false;
          run_ = 0;
          i = end;
          continue;
        }
      }
      const char c = piece[i++];
      if (in_ == In::cdata) {
        if (ends_after_two(c, ']')) in_ = In::text;
        continue;
      }
      if (++length_ > kMaxToken) return false;
      step(c);
    }
    return true;
  }

 private:
  enum class In { text, reference, open, tag, quoted, bang, comment, instruction, cdata, declaration, declared };

  // Where the next "<" or "&" stands from `i`, or the piece's end.
  static std::size_t markup_at(std::string_view piece, std::size_t i) {
    // Most runs between tags are a few characters, looked at in place.
    for (const std::size_t near = std::min(piece.size(), i + 16); i < near; ++i) {
      if (piece[i] == '<' || piece[i] == '&') return i;
    }
    if (i == piece.size()) return i;
    const char* from = piece.data() + i;
    const std::size_t left = piece.size() - i;
    const void* lt = std::memchr(from, '<', left);
    const std::size_t until = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - from) : left;
    const void* amp = std::memchr(from, '&', until);
    return i + (amp ? static_cast<std::size_t>(static_cast<const char*>(amp) - from) : until);
  }

  // Reads on through a tag from `i`, to its end or the piece's; false past
  // kMaxToken. Most of a part is tags, so they are read here rather than a
  // character at a time through step(): only a quote and ">" change what
  // is read, and a quoted value is passed over whole.
  bool tag(std::string_view piece, std::size_t& i) {
    while (i < piece.size()) {
      if (in_ == In::quoted) {
        // Most values are a few characters, looked at in place.
        std::size_t close = i;
        for (const std::size_t near = std::min(piece.size(), i + 16); close < near && piece[close] != quote_;) ++close;
        if (close == i + 16) close = std::min(piece.find(quote_, close), piece.size());
        const bool closed = close < piece.size();
        length_ += close - i + (closed ? 1 : 0);
        if (length_ > kMaxToken) return false;
        i = close;
        if (!closed) return true;
        ++i;
        in_ = In::tag;
        last_ = quote_;
        continue;
      }
      // The characters up to a quote or ">" are counted in one go.
      const std::size_t from = i;
      while (i < piece.size() && piece[i] != '"' && piece[i] != '\'' && piece[i] != '>') ++i;
      length_ += i - from;
      if (length_ > kMaxToken) return false;
      if (i == piece.size()) {
        if (i > from) last_ = piece[i - 1];
        return true;
      }
      if (i > from) last_ = piece[i - 1];
      const char c = piece[i++];
      if (++length_ > kMaxToken) return false;
      if (c == '"' || c == '\'') {
        quote_ = c;
        in_ = In::quoted;
      } else if (c == '>') {
        in_ = In::text;
        if (closing_) depth_ = depth_ > 0 ? depth_ - 1 : 0;
        else if (last_ != '/') ++depth_;
        last_ = c;
        return true;
      }
      last_ = c;
    }
    return true;
  }

  // Whether `c` closes a section that ends with two `mark`s and ">" ("-->",
  // "]]>"), the marks read so far counted in run_.
  bool ends_after_two(char c, char mark) {
    if (c == mark) {
      ++run_;
      return false;
    }
    const bool ends = c == '>' && run_ >= 2;
    run_ = 0;
    return ends;
  }

  void step(char c) {
    switch (in_) {
      case In::text:
      case In::cdata:
      case In::quoted:  // read by next() and tag()
        break;
      case In::reference:
        if (c == ';') in_ = In::text;
        break;
      case In::open:
        run_ = 0;
        bang_.clear();
        if (c == '!') {
          in_ = In::bang;
        } else if (c == '?') {
          in_ = In::instruction;
        } else {
          in_ = In::tag;
          closing_ = c == '/';
          step(c);
        }
        break;
      case In::tag:
        if (c == '"' || c == '\'') {
          quote_ = c, in_ = In::quoted;
        } else if (c == '>') {
          in_ = In::text;
          if (closing_) depth_ = depth_ > 0 ? depth_ - 1 : 0;
          else if (last_ != '/') ++depth_;
        }
        last_ = c;
        break;
      case In::bang: {
        // "<!--" opens a comment, "<![CDATA[" a CDATA section, anything
        // else a declaration.
        constexpr std::string_view kComment = "--";
        constexpr std::string_view kCdata = "[CDATA[";
        bang_ += c;
        if (bang_ == kComment) {
          in_ = In::comment;
        } else if (bang_ == kCdata) {
          in_ = In::cdata;
        } else if (!kComment.starts_with(bang_) && !kCdata.starts_with(bang_)) {
          in_ = In::declaration;
          for (const char d : bang_) step(d);
        }
        break;
      }
      case In::comment:
        if (ends_after_two(c, '-')) in_ = In::text;
        break;
      case In::instruction:
        if (c == '>' && run_ > 0) in_ = In::text;
        run_ = c == '?' ? 1 : 0;
        break;
      case In::declaration:
        // A document type's internal subset, in brackets, is part of it.
        if (c == '"' || c == '\'') quote_ = c, in_ = In::declared;
        else if (c == '[') ++run_;
        else if (c == ']' && run_ > 0) --run_;
        else if (c == '>' && run_ == 0) in_ = In::text;
        break;
      case In::declared:
        if (c == quote_) in_ = In::declaration;
        break;
    }
  }

  In in_ = In::text;
  std::size_t length_ = 0;  // of the token being read
  // Elements open at this point; 0 before the root and after it, where
  // the characters between tokens form a run of their own.
  std::size_t depth_ = 0;
  std::size_t outside_ = 0;  // characters of the run outside the root so far
  bool closing_ = false;     // the tag being read is an end tag
  char last_ = 0;            // the tag's last character read
  char quote_ = 0;
  int run_ = 0;       // dashes, brackets or a question mark just read
  std::string bang_;  // what follows "<!" until it tells what opens
};

// Reads a part ahead of expat for a handler that reads the text of some
// elements only, to spare expat what cannot reach the handler. Inside the
// root element it leaves out comments, processing instructions, and text
// that stands in no element whose text the handler reads (by local name,
// any namespace), once it has checked them as expat would: characters XML
// allows in valid UTF-8, no "--" inside a comment, an instruction's target
// a name of ASCII characters without a colon and other than "xml" in any
// case, and no "]]>" in text; outside those elements, CDATA sections and
// references to characters XML allows are left out as text is. Tags of
// ASCII names (most tags of a sheet) that stand whole in a piece are read
// here and handed over, and so is the end tag of each, which must then
// match as expat would have it. Their values are read as expat reads them
// without a document type: the five named references and references to
// characters replaced by what they stand for, a tab, a line feed, a CR or
// a CR and line feed together by a space, characters past ASCII checked as
// text is; a value that holds anything else ("<", another reference) is
// left to expat. A namespace declaration is read as any attribute is:
// expat reads it so too, as Parser has it resolve names itself. Expat reads
// the text between them as the text of the element it last opened, and
// what it holds back of a piece's end (a CR, a "]", part of a character)
// is ended with an empty comment before a tag is handed over. The handler
// is then called with the same elements, attributes and text it reads, in
// the same order, and what expat refuses is still refused. Anything else
// passes to expat as it stands, a document type and what follows it
// included. A tag read here of an element the handler does not heed (by
// its local name), that declares no namespace and has no prefixed name, is
// passed over once checked: what it opens or closes is told, not its name
// or attributes. A sheet writes most of its tags alike: a tag written as
// one of its name read before but for its first value (taken as it
// stands) is read as that one was, and an element passed over whole as one
// before it at its depth, nothing but tags passed over inside, is passed
// over at once.
class Skim {
 public:
  // `reads_text_in` tells whether the handler reads the text of an element
  // of a local name (of at most kMaxTextName characters); `heeds`, when
  // given, whether its handler does anything at the start or the end of an
  // element of a local name (it heeds those whose text it reads).
  static constexpr std::size_t kMaxTextName = 8;
  explicit Skim(bool (*reads_text_in)(std::string_view), bool (*heeds)(std::string_view) = nullptr)
      : reads_text_in_(reads_text_in), heeds_(heeds) {}

  enum class Event { end, start, empty, close, passed_start, passed_empty, passed_close, text, refused };
  // Reads `piece` on from `at`, adding to `kept` what expat is to be fed,
  // until the piece ends (end), a tag read here stands next (start, empty:
  // an element opens, or an empty one; close: an element read here ends;
  // passed_...: the same of an element passed over, told so when `kept`
  // holds something, else added up in take_passed()), `kept` holding what
  // comes before it and, but for those passed over, name() and
  // attributes() telling it; or text the handler reads, which expat would
  // hand over as it stands, stands next, before a tag (text: text() holds
  // it); or characters that no part may hold were found (refused).
  Event next(std::string_view piece, std::size_t& at, std::string& kept);
  // The part has ended: what was held back to be told apart is added to
  // `kept`, for expat to judge.
  void finish(std::string& kept) {
    if (in_ == In::open) kept += opener_;
  }
  const XML_Char* name() const { return attributes_[0]; }
  // Of the elements passed over and not told since the last call: how far
  // they opened (a negative depth: closed) and their attributes.
  void take_passed(std::ptrdiff_t& depth, std::size_t& attributes) {
    depth = passed_depth_;
    attributes = passed_attributes_;
    passed_depth_ = 0;
    passed_attributes_ = 0;
  }
  // The text of a text event.
  std::string_view text() const { return text_; }
  // Whether the names of the last tag read here hold no colon and none of
  // its attributes' starts with "x": it declares no namespace and has no
  // prefixed name.
  bool plain_names() const { return plain_names_; }
  // Whether its names are resolved as simply (as they are when its names
  // are plain), but for a declaration of the default namespace and names of
  // the prefix xml: its element name has no colon, and of its attributes
  // only "xmlns" and names "xml:..." well formed start with "x" or hold a
  // colon. Such a tag is passed over only when its names are plain.
  bool resolved_here() const { return resolved_here_; }
  // Whether, of those, it declares the default namespace, which
  // default_declared() then holds as expat hands it over.
  bool declares_default() const { return declares_default_; }
  std::string_view default_declared() const { return default_declared_; }
  // Its name.
  std::string_view qname() const { return {attributes_[0], static_cast<std::size_t>(spans_[1] - 1)}; }
  // The attributes of the last tag read here.
  std::size_t attribute_count() const { return (spans_.size() - 2) / 4; }
  // Where its attributes' names begin and end in it, four entries to an
  // attribute (the name's, then its value's).
  const std::uint32_t* name_spans() const { return spans_.data() + 2; }
  // The references decoded in values so far.
  std::uint64_t references() const { return references_; }
  // Whether the part is in UTF-16, and so passed on whole.
  bool utf16() const { return utf16_; }
  // Name and value of each attribute, then null, as expat hands them over.
  const XML_Char** attributes() { return attributes_.data() + 1; }

 private:
  enum class In {
    text, open, tag, quoted, comment, instruction, cdata, reference, everything,
    left_out_comment, left_out_instruction, left_out_cdata, left_out_reference, own_end_tag
  };
  bool skimming() const { return in_ != In::everything && depth_ >= 1; }
  bool leave_out_text(std::string_view piece, std::size_t& i);
  bool leave_out_comment(std::string_view piece, std::size_t& i, std::string& kept);
  bool leave_out_instruction(std::string_view piece, std::size_t& i, std::string& kept);
  void left_out_markup_ends(std::string& kept);
  bool leave_out_cdata(std::string_view piece, std::size_t& i);
  void leave_out_reference(std::string_view piece, std::size_t& i, std::string& kept);
  bool valid_byte(unsigned char c);
  // Reads the value of an attribute from `c` up to `quote`, leaving `c` at
  // it; false when it is left to expat. `plain` is cleared when expat
  // would hand it over changed.
  bool own_value(const char*& c, const char* end, char quote, bool& plain);
  // Whether an attribute name of the tag read, at `tag`, is written twice.
  bool written_twice(const char* tag);
  // Reads a tag at `at` that stands whole in the piece and can be handed
  // over; its length, or 0.
  std::size_t own_tag(std::string_view piece, std::size_t at, bool& empty);
  // What a tag's names tell of how it is resolved and whether it is passed
  // over (see plain_names() and resolved_here()).
  struct Shape {
    bool plain_element = false;  // its element name has no colon
    bool plain_names = false;
    bool other_names = false;    // a prefixed name other than xml:...
    std::size_t default_at = 0;  // the attribute "xmlns", from 1; 0: none
  };
  // A tag read before, for one written as it was but for its first value,
  // as a sheet writes every row and cell: the value taken as it stands,
  // where it begins and ends, and what reading the tag found.
  struct Remembered {
    std::string tag;
    std::uint32_t value_begin = 0;  // 0: none remembered
    std::uint32_t value_end = 0;
    std::vector<std::uint32_t> spans;
    bool empty = false;
    Shape shape;
    std::uint64_t references = 0;  // decoded in its values
  };
  struct RememberedTags {
    std::array<Remembered, 2> tags;
    std::size_t older = 0;  // of the two, the one used less lately
  };
  static constexpr int kRememberedBits = 6;
  static constexpr std::size_t kRemembered = std::size_t{1} << kRememberedBits;
  static constexpr std::size_t kLongestRemembered = 512;
  // A value to be rewritten is marked so in the end of its span.
  static constexpr std::uint32_t kRewritten = 1u << 31;
  // Where a tag whose name ends at `name_end` is remembered.
  static std::size_t remembered_slot(const char* tag, std::uint32_t name_end);
  void remember(RememberedTags& slot, const char* tag, std::size_t length, bool empty, const Shape& shape,
                std::uint64_t references);
  // The length of the tag at `tag` when it is written as `seen` but for its
  // first value, which is plain, with spans_ and the references counted as
  // reading it would leave them; 0 when it is not.
  std::size_t as_remembered(const Remembered& seen, const char* tag, const char* end);
  // An element passed over, opened in the piece read at `at`: where its
  // start tag is remembered, its depth, and the attributes passed over and
  // references decoded once that tag was read.
  struct PassedRun {
    std::size_t at;
    std::size_t slot;
    std::size_t depth;
    std::size_t attributes;
    std::uint64_t references;
  };
  // An element passed over whole, from its start tag to its end tag,
  // nothing but tags passed over between (a string's run properties): its
  // characters, its depth, and the attributes and references inside it.
  struct RememberedRun {
    std::string bytes;  // empty: none remembered
    std::size_t depth = 0;
    std::size_t attributes = 0;
    std::uint64_t references = 0;
  };
  // The two remembered of a slot (a string's runs of two fonts alternate),
  // and which of them was used less lately.
  struct PassedBefore {
    std::array<RememberedRun, 2> runs;
    std::size_t older = 0;
  };
  // The element of `run` ends at `end` of the piece, all of it passed over.
  void remember_passed(std::string_view piece, const PassedRun& run, std::size_t end);
  // The length of the element whose start tag, passed over, stands at `at`
  // when it is written whole as one of `slot` at its depth, with what it holds
  // counted; 0 when it is not.
  std::size_t as_passed_before(PassedBefore& slot, std::string_view piece, std::size_t at);
  // The tag read, of `length`, handed over as its spans_ and `shape` say
  // (or passed over); its length.
  std::size_t hand_over(const char* tag, std::size_t length, const Shape& shape);
  void opens(bool own);
  void closes();
  void tag_ends();
  void end_what_expat_holds(std::string& kept);

  bool (*reads_text_in_)(std::string_view);
  bool (*heeds_)(std::string_view);
  // Whether `t` is text expat hands over as it stands: characters XML
  // allows in valid UTF-8, none of them a CR or "]", none cut off.
  bool as_it_stands(std::string_view t);
  std::string_view text_;
  bool plain_names_ = false;            // see plain_names()
  bool resolved_here_ = false;          // see resolved_here()
  bool declares_default_ = false;       // see declares_default()
  std::string_view default_declared_;   // in scratch_
  std::ptrdiff_t passed_depth_ = 0;     // see take_passed()
  std::size_t passed_attributes_ = 0;
  bool passed_ = false;  // the tag read is passed over
  std::string_view passed_name_;  // and its name, in the piece
  In in_ = In::text;
  struct Open {
    bool reads;                // the handler reads its text
    bool own;                  // its start tag was read here
    bool passed = false;       // and passed over
    std::uint32_t name_at = 0;  // where an own one's name stands in names_
  };
  std::vector<Open> open_;
  int seen_ = 0;             // of the part's first two bytes
  bool utf16_ = false;
  std::uint64_t references_ = 0;  // decoded in values
  std::size_t depth_ = 0;    // elements open
  std::size_t reading_ = 0;  // of them, those whose text the handler reads
  std::string names_;        // the names of the own ones open, each ended by a null
  std::size_t end_at_ = 0;   // of an own end tag, the characters of its name read
  bool after_markup_ = true;  // nothing but markup was kept since the last tag's end
  char last_ = '>';           // the last character kept
  std::string opener_;        // what follows "<" until it tells what opens
  std::string reference_;     // a reference left out, read so far
  std::size_t comment_length_ = 0;  // of a comment or an instruction left out, read so far
  // Of an instruction left out: what is held of it while its target is
  // read, and whether that has ended.
  std::string instruction_;
  bool in_target_ = false;
  char quote_ = 0;
  bool closing_ = false;      // the tag read is an end tag
  bool in_name_ = false;      // the tag's name is being read
  char tag_last_ = 0;         // the tag's last character read
  std::string local_;         // the local name read so far, cut past kMaxTextName
  int run_ = 0;               // dashes or brackets just read
  // A character of several bytes being checked: the bytes still to come,
  // the code point so far, and the range the next byte must fall in.
  int more_ = 0;
  std::uint32_t code_ = 0;
  unsigned char low_ = 0x80, high_ = 0xBF;
  std::string scratch_;  // the tag handed over, its names and values ended
  std::vector<std::uint32_t> spans_;  // where each name and value begins and ends in the tag
  std::vector<const XML_Char*> attributes_ = std::vector<const XML_Char*>(2);  // into scratch_
  std::vector<std::uint32_t> table_;  // the attribute names of a tag, by their characters
  std::array<RememberedTags, kRemembered> remembered_;  // by remembered_slot()
  std::array<PassedBefore, kRemembered> passed_before_;  // by the slot of their start tags
  std::vector<PassedRun> passed_runs_;  // opened in the piece since the skim last stopped, innermost last
};

// What a skimmed part may leave to expat or make the skim decode, beyond
// what its size bounds: no part a program writes comes near these, and a
// part made to go past one would cost seconds of its parse. Expat opens
// the elements whose start tag the skim leaves to it (in a part as a
// program writes it, only a tag cut between two pieces); a part in UTF-16
// goes to expat whole; the skim decodes the references in the values of
// the tags it reads; and every attribute is handed to the handler.
struct Limits {
  std::uint64_t expat_elements = 4194304;     // opened by expat inside the root
  std::uint64_t utf16_bytes = 256ull << 20;  // of a part in UTF-16
  std::uint64_t value_references = 16777216;  // decoded by the skim in values
  std::uint64_t attributes = 67108864;        // of all elements
};
// Which of the limits above refused a part.
enum class Bound { none, expat_elements, utf16_bytes, value_references, attributes };

// Parses one part with the handler H (on_start(Name, const Attributes&),
// on_end(Name), on_text(text)), fed in pieces as it is inflated, so a large part need not
// be held whole. The part is refused when it is not well-formed, nests
// deeper than kMaxDepth, holds a token longer than kMaxToken, or holds a
// document type declaration: no part of a
// package needs a DTD, and refusing it means no entity is ever declared, so
// none is expanded. A handler with a `failed` member stops the parse as soon
// as it sets it, rather than reading the rest of a part it has given up on.
// A handler that reads the text of some elements only says which, by their
// local name, with `static bool reads_text_in(std::string_view)`: the part
// is then skimmed (see Skim) before expat reads it, and the handler is
// called as it would be without, but for text it does not read; a comment
// or an instruction left out is held to kMaxToken as expat's tokens are,
// and the part is held to `limits` (bound() tells which refused it).
template <class H>
class Parser {
  static constexpr bool kSkimmed = requires(std::string_view local) {
    { H::reads_text_in(local) } -> std::convertible_to<bool>;
  };
  static bool reads_text_in(std::string_view local) {
    if constexpr (kSkimmed) return H::reads_text_in(local);
    return true;
  }
  static constexpr bool kHeeding = requires(std::string_view local) {
    { H::heeds(local) } -> std::convertible_to<bool>;
  };
  static bool heeds(std::string_view local) {
    if constexpr (kHeeding) return H::heeds(local) || H::reads_text_in(local);
    return true;
  }

 public:
  explicit Parser(H& handler, Limits limits = {})
      : handler_(handler), parser_(XML_ParserCreate("UTF-8")), limits_(limits) {
    if (!parser_) {
      refused_ = true;
      return;
    }
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 6)
    // What the parser hands over itself must come after everything fed
    // before it has been read.
    XML_SetReparseDeferralEnabled(parser_, XML_FALSE);
#endif
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, on_start, on_end);
    XML_SetCharacterDataHandler(parser_, on_text);
    XML_SetStartDoctypeDeclHandler(parser_, [](void* d, const XML_Char*, const XML_Char*, const XML_Char*, int) {
      static_cast<Parser*>(d)->stop();
    });
    // A target with a colon is no name where namespaces are in use.
    XML_SetProcessingInstructionHandler(parser_, [](void* d, const XML_Char* target, const XML_Char*) {
      if (std::string_view(target).find(':') != std::string_view::npos) static_cast<Parser*>(d)->stop();
    });
  }
  ~Parser() {
    if (parser_) XML_ParserFree(parser_);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // The part will be of `bytes` as its entry says (a part in UTF-16 past
  // its limit is then refused at its first piece).
  void expect_bytes(std::uint64_t bytes) { expected_ = bytes; }
  // The limit that refused the part, if one did.
  Bound bound() const { return bound_; }

  // The next piece of the part (`last` for its end); false once the part is
  // refused.
  bool feed(std::string_view piece, bool last) {
    if constexpr (kSkimmed) {
      // Only what expat is fed can cost it a scan again: the tokens are
      // watched there (see expat()).
      if (refused_) return false;
      fed_ += piece.size();
      for (std::size_t at = 0;;) {
        const Skim::Event event = skim_.next(piece, at, kept_);
        if (!passed_over()) return false;
        if (event == Skim::Event::end) break;
        if (!kept_.empty()) {
          const bool fed = expat(kept_, false);
          kept_.clear();
          if (!fed) return false;
        }
        if (event == Skim::Event::refused) {
          refused_ = true;
          return false;
        }
        // The skim reads tags inside the root only, as expat does.
        if (depth_ < 1) {
          stop();
          return false;
        }
        if (event == Skim::Event::text) {
          handler_.on_text(skim_.text());
          check_handler();
        } else if (event == Skim::Event::close) {
          end(skim_.name());
        } else if (event == Skim::Event::passed_close) {
          ns_.close(depth_--);
        } else if (skim_.references() > limits_.value_references) {
          refuse(Bound::value_references);
        } else if (event == Skim::Event::passed_start || event == Skim::Event::passed_empty) {
          // Nothing declared, nothing handed over: only the depth and the
          // attributes count.
          if (!counted(skim_.attribute_count())) return false;
          if (event == Skim::Event::passed_start && ++depth_ > kMaxDepth) stop();
        } else if (event == Skim::Event::empty) {
          Name name;
          if (skimmed_opened(name)) closed(name);
        } else {
          Name name;
          (void)skimmed_opened(name);
        }
        if (refused_) return false;
      }
      if (skim_.utf16() && std::max(expected_, fed_) > limits_.utf16_bytes) {
        refuse(Bound::utf16_bytes);
        return false;
      }
      if (last) skim_.finish(kept_);
      const bool fed = expat(kept_, last);
      kept_.clear();
      return fed;
    }
    return expat(piece, last);
  }

 private:
  // The piece through expat, its tokens watched first.
  bool expat(std::string_view piece, bool last) {
    if (!refused_ && !tokens_.next(piece)) refused_ = true;
    // In int-sized steps.
    do {
      if (refused_) return false;
      const std::size_t n = std::min<std::size_t>(piece.size(), 1 << 30);
      if (XML_Parse(parser_, piece.data(), static_cast<int>(n), last && n == piece.size()) != XML_STATUS_OK) refused_ = true;
      piece.remove_prefix(n);
    } while (!piece.empty());
    return !refused_;
  }

  static void on_start(void* d, const XML_Char* n, const XML_Char** a) {
    auto& p = *static_cast<Parser*>(d);
    if constexpr (kSkimmed) {
      if (p.depth_ >= 1 && ++p.expat_elements_ > p.limits_.expat_elements) {
        p.refuse(Bound::expat_elements);
        return;
      }
    }
    p.start(n, a);
  }
  static void on_end(void* d, const XML_Char* n) { static_cast<Parser*>(d)->end(n); }
  void start(const XML_Char* n, const XML_Char** a) {
    Name name;
    (void)opened(n, a, name);
  }
  // An empty element, its name resolved once.
  void empty(const XML_Char* n, const XML_Char** a) {
    Name name;
    if (opened(n, a, name)) closed(name);
  }
  void end(const XML_Char* n) {
    if (refused_) return;
    Name name;
    (void)ns_.element(n, name);  // as it was when the element opened
    closed(name);
  }
  // The element of the tag the skim read opens, as opened() has it. One of
  // plain names (see Skim::plain_names) declares nothing and is in the
  // default namespace; so is one whose other names are of the prefix xml
  // (a string's text that keeps its spaces), and one that declares the
  // default namespace only (as a sheet may at every cell) is in the one it
  // declares.
  bool skimmed_opened(Name& name) {
    const bool declares_default = skim_.declares_default();
    if (!skim_.resolved_here()) return opened(skim_.name(), skim_.attributes(), name);
    if (refused_) return false;
    if (++depth_ > kMaxDepth || (declares_default && !ns_.declare_default(skim_.default_declared(), depth_))) {
      stop();
      return false;
    }
    if (!counted(skim_.attribute_count())) return false;
    name = ns_.unprefixed(skim_.qname());
    // Plain names are told by their spans, not looked at again.
    handler_.on_start(name, skim_.plain_names() ? Attributes(skim_.attributes(), ns_, skim_.name_spans())
                                                : Attributes(skim_.attributes(), ns_));
    check_handler();
    return !refused_;
  }
  // The element `n` opens, its name resolved into `name`; false once the
  // parse is refused.
  bool opened(const XML_Char* n, const XML_Char** a, Name& name) {
    if (refused_) return false;
    if (++depth_ > kMaxDepth || !ns_.open(a, depth_) || !ns_.element(n, name)) {
      stop();
      return false;
    }
    if constexpr (kSkimmed) {
      int k = 0;
      while (a[k]) k += 2;
      if (!counted(static_cast<std::size_t>(k / 2))) return false;
    }
    handler_.on_start(name, Attributes(a, ns_));
    check_handler();
    return !refused_;
  }
  void closed(Name name) {
    handler_.on_end(name);
    ns_.close(depth_--);
    check_handler();
  }
  static void on_text(void* d, const XML_Char* s, int len) {
    auto& p = *static_cast<Parser*>(d);
    if (p.refused_) return;
    p.handler_.on_text(std::string_view(s, static_cast<std::size_t>(len)));
    p.check_handler();
  }
  void stop() {
    if (!refused_) XML_StopParser(parser_, XML_FALSE);
    refused_ = true;
  }
  // The elements the skim passed over without telling, counted before
  // expat is fed what follows them; false once the part is refused.
  bool passed_over() {
    std::ptrdiff_t depth = 0;
    std::size_t attributes = 0;
    skim_.take_passed(depth, attributes);
    depth_ += static_cast<int>(depth);
    if (skim_.references() > limits_.value_references) refuse(Bound::value_references);
    return counted(attributes) && !refused_;
  }
  // `n` more attributes; false once past their limit.
  bool counted(std::size_t n) {
    attributes_ += n;
    if (attributes_ <= limits_.attributes) return true;
    refuse(Bound::attributes);
    return false;
  }
  void refuse(Bound bound) {
    if (!refused_) bound_ = bound;
    stop();
  }
  void check_handler() {
    if constexpr (requires { handler_.failed; }) {
      if (handler_.failed) stop();
    }
  }

  H& handler_;
  XML_Parser parser_;
  TokenWatch tokens_;
  Skim skim_{&Parser::reads_text_in, kHeeding ? &Parser::heeds : nullptr};
  std::string kept_;  // of the piece skimmed, what expat is fed
  Namespaces ns_;
  int depth_ = 0;
  bool refused_ = false;
  Limits limits_;
  Bound bound_ = Bound::none;
  std::uint64_t expected_ = 0;        // the part's size, when told
  std::uint64_t fed_ = 0;             // of the part so far
  std::uint64_t expat_elements_ = 0;  // opened by expat inside the root
  std::uint64_t attributes_ = 0;      // of the elements so far
};

// One whole part through Parser.
template <class H>
bool parse(std::string_view text, H& handler) {
  Parser<H> parser(handler);
  return parser.feed(text, true);
}

}  // namespace platform::xml
