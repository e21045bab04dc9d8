/*
 * Starts the settings program on fake services, opens a page by clicking its panel entry, and lets
 * a test read the message texts and the database that the page leaves behind. start() has to come
 * first, since main() and open() go through program.window.
 */
#pragma once
// The settings program on fake services with testData.db, with the drawing
// pages and the statistics page plugged into its panel as the program does.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/services/fake_services.h"
#include "settings/Frm_data_sum.h"
#include "settings/Frm_set_center.h"
#include "settings/Main.h"
#include "settings/talk_list_two.h"
#include "settings/talk_number.h"

namespace settings::testing {

class PagesTest : public ::testing::Test {
 protected:
  void start() {
    // A failed start returns from here, so no factory is set on a window that was not shown.
    ASSERT_EQ(Main(s, program), StartOutcome::shown);
    program.window->set_page(0, [](Frm_set_center& m) { return std::make_unique<talk_number>(m); });
    program.window->set_page(1, [](Frm_set_center& m) { return std::make_unique<talk_list_two>(m); });
    program.window->set_page(6, [](Frm_set_center& m) { return std::make_unique<Frm_data_sum>(m); });
  }
  Frm_set_center& main() { return *program.window; }
  template <class Page>
  Page& open(int entry) {
    main().Label1[entry].on_click();
    auto* page = dynamic_cast<Page*>(main().page(entry));
    EXPECT_NE(page, nullptr);
    return *page;
  }
  std::vector<std::string> message_texts() {
    std::vector<std::string> out;
    for (const auto& c : s.fake_message_boxes().calls()) out.push_back(c.text);
    return out;
  }
  platform::database::Connection db() {
    auto c = s.open_database(s.connection_text());
    EXPECT_TRUE(c);
    return std::move(*c);
  }

  // Declared before program, so the services are built first and outlive it.
  platform::FakeServices s{true};
  Program program;
};

}  // namespace settings::testing
