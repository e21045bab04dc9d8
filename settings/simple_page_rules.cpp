/*
 * Supplies list contents, namely a fixed set of colour names and the face fonts of the toolkit,
 * and reads the number at the start of a text as a 32-bit integer.
 */
#include "settings/simple_page_rules.h"

#include "platform/convert/convert.h"
#include "platform/forms/font_list.h"

namespace settings {

const std::vector<std::string>& color_names() {
  // The position is the palette index, so reordering would change what an index means.
  static const std::vector<std::string> names = {"黑色", "红色", "白色", "黄色", "粉色",
                                                 "深蓝", "浅蓝", "天蓝", "深绿", "浅绿"};
  return names;
}

void add_face_fonts(platform::Services& s, platform::forms::ComboBox& list) {
  for (const std::string& name : platform::forms::face_font_list(s.toolkit().fonts())) list.add_item(name);
}

std::optional<std::int32_t> whole_leading_number(std::string_view text) {
  return platform::convert::to_int32(platform::convert::leading_number(text));
}

}  // namespace settings
