#pragma once
// What the per-slide editor makes of the slide box when "录入" is pressed,
// run through the editor or through its page: the box afterwards, one
// stored row per slide in order, and the messages shown.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace settings::testing {

// (pagename, pageno) in stored order.
using Slides = std::vector<std::pair<std::string, long long>>;

// enter(file, typed) stores with fresh message records; box() is the slide
// box's text, messages() the texts shown, stored() every stored row.
template <class Enter, class Box, class Messages, class Stored>
void check_slide_ranges(Enter&& enter, Box&& box, Messages&& messages, Stored&& stored) {
  struct Case {
    const char* typed;
    const char* box_after;
    std::vector<long long> slides;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"3", "3", {3}, {}},
      {"5-3", "3-5", {3, 4, 5}, {}},
      {"1-3-5", "1-3", {1, 2, 3}, {"1-3-5最多只能两个数据"}},
      {"007", "7", {7}, {}},
      // An empty box is slide 1, as leaving the box makes it.
      {"", "1", {1}, {}},
      // Leaving "3-" turns it into "-3", which the range rule answers.
      {"3-", "1", {1}, {"单页计时最小页为1，最大页为999"}},
      {"0", "1", {1}, {"单页计时最小页为1，最大页为999"}},
      {"1000", "1", {1}, {"单页计时最小页为1，最大页为999"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    const std::string file = std::string("f") + k.typed + ".pptx";
    enter(file, k.typed);
    EXPECT_EQ(box(), k.box_after);
    EXPECT_EQ(messages(), k.messages);
    Slides want;
    for (long long n : k.slides) want.emplace_back(file, n);
    Slides got;
    for (const auto& row : stored()) {
      if (row.first == file) got.push_back(row);
    }
    EXPECT_EQ(got, want);
  }
}

}  // namespace settings::testing
