/*
 * Reads a ribbon description with expat and keeps its tabs, groups and buttons. The start handler
 * adds each recognised element to the newest tab or group, and a stack of open element names tells
 * it the parent. Elements it does not recognise are passed over but still stacked, so that starts
 * and ends balance. Empty input gives an empty description, while malformed XML or a wrong root
 * gives a message.
 */
#include "platform/office/custom_ui.h"

#include <expat.h>

#include <cstring>

namespace platform::office {

namespace {

// Element names arrive as "namespace|local" (namespace processing on).
constexpr char kSeparator = '|';

// Reaches both handlers through expat's user data pointer. foreign is decided at the root and then
// holds for the whole document.
struct Reader {
  CustomUi ui;
  std::string error;
  std::vector<std::string> stack;  // local names of the open elements
  bool foreign = false;
};

// The array alternates names and values and ends with a null. A missing attribute reads the same
// as an empty one.
std::string attribute(const XML_Char** attrs, std::string_view name) {
  for (int i = 0; attrs[i]; i += 2) {
    if (name == attrs[i]) return attrs[i + 1];
  }
  return {};
}

void XMLCALL on_start(void* data, const XML_Char* qname, const XML_Char** attrs) {
  auto& r = *static_cast<Reader*>(data);
  std::string_view full(qname);
  // Splits at the last separator: "urn:a|tab" gives "urn:a" and "tab". A name without a namespace
  // arrives without a separator and is taken whole.
  const auto bar = full.rfind(kSeparator);
  const std::string_view ns = bar == std::string_view::npos ? std::string_view{} : full.substr(0, bar);
  const std::string local(bar == std::string_view::npos ? full : full.substr(bar + 1));
  if (r.stack.empty()) {
    if (local != "customUI" || ns != kCustomUiNamespace) {
      r.foreign = true;
      r.error = "the description is not a custom UI of the namespace " + std::string(kCustomUiNamespace) +
                " (its root is <" + local + ">" + (ns.empty() ? "" : " in " + std::string(ns)) + ")";
    }
  }
  // Taken before the push, or the element would be its own parent.
  const std::string parent = r.stack.empty() ? "" : r.stack.back();
  r.stack.push_back(local);
  if (r.foreign || ns != kCustomUiNamespace) return;
  // The parent test sees only names, and a parent may itself have been passed over, such as a tab
  // outside tabs. The empty() checks below keep back() from being called on an empty list then.
  if (local == "tab" && parent == "tabs") {
    r.ui.tabs.push_back({attribute(attrs, "id"), attribute(attrs, "idMso"), attribute(attrs, "label"), {}});
  } else if (local == "group" && parent == "tab" && !r.ui.tabs.empty()) {
    r.ui.tabs.back().groups.push_back({attribute(attrs, "id"), attribute(attrs, "label"), {}});
  } else if (local == "button" && parent == "group" && !r.ui.tabs.empty() && !r.ui.tabs.back().groups.empty()) {
    r.ui.tabs.back().groups.back().buttons.push_back(
        {attribute(attrs, "id"), attribute(attrs, "label"), attribute(attrs, "size"), attribute(attrs, "imageMso"),
         attribute(attrs, "getImage"), attribute(attrs, "onAction"), attribute(attrs, "tag")});
  }
}

void XMLCALL on_end(void* data, const XML_Char*) {
  auto& r = *static_cast<Reader*>(data);
  if (!r.stack.empty()) r.stack.pop_back();
}

}  // namespace

CustomUiResult parse_custom_ui(std::string_view xml) {
  if (xml.empty()) return {CustomUi{}, {}};
  XML_Parser parser = XML_ParserCreateNS("UTF-8", kSeparator);
  if (!parser) return {std::nullopt, "out of memory"};
  Reader reader;
  XML_SetUserData(parser, &reader);
  XML_SetElementHandler(parser, on_start, on_end);
  const auto status = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE);
  // Filled in before the parser is freed, since the line number and error code come from it.
  CustomUiResult result;
  if (status != XML_STATUS_OK) {
    result.error = std::string("the description is not well-formed XML (line ") +
                   std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                   XML_ErrorString(XML_GetErrorCode(parser)) + ")";
  } else if (reader.foreign) {
    result.error = reader.error;
  } else {
    result.ui = std::move(reader.ui);
  }
  XML_ParserFree(parser);
  return result;
}

}  // namespace platform::office
