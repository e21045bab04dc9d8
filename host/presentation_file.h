#pragma once
// Reading the presentations the stand-in host opens: .pptx packages (slide
// order from the presentation part, each slide's title from its title
// placeholder) and plain outlines (.txt, one slide title per line). Only the
// slide count and titles are read; a damaged or foreign file gives a reason
// in words, never a crash.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::system {
class FileReader;
}

namespace zorvia_host {

// All slide titles of a presentation together, counted as its file holds
// them: an outline's lines and a package's titles share it. Far more than
// any deck's, and a bound on what a small file can make the program hold.
inline constexpr std::size_t kMaxTitlesBytes = 16u << 20;
// Slides of one presentation, far more than any deck's: each costs the
// program memory, so a file of blank lines cannot make tens of millions.
inline constexpr std::size_t kMaxSlides = std::size_t{1} << 21;
// What a slide and the slide list can show of one title: a longer one is
// kept cut there, ending in "…", so no widget is handed megabytes of text.
inline constexpr std::size_t kMaxTitleChars = 4000;

struct PresentationContent {
  std::vector<std::string> titles;  // one per slide, in show order; "" for an untitled slide
};

struct ReadOutcome {
  std::optional<PresentationContent> content;
  std::string error;  // set when content is not
};

// `name` is the file's name for messages. Only what is needed is read of
// `file`: of a package its central directory and the parts that lead to
// the slides' titles, each inflated in pieces; of an outline no more than
// tells that it is past the budget. So a file of any size is read in
// bounded memory.
ReadOutcome read_pptx(std::string_view name, platform::system::FileReader& file);
ReadOutcome read_outline(std::string_view name, platform::system::FileReader& file);

// By the file name's extension (letter case does not count); other
// extensions are refused.
ReadOutcome read_presentation(std::string_view name, platform::system::FileReader& file);
// The same over a file's whole content.
ReadOutcome read_presentation(std::string_view name, std::string_view bytes);

}  // namespace zorvia_host
