#pragma once
// A handler that records what it is handed of a part, read by expat alone
// or skimmed first: each element with its attributes, and the text inside
// a <t> or <v>, which the skimmed one says is all the text it reads.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/xml.h"

namespace platform::xml {

inline bool reads_t_or_v(std::string_view local) { return is(local, "t") || is(local, "v"); }

// Whether a handler that heeds some elements only heeds one of a local
// name: <t>, <v>, and <x> (as <r>, <c> and the others are passed over).
inline bool heeds_x(std::string_view local) { return is(local, "x"); }

// Text read is one entry, opening with a quote, however expat cuts it.
struct Events {
  std::vector<std::string> seen;
  std::string text_elsewhere;  // text handed over outside any <t> or <v>
  int reading = 0;
  // When set, only elements of names it heeds (and <t> and <v>) are seen.
  bool (*heeding)(std::string_view) = nullptr;
  bool heeded(Name n) const { return !heeding || heeding(n.second) || reads_t_or_v(n.second); }
  void on_start(Name n, const Attributes& a) {
    if (!heeded(n)) return;
    std::string e = "<" + std::string(n.first) + " " + std::string(n.second);
    a.each_plain([&](std::string_view name, const XML_Char* v) { e += " " + std::string(name) + "=" + v; });
    if (const XML_Char* id = a.find("q", "id")) e += std::string(" q:id=") + id;
    if (const XML_Char* space = a.find("http://www.w3.org/XML/1998/namespace", "space")) e += std::string(" xml:space=") + space;
    seen.push_back(e + ">");
    if (reads_t_or_v(n.second)) ++reading;
  }
  void on_end(Name n) {
    if (!heeded(n)) return;
    seen.push_back("</" + std::string(n.second) + ">");
    if (reads_t_or_v(n.second)) --reading;
  }
  void on_text(std::string_view s) {
    if (reading == 0) {
      text_elsewhere.append(s);
      return;
    }
    if (seen.empty() || seen.back().front() != '"') seen.emplace_back("\"");
    seen.back().append(s);
  }
};
struct SkimmedEvents : Events {
  static bool reads_text_in(std::string_view local) { return reads_t_or_v(local); }
};
// Skimmed, the tags of elements it does not heed passed over.
struct HeedingEvents : SkimmedEvents {
  HeedingEvents() { heeding = heeds_x; }
  static bool heeds(std::string_view local) { return heeds_x(local); }
};

// The part fed in pieces of `piece` bytes; whether it was read.
template <class H>
bool parse_in_pieces(std::string_view part, std::size_t piece, H& handler) {
  Parser<H> parser(handler);
  while (!part.empty()) {
    const std::size_t n = std::min(part.size(), piece);
    if (!parser.feed(part.substr(0, n), false)) return false;
    part.remove_prefix(n);
  }
  return parser.feed({}, true);
}

}  // namespace platform::xml
