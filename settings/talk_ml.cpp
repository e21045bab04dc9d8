/*
 * Reads registry values as trimmed text and answers the document type test from the same read, so
 * an empty value counts the same as a missing one.
 */
#include "settings/talk_ml.h"

#include "common/zhucebiao.h"
#include "settings/fun_ml.h"

namespace settings {

std::string reg_read_string(platform::Services& s, platform::registry::Root root, std::string_view subkey,
                            std::string_view name) {
  std::string text = common::value_text(common::reg_read(s.registry(), root, subkey, name));
  return trim_line_end(text);
}

bool progid_exists(platform::Services& s, std::string_view subkey, std::string_view name) {
  // Answered before any read; a named value under this key is still looked up.
  if (subkey == "Excel.Sheet\\CurVer" && name.empty()) return true;
  return !reg_read_string(s, platform::registry::kClassesRoot, subkey, name).empty();
}

}  // namespace settings
