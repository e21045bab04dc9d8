/*
 * Supplies the small shared pieces of the object model: name comparison, the index error, and the
 * table of running applications keyed by ProgID.
 */
#include "platform/office/office.h"

#include <algorithm>
#include <cctype>

namespace platform::office {

bool same_name(std::string_view a, std::string_view b) {
  // The four-iterator form also compares lengths, so a name never matches a longer one that starts
  // with it.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

void throw_beyond(int index, int count) {
  throw Error("index " + std::to_string(index) + " is beyond the " + std::to_string(count) + " items");
}

std::string_view application_progid(HostPath path) {
  switch (path) {
    case HostPath::powerpoint: return "PowerPoint.Application";
    case HostPath::wps9: return "Kwpp.Application";
    case HostPath::wps8: return "WPP.Application";
  }
  return {};
}

void RunningObjects::add(std::string_view progid, Application& application) {
  // An earlier entry under the same name is replaced, so find has one candidate per ProgID. The
  // table does not own the applications.
  remove(progid);
  entries_.emplace_back(std::string(progid), &application);
}

void RunningObjects::remove(std::string_view progid) {
  std::erase_if(entries_, [&](const auto& e) { return same_name(e.first, progid); });
}

Application* RunningObjects::find(std::string_view progid) const {
  for (const auto& e : entries_) {
    if (same_name(e.first, progid)) return e.second;
  }
  return nullptr;
}

}  // namespace platform::office
