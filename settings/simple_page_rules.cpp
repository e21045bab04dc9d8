#include "settings/simple_page_rules.h"

#include <cmath>
#include <cstdlib>

#include "platform/convert/convert.h"
#include "settings/Modcomdlg.h"
#include "settings/fun_ml.h"

namespace settings {

namespace forms = platform::forms;
namespace convert = platform::convert;

namespace {

// Byte offset of character n (1-based) and its length, or nothing.
std::optional<std::pair<std::size_t, std::size_t>> char_span(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t k = 1; pos < text.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (pos + len > text.size()) len = text.size() - pos;
    if (k == n) return std::make_pair(pos, len);
    pos += len;
  }
  return std::nullopt;
}

}  // namespace

std::string char_at(std::string_view text, std::size_t n) {
  const auto span = char_span(text, n);
  return span ? std::string(text.substr(span->first, span->second)) : std::string();
}

std::optional<int> flag_of_char(std::string_view text, std::size_t n) {
  const std::string c = char_at(text, n);
  if (c.size() != 1 || c[0] < '0' || c[0] > '9') return std::nullopt;
  return c[0] == '0' ? 0 : 1;
}

std::optional<std::int32_t> whole_leading_number(std::string_view text) {
  return convert::to_int32(convert::leading_number(text));
}

std::optional<double> number_of_whole_text(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  const auto last = text.find_last_not_of(" \t");
  const std::string body(text.substr(first, last - first + 1));
  char* end = nullptr;
  const double v = std::strtod(body.c_str(), &end);
  // strtod also reads "inf", "nan" and hexadecimal numbers, which are no
  // numbers a box holds.
  if (end != body.c_str() + body.size() || !std::isfinite(v)) return std::nullopt;
  if (body.find_first_of("xXnNiI") != std::string::npos) return std::nullopt;
  return v;
}

std::optional<forms::Color> colour_number(std::string_view text) {
  return whole_leading_number(text);
}

std::vector<std::string> split_text(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto cut = text.find(separator, start);
    parts.emplace_back(text.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  return parts;
}

void place_focus_frame(forms::Control& shape, const forms::Control& control) {
  shape.move(control.left() - 15, control.top() - 15, control.width() + 30, control.height() + 30);
}

const std::vector<std::string>& face_font_names() {
  static const std::vector<std::string> names = {"Arial Black", "Trebuchet MS", "Arial", "新宋体",
                                                 "微软雅黑",    "华文楷体",     "黑体",  "LCD数码"};
  return names;
}

const std::vector<std::string>& color_names() {
  static const std::vector<std::string> names = {"黑色", "红色", "白色", "黄色", "粉色",
                                                 "深蓝", "浅蓝", "天蓝", "深绿", "浅绿"};
  return names;
}

void add_font_list(platform::Services& s, forms::ComboBox& list) {
  const auto& fonts = s.toolkit().fonts();
  bool all_drawable = true;
  for (const std::string& name : face_font_names()) {
    if (!fonts.is_available(name == "LCD数码" ? "DS-Digital" : name)) all_drawable = false;
  }
  if (all_drawable) {
    for (const std::string& name : face_font_names()) list.add_item(name);
  } else {
    for (const std::string& family : fonts.families()) {
      if (family.find('@') == std::string::npos) list.add_item(family);
    }
  }
  for (int i = 0; i < list.list_count(); ++i) {
    if (list.list(i) == "Trebuchet MS") return;
  }
  list.add_item("Trebuchet MS");
}

void digits_only(int& key_ascii) {
  if (key_ascii == 13 || key_ascii == 8) return;
  if (key_ascii < '0' || key_ascii > '9') key_ascii = 0;
}

Pick pick_into_folder(platform::Services& s, std::string_view sub, std::string_view filter,
                      std::string_view start_folder) {
  const std::string chosen = file_dialog(s, false, "导入文件名称", filter, "", "", start_folder);
  if (chosen.empty()) return {PickOutcome::cancelled, {}};
  const std::string name = file_name_of(chosen);
  // A file whose whole name is "lnk" is passed over without a word.
  if (name == "lnk") return {PickOutcome::refused, {}};
  const auto folder = s.install_file(sub);
  const auto target = s.data_file(sub, name);
  if (!target) return {PickOutcome::failed, {}};
  auto& files = s.files();
  if (!files.is_folder(folder) && !files.make_folders(folder)) return {PickOutcome::failed, {}};
  if (!files.is_file(*target)) {
    const auto bytes = files.read_file(chosen);
    if (!bytes || !files.write_file(*target, *bytes)) return {PickOutcome::failed, {}};
  }
  return {PickOutcome::placed, name};
}

void open_help_topic(platform::Services& s, std::string_view topic) {
  const auto file = s.install_file("Zorvia.chm") / std::string(topic);
  if (!s.files().is_file(file) || !s.launcher().open_with_desktop(file.string())) {
    s.toolkit().message_boxes().show("无法打开帮助文件！", forms::kOkOnly, "Zorvia");
  }
}

void timed_message(platform::Services& s, const std::string& text, int ms) {
  s.toolkit().message_boxes().timed_message(text, "Zorvia", ms);
}

}  // namespace settings
