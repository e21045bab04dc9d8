#pragma once
// Reads, sets and removes single keys and sections straight on the bytes of a UTF-8 INI file,
// without holding it line by line: the cost of a lookup or of one changed
// line no longer grows with every line of a large file (the clock sets the
// remaining time several times a second in a file that also holds years of
// records). Every answer and every byte written is the one IniDocument gives
// for the same file; a file that is not UTF-8 is not handled here.

#include <optional>
#include <string>
#include <string_view>

namespace platform::profile::detail {

class IniText {
 public:
  // nullopt when the bytes are not UTF-8 (after an optional byte order
  // mark): such a file is GB18030 and goes through IniDocument.
  static std::optional<IniText> of(std::string_view bytes);
  // As of, for bytes already known to be UTF-8 (what a change through this
  // class left): the check of every byte is skipped.
  static IniText of_utf8(std::string_view bytes);

  // As IniDocument::find.
  std::optional<std::string_view> find(std::string_view section, std::string_view key) const;

  // As IniDocument::set on the same file, applied to bytes (the bytes this
  // text was made of): returns whether they changed. Section, key and value
  // must be what a write accepts. The text then describes the new bytes.
  bool set(std::string& bytes, std::string_view section, std::string_view key, std::string_view value);
  // As IniDocument::remove_key and remove_section, in the same way.
  bool remove_key(std::string& bytes, std::string_view section, std::string_view key);
  bool remove_section(std::string& bytes, std::string_view section);

 private:
  explicit IniText(std::string_view bytes);

  struct Line {
    std::size_t begin = 0;  // offset of the line in body_
    std::string_view raw;   // without its line end
    std::size_t end = 0;    // offset after its line end
    bool has_eol = false;
  };
  // The line starting at offset at (at < body_.size()).
  Line line_at(std::size_t at) const;
  // Offset of the first line at or after the line start from that is a
  // header named section (any header when any); npos when none.
  std::size_t find_header(std::size_t from, std::string_view section, bool any = false) const;
  // Removes body_[from, from + count) from bytes and follows the change.
  void erase(std::string& bytes, std::size_t from, std::size_t count);

  std::size_t bom_ = 0;    // bytes of the byte order mark before body_
  std::string_view body_;  // the bytes after it
  std::string_view newline_ = "\n";
};

}  // namespace platform::profile::detail
