#pragma once
// What the preset library and the per-slide editor share: their messages
// for a missing or failing database, and the cutting of typed lists.

#include <string>
#include <string_view>
#include <vector>

namespace settings {

inline constexpr const char* kMissingDatabase = "testData.db文件不存在，请保存程序的完整性";
inline constexpr const char* kRestricted = "受限制或操作系统是精简版本，不支持本功能";

// The parts of a text between the separators; an empty part counts too
// ("a--b" cut at "-" gives "a", "", "b").
inline std::vector<std::string> split_at(std::string_view text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(sep, start);
    out.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

}  // namespace settings
