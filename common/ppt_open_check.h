#pragma once
// Every program (common/). Not settings/ppt_open_check.h.
// Recognising the presentation programs and their slide shows from the
// outside: by process name, window class and window title. The add-in
// reports shows through the registry; in emergency mode (`handmode` 1) the
// clock follows the slide-show windows' titles instead.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/services.h"

namespace common {

struct AppClass {
  std::string_view key;         // application key, lower case
  std::string_view class_name;  // its top-level window class
};

inline constexpr std::array<AppClass, 14> AppClassTable = {{
    {"excel", "XLMain"},
    {"word", "OpusApp"},
    {"access", "OMain"},
    {"powerpoint95", "PP7FrameClass"},
    {"powerpoint97", "PP97FrameClass"},
    {"powerpoint03", "PP11FrameClass"},
    {"powerpoint07", "PP12FrameClass"},
    {"powerpoint10", "PPTFrameClass"},
    {"wpp", "QWidget"},
    {"screenopen", "screenClass"},
    {"wpsopen", "QWidget"},
    {"notepad", "NOTEPAD"},
    {"paintbrush", "pbParent"},
    {"wordpad", "WordPadClass"},
}};

// Texts whose presence in a window title marks a running slide show, in the
// order they are tested. presentation_name() tests the fourth with its
// separator; end_slideshow() tests the first four only.
inline constexpr std::array<std::string_view, 5> SlideShowTitles = {
    "PowerPoint 幻灯片放映", "PowerPoint Slide Show", "WPS演示 幻灯片放映",
    "Kingsoft Presentation Slide Show", "WPS Presentation Slide Show"};

// Texts removed from window titles to leave the document name.
inline constexpr struct {
  std::array<std::string_view, 10> slide_show;
  std::array<std::string_view, 16> editing;
} TitleDecorations = {
    {"Microsoft PowerPoint - [PowerPoint 幻灯片放映 - ", "PowerPoint 幻灯片放映 - ", "PowerPoint Slide Show - ",
     "WPS演示 幻灯片放映 - ", "Kingsoft Presentation Slide Show - ", "WPS Presentation Slide Show - ",
     " [兼容模式]", " [Compatibility Mode]", " [只读]", " [Read-Only]"},
    {"(产品激活失败)", " (Product Activation Failed)", " Preview", "Microsoft PowerPoint - ",
     " - Microsoft PowerPoint", " - PowerPoint", "* - WPS 演示", " - WPS 演示", " - WPS 2019", "* [兼容模式]",
     "[Compatibility Mode]", "[兼容模式]", "[只读]", "[Read-Only]", "(只读)", "(Read-only)"},
};

inline constexpr std::string_view kWppProcess = "wpp.exe";
inline constexpr std::string_view kWpsProcess = "wps.exe";
// A WPS editing window carries this in its title.
inline constexpr std::string_view kWpsEditingMark = "WPS 2019";

// A running process with exactly this name (letter case counts).
bool is_process_running(platform::Services& s, std::string_view exe_name);

// A top-level window of the application key's class (key compared in lower
// case), or, for a text that is no key, with exactly that title. Only looks:
// a found window is brought to the front only when `activate` is set.
bool find_app_window(platform::Services& s, std::string_view app, bool activate);

// Whether a presentation program is open (emergency mode: whether a slide
// show runs).
bool is_presentation_open(platform::Services& s);

// The emergency-mode switch in effect: `handmode`, forced to 0 while the
// add-in is connected (`dllname` above 10). 0 when nothing can be read.
std::int16_t read_handmode(platform::Services& s);

// 1 when some window's title marks a slide show, else 0.
std::int16_t is_slideshow_open(platform::Services& s);

// The running presentation's name: `handname` as the add-in wrote it, or the
// name in the first slide-show window's title; empty when there is none.
std::string presentation_name(platform::Services& s);

// The document names of the open WPS editing windows, each once, in window
// order.
std::vector<std::string> wps_document_names(platform::Services& s);

// Ends the slide shows: an Esc to each slide-show window itself, never to
// whatever has the focus. A window that cannot be addressed is skipped.
void end_slideshow(platform::Services& s);

}  // namespace common
