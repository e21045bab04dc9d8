#include "common/ppt_open_check.h"

#include <algorithm>
#include <set>

#include "common/fun_ml.h"
#include "common/zhucebiao.h"

namespace common {

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Top-level windows in Z order, the untitled ones left out.
std::vector<platform::desktop::WindowInfo> titled_windows(platform::Services& s) {
  auto all = s.desktop().windows();
  std::erase_if(all, [](const auto& w) { return w.title.empty(); });
  return all;
}

}  // namespace

bool is_process_running(platform::Services& s, std::string_view exe_name) {
  const auto names = s.processes().running_process_names();
  return std::find(names.begin(), names.end(), exe_name) != names.end();
}

bool find_app_window(platform::Services& s, std::string_view app, bool activate) {
  // Nothing is sent to the other program: a minimised window is shown
  // normally and brought to the front by the desktop, as its user would.
  const std::string key = ascii_lower(app);
  const auto row = std::find_if(AppClassTable.begin(), AppClassTable.end(),
                                [&](const AppClass& a) { return a.key == key; });
  auto& desktop = s.desktop();
  const auto window = row != AppClassTable.end() ? desktop.find_by_class(row->class_name)
                                                 : desktop.find_by_title(app);
  if (!window) return false;
  // Bringing the window forward is a courtesy: the program is open either way.
  if (window->minimised) (void)desktop.restore(window->id);
  if (activate) (void)desktop.activate(window->id);
  return true;
}

bool is_presentation_open(platform::Services& s) {
  switch (read_handmode(s)) {
    case 0: {
      // One list of the desktop's windows serves the three PowerPoint
      // classes: a list asks the X server about every window, which a busy
      // machine answers slowly.
      auto& desktop = s.desktop();
      const auto windows = desktop.windows();
      for (std::string_view key : {"powerpoint03", "powerpoint07", "powerpoint10"}) {
        const auto row = std::find_if(AppClassTable.begin(), AppClassTable.end(),
                                      [&](const AppClass& a) { return a.key == key; });
        const auto window = std::find_if(windows.begin(), windows.end(),
                                         [&](const auto& w) { return w.class_name == row->class_name; });
        if (window == windows.end()) continue;
        // As find_app_window does: a minimised window is shown normally.
        if (window->minimised) (void)desktop.restore(window->id);
        return true;
      }
      if (find_app_window(s, "wpp", false)) {
        if (is_process_running(s, kWppProcess)) return true;
        const bool has_documents = !wps_document_names(s).empty();
        const bool wps_runs = is_process_running(s, kWpsProcess);
        return has_documents && wps_runs;
      }
      return false;
    }
    case 1:
      return is_slideshow_open(s) == 1;
    default:
      return false;
  }
}

std::int16_t read_handmode(platform::Services& s) {
  std::int16_t handmode = 0;
  std::int16_t dllname = 0;
  if (!regfallback(s, [&](RegOps& ops) {
        ops.read_int16(kVelmora, "handmode", handmode);
        ops.read_int16(kVelmora, "dllname", dllname);
      })) {
    return 0;
  }
  // The add-in writes "32" while it is connected and reports the shows itself.
  if (handmode == 1 && dllname > 10) handmode = 0;
  return handmode;
}

std::int16_t is_slideshow_open(platform::Services& s) {
  for (const auto& w : titled_windows(s)) {
    for (auto mark : SlideShowTitles) {
      if (contains(w.title, mark)) return 1;
    }
  }
  return 0;
}

std::string presentation_name(platform::Services& s) {
  std::string handname;
  std::string dllname;
  regfallback(s, [&](RegOps& ops) {
    ops.read_text(kVelmora, "handname", handname);
    ops.read_text(kVelmora, "dllname", dllname);
  });
  const std::size_t length = text_length(handname);
  if (length > 3) return handname;
  // The add-in writes "1" while no show runs.
  if (length == 1 && !dllname.empty()) return {};
  constexpr std::array<std::string_view, 5> kMarks = {SlideShowTitles[0], SlideShowTitles[1], SlideShowTitles[2],
                                                      "Kingsoft Presentation Slide Show - ", SlideShowTitles[4]};
  for (const auto& w : titled_windows(s)) {
    for (auto mark : kMarks) {
      if (contains(w.title, mark)) return show_title_to_name(w.title);
    }
  }
  return {};
}

std::vector<std::string> wps_document_names(platform::Services& s) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const auto& w : titled_windows(s)) {
    if (!contains(w.title, kWpsEditingMark) || contains(w.title, "\\")) continue;
    std::string name = edit_title_to_name(w.title);
    if (text_length(name) > 2 && seen.insert(name).second) names.push_back(std::move(name));
  }
  return names;
}

void end_slideshow(platform::Services& s) {
  auto& desktop = s.desktop();
  std::set<platform::desktop::WindowId> unreachable;
  // Several passes, so a show that missed a press still ends.
  for (int pass = 0; pass < 5; ++pass) {
    for (const auto& w : titled_windows(s)) {
      for (std::size_t i = 0; i < 4; ++i) {
        if (!contains(w.title, SlideShowTitles[i]) || unreachable.contains(w.id)) continue;
        if (desktop.send_escape(w.id) != platform::desktop::Status::ok) unreachable.insert(w.id);
      }
    }
  }
}

}  // namespace common
