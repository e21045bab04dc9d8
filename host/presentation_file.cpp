#include "host/presentation_file.h"

#include "platform/convert/convert.h"

#include <expat.h>
#include <unzip.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "host/zip_memory.h"
#include "platform/xml/inflated.h"
#include "platform/xml/xml.h"
#include "platform/profile/text_encoding.h"

namespace zorvia_host {

namespace {

constexpr std::string_view kPresentationNs = platform::xml::kPresentationNs;
constexpr std::string_view kDrawingNs = platform::xml::kDrawingNs;
constexpr std::string_view kRelNs = platform::xml::kRelationshipsNs;
constexpr std::string_view kPackageRelNs = platform::xml::kPackageRelationshipsNs;
// No part of a presentation we read is this large; a bigger one is taken for
// a damaged or hostile package rather than inflated.
constexpr std::uint64_t kMaxPartBytes = 64ull << 20;
// All parts read together, counted as often as they are read: slide ids may
// name one part many times, and every reading inflates it again.
constexpr std::uint64_t kMaxReadBytes = 256ull << 20;

// ---- the package in memory ------------------------------------------------------

class Package {
 public:
  // The central directory is read once, into an index by part name, so
  // opening a part costs the same whatever the number of parts.
  explicit Package(std::string_view bytes) : memory_{std::string(bytes)} {
    auto io = zip_memory_io(memory_);
    zip_ = unzOpen2_64("", &io);
    if (!zip_) return;
    char name[1024];
    for (int rc = unzGoToFirstFile(zip_); rc == UNZ_OK; rc = unzGoToNextFile(zip_)) {
      unz_file_info64 info{};
      unz64_file_pos pos{};
      if (unzGetCurrentFileInfo64(zip_, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
          unzGetFilePos64(zip_, &pos) != UNZ_OK) {
        break;
      }
      if (info.size_filename < sizeof name) parts_.emplace(std::string(name, info.size_filename), pos);
    }
  }
  ~Package() {
    if (zip_) unzClose(zip_);
  }
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;
  bool valid() const { return zip_ != nullptr; }

  enum class Part { ok, missing, damaged, too_large, refused };
  // The part's bytes; names compare exactly, as the package stores them,
  // and the first entry of a name wins.
  Part read(const std::string& name, std::string& out) {
    unz_file_info64 info{};
    if (const Part opened = open(name, info); opened != Part::ok) return opened;
    out.assign(static_cast<std::size_t>(info.uncompressed_size), '\0');
    int got = out.empty() ? 0 : unzReadCurrentFile(zip_, out.data(), static_cast<unsigned>(out.size()));
    char extra = 0;
    const int more = unzReadCurrentFile(zip_, &extra, 1);
    // unzCloseCurrentFile reports a CRC mismatch once the whole part was read.
    const int closed = unzCloseCurrentFile(zip_);
    if (got < 0 || static_cast<std::size_t>(got) != out.size() || more != 0 || closed != UNZ_OK) return Part::damaged;
    return Part::ok;
  }

  // The part through the handler as it is inflated: a handler that gives up
  // (a title past the budget) stops the inflating there, and a large part is
  // never held whole. Refused when the parse refused it.
  template <class H>
  Part parse(const std::string& name, H& handler) {
    unz_file_info64 info{};
    if (const Part opened = open(name, info); opened != Part::ok) return opened;
    switch (platform::xml::parse_inflated(zip_, info.uncompressed_size, handler)) {
      case platform::xml::Inflated::ok: return Part::ok;
      case platform::xml::Inflated::damaged: return Part::damaged;
      case platform::xml::Inflated::refused: return Part::refused;
    }
    return Part::refused;
  }

 private:
  // Opens the part for reading, within the size limits.
  Part open(const std::string& name, unz_file_info64& info) {
    const auto at = parts_.find(name);
    if (at == parts_.end()) return Part::missing;
    unz64_file_pos pos = at->second;
    if (unzGoToFilePos64(zip_, &pos) != UNZ_OK) return Part::damaged;
    if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return Part::damaged;
    if (info.uncompressed_size > kMaxPartBytes) return Part::damaged;
    if (info.uncompressed_size > kMaxReadBytes - read_bytes_) return Part::too_large;
    read_bytes_ += info.uncompressed_size;
    if (unzOpenCurrentFile(zip_) != UNZ_OK) return Part::damaged;
    return Part::ok;
  }

  ZipMemory memory_;
  unzFile zip_ = nullptr;
  std::map<std::string, unz64_file_pos> parts_;
  std::uint64_t read_bytes_ = 0;
};

// ---- XML ----------------------------------------------------------------------------

using platform::xml::attr;
using platform::xml::Attributes;
using platform::xml::in;
using platform::xml::Name;

struct SlideList {
  std::vector<std::string> ids;
  bool is_presentation = false;
  void on_start(Name n, const Attributes& a) {
    if (!in(n, kPresentationNs)) return;
    if (n.second == "presentation") is_presentation = true;
    if (n.second == "sldId") ids.push_back(attr(a, kRelNs, "id"));
  }
  void on_end(Name) {}
  void on_text(std::string_view) {}
};

struct Relationships {
  std::map<std::string, std::string> targets;  // id -> target
  void on_start(Name n, const Attributes& a) {
    if (in(n, kPackageRelNs) && n.second == "Relationship") targets[attr(a, {}, "Id")] = attr(a, {}, "Target");
  }
  void on_end(Name) {}
  void on_text(std::string_view) {}
};

// The text of the first shape whose placeholder is a title. A shape's text
// counts against `room`, what is left of the presentation's title budget:
// past it the slide has failed, and its part is read no further. Of the
// text only what a title can show is kept.
struct SlideTitle {
  // Bytes enough for kMaxTitleChars characters and the mark of a cut.
  static constexpr std::size_t kKeptBytes = kMaxTitleChars * 4 + 4;
  std::size_t room = 0;
  bool failed = false;  // past the room
  std::size_t seen = 0;        // the bytes of the shape's text, kept or not
  std::size_t title_seen = 0;  // those of the title's
  int shape_depth = 0;  // nesting of p:sp (group shapes may nest them)
  bool is_title = false;
  bool in_text = false;
  std::string text;
  std::optional<std::string> title;
  void on_start(Name n, const Attributes& a) {
    if (in(n, kPresentationNs) && n.second == "sp") {
      if (++shape_depth == 1) is_title = false, text.clear(), seen = 0;
    } else if (shape_depth > 0 && in(n, kPresentationNs) && n.second == "ph") {
      const std::string type = attr(a, {}, "type");
      if (type == "title" || type == "ctrTitle") is_title = true;
    } else if (shape_depth > 0 && in(n, kDrawingNs)) {
      if (n.second == "t") in_text = true;
      else if ((n.second == "p" || n.second == "br") && !text.empty()) ++seen, keep(" ");
    }
  }
  void on_end(Name n) {
    if (in(n, kDrawingNs) && n.second == "t") in_text = false;
    if (in(n, kPresentationNs) && n.second == "sp" && shape_depth > 0 && --shape_depth == 0) {
      if (is_title && !title) title = platform::convert::cut_with_ellipsis(trimmed(text), kMaxTitleChars), title_seen = seen;
    }
  }
  void on_text(std::string_view s) {
    if (!in_text || shape_depth == 0) return;
    if (s.size() > room - std::min(room, seen)) {
      failed = true;
      return;
    }
    seen += s.size();
    // Leading blanks are trimmed from a title anyway.
    if (text.empty()) s.remove_prefix(std::min(s.size(), s.find_first_not_of(' ')));
    keep(s);
  }
  void keep(std::string_view s) { text.append(s.substr(0, kKeptBytes - std::min(kKeptBytes, text.size()))); }
  static std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
  }
};

// A relationship target as a part name: relative to "ppt/", or absolute.
std::string part_name(const std::string& target) {
  const std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : "ppt/" + target;
  std::vector<std::string> segments;
  std::size_t at = 0;
  while (at <= path.size()) {
    auto end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(at, end - at);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    at = end + 1;
  }
  std::string out;
  for (const auto& s : segments) out += (out.empty() ? "" : "/") + s;
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

ReadOutcome read_pptx(std::string_view name, std::string_view bytes) {
  const std::string who = "\"" + std::string(name) + "\"";
  const auto fail = [](std::string why) { return ReadOutcome{std::nullopt, std::move(why)}; };
  Package package(bytes);
  if (!package.valid()) return fail(who + " 已损坏或不是演示文稿：不是有效的压缩包。");
  std::string xml;
  switch (package.read("ppt/presentation.xml", xml)) {
    case Package::Part::missing: return fail(who + " 不是演示文稿：压缩包中没有演示文稿部件。");
    case Package::Part::damaged:
    case Package::Part::too_large:
    case Package::Part::refused:  // never from read
      return fail(who + " 已损坏：无法读取其演示文稿部件。");
    case Package::Part::ok: break;
  }
  SlideList list;
  if (!platform::xml::parse(xml, list) || !list.is_presentation) {
    return fail(who + " 已损坏：其演示文稿部件不是有效的演示文稿。");
  }
  Relationships rels;
  if (!list.ids.empty()) {
    if (package.read("ppt/_rels/presentation.xml.rels", xml) != Package::Part::ok || !platform::xml::parse(xml, rels)) {
      return fail(who + " 已损坏：无法读取其幻灯片列表。");
    }
  }
  PresentationContent content;
  content.titles.reserve(list.ids.size());
  std::size_t titles_bytes = 0;  // as the slides hold them, before any cut
  for (std::size_t i = 0; i < list.ids.size(); ++i) {
    const auto target = rels.targets.find(list.ids[i]);
    if (target == rels.targets.end()) return fail(who + " 已损坏：缺少第 " + std::to_string(i + 1) + " 张幻灯片。");
    const std::string part = part_name(target->second);
    SlideTitle title;
    title.room = kMaxTitlesBytes - titles_bytes;
    const Package::Part read = package.parse(part, title);
    if (read == Package::Part::too_large) {
      return fail(who + " 太大：其幻灯片的文字超过 256 MB（第 " + std::to_string(i + 1) + " 张幻灯片）。");
    }
    if (title.failed) {
      return fail(who + " 太大：其幻灯片标题的文字超过 16 MB（第 " + std::to_string(i + 1) + " 张幻灯片）。");
    }
    if (read == Package::Part::refused) {
      return fail(who + " 已损坏：第 " + std::to_string(i + 1) + " 张幻灯片（" + part + "）不是有效的 XML。");
    }
    if (read != Package::Part::ok) {
      return fail(who + " 已损坏：无法读取第 " + std::to_string(i + 1) + " 张幻灯片（" + part + "）。");
    }
    content.titles.push_back(title.title.value_or(""));
    titles_bytes += title.title ? title.title_seen : 0;
  }
  return {std::move(content), {}};
}

ReadOutcome read_outline(std::string_view name, std::string_view bytes) {
  std::string_view text = bytes;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string decoded;
  if (!platform::profile::detail::is_valid_utf8(text)) text = decoded = platform::profile::detail::gb18030_to_utf8(text);
  // Calls f(line with its end) for every line, until f returns false.
  const auto each_line = [&text](auto&& f) {
    for (std::size_t at = 0; at < text.size();) {
      const auto end = text.find('\n', at);
      const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
      if (!f(text.substr(at, next - at))) return;
      at = next;
    }
  };
  // The budget first, over the lines with their ends, so that blank lines
  // cannot make millions of slides and a refused file costs no titles; the
  // lines counted here size the list once.
  std::size_t lines = 0;
  std::size_t titles_bytes = 0;
  bool too_large = false;
  each_line([&](std::string_view line) {
    ++lines;
    too_large = line.size() > kMaxTitlesBytes - titles_bytes;
    titles_bytes += line.size();
    return !too_large;
  });
  if (too_large) {
    return {std::nullopt, "\"" + std::string(name) + "\" 太大：其幻灯片标题的文字超过 16 MB（第 " +
                              std::to_string(lines) + " 行）。"};
  }
  if (lines == 0) {
    return {std::nullopt, "\"" + std::string(name) + "\" 没有幻灯片标题（每行一个标题）。"};
  }
  PresentationContent content;
  content.titles.reserve(lines);
  each_line([&](std::string_view line) {
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    content.titles.push_back(platform::convert::cut_with_ellipsis(line, kMaxTitleChars));
    return true;
  });
  return {std::move(content), {}};
}

ReadOutcome read_presentation(std::string_view name, std::string_view bytes) {
  const std::string n = lower(name);
  const auto ends = [&](std::string_view ext) { return n.size() >= ext.size() && n.ends_with(ext); };
  if (ends(".pptx")) return read_pptx(name, bytes);
  if (ends(".txt")) return read_outline(name, bytes);
  return {std::nullopt, "\"" + std::string(name) + "\" 不是本程序能打开的演示文稿（.pptx 或 .txt）。"};
}

}  // namespace zorvia_host
