/*
 * Chooses the font names a face can be set to and translates between the shown and the stored name
 * of the seven-segment font. The registry overload passes its availability test and its families
 * to the general one, which tries the product's list first and turns to the system's families as
 * soon as one product font fails.
 */
#include "platform/forms/font_list.h"

#include "platform/forms/fonts.h"

namespace platform::forms {

const std::vector<std::string>& product_font_names() {
  static const std::vector<std::string> kNames = {"Arial Black", "Trebuchet MS", "Arial",   "新宋体",
                                                  "微软雅黑",    "华文楷体",     "黑体",    std::string(kLcdFontEntry)};
  return kNames;
}

std::vector<std::string> face_font_list(const std::function<bool(std::string_view)>& available,
                                        const std::vector<std::string>& system_families) {
  bool all_drawable = true;
  for (const std::string& name : product_font_names()) {
    // The shown LCD entry is a label, so availability is asked for its stored name.
    if (!available(stored_font_of(name))) {
      all_drawable = false;
      break;
    }
  }
  std::vector<std::string> list;
  if (all_drawable) {
    list = product_font_names();
  } else {
    for (const std::string& family : system_families) {
      if (family.find('@') == std::string::npos) list.push_back(family);
    }
  }
  bool has_fallback = false;
  for (const std::string& entry : list) has_fallback = has_fallback || entry == kFallbackFaceFont;
  // Matters for the system list alone: the product list already holds this name and stays at eight
  // entries.
  if (!has_fallback) list.emplace_back(kFallbackFaceFont);
  return list;
}

std::vector<std::string> face_font_list(const FontRegistry& fonts) {
  return face_font_list([&fonts](std::string_view name) { return fonts.is_available(name); }, fonts.families());
}

std::string font_entry_of(std::string_view stored_name) {
  return std::string(stored_name == kLcdFontName ? kLcdFontEntry : stored_name);
}

std::string stored_font_of(std::string_view entry) {
  return std::string(entry == kLcdFontEntry ? kLcdFontName : entry);
}

}  // namespace platform::forms
