#pragma once
// Builds small .pptx packages for the host's tests and benchmarks: one slide
// per title, each with a title placeholder (and a body text that is no title).

#include <string>
#include <vector>

namespace zorvia_test {

std::string make_pptx(const std::vector<std::string>& titles);

// The bytes of a package with these parts (name, content), for odd packages.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& parts);

}  // namespace zorvia_test
