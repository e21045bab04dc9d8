// zorvia-reg's command line on any arguments (NUL-separated in the input):
// parsing succeeds or throws Failure, and REG_DWORD data is taken exactly
// when it is a number of the documented forms.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zorvia_reg_args.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Needs a character that is_hex accepts. Digits sort before letters in ASCII, and setting bit 0x20
// lowers the case, so 'F' becomes 'f' and gives 15.
int hex_value(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// The documented forms, read digit by digit.
std::optional<std::int32_t> expected_dword(std::string_view text) {
  // A bare "0x" is too short for this branch and is refused below as a decimal, at its 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    const std::string_view digits = text.substr(2);
    // Leading zeros count towards the eight digits, so "0x000000001" is refused although its value
    // is small.
    if (digits.size() > 8) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : digits) {
      if (!is_hex(c)) return std::nullopt;
      v = v << 4 | static_cast<std::uint32_t>(hex_value(c));
    }
    return static_cast<std::int32_t>(v);
  }
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view digits = text.substr(negative ? 1 : 0);
  if (digits.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    // Checking after each digit keeps v small enough that the next multiplication cannot overflow,
    // however long the text is.
    if (v > 4294967295LL) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < -2147483648LL) return std::nullopt;
  // Decimals from -2147483648 to 4294967295 pass, and the upper half wraps: "4294967295" and "-1"
  // both give -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  // The bound is inclusive, so empty input gives one empty argument and a trailing NUL gives an
  // empty last one.
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    args.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }

  try {
    const zorvia_reg::Options o = zorvia_reg::parse(args);
    require(o.command == "query" || o.command == "add" || o.command == "delete" || o.command == "export");
    if (o.command != "add") require(!o.type && !o.data);
    if (o.data) (void)zorvia_reg::parse_dword(*o.data);
  } catch (const zorvia_reg::Failure& f) {
    require(!f.message.empty());
  }
  // Each argument is compared, whether or not parse accepted the command line. This stands outside
  // the try, so a Failure thrown here would end the run.
  for (const std::string& arg : args) require(zorvia_reg::parse_dword(arg) == expected_dword(arg));
  return 0;
}
