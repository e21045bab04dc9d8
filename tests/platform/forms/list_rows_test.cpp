#include "platform/forms/list_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace platform::forms {
namespace {

using Record = ListRows::Record;

struct Row {
  std::string text;
  Record record;
};

void expect_rows(const ListRows& rows, const std::vector<Row>& want, const std::string& after) {
  ASSERT_EQ(rows.size(), want.size()) << after;
  for (std::size_t i = 0; i < want.size(); ++i) {
    std::string spare;
    EXPECT_EQ(rows.text(i, spare), want[i].text) << "row " << i << " after " << after;
    EXPECT_EQ(rows.record(i), want[i].record) << "row " << i << " after " << after;
  }
}

// Texts and fields of every size the packing writes its lengths in (one to
// three bytes), empty ones and ones holding NUL and high bytes.
TEST(ListRowsTest, EveryTextAndFieldComesBackAsItWasGiven) {
  const std::vector<Row> cases = {
      {"", {}},
      {"", {""}},
      {"a", {"", "", ""}},
      {std::string("nul\0inside", 10), {std::string("\0", 1), "\xff\x80\x7f"}},
      {std::string(127, 'x'), {std::string(128, 'y')}},
      {std::string(16383, 'p'), {std::string(16384, 'q'), "z"}},
      {"名单\t00:00:30", {"007", "2026-12-16 07:40:29", "00:00:30", "talk.pptx"}},
      {std::string(3u << 20, 'w'), {"larger than a block"}},
      // Texts that are the record's leading fields joined, and near misses.
      {"a\tb", {"a", "b"}},
      {"007  00:20:00  季度汇报 1.pptx", {"007", "00:20:00", "季度汇报 1.pptx", "41"}},
      {"ab", {"a", "b"}},
      {"a", {"a", "b"}},
      {"", {"", "x"}},
      {"a b cc", {"a", "b", "c"}},
      {"a  b c", {"a", "b", "c"}},
      {"a b", {"a", "b", "c"}},
      {"a-b+c", {"a", "b", "c"}},
      {"ba", {"a", "b"}},
      {"a--b--", {"a", "b", ""}},
      {std::string(200, ' '), {"", "", "", "", ""}},
  };
  ListRows rows;
  for (const Row& r : cases) rows.push_back(r.text, r.record);
  expect_rows(rows, cases, "filling");
}

// Rows changed, inserted and removed in every way the list box does, against
// a plain vector: each change that drops bytes may pack the store again, a
// joined text must stay as it was when its record changes, and the rows must
// read the same after it all.
TEST(ListRowsTest, ChangesReadTheSameAsAPlainListThroughEveryRepack) {
  std::mt19937 random(20261216);
  auto some_text = [&](std::size_t longest) {
    std::string s(random() % (longest + 1), ' ');
    for (char& c : s) c = static_cast<char>('a' + random() % 26);
    return s;
  };
  auto some_record = [&] {
    Record r(random() % 8);
    for (std::string& f : r) f = some_text(random() % 10 == 0 ? 300 : 20);
    return r;
  };
  // Half the rows show their record's leading fields with a gap between.
  auto some_row = [&] {
    Row r{some_text(60), some_record()};
    if (r.record.empty() || random() % 2 == 0) return r;
    const std::string gap(random() % 4, random() % 2 ? ' ' : '\t');
    r.text = r.record[0];
    for (std::size_t k = 1, n = 1 + random() % r.record.size(); k < n; ++k) r.text += gap + r.record[k];
    return r;
  };
  ListRows rows;
  std::vector<Row> want;
  for (int step = 0; step < 20000; ++step) {
    const unsigned what = want.empty() ? 0 : random() % 10;
    const std::size_t i = want.empty() ? 0 : random() % want.size();
    std::string done;
    if (what <= 3) {
      Row r = some_row();
      const std::size_t at = random() % (want.size() + 1);
      rows.insert(at, r.text, r.record);
      want.insert(want.begin() + static_cast<std::ptrdiff_t>(at), r);
      done = "insert at " + std::to_string(at);
    } else if (what <= 5) {
      want[i].text = random() % 2 ? some_text(60) : some_row().text;
      rows.set_text(i, want[i].text);
      done = "set_text " + std::to_string(i);
    } else if (what == 6) {
      want[i].record = some_record();
      rows.set_record(i, want[i].record);
      done = "set_record " + std::to_string(i);
    } else if (what == 7) {
      // A row takes another row's text, read from the store itself.
      const std::size_t from = random() % want.size();
      want[i].text = want[from].text;
      std::string spare;
      rows.set_text(i, rows.text(from, spare));
      done = "set_text from row " + std::to_string(from);
    } else if (what == 8) {
      rows.erase(i);
      want.erase(want.begin() + static_cast<std::ptrdiff_t>(i));
      done = "erase " + std::to_string(i);
    } else {
      std::vector<bool> gone(want.size());
      std::vector<Row> kept;
      for (std::size_t k = 0; k < want.size(); ++k) {
        gone[k] = random() % 3 == 0;
        if (!gone[k]) kept.push_back(want[k]);
      }
      rows.erase_marked(gone);
      want = std::move(kept);
      done = "erase_marked";
    }
    if (step % 997 == 0 || step == 19999) expect_rows(rows, want, done + " at step " + std::to_string(step));
    if (testing::Test::HasFailure()) return;
  }
  rows.clear();
  expect_rows(rows, {}, "clear");
  rows.push_back("again", {"after", "clear"});
  expect_rows(rows, {{"again", {"after", "clear"}}}, "filling after clear");
}

}  // namespace
}  // namespace platform::forms
