#include "platform/xml/xml.h"

namespace platform::xml {

Name split_name(const XML_Char* qname) {
  const std::string_view full(qname);
  const auto bar = full.rfind(kSep);
  if (bar == std::string_view::npos) return {{}, full};
  return {full.substr(0, bar), full.substr(bar + 1)};
}

std::string attr(const XML_Char** attrs, std::string_view ns, std::string_view local) {
  for (int i = 0; attrs[i]; i += 2) {
    const auto [a_ns, a_local] = split_name(attrs[i]);
    if (a_ns == ns && a_local == local) return attrs[i + 1];
  }
  return {};
}

}  // namespace platform::xml
