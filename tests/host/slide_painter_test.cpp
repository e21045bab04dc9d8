// A slide's title is cut to what the page can show before it is laid out.

#include "host/slide_painter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using zorvia_host::shown_title;

TEST(SlidePainter, TitlesAreCutToWhatThePageCanShow) {
  const QRect page(0, 0, 1920, 1080);
  const std::string huge(60u << 20, 'x');
  const std::string cut = shown_title(huge, page);
  EXPECT_LT(cut.size(), 100'000u);
  EXPECT_TRUE(cut.ends_with("\u2026"));
  EXPECT_EQ(cut.substr(0, 10), "xxxxxxxxxx");

  // Titles that fit are kept whole, a Chinese title is cut between
  // characters, and a page with no room shows only the mark.
  EXPECT_EQ(shown_title("第 1 页 Slide title", page), "第 1 页 Slide title");
  EXPECT_EQ(shown_title("", page), "");
  std::string pages;
  for (int i = 0; i < 1 << 20; ++i) pages += "页";
  const std::string chinese = shown_title(pages, page);
  EXPECT_EQ((chinese.size() - 3) % 3, 0u);
  EXPECT_EQ(chinese.substr(0, 6), "页页");
  EXPECT_EQ(shown_title("abc", QRect(0, 0, 0, 0)), "\u2026");
}

// Drawn in full: the painter copes with the longest title a file can bring.
TEST(SlidePainter, PaintsAHugeTitle) {
  QImage image(960, 540, QImage::Format_RGB32);
  QPainter painter(&image);
  zorvia_host::paint_slide(painter, image.rect(), std::string(60u << 20, 'x'), 1, 1);
  painter.end();
  // Ink where the title goes.
  int dark = 0;
  for (int y = 100; y < 420; ++y) {
    for (int x = 100; x < 860; ++x) dark += qGray(image.pixel(x, y)) < 128;
  }
  EXPECT_GT(dark, 1000);
  if (const char* keep = std::getenv("ZORVIA_KEEP_SLIDE")) image.save(keep);
}

}  // namespace
