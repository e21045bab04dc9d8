#pragma once
// Reading an add-in's custom UI description (the ribbon XML) into the tabs,
// groups and buttons the host shows. Only the 2006/01 custom UI namespace is
// understood; a description in any other, or one that is not well-formed
// XML, gives an error and no ribbon.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::office {

inline constexpr std::string_view kCustomUiNamespace = "http://schemas.microsoft.com/office/2006/01/customui";

struct RibbonButton {
  std::string id;
  std::string label;
  std::string size;       // "large" or "normal"
  std::string image_mso;  // a built-in picture's name
  std::string get_image;  // callback for the picture
  std::string on_action;  // callback for the click
  std::string tag;
};

struct RibbonGroup {
  std::string id;
  std::string label;
  std::vector<RibbonButton> buttons;
};

struct RibbonTab {
  std::string id;
  std::string id_mso;  // one of the host's own tabs ("TabSlideShow")
  std::string label;
  std::vector<RibbonGroup> groups;
};

struct CustomUi {
  std::vector<RibbonTab> tabs;
};

struct CustomUiResult {
  std::optional<CustomUi> ui;  // nothing on an error
  std::string error;
};

// An empty text is an empty description (no tabs), not an error.
CustomUiResult parse_custom_ui(std::string_view xml);

}  // namespace platform::office
