#include "platform/xml/xml.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::xml {

namespace {

constexpr std::string_view kXmlPrefix = "xml";
constexpr std::string_view kXmlNs = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsPrefix = "xmlns";
constexpr std::string_view kXmlnsNs = "http://www.w3.org/2000/xmlns/";

// A name as namespaces allow it: at most one colon, with a name on either
// side of it (a name starts with none of the characters below).
bool well_formed(std::string_view qname, std::size_t& colon) {
  colon = qname.find(':');
  if (colon == std::string_view::npos) return true;
  if (colon == 0 || colon + 1 == qname.size() || qname.find(':', colon + 1) != std::string_view::npos) return false;
  const char next = qname[colon + 1];
  return !(next == '-' || next == '.' || (next >= '0' && next <= '9'));
}

// A namespace declaration's prefix: "" for xmlns=, "p" for xmlns:p=;
// false when the attribute declares nothing.
bool declared_prefix(std::string_view name, std::string_view& prefix) {
  if (!name.starts_with(kXmlnsPrefix)) return false;
  if (name.size() == kXmlnsPrefix.size()) {
    prefix = {};
    return true;
  }
  if (name[kXmlnsPrefix.size()] != ':') return false;
  prefix = name.substr(kXmlnsPrefix.size() + 1);
  return true;
}

}  // namespace

Namespaces::Bound Namespaces::bound(std::string_view uri) {
  for (const std::string_view known :
       {kSpreadsheetNs, kPresentationNs, kDrawingNs, kRelationshipsNs, kPackageRelationshipsNs}) {
    if (uri == known) return {known, {}};
  }
  for (const auto& [strict, known] : {std::pair<std::string_view, std::string_view>{kStrictSpreadsheetNs, kSpreadsheetNs},
                                      {kStrictRelationshipsNs, kRelationshipsNs}}) {
    if (uri == strict) return {known, {}};
  }
  return {{}, std::string(uri)};
}

bool same_namespace(std::string_view a, std::string_view b) { return a == b; }

namespace {

// The ASCII characters that may start a name (1) or stand in one (2).
constexpr std::array<std::uint8_t, 256> kNameChars = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 128; ++c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':') t[static_cast<std::size_t>(c)] = 3;
    else if ((c >= '0' && c <= '9') || c == '-' || c == '.') t[static_cast<std::size_t>(c)] = 2;
  }
  return t;
}();
bool name_start(char c) { return (kNameChars[static_cast<unsigned char>(c)] & 1) != 0; }
bool name_char(char c) { return kNameChars[static_cast<unsigned char>(c)] != 0; }
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether an attribute's name is a well-formed one of the prefix xml
// ("xml:space"), which is bound without a declaration.
bool in_xml_namespace(std::string_view name) {
  if (name.size() < 5 || name.substr(0, 4) != "xml:" || name.find(':', 4) != std::string_view::npos) return false;
  const char first = name[4];
  return !(first == '-' || first == '.' || (first >= '0' && first <= '9'));
}

// Passes over the characters of a name from `c`, those name_char() takes;
// `colon` is set when one of them is a colon.
inline const char* name_end(const char* c, const char* end, bool& colon) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: a letter (either case), a digit, "-", ".",
  // ":" or "_". Each range is compared as signed bytes moved down to -128.
  // The first few looked at in place: most names are a few characters.
  for (const char* near = c + std::min<std::ptrdiff_t>(end - c, 4); c != near; ++c) {
    if (!name_char(*c)) return c;
    if (*c == ':') colon = true;
  }
  const auto below = [](__m128i v, char low, int count) {
    return _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(-128 - low))),
                          _mm_set1_epi8(static_cast<char>(-128 + count)));
  };
  while (end - c >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    const __m128i letter = below(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26);
    // "-", ".", "/", the digits and ":", "/" then taken out.
    const __m128i digit = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')), below(v, '-', 14));
    const __m128i in_name = _mm_or_si128(_mm_or_si128(letter, digit), _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
    const auto colons = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(':'))));
    if (const unsigned ends = ~static_cast<unsigned>(_mm_movemask_epi8(in_name)) & 0xFFFFu) {
      const int length = __builtin_ctz(ends);
      if ((colons & ((1u << length) - 1)) != 0) colon = true;
      return c + length;
    }
    if (colons != 0) colon = true;
    c += 16;
  }
#endif
  for (; c != end && name_char(*c); ++c) {
    if (*c == ':') colon = true;
  }
  return c;
}
// The bytes a plain value ends at, but for the other quote: a control
// character, one past ASCII, either quote, "&" or "<".
constexpr std::array<bool, 256> kValueEnds = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = c < 0x20 || c >= 0x80 || c == '"' || c == '\'' || c == '&' || c == '<';
  return t;
}();

// Eight bytes at a time: whether any of them is below `n` (at most 128),
// has its high bit set, or is `c`.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;
std::uint64_t load(const char* at) {
  std::uint64_t w = 0;
  std::memcpy(&w, at, sizeof w);
  return w;
}
bool any_below(std::uint64_t w, unsigned n) { return ((w - kOnes * n) & ~w & kHighs) != 0; }
bool any_high(std::uint64_t w) { return (w & kHighs) != 0; }
bool any_is(std::uint64_t w, unsigned char c) { return any_below(w ^ (kOnes * c), 1); }

// Passes over the bytes from `i` eight at a time while none is a control
// character, past ASCII, or `mark`.
void pass_plain(std::string_view p, std::size_t& i, char mark) {
  while (i + 8 <= p.size()) {
    const std::uint64_t w = load(p.data() + i);
    if (any_below(w, 0x20) || any_high(w) || any_is(w, static_cast<unsigned char>(mark))) return;
    i += 8;
  }
}

// Passes over the characters of a value from `c` that are taken as they
// stand, eight at a time while none is a control character, past ASCII,
// `quote`, "&" or "<".
inline const char* plain_value(const char* c, const char* end, char quote) {
#if defined(__SSE2__)
  // The first few looked at in place: many values are a character or none.
  for (const char* near = c + std::min<std::ptrdiff_t>(end - c, 4); c != near; ++c) {
    if (kValueEnds[static_cast<unsigned char>(*c)] && (*c == quote || (*c != '"' && *c != '\''))) return c;
  }
  // Then sixteen bytes at a time where the processor compares them at
  // once: compared as signed bytes, those past ASCII are below 0x20 too.
  const __m128i q = _mm_set1_epi8(quote);
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - c >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, q)),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)));
    if (const int mask = _mm_movemask_epi8(ends)) return c + __builtin_ctz(static_cast<unsigned>(mask));
    c += 16;
  }
#endif
  // Most are a few characters, looked at in place.
  for (const char* near = c + std::min<std::ptrdiff_t>(end - c, 24); c != near; ++c) {
    if (kValueEnds[static_cast<unsigned char>(*c)] && (*c == quote || (*c != '"' && *c != '\''))) return c;
  }
  while (end - c >= 8) {
    const std::uint64_t w = load(c);
    if (any_below(w, 0x20) || any_high(w) || any_is(w, static_cast<unsigned char>(quote)) || any_is(w, '&') ||
        any_is(w, '<')) {
      break;
    }
    c += 8;
  }
  while (c != end && *c != quote && *c >= 0x20 && *c != '&' && *c != '<') ++c;
  return c;
}

}  // namespace

bool Skim::valid_byte(unsigned char c) {
  if (more_ == 0) {
    if (c < 0x80) return c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
    low_ = 0x80;
    high_ = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      more_ = 1;
      code_ = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more_ = 2;
      code_ = c & 0x0Fu;
      if (c == 0xE0) low_ = 0xA0;   // no overlong form
      if (c == 0xED) high_ = 0x9F;  // no surrogate
    } else if (c >= 0xF0 && c <= 0xF4) {
      more_ = 3;
      code_ = c & 0x07u;
      if (c == 0xF0) low_ = 0x90;
      if (c == 0xF4) high_ = 0x8F;  // nothing past U+10FFFF
    } else {
      return false;
    }
    return true;
  }
  if (c < low_ || c > high_) return false;
  code_ = code_ << 6 | (c & 0x3Fu);
  low_ = 0x80;
  high_ = 0xBF;
  return --more_ > 0 || (code_ != 0xFFFE && code_ != 0xFFFF);
}

bool Skim::as_it_stands(std::string_view t) {
  if (more_ != 0) return false;
  std::size_t k = 0;
  while (k < t.size()) {
    pass_plain(t, k, ']');
    if (k == t.size()) break;
    const auto c = static_cast<unsigned char>(t[k++]);
    if ((c >= 0x20 && c < 0x80 && c != ']') || c == '\t' || c == '\n') continue;
    if (c < 0x80 || !valid_byte(c)) {
      more_ = 0;
      return false;
    }
    while (more_ > 0) {
      if (k == t.size() || !valid_byte(static_cast<unsigned char>(t[k++]))) {
        more_ = 0;
        return false;
      }
    }
  }
  return true;
}

bool Skim::leave_out_text(std::string_view p, std::size_t& i) {
  while (i < p.size()) {
    // Most text left out is blanks or plain characters.
    if (more_ == 0) {
      while (i + 8 <= p.size()) {
        const std::uint64_t w = load(p.data() + i);
        if (any_below(w, 0x20) || any_high(w) || any_is(w, '<') || any_is(w, '&') || any_is(w, ']') ||
            any_is(w, '>')) {
          break;
        }
        i += 8;
        run_ = 0;
      }
      if (i == p.size()) break;
    }
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == '<' || c == '&') return more_ == 0;
    if (!valid_byte(c)) return false;
    if (c == ']') {
      run_ = std::min(run_ + 1, 2);
    } else {
      if (c == '>' && run_ == 2) return false;
      run_ = 0;
    }
    ++i;
  }
  return true;
}

bool Skim::leave_out_comment(std::string_view p, std::size_t& i, std::string& kept) {
  // A comment is held to kMaxToken as a token expat reads is.
  const std::size_t from = i;
  const auto within = [&] {
    comment_length_ += i - from;
    return comment_length_ <= kMaxToken;
  };
  while (i < p.size()) {
    if (more_ == 0 && run_ < 2) {
      const std::size_t before = i;
      pass_plain(p, i, '-');
      if (i > before) run_ = 0;
      if (i == p.size()) return within();
    }
    const auto c = static_cast<unsigned char>(p[i++]);
    if (!valid_byte(c)) return false;
    if (c == '-') {
      // "--" only ends a comment.
      if (++run_ > 2) return false;
      continue;
    }
    if (run_ == 2) {
      if (c != '>' || !within()) return false;
      left_out_markup_ends(kept);
      return true;
    }
    run_ = 0;
  }
  return within();
}

void Skim::left_out_markup_ends(std::string& kept) {
  in_ = In::text;
  run_ = 0;
  // Left out whole unless the text kept before it could run on into what
  // follows: a CR before a line feed, "]" before "]>", or bytes of a
  // character.
  if (static_cast<unsigned char>(last_) >= 0x80 || last_ == ']' || last_ == '\r') {
    kept += "<!---->";
    last_ = '>';
    after_markup_ = true;
  }
}

namespace {

// The length of an instruction at `at` that stands whole in the piece and
// is plainly one left out: a target of ASCII characters as
// leave_out_instruction() takes it, then "?>", or a blank and ASCII
// characters XML allows up to "?>"; 0 for any other.
std::size_t plain_instruction(std::string_view p, std::size_t at) {
  std::size_t k = at + 2;
  if (k == p.size() || !name_start(p[k]) || p[k] == ':') return 0;
  while (++k < p.size() && name_char(p[k]) && p[k] != ':') {
  }
  if (k - at == 5 && (p[at + 2] | 0x20) == 'x' && (p[at + 3] | 0x20) == 'm' && (p[at + 4] | 0x20) == 'l') return 0;
  if (k < p.size() && blank(p[k])) {
    for (; k < p.size() && !(p[k] == '?' && k + 1 < p.size() && p[k + 1] == '>'); ++k) {
      const auto c = static_cast<unsigned char>(p[k]);
      if (c >= 0x80 || (c < 0x20 && !blank(p[k]))) return 0;
    }
  }
  if (k + 1 >= p.size() || p[k] != '?' || p[k + 1] != '>') return 0;
  const std::size_t length = k + 2 - at;
  return length <= kMaxToken ? length : 0;
}

}  // namespace

bool Skim::leave_out_instruction(std::string_view p, std::size_t& i, std::string& kept) {
  // The target is held until it is known to be one left out: a name of
  // ASCII characters without a colon, other than "xml" in any case, then a
  // blank or "?>". Any other instruction is handed to expat as it stands.
  constexpr std::size_t kLongestTarget = 64;
  const auto hand_over = [&] {
    kept += instruction_;
    in_ = In::instruction;
    run_ = instruction_.size() > 2 && instruction_.back() == '?' ? 1 : 0;
    last_ = instruction_.back();
    after_markup_ = false;
    return true;
  };
  while (in_target_) {
    if (i == p.size()) return true;
    const char c = p[i];
    if (instruction_.size() > 2 && instruction_.back() == '?') {
      if (c != '>') return hand_over();
      ++i;
      left_out_markup_ends(kept);
      return true;
    }
    const bool first = instruction_.size() == 2;
    if (c != ':' && (first ? name_start(c) : name_char(c))) {
      if (instruction_.size() == kLongestTarget) return hand_over();
      instruction_ += c;
      ++i;
      continue;
    }
    const std::string_view target = std::string_view(instruction_).substr(2);
    const bool xml = target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
                     (target[2] | 0x20) == 'l';
    if (first || xml || (c != '?' && !blank(c))) return hand_over();
    if (c == '?') {
      instruction_ += c;
      ++i;
      continue;
    }
    in_target_ = false;
    comment_length_ = instruction_.size();
    more_ = 0;
    run_ = 0;
  }
  // Then characters XML allows up to the first "?>", held to kMaxToken as
  // a comment is.
  const std::size_t from = i;
  const auto within = [&] {
    comment_length_ += i - from;
    return comment_length_ <= kMaxToken;
  };
  while (i < p.size()) {
    if (more_ == 0 && run_ == 0) {
      pass_plain(p, i, '?');
      if (i == p.size()) return within();
    }
    const auto c = static_cast<unsigned char>(p[i++]);
    if (!valid_byte(c)) return false;
    if (c == '>' && run_ > 0) {
      if (!within()) return false;
      left_out_markup_ends(kept);
      return true;
    }
    run_ = c == '?' ? 1 : 0;
  }
  return within();
}

bool Skim::leave_out_cdata(std::string_view p, std::size_t& i) {
  while (i < p.size()) {
    if (more_ == 0 && run_ == 0) {
      pass_plain(p, i, ']');
      if (i == p.size()) return true;
    }
    const auto c = static_cast<unsigned char>(p[i++]);
    if (!valid_byte(c)) return false;
    if (c == '>' && run_ >= 2) {
      in_ = In::text;
      run_ = 0;
      return true;
    }
    run_ = c == ']' ? std::min(run_ + 1, 2) : 0;
  }
  return true;
}

namespace {

// The character a reference ("&...;") stands for, by its number or as one
// of the five named ones; false when it stands for none XML allows.
bool referred(std::string_view r, std::uint32_t& code) {
  if (r.size() < 4) return false;
  if (r[1] != '#') {
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
    for (const auto& [named, c] : kNamed) {
      if (r == named) {
        code = static_cast<std::uint32_t>(c);
        return true;
      }
    }
    return false;
  }
  const bool hex = r[2] == 'x';
  const std::string_view digits = r.substr(hex ? 3 : 2, r.size() - (hex ? 4 : 3));
  if (digits.empty()) return false;
  code = 0;
  for (const char c : digits) {
    std::uint32_t d = 0;
    if (c >= '0' && c <= '9') d = static_cast<std::uint32_t>(c - '0');
    else if (hex && c >= 'a' && c <= 'f') d = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F') d = static_cast<std::uint32_t>(c - 'A' + 10);
    else return false;
    code = code * (hex ? 16 : 10) + d;
    if (code > 0x10FFFF) return false;
  }
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
}

// Writes the character `code` in UTF-8 at `to`; how many bytes it takes.
std::size_t put_utf8(char* to, std::uint32_t code) {
  const auto byte = [](std::uint32_t b) { return static_cast<char>(b); };
  if (code < 0x80) {
    to[0] = byte(code);
    return 1;
  }
  if (code < 0x800) {
    to[0] = byte(0xC0 | code >> 6);
    to[1] = byte(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    to[0] = byte(0xE0 | code >> 12);
    to[1] = byte(0x80 | (code >> 6 & 0x3F));
    to[2] = byte(0x80 | (code & 0x3F));
    return 3;
  }
  to[0] = byte(0xF0 | code >> 18);
  to[1] = byte(0x80 | (code >> 12 & 0x3F));
  to[2] = byte(0x80 | (code >> 6 & 0x3F));
  to[3] = byte(0x80 | (code & 0x3F));
  return 4;
}

// A reference left in an attribute's value is one to a character, at most
// this long; a longer one is left to expat.
constexpr std::size_t kLongestReference = 32;

// An attribute's value of `size` characters at `v`, checked by
// Skim::own_value(), rewritten in place as expat reads it: each reference
// replaced by its character, which never takes more bytes than the
// reference, and a tab, a line feed, a CR, or a CR and line feed together
// by a space. Its new size.
std::size_t rewrite_value(char* v, std::size_t size) {
  std::size_t out = 0;
  for (std::size_t k = 0; k < size;) {
    const char c = v[k];
    if (c == '&') {
      std::size_t after = k + 1;
      while (v[after - 1] != ';') ++after;
      std::uint32_t code = 0;
      (void)referred(std::string_view(v + k, after - k), code);
      out += put_utf8(v + out, code);
      k = after;
    } else if (c == '\t' || c == '\n' || c == '\r') {
      v[out++] = ' ';
      ++k;
      if (c == '\r' && k < size && v[k] == '\n') ++k;
    } else {
      v[out++] = v[k++];
    }
  }
  return out;
}

}  // namespace

void Skim::leave_out_reference(std::string_view p, std::size_t& i, std::string& kept) {
  // A reference longer than any that stands for a character is left to
  // expat.
  constexpr std::size_t kLongest = 32;
  while (i < p.size()) {
    const char c = p[i++];
    reference_ += c;
    if (c != ';' && reference_.size() <= kLongest) continue;
    std::uint32_t code = 0;
    if (c == ';' && referred(reference_, code)) {
      in_ = In::text;
      return;
    }
    kept += reference_;
    in_ = c == ';' ? In::text : In::reference;
    last_ = c;
    after_markup_ = false;
    return;
  }
}

void Skim::opens(bool own) {
  // One passed over is read by no handler.
  const bool passed = own && passed_;
  const bool reads = !passed && local_.size() <= kMaxTextName && reads_text_in_(local_);
  open_.push_back({reads, own, passed, 0});
  if (own) {
    open_.back().name_at = static_cast<std::uint32_t>(names_.size());
    if (passed) names_.append(passed_name_);
    else names_.append(name(), spans_[1] - 1);
    names_ += '\0';
  }
  ++depth_;
  if (reads) ++reading_;
}

void Skim::closes() {
  if (open_.empty()) return;
  if (open_.back().reads) --reading_;
  if (open_.back().own) names_.resize(open_.back().name_at);
  open_.pop_back();
  --depth_;
}

void Skim::tag_ends() {
  in_ = In::text;
  run_ = 0;
  last_ = '>';
  after_markup_ = true;
  if (closing_) {
    closes();
  } else if (tag_last_ != '/') {
    // Deeper than a part may nest, the part is refused: what is left is
    // passed on as it stands.
    if (depth_ == static_cast<std::size_t>(kMaxDepth)) {
      in_ = In::everything;
      return;
    }
    opens(false);
  }
}

void Skim::end_what_expat_holds(std::string& kept) {
  if (!after_markup_ && (last_ == ']' || last_ == '\r' || static_cast<unsigned char>(last_) >= 0x80)) {
    kept += "<!---->";
    last_ = '>';
    after_markup_ = true;
  }
}

bool Skim::own_value(const char*& c, const char* end, char quote, bool& plain) {
  for (;;) {
    // Most values are plain ASCII characters, taken as they stand.
    c = plain_value(c, end, quote);
    if (c == end) return false;
    if (*c == quote) return true;
    if (*c == '\t' || *c == '\n' || *c == '\r') {
      plain = false;
      ++c;
      continue;
    }
    if (*c == '&') {
      const char* const last = c + std::min<std::size_t>(kLongestReference, static_cast<std::size_t>(end - c));
      const char* semicolon = c;
      while (semicolon != last && *semicolon != ';') ++semicolon;
      std::uint32_t code = 0;
      if (semicolon == last ||
          !referred(std::string_view(c, static_cast<std::size_t>(semicolon + 1 - c)), code)) {
        return false;
      }
      plain = false;
      ++references_;
      c = semicolon + 1;
      continue;
    }
    if (static_cast<unsigned char>(*c) < 0x80) return false;  // "<" or a control character
    // A character of several bytes, checked as text is.
    do {
      if (c == end || !valid_byte(static_cast<unsigned char>(*c++))) {
        more_ = 0;
        return false;
      }
    } while (more_ > 0);
  }
}

namespace {

// Whether two attribute names are the same, compared a word at a time
// without reading past either.
bool same_name(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n >= 8) {
    // Its first and last eight bytes, then any between.
    if (load(a.data()) != load(b.data()) || load(a.data() + n - 8) != load(b.data() + n - 8)) return false;
    return n <= 16 || std::memcmp(a.data() + 8, b.data() + 8, n - 16) == 0;
  }
  if (n >= 4) {
    // Its first and last four bytes.
    const auto load4 = [](const char* at) {
      std::uint32_t w = 0;
      std::memcpy(&w, at, sizeof w);
      return w;
    };
    return load4(a.data()) == load4(b.data()) && load4(a.data() + n - 4) == load4(b.data() + n - 4);
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

// Whether the `n` bytes at `a` and at `b` are the same, compared a word at
// a time without reading past either: the few bytes of a tag's name or its
// end, at most a few hundred.
bool same_bytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    for (std::size_t k = 0; k + 8 < n; k += 8) {
      if (load(a + k) != load(b + k)) return false;
    }
    return load(a + n - 8) == load(b + n - 8);
  }
  return same_name(std::string_view(a, n), std::string_view(b, n));
}

}  // namespace

bool Skim::written_twice(const char* tag) {
  const std::size_t n = attribute_count();
  // The name of the k-th attribute, where spans_ has it.
  const auto written = [&](std::size_t k) {
    return std::string_view(tag + spans_[2 + 4 * k], spans_[3 + 4 * k] - spans_[2 + 4 * k]);
  };
  // A few names are compared with each other, more found in a table of
  // them by their characters.
  if (n <= 8) {
    for (std::size_t k = 1; k < n; ++k) {
      for (std::size_t j = 0; j < k; ++j) {
        if (same_name(written(j), written(k))) return true;
      }
    }
    return false;
  }
  std::size_t slots = 16;
  while (slots < 2 * n) slots *= 2;
  table_.assign(slots, 0);
  for (std::size_t k = 0; k < n; ++k) {
    std::uint32_t hash = 2166136261u;
    for (const char c : written(k)) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    for (std::size_t slot = hash & (slots - 1);; slot = (slot + 1) & (slots - 1)) {
      if (table_[slot] == 0) {
        table_[slot] = static_cast<std::uint32_t>(k + 1);
        break;
      }
      if (same_name(written(table_[slot] - 1), written(k))) return true;
    }
  }
  return false;
}

std::size_t Skim::own_tag(std::string_view p, std::size_t at, bool& empty) {
  const char* const tag = p.data() + at;
  const char* const end = p.data() + p.size();
  const char* c = tag + 1;
  // Whether the name read last holds a colon.
  bool prefixed = false;
  const auto name = [&] {
    if (c == end || !name_start(*c)) return false;
    prefixed = *c == ':';
    c = name_end(c + 1, end, prefixed);
    return true;
  };
  const auto blanks = [&] {
    while (c != end && blank(*c)) ++c;
  };
  const auto offset = [&](const char* at_c) { return static_cast<std::uint32_t>(at_c - tag); };
  // One longer than a token may be is left to be refused as expat's are.
  const auto too_long = [&] { return static_cast<std::size_t>(c - tag) > kMaxToken; };
  if (!name() || too_long()) return 0;
  // A tag written as one read before but for its first value (a row's or a
  // cell's number) is read as that one was. Two are remembered of each
  // slot, as a sheet's cells of two shapes alternate.
  RememberedTags& slot = remembered_[remembered_slot(tag, offset(c))];
  for (std::size_t k = 0; k < 2; ++k) {
    if (const std::size_t length = as_remembered(slot.tags[k], tag, end)) {
      slot.older = k ^ 1;
      empty = slot.tags[k].empty;
      return hand_over(tag, length, slot.tags[k].shape);
    }
  }
  const std::uint64_t references_before = references_;
  spans_.clear();
  spans_.push_back(1);
  spans_.push_back(offset(c));
  // Whether it declares no namespace and has no prefixed name (as
  // Namespaces::open tells them, by a colon or an attribute's first "x"),
  // and whether all it declares is the default namespace (the attribute
  // "xmlns", numbered by where it stands) and its prefixed names are all
  // of the prefix xml, bound without a declaration.
  Shape shape;
  shape.plain_element = !prefixed;
  shape.plain_names = shape.plain_element;
  for (;;) {
    const char* before = c;
    blanks();
    if (c != end && *c == '>') {
      empty = false;
      ++c;
      break;
    }
    if (end - c >= 2 && c[0] == '/' && c[1] == '>') {
      empty = true;
      c += 2;
      break;
    }
    // Attributes stand apart by blanks.
    if (c == before) return 0;
    const char* attribute = c;
    if (!name()) return 0;
    const std::string_view written(attribute, static_cast<std::size_t>(c - attribute));
    if (*attribute == 'x' || prefixed) {
      shape.plain_names = false;
      if (is(written, "xmlns")) shape.default_at = attribute_count() + 1;
      else if (!in_xml_namespace(written)) shape.other_names = true;
    }
    blanks();
    if (c == end || *c != '=') return 0;
    ++c;
    blanks();
    if (c == end || (*c != '"' && *c != '\'')) return 0;
    const char quote = *c++;
    const char* value = c;
    // Most values are plain characters, passed over here.
    c = plain_value(c, end, quote);
    bool plain = true;
    if (c == end || (*c != quote && !own_value(c, end, quote, plain)) || too_long()) return 0;
    spans_.push_back(offset(attribute));
    spans_.push_back(offset(attribute) + static_cast<std::uint32_t>(written.size()));
    spans_.push_back(offset(value));
    spans_.push_back(offset(c) | (plain ? 0 : kRewritten));
    ++c;
  }
  const std::size_t length = static_cast<std::size_t>(c - tag);
  if (too_long()) return 0;
  // An attribute written twice is left to expat to refuse.
  if (attribute_count() > 1 && written_twice(tag)) return 0;
  remember(slot, tag, length, empty, shape, references_ - references_before);
  return hand_over(tag, length, shape);
}

std::size_t Skim::remembered_slot(const char* tag, std::uint32_t name_end) {
  // By the name's length, its first two characters and its last (the
  // name may be all the piece holds of the tag).
  const unsigned second = name_end > 2 ? static_cast<unsigned char>(tag[2]) : 0u;
  const std::uint32_t key = static_cast<unsigned char>(tag[1]) | second << 8 |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(tag[name_end - 1])) << 16 |
                            name_end << 24;
  return (key * 0x85EBCA6Bu) >> (32 - kRememberedBits);
}

void Skim::remember(RememberedTags& slot, const char* tag, std::size_t length, bool empty, const Shape& shape,
                    std::uint64_t references) {
  // Only a tag whose first value is taken as it stands is read again so;
  // a longer one than most is not kept. It takes the place of the one of
  // its slot used less lately.
  if (attribute_count() == 0 || (spans_[5] & kRewritten) != 0 || length > kLongestRemembered) return;
  Remembered& seen = slot.tags[slot.older];
  slot.older ^= 1;
  seen.tag.assign(tag, length);
  seen.value_begin = spans_[4];
  seen.value_end = spans_[5];
  seen.spans = spans_;
  seen.empty = empty;
  seen.shape = shape;
  seen.references = references;
}

std::size_t Skim::as_remembered(const Remembered& seen, const char* tag, const char* end) {
  const std::size_t before = seen.value_begin;
  if (before == 0 || more_ != 0 || static_cast<std::size_t>(end - tag) < before ||
      !same_bytes(tag, seen.tag.data(), before)) {
    return 0;
  }
  // The first value, plain as it was, up to the same quote; then the same
  // characters to the tag's end, that quote first.
  const char* const value_end = plain_value(tag + before, end, seen.tag[before - 1]);
  const std::size_t after = seen.tag.size() - seen.value_end;
  if (static_cast<std::size_t>(end - value_end) < after || !same_bytes(value_end, seen.tag.data() + seen.value_end, after)) {
    return 0;
  }
  const std::size_t length = static_cast<std::size_t>(value_end - tag) + after;
  if (length > kMaxToken) return 0;
  // What follows the first value moves with its end.
  const std::uint32_t moved = static_cast<std::uint32_t>(value_end - tag) - seen.value_end;
  const std::size_t spans = seen.spans.size();
  spans_.resize(spans);
  const std::uint32_t* const from = seen.spans.data();
  std::uint32_t* const to = spans_.data();
  for (std::size_t k = 0; k < 5; ++k) to[k] = from[k];
  for (std::size_t k = 5; k < spans; ++k) to[k] = from[k] + moved;
  references_ += seen.references;
  return length;
}

void Skim::remember_passed(std::string_view p, const PassedRun& run, std::size_t end) {
  if (end - run.at > kLongestRemembered) return;
  // In place of the one of the two of its start tag's slot used less lately.
  PassedBefore& slot = passed_before_[run.slot];
  RememberedRun& seen = slot.runs[slot.older];
  slot.older ^= 1;
  seen.bytes.assign(p.data() + run.at, end - run.at);
  seen.depth = run.depth;
  seen.attributes = passed_attributes_ - run.attributes;
  seen.references = references_ - run.references;
}

std::size_t Skim::as_passed_before(PassedBefore& slot, std::string_view p, std::size_t at) {
  for (std::size_t k = 0; k < 2; ++k) {
    const RememberedRun& seen = slot.runs[k];
    const std::size_t size = seen.bytes.size();
    if (size == 0 || seen.depth != depth_ || p.size() - at < size ||
        !same_bytes(p.data() + at, seen.bytes.data(), size)) {
      continue;
    }
    slot.older = k ^ 1;
    passed_attributes_ += seen.attributes;
    references_ += seen.references;
    return size;
  }
  return 0;
}

std::size_t Skim::hand_over(const char* tag, std::size_t length, const Shape& shape) {
  // The local name, as a tag passed on is read.
  const std::string_view qname(tag + 1, spans_[1] - 1);
  const std::size_t colon = shape.plain_names ? std::string_view::npos : qname.rfind(':');
  const std::string_view local = qname.substr(colon == std::string_view::npos ? 0 : colon + 1);
  plain_names_ = shape.plain_names;
  resolved_here_ = shape.plain_element && !shape.other_names;
  declares_default_ = resolved_here_ && shape.default_at != 0;
  passed_ = heeds_ && shape.plain_names && !heeds_(local);
  if (passed_) {
    passed_name_ = qname;
    return length;
  }
  // The tag copied once, each name and value ended in place.
  scratch_.assign(tag, length);
  attributes_.resize(spans_.size() / 2 + 1);
  for (std::size_t k = 0; k < spans_.size() / 2; ++k) {
    const std::uint32_t begin = spans_[2 * k];
    std::uint32_t stop = spans_[2 * k + 1];
    if (stop & kRewritten) {
      stop = begin + static_cast<std::uint32_t>(rewrite_value(scratch_.data() + begin, (stop & ~kRewritten) - begin));
    }
    scratch_[stop] = '\0';
    attributes_[k] = scratch_.data() + begin;
    if (declares_default_ && k == 2 * shape.default_at) default_declared_ = std::string_view(attributes_[k], stop - begin);
  }
  attributes_.back() = nullptr;
  local_.assign(local);
  return length;
}

Skim::Event Skim::next(std::string_view p, std::size_t& i, std::string& kept) {
  constexpr std::size_t kNone = std::string_view::npos;
  // What is kept from the piece runs from keep_from; kNone while it is left out.
  std::size_t keep_from = in_ == In::left_out_comment || in_ == In::left_out_instruction || in_ == In::left_out_cdata ||
                                  in_ == In::left_out_reference || in_ == In::open || in_ == In::own_end_tag
                              ? kNone
                              : i;
  const auto keep_until = [&](std::size_t end) {
    if (keep_from != kNone && end > keep_from) kept.append(p.data() + keep_from, end - keep_from);
    keep_from = kNone;
  };
  // Tags passed over one after another from chain_from up to chain_to, and
  // the elements opened among them, each remembered whole once it closes.
  std::size_t chain_from = kNone;
  std::size_t chain_to = kNone;
  std::size_t end_tag_at = kNone;  // where the own end tag read began, in this piece
  const auto chain = [&](std::size_t from, std::size_t to) {
    if (from != chain_to) chain_from = from;
    chain_to = to;
  };
  passed_runs_.clear();
  // A part in UTF-16, which expat tells by its first two bytes, is passed
  // on as it stands.
  for (std::size_t k = i; seen_ < 2 && k < p.size(); ++k, ++seen_) {
    const auto c = static_cast<unsigned char>(p[k]);
    if ((seen_ == 0 && (c == 0x00 || c == 0xFE || c == 0xFF)) || (seen_ == 1 && c == 0x00)) {
      if (in_ == In::open) kept += opener_;
      in_ = In::everything;
      utf16_ = true;
      keep_from = i;
    }
  }
  const auto begin_tag = [&](char c) {
    in_ = In::tag;
    closing_ = c == '/';
    in_name_ = !closing_;
    tag_last_ = 0;
    local_.clear();
    if (in_name_ && c != ':') local_ += c;
  };
  while (i < p.size()) {
    switch (in_) {
      case In::everything:
        if (keep_from == kNone) keep_from = i;
        i = p.size();
        break;
      case In::text: {
        const bool leaving_out = skimming() && reading_ == 0;
        if (leaving_out && (p[i] != '<' || more_ != 0)) {
          const std::size_t from = i;
          const bool valid = leave_out_text(p, i);
          if (i > from || !valid) {
            keep_until(from);
            keep_from = i;
          }
          if (!valid) return Event::refused;
          if (i == p.size()) break;
          run_ = 0;
        } else {
          const std::size_t from = i;
          while (i < p.size() && p[i] != '<' && p[i] != '&') ++i;
          // Text the handler reads before a tag is handed over here when
          // expat would hand it over as it stands: it holds none of it.
          if (i > from && i < p.size() && p[i] == '<' && skimming() && reading_ > 0 &&
              as_it_stands(p.substr(from, i - from))) {
            keep_until(from);
            end_what_expat_holds(kept);
            text_ = p.substr(from, i - from);
            return Event::text;
          }
          if (i > from) {
            after_markup_ = false;
            last_ = p[i - 1];
          }
          if (i == p.size()) break;
        }
        if (p[i] == '&' && leaving_out) {
          keep_until(i);
          reference_.assign(1, '&');
          in_ = In::left_out_reference;
          ++i;
          break;
        }
        if (p[i] == '&') {
          in_ = In::reference;
          after_markup_ = false;
          ++i;
          break;
        }
        if (i + 1 == p.size() || p[i + 1] == '!') {
          // Told apart once its next characters come.
          keep_until(i);
          opener_.assign(1, '<');
          in_ = In::open;
          ++i;
          break;
        }
        if (p[i + 1] == '/' && !open_.empty() && open_.back().own) {
          keep_until(i);
          end_what_expat_holds(kept);
          in_ = In::own_end_tag;
          end_at_ = 0;
          end_tag_at = i;
          i += 2;
          // Read on at once: most end tags follow text or a tag.
          goto own_end_tag;
        }
        if (skimming() && p[i + 1] != '/' && p[i + 1] != '?' && depth_ < static_cast<std::size_t>(kMaxDepth)) {
          bool empty = false;
          if (const std::size_t length = own_tag(p, i, empty)) {
            keep_until(i);
            end_what_expat_holds(kept);
            const std::size_t at = i;
            i += length;
            if (passed_ && kept.empty()) {
              // Passed over while nothing waits for expat: told later.
              passed_attributes_ += attribute_count();
              chain(at, i);
              if (!empty) {
                // An element passed over whole as one before it was, read
                // to its end at once.
                const std::size_t slot = remembered_slot(p.data() + at, spans_[1]);
                if (const std::size_t whole = as_passed_before(passed_before_[slot], p, at)) {
                  chain(i, at + whole);
                  i = at + whole;
                  run_ = 0;
                  last_ = '>';
                  after_markup_ = true;
                  keep_from = i;
                  break;
                }
                passed_runs_.push_back({at, slot, depth_, passed_attributes_, references_});
                opens(true);
                ++passed_depth_;
              }
              keep_from = i;
              break;
            }
            if (empty) return passed_ ? Event::passed_empty : Event::empty;
            opens(true);
            return passed_ ? Event::passed_start : Event::start;
          }
        }
        if (p[i + 1] == '?' && skimming()) {
          keep_until(i);
          if (std::size_t length = plain_instruction(p, i)) {
            left_out_markup_ends(kept);
            // Those that follow it at once are left out with it.
            do {
              i += length;
            } while (i + 1 < p.size() && p[i] == '<' && p[i + 1] == '?' && (length = plain_instruction(p, i)) != 0);
            keep_from = i;
            break;
          }
          instruction_.assign("<?");
          in_target_ = true;
          in_ = In::left_out_instruction;
        } else if (p[i + 1] == '?') {
          in_ = In::instruction;
          run_ = 0;
        } else {
          begin_tag(p[i + 1]);
        }
        i += 2;
        break;
      }
      case In::open: {
        // "<!--" opens a comment, "<![CDATA[" a CDATA section, another "<!"
        // a declaration; "<?" an instruction, anything else a tag.
        constexpr std::string_view kComment = "<!--";
        constexpr std::string_view kCdata = "<![CDATA[";
        opener_ += p[i++];
        if (opener_ == kComment && skimming()) {
          comment_length_ = opener_.size();
          in_ = In::left_out_comment;
          run_ = 0;
          more_ = 0;
          break;
        }
        if (opener_ == kCdata && skimming() && reading_ == 0) {
          in_ = In::left_out_cdata;
          run_ = 0;
          more_ = 0;
          break;
        }
        if (opener_.size() == 2 && opener_[1] == '?' && skimming()) {
          instruction_ = opener_;
          in_target_ = true;
          in_ = In::left_out_instruction;
          break;
        }
        if (opener_ == kComment) {
          in_ = In::comment;
          run_ = 0;
        } else if (opener_ == kCdata) {
          in_ = In::cdata;
          run_ = 0;
        } else if (opener_.size() == 2 && opener_[1] == '?') {
          in_ = In::instruction;
          run_ = 0;
        } else if (opener_.size() == 2 && opener_[1] == '/' && !open_.empty() && open_.back().own) {
          end_what_expat_holds(kept);
          in_ = In::own_end_tag;
          end_at_ = 0;
          end_tag_at = kNone;  // begun in the piece before
          break;
        } else if (opener_.size() == 2 && opener_[1] != '!') {
          begin_tag(opener_[1]);
        } else if (!kComment.starts_with(opener_) && !kCdata.starts_with(opener_)) {
          in_ = In::everything;
        } else {
          break;
        }
        kept += opener_;
        keep_from = i;
        break;
      }
      case In::tag:
        while (i < p.size()) {
          const char c = p[i++];
          if (c == '"' || c == '\'') {
            quote_ = c;
            in_ = In::quoted;
            in_name_ = false;
            break;
          }
          if (c == '>') {
            tag_ends();
            break;
          }
          if (in_name_) {
            if (blank(c) || c == '/') {
              in_name_ = false;
            } else if (c == ':') {
              local_.clear();
            } else if (local_.size() <= kMaxTextName) {
              local_ += c;
            }
          }
          tag_last_ = c;
        }
        break;
      case In::quoted: {
        const std::size_t close = std::min(p.find(quote_, i), p.size());
        i = close;
        if (close < p.size()) {
          ++i;
          in_ = In::tag;
          tag_last_ = quote_;
        }
        break;
      }
      case In::left_out_comment:
        if (!leave_out_comment(p, i, kept)) return Event::refused;
        if (in_ == In::text) keep_from = i;
        break;
      case In::left_out_instruction:
        if (!leave_out_instruction(p, i, kept)) return Event::refused;
        if (in_ != In::left_out_instruction) keep_from = i;
        break;
      case In::left_out_cdata:
        if (!leave_out_cdata(p, i)) return Event::refused;
        if (in_ == In::text) keep_from = i;
        break;
      case In::own_end_tag:
      own_end_tag: {
        // The end of an element whose start tag was read here: its name
        // must match, and only blanks may follow it.
        const char* name = names_.data() + open_.back().name_at;
        const std::size_t size = names_.size() - open_.back().name_at - 1;
        // Most stand whole in the piece, without blanks, their names a few
        // characters compared in place.
        bool ended = end_at_ == 0 && p.size() - i > size && p[i + size] == '>';
        for (std::size_t k = 0; ended && k < size; ++k) ended = p[i + k] == name[k];
        if (ended) i += size + 1;
        while (ended || i < p.size()) {
          if (!ended) {
            const char c = p[i++];
            if (end_at_ < size) {
              if (c != name[end_at_++]) return Event::refused;
              continue;
            }
            if (blank(c)) continue;
            if (c != '>') return Event::refused;
          }
          const bool passed = open_.back().passed;
          if (!passed) {
            scratch_.assign(name, size);
            attributes_.resize(2);
            attributes_[0] = scratch_.c_str();
            attributes_[1] = nullptr;
          }
          closes();
          in_ = In::text;
          run_ = 0;
          last_ = '>';
          after_markup_ = true;
          if (!passed) return Event::close;
          if (!kept.empty()) return Event::passed_close;
          // Passed over while nothing waits for expat: told later.
          --passed_depth_;
          if (end_tag_at != kNone) {
            chain(end_tag_at, i);
            if (!passed_runs_.empty() && passed_runs_.back().depth == depth_) {
              const PassedRun& run = passed_runs_.back();
              // Remembered when nothing but tags passed over came between.
              if (chain_from <= run.at) remember_passed(p, run, i);
              passed_runs_.pop_back();
            }
          }
          keep_from = i;
          break;
        }
        break;
      }
      case In::left_out_reference:
        leave_out_reference(p, i, kept);
        if (in_ != In::left_out_reference) keep_from = i;
        break;
      case In::comment:
      case In::cdata:
      case In::instruction: {
        // Kept as they stand, read to their end: "-->", "]]>", "?>".
        const char mark = in_ == In::comment ? '-' : in_ == In::cdata ? ']' : '?';
        const int marks = in_ == In::instruction ? 1 : 2;
        while (i < p.size()) {
          const char c = p[i++];
          if (c == mark) {
            ++run_;
          } else if (c == '>' && run_ >= marks) {
            in_ = In::text;
            run_ = 0;
            last_ = '>';
            after_markup_ = true;
            break;
          } else {
            run_ = 0;
          }
        }
        break;
      }
      case In::reference: {
        const std::size_t end = std::min(p.find(';', i), p.size());
        i = end;
        if (end < p.size()) {
          ++i;
          in_ = In::text;
          last_ = ';';
        }
        break;
      }
    }
  }
  keep_until(i);
  return Event::end;
}


bool Namespaces::declare(const XML_Char** attrs, int depth) {
  for (int i = 0; attrs[i]; i += 2) {
    const std::string_view name(attrs[i]);
    std::string_view prefix;
    if (!declared_prefix(name, prefix)) continue;
    std::size_t colon = 0;
    if (!well_formed(name, colon)) return false;
    const std::string_view value(attrs[i + 1]);
    if (prefix == kXmlPrefix) {
      if (value != kXmlNs) return false;
      continue;  // bound so already
    }
    if (prefix == kXmlnsPrefix || value == kXmlNs || value == kXmlnsNs) return false;
    if (prefix.empty()) {
      defaults_.push_back(bound(value));
    } else {
      if (value.empty()) return false;  // a prefix cannot be undeclared
      auto it = prefixes_.find(prefix);
      if (it == prefixes_.end()) it = prefixes_.emplace(std::string(prefix), std::vector<Bound>{}).first;
      it->second.push_back(bound(value));
    }
    declared_.emplace_back(depth, prefix);
  }
  return check_attributes(attrs);
}

bool Namespaces::declare_default(std::string_view uri, int depth) {
  if (uri == kXmlNs || uri == kXmlnsNs) return false;
  defaults_.push_back(bound(uri));
  declared_.emplace_back(depth, std::string());
  return true;
}

void Namespaces::undeclare(int depth) {
  while (!declared_.empty() && declared_.back().first == depth) {
    const std::string& prefix = declared_.back().second;
    if (prefix.empty()) {
      defaults_.pop_back();
    } else {
      const auto it = prefixes_.find(prefix);
      it->second.pop_back();
      if (it->second.empty()) prefixes_.erase(it);
    }
    declared_.pop_back();
  }
}

std::string_view Namespaces::uri(std::string_view prefix) const {
  if (prefix == kXmlPrefix) return kXmlNs;
  const auto it = prefixes_.find(prefix);
  return it == prefixes_.end() ? std::string_view{} : it->second.back().uri();
}

bool Namespaces::prefixed(const XML_Char* qname, Name& name) const {
  const std::string_view q(qname);
  std::size_t colon = 0;
  if (!well_formed(q, colon)) return false;
  name = {uri(q.substr(0, colon)), q.substr(colon + 1)};
  return !name.first.empty();
}

bool Namespaces::attribute(std::string_view qname, Name& name) const {
  std::size_t colon = 0;
  if (!well_formed(qname, colon)) return false;
  if (colon == std::string_view::npos) {
    name = {{}, qname};
    return true;
  }
  name = {uri(qname.substr(0, colon)), qname.substr(colon + 1)};
  return !name.first.empty();
}

bool Namespaces::check_attributes(const XML_Char** attrs) {
  qualified_.clear();
  for (int i = 0; attrs[i]; i += 2) {
    const std::string_view q(attrs[i]);
    std::string_view prefix;
    if (declared_prefix(q, prefix)) continue;
    Name name;
    if (!attribute(q, name)) return false;
    if (!name.first.empty()) qualified_.push_back(name);
  }
  // Expat has already refused the same name written twice; two prefixes
  // bound to one namespace make one name of two.
  if (qualified_.size() < 2) return true;
  std::sort(qualified_.begin(), qualified_.end());
  return std::adjacent_find(qualified_.begin(), qualified_.end()) == qualified_.end();
}

const XML_Char* Attributes::find(std::string_view ns, std::string_view local) const {
  for (int i = 0; raw_[i]; i += 2) {
    const std::string_view q(raw_[i]);
    std::string_view prefix;
    if (declared_prefix(q, prefix)) continue;
    Name name;
    if (ns_.attribute(q, name) && name.first == ns && name.second == local) return raw_[i + 1];
  }
  return nullptr;
}

std::string attr(const Attributes& attrs, std::string_view ns, std::string_view local) {
  const XML_Char* value = attrs.find(ns, local);
  return value ? std::string(value) : std::string();
}

}  // namespace platform::xml
