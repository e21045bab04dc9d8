#pragma once
// The bytes of a file, read whole; empty when it cannot be read. One read
// of the stream's buffer: tests compare files after every step of long
// walks, where reading them a character at a time cost most of their time.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zorvia::test {

inline std::string file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

}  // namespace zorvia::test
