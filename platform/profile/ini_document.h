#pragma once
// An INI file held in memory line by line, as the profile engine edits it.
// Lines that are not touched keep their exact bytes (encoding, line end,
// blanks, comments, lines that are neither a section nor a key), so a write
// changes nothing but the line it means.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile/profile.h"

namespace platform::profile::detail {

enum class Encoding { utf8, gb18030 };

// What one line of decoded text is: blank, a comment (";" first), a section
// header ("[" first and a "]" after it; a "[" without one makes no header),
// a key line (holds "="), or anything else. name and value (views into the
// text) are trimmed: the header's name up to the first "]", or the key's
// name and the text after the first "=".
struct LineShape {
  enum class Kind { blank, comment, header, key, other };
  Kind kind = Kind::other;
  std::string_view name;
  std::string_view value;
};
LineShape line_shape(std::string_view text);

// A value as the callers read it: it is a C string to them, so it ends at a
// NUL, and loses the blanks around it.
std::string_view value_text(std::string_view value);

class IniDocument {
 public:
  // Never fails: any bytes make a document.
  static IniDocument parse(std::string_view bytes);

  std::string bytes() const;
  Encoding encoding() const { return encoding_; }

  // The bytes to write back after a change, such that parsing them reads
  // every value as this document does: a GB18030 document whose bytes would
  // now pass for UTF-8 is first re-encoded in UTF-8.
  std::string bytes_to_store();

  // Re-encodes every line of a GB18030 document in UTF-8; each line reads
  // back as it read before.
  void convert_to_utf8();

  // The names of all sections, in file order, duplicates included.
  std::vector<std::string> sections() const;

  // The value of key in the first section named section: the text after the
  // first "=", cut at a NUL, blanks around it removed. nullopt when the
  // section or key is missing.
  std::optional<std::string> find(std::string_view section, std::string_view key) const;

  // The key lines of the first section named section, in file order.
  std::vector<Entry> entries(std::string_view section) const;

  // Each returns whether the document changed. set fails (nullopt) when the
  // new line cannot be encoded in the file's encoding.
  std::optional<bool> set(std::string_view section, std::string_view key, std::string_view value);
  bool remove_key(std::string_view section, std::string_view key);
  bool remove_section(std::string_view section);

 private:
  using Kind = LineShape::Kind;
  struct Line {
    std::string raw;  // bytes as in the file, without the line end
    std::string eol;  // "\n", "\r\n", or "" on a last line without one
    Kind kind = Kind::other;
    std::string name;   // section or key name, blanks trimmed, UTF-8
    std::string value;  // key lines: text after the first "=", blanks trimmed
  };

  static Line classify(std::string raw, std::string eol, Encoding encoding);
  std::optional<std::string> encode(std::string_view text) const;
  // Index of the first header named section, or npos.
  std::size_t find_header(std::string_view section) const;
  // One past the last line of the section whose header is at index header.
  std::size_t section_end(std::size_t header) const;
  void end_last_line();

  std::string bom_;
  Encoding encoding_ = Encoding::utf8;
  std::string newline_ = "\n";
  std::vector<Line> lines_;
};

// What a write accepts (every other name or value would not read back as
// written): a section name that is not blank and holds no "]"; a key that is
// not blank, holds no "=" and does not start with "[" or ";"; no line break
// or NUL in any of them, and all of them UTF-8.
bool valid_section(std::string_view section);
bool valid_key(std::string_view key);
bool valid_value(std::string_view value);

// Names compare with ASCII letters folded; other bytes (Chinese names
// included) must match exactly.
bool names_equal(std::string_view a, std::string_view b);

// Removes blanks (space, tab, CR, VT, FF) at both ends.
std::string_view trim(std::string_view text);

}  // namespace platform::profile::detail
