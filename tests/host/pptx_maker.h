#pragma once
// Builds small .pptx packages for the host's tests and benchmarks: one slide
// per title, each with a title placeholder (and a body text that is no title).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zorvia_test {

// slide_attribute_bytes: when not 0, each slide's root element carries an
// attribute of that many bytes; slide_prolog_bytes: when not 0, that many
// "0" characters stand between each slide's XML declaration and its root.
std::string make_pptx(const std::vector<std::string>& titles, std::size_t slide_attribute_bytes = 0,
                      std::size_t slide_prolog_bytes = 0);

// The bytes of a package with these parts (name, content), for odd packages.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& parts);

// A package with one more part, stored: `size` bytes of `fill`. Laid out
// as the bytes before that part's data, the run of it, and the bytes after,
// so a package far larger than memory can be written or read in pieces.
struct PackageWithRun {
  std::string head;
  std::uint64_t run = 0;
  char fill = 0;
  std::string tail;
};
PackageWithRun with_stored_run(const std::string& zip, const std::string& name, std::uint64_t size, char fill);

}  // namespace zorvia_test
