#pragma once
// Reading the XML parts of zip packages (.pptx, .xlsx) with expat: element
// names split into namespace and local name, attributes by namespace and
// name, and a whole part run through a handler object.

#include <expat.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace platform::xml {

// (namespace, local name) of an element or attribute.
using Name = std::pair<std::string_view, std::string_view>;

inline constexpr char kSep = '|';

Name split_name(const XML_Char* qname);

// The value of the attribute `local` in namespace `ns` (empty: none); ""
// when there is none.
std::string attr(const XML_Char** attrs, std::string_view ns, std::string_view local);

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
    for (std::size_t i = 0; i < piece.size(); ++i) {
      if (in_ == In::text) {
        const std::size_t from = i;
        while (i < piece.size() && piece[i] != '<' && piece[i] != '&') ++i;
        if (depth_ == 0) {
          outside_ += i - from;
          if (outside_ > kMaxToken) return false;
        }
        if (i == piece.size()) return true;
        outside_ = 0;
        in_ = piece[i] == '<' ? In::open : In::reference;
        length_ = 1;
        continue;
      }
      // Inside a tag, a quoted value or a reference only a few characters
      // change what is read: the ones between are counted in one go.
      if (const std::size_t next = quiet_end(piece, i); next != i) {
        if (in_ == In::tag) last_ = piece[next - 1];
        length_ += next - i;
        if (length_ > kMaxToken) return false;
        if (next == piece.size()) return true;
        i = next;
      }
      const char c = piece[i];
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

  // Where, from `at`, the first character stands that ends or changes what
  // is being read, when any other character only adds to the token's
  // length (the piece's end when none does); `at` when each counts.
  std::size_t quiet_end(std::string_view piece, std::size_t at) const {
    const auto until = [&](auto stops) {
      while (at < piece.size() && !stops(piece[at])) ++at;
      return at;
    };
    switch (in_) {
      case In::tag: return until([](char c) { return c == '"' || c == '\'' || c == '>'; });
      case In::quoted: return until([q = quote_](char c) { return c == q; });
      case In::reference: return until([](char c) { return c == ';'; });
      default: return at;
    }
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
      case In::quoted:
        if (c == quote_) in_ = In::tag, last_ = c;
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

// Parses one part with the handler H (on_start(Name, attrs), on_end(Name),
// on_text(text)), fed in pieces as it is inflated, so a large part need not
// be held whole. The part is refused when it is not well-formed, nests
// deeper than kMaxDepth, holds a token longer than kMaxToken, or holds a
// document type declaration: no part of a
// package needs a DTD, and refusing it means no entity is ever declared, so
// none is expanded. A handler with a `failed` member stops the parse as soon
// as it sets it, rather than reading the rest of a part it has given up on.
template <class H>
class Parser {
 public:
  explicit Parser(H& handler) : handler_(handler), parser_(XML_ParserCreateNS("UTF-8", kSep)) {
    if (!parser_) {
      refused_ = true;
      return;
    }
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, on_start, on_end);
    XML_SetCharacterDataHandler(parser_, on_text);
    XML_SetStartDoctypeDeclHandler(parser_, [](void* d, const XML_Char*, const XML_Char*, const XML_Char*, int) {
      static_cast<Parser*>(d)->stop();
    });
  }
  ~Parser() {
    if (parser_) XML_ParserFree(parser_);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // The next piece of the part (`last` for its end); false once the part is
  // refused.
  bool feed(std::string_view piece, bool last) {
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

 private:
  static void on_start(void* d, const XML_Char* n, const XML_Char** a) {
    auto& p = *static_cast<Parser*>(d);
    if (p.refused_) return;
    if (++p.depth_ > kMaxDepth) return p.stop();
    p.handler_.on_start(split_name(n), a);
    p.check_handler();
  }
  static void on_end(void* d, const XML_Char* n) {
    auto& p = *static_cast<Parser*>(d);
    if (p.refused_) return;
    --p.depth_;
    p.handler_.on_end(split_name(n));
    p.check_handler();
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
  void check_handler() {
    if constexpr (requires { handler_.failed; }) {
      if (handler_.failed) stop();
    }
  }

  H& handler_;
  XML_Parser parser_;
  TokenWatch tokens_;
  int depth_ = 0;
  bool refused_ = false;
};

// One whole part through Parser.
template <class H>
bool parse(std::string_view text, H& handler) {
  Parser<H> parser(handler);
  return parser.feed(text, true);
}

}  // namespace platform::xml
