#pragma once
// Reading the XML parts of zip packages (.pptx, .xlsx) with expat: element
// names split into namespace and local name, attributes by namespace and
// name, and a whole part run through a handler object.

#include <expat.h>

#include <algorithm>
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

// Parses one part with the handler H (on_start(Name, attrs), on_end(Name),
// on_text(text)); false when it is not well-formed.
template <class H>
bool parse(std::string_view text, H& handler) {
  XML_Parser p = XML_ParserCreateNS("UTF-8", kSep);
  if (!p) return false;
  XML_SetUserData(p, &handler);
  XML_SetElementHandler(
      p, [](void* d, const XML_Char* n, const XML_Char** a) { static_cast<H*>(d)->on_start(split_name(n), a); },
      [](void* d, const XML_Char* n) { static_cast<H*>(d)->on_end(split_name(n)); });
  XML_SetCharacterDataHandler(p, [](void* d, const XML_Char* s, int len) {
    static_cast<H*>(d)->on_text(std::string_view(s, static_cast<std::size_t>(len)));
  });
  bool ok = true;
  // Fed in int-sized steps.
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(text.size() - at, 1 << 30);
    ok = XML_Parse(p, text.data() + at, static_cast<int>(n), at + n == text.size()) == XML_STATUS_OK;
    at += n;
  } while (ok && at < text.size());
  XML_ParserFree(p);
  return ok;
}

}  // namespace platform::xml
