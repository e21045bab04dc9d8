#include "host/presentation_file.h"

#include "platform/convert/convert.h"

#include <expat.h>
#include <unzip.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "platform/xml/inflated.h"
#include "platform/xml/xml.h"
#include "platform/profile/text_encoding.h"
#include "platform/system/system.h"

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

// ---- the package, read from its file as needed --------------------------------

// More parts than any deck has; the index of a package's parts stays small.
constexpr std::size_t kMaxParts = 1u << 18;

// minizip's stream over the file, through a window of it: minizip reads its
// headers a few bytes at a time, and each read of the file is a call to the
// system.
class ZipSource {
 public:
  explicit ZipSource(platform::system::FileReader& file) : file_(file) {}
  zlib_filefunc64_def io() {
    zlib_filefunc64_def io{};
    io.zopen64_file = [](voidpf opaque, const void*, int) -> voidpf {
      of(opaque).pos_ = 0;
      return opaque;
    };
    io.zread_file = [](voidpf, voidpf stream, void* buf, uLong size) -> uLong {
      return of(stream).read(static_cast<char*>(buf), size);
    };
    io.zwrite_file = [](voidpf, voidpf, const void*, uLong) -> uLong { return 0; };
    io.ztell64_file = [](voidpf, voidpf stream) -> ZPOS64_T { return of(stream).pos_; };
    io.zseek64_file = [](voidpf, voidpf stream, ZPOS64_T offset, int origin) -> long {
      auto& s = of(stream);
      const std::uint64_t size = s.file_.size();
      const std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR ? s.pos_ : origin == ZLIB_FILEFUNC_SEEK_END ? size : 0;
      if (offset > size || base > size - offset) return -1;
      s.pos_ = base + offset;
      return 0;
    };
    io.zclose_file = [](voidpf, voidpf) -> int { return 0; };
    io.zerror_file = [](voidpf, voidpf stream) -> int { return of(stream).failed_ ? 1 : 0; };
    io.opaque = this;
    return io;
  }

 private:
  static ZipSource& of(voidpf stream) { return *static_cast<ZipSource*>(stream); }
  uLong read(char* buf, uLong size) {
    uLong done = 0;
    while (done < size) {
      if (pos_ >= window_at_ && pos_ - window_at_ < window_size_) {
        const auto n = static_cast<uLong>(std::min<std::uint64_t>(size - done, window_at_ + window_size_ - pos_));
        std::memcpy(buf + done, window_.data() + (pos_ - window_at_), n);
        pos_ += n;
        done += n;
        continue;
      }
      // A read as large as the window goes straight to the caller.
      if (size - done >= window_.size()) {
        const auto got = file_.read_at(pos_, buf + done, size - done);
        if (!got) {
          failed_ = true;
        } else {
          pos_ += *got;
          done += static_cast<uLong>(*got);
        }
        break;
      }
      // The window starts at the read, or ends with it when the reads go
      // backwards (minizip looks for the end records from the file's end).
      const std::uint64_t end = pos_ + (size - done);
      const std::uint64_t start = pos_ < window_at_ && end >= window_.size() ? end - window_.size() : pos_;
      const auto got = file_.read_at(start, window_.data(), window_.size());
      if (!got) {
        failed_ = true;
        break;
      }
      window_at_ = start;
      window_size_ = *got;
      if (pos_ - start >= *got) break;  // at or past the end
    }
    return done;
  }

  platform::system::FileReader& file_;
  std::uint64_t pos_ = 0;
  std::string window_ = std::string(std::size_t{1} << 14, '\0');
  std::uint64_t window_at_ = 0;
  std::size_t window_size_ = 0;
  bool failed_ = false;
};

class Package {
 public:
  // The central directory is read once, into an index by part name, so
  // opening a part costs the same whatever the number of parts; the parts
  // themselves are read when they are opened.
  explicit Package(platform::system::FileReader& file) : source_(file) {
    auto io = source_.io();
    zip_ = unzOpen2_64("", &io);
    if (!zip_) return;
    char name[1024];
    for (int rc = unzGoToFirstFile(zip_); rc == UNZ_OK; rc = unzGoToNextFile(zip_)) {
      if (parts_.size() == kMaxParts) {
        too_many_parts_ = true;
        break;
      }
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
  bool too_many_parts() const { return too_many_parts_; }

  enum class Part { ok, missing, damaged, too_large, refused };

  // The part through the handler as it is inflated: a handler that gives up
  // (a title past the budget) stops the inflating there, and a large part is
  // never held whole. Names compare exactly, as the package stores them, and
  // the first entry of a name wins. Refused when the parse refused it.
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
  // Finds the part, within the size limits; parse_inflated opens it.
  Part open(const std::string& name, unz_file_info64& info) {
    const auto at = parts_.find(name);
    if (at == parts_.end()) return Part::missing;
    unz64_file_pos pos = at->second;
    if (unzGoToFilePos64(zip_, &pos) != UNZ_OK) return Part::damaged;
    if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return Part::damaged;
    if (info.uncompressed_size > kMaxPartBytes) return Part::damaged;
    if (info.uncompressed_size > kMaxReadBytes - read_bytes_) return Part::too_large;
    read_bytes_ += info.uncompressed_size;
    return Part::ok;
  }

  ZipSource source_;
  unzFile zip_ = nullptr;
  std::map<std::string, unz64_file_pos> parts_;
  bool too_many_parts_ = false;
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
  bool failed = false;  // more slides than kMaxSlides: the parse stops
  void on_start(Name n, const Attributes& a) {
    if (!in(n, kPresentationNs)) return;
    if (n.second == "presentation") is_presentation = true;
    if (n.second != "sldId") return;
    if (ids.size() == kMaxSlides) {
      failed = true;
      return;
    }
    ids.push_back(attr(a, kRelNs, "id"));
  }
  void on_end(Name) {}
  void on_text(std::string_view) {}
};

// The targets of the relationships whose ids the slide list names; the
// others are not kept.
struct Relationships {
  std::vector<std::string_view> wanted;  // sorted
  std::map<std::string, std::string> targets;  // id -> target
  void on_start(Name n, const Attributes& a) {
    if (!in(n, kPackageRelNs) || n.second != "Relationship") return;
    std::string id = attr(a, {}, "Id");
    if (std::binary_search(wanted.begin(), wanted.end(), std::string_view(id))) {
      targets[std::move(id)] = attr(a, {}, "Target");
    }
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

ReadOutcome read_pptx(std::string_view name, platform::system::FileReader& file) {
  const std::string who = "\"" + std::string(name) + "\"";
  const auto fail = [](std::string why) { return ReadOutcome{std::nullopt, std::move(why)}; };
  Package package(file);
  if (!package.valid()) return fail(who + " 已损坏或不是演示文稿：不是有效的压缩包。");
  if (package.too_many_parts()) {
    return fail(who + " 太大：其压缩包中的部件超过 " + std::to_string(kMaxParts) + " 个。");
  }
  SlideList list;
  const Package::Part presentation = package.parse("ppt/presentation.xml", list);
  if (list.failed) return fail(who + " 太大：其幻灯片超过 " + std::to_string(kMaxSlides) + " 张。");
  switch (presentation) {
    case Package::Part::missing: return fail(who + " 不是演示文稿：压缩包中没有演示文稿部件。");
    case Package::Part::damaged:
    case Package::Part::too_large: return fail(who + " 已损坏：无法读取其演示文稿部件。");
    case Package::Part::refused: return fail(who + " 已损坏：其演示文稿部件不是有效的演示文稿。");
    case Package::Part::ok: break;
  }
  if (!list.is_presentation) return fail(who + " 已损坏：其演示文稿部件不是有效的演示文稿。");
  Relationships rels;
  if (!list.ids.empty()) {
    rels.wanted.assign(list.ids.begin(), list.ids.end());
    std::sort(rels.wanted.begin(), rels.wanted.end());
    if (package.parse("ppt/_rels/presentation.xml.rels", rels) != Package::Part::ok) {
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

namespace {

// Bytes enough to tell whether an outline keeps to the titles' budget:
// after a mark of byte order, every byte of the titles comes from at most
// two of the file's (GB18030 writes some two-byte characters in four).
constexpr std::uint64_t kMaxOutlineBytes = 3 + 2 * std::uint64_t{kMaxTitlesBytes};

// The length of `text` without an unfinished UTF-8 character at its end,
// as a text cut from a longer one may have.
std::size_t without_cut_character(std::string_view text) {
  std::size_t at = text.size();
  while (at > 0 && text.size() - at < 3 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80) --at;
  if (at == 0) return text.size();
  const auto lead = static_cast<unsigned char>(text[at - 1]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return text.size() - (at - 1) < length ? at - 1 : text.size();
}

// `text` is the outline file's content, or with `cut` its start only: then
// the file is longer than kMaxOutlineBytes, and so past the budget.
ReadOutcome outline_of(std::string_view name, std::string_view text, bool cut) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string decoded;
  const std::string_view whole_characters = cut ? text.substr(0, without_cut_character(text)) : text;
  if (platform::profile::detail::is_valid_utf8(whole_characters)) {
    text = whole_characters;
  } else {
    text = decoded = platform::profile::detail::gb18030_to_utf8(text);
  }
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
  bool too_many = false;
  each_line([&](std::string_view line) {
    too_many = ++lines > kMaxSlides;
    too_large = line.size() > kMaxTitlesBytes - titles_bytes;
    titles_bytes += line.size();
    return !too_large && !too_many;
  });
  if (too_many) {
    return {std::nullopt, "\"" + std::string(name) + "\" 太大：其幻灯片超过 " + std::to_string(kMaxSlides) + " 张（第 " +
                              std::to_string(lines) + " 行）。"};
  }
  if (too_large || cut) {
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

}  // namespace

ReadOutcome read_outline(std::string_view name, platform::system::FileReader& file) {
  // A file beyond the budget is refused from its start; it is never read whole.
  const bool cut = file.size() > kMaxOutlineBytes;
  std::string bytes(static_cast<std::size_t>(cut ? kMaxOutlineBytes + 4 : file.size()), '\0');
  const auto got = file.read_at(0, bytes.data(), bytes.size());
  if (!got) return {std::nullopt, "\"" + std::string(name) + "\" 无法读取。"};
  bytes.resize(*got);
  return outline_of(name, bytes, cut);
}

ReadOutcome read_presentation(std::string_view name, platform::system::FileReader& file) {
  const std::string n = lower(name);
  const auto ends = [&](std::string_view ext) { return n.size() >= ext.size() && n.ends_with(ext); };
  if (ends(".pptx")) return read_pptx(name, file);
  if (ends(".txt")) return read_outline(name, file);
  return {std::nullopt, "\"" + std::string(name) + "\" 不是本程序能打开的演示文稿（.pptx 或 .txt）。"};
}

ReadOutcome read_presentation(std::string_view name, std::string_view bytes) {
  return read_presentation(name, *platform::system::make_memory_reader(bytes));
}

}  // namespace zorvia_host
