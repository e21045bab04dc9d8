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

// Text read is one entry, opening with a quote, however expat cuts it.
struct Events {
  std::vector<std::string> seen;
  std::string text_elsewhere;  // text handed over outside any <t> or <v>
  int reading = 0;
  void on_start(Name n, const Attributes& a) {
    std::string e = "<" + std::string(n.first) + " " + std::string(n.second);
    a.each_plain([&](std::string_view name, const XML_Char* v) { e += " " + std::string(name) + "=" + v; });
    if (const XML_Char* id = a.find("q", "id")) e += std::string(" q:id=") + id;
    seen.push_back(e + ">");
    if (reads_t_or_v(n.second)) ++reading;
  }
  void on_end(Name n) {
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
