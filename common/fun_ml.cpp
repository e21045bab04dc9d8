#include "common/fun_ml.h"

namespace common {

std::string trim_line_end(std::string& text) {
  const auto cut = text.find_first_of(std::string_view("\r\n\0", 3));
  if (cut != std::string::npos) text.erase(cut);
  return text;
}

}  // namespace common
