#include "platform/xml/xml.h"

#include <algorithm>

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
