/*
 * Runs Main on fake services for tests of the whole settings window. A test calls start() before
 * main(), about() or click(), since these dereference program.window, while the registry and
 * message helpers need only the services.
 */
#pragma once
// The settings program's main window on fake services, as Main shows it.

#include <gtest/gtest.h>

#include <string>

#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"
#include "settings/Frm_about.h"
#include "settings/Frm_set_center.h"
#include "settings/Main.h"

namespace settings::testing {

class ShellTest : public ::testing::Test {
 protected:
  void start() {
    ASSERT_EQ(Main(s, program), StartOutcome::shown);
    program.window->on_end_program = [this] { ++ends; };
  }
  Frm_set_center& main() { return *program.window; }
  Frm_about& about() { return program.window->about(); }
  void click(int entry) { main().Label1[entry].on_click(); }

  std::string text(const std::string& path) {
    const auto v = s.registry().shell_read(path);
    // An absent value reads as "<missing>", so a test can tell it from a stored empty string.
    return v ? common::value_text(*v) : "<missing>";
  }
  std::string velmora(const std::string& name) { return text("HKCU\\Velmora\\" + name); }
  void store(const std::string& path, const platform::registry::Value& v, const char* type = "REG_SZ") {
    ASSERT_TRUE(s.registry().shell_write(path, v, type)) << path;
  }
  std::vector<std::string> message_texts() {
    std::vector<std::string> out;
    for (const auto& c : s.fake_message_boxes().calls()) out.push_back(c.text);
    return out;
  }

  // Declared before program, so the window is destroyed before the services it runs on.
  platform::FakeServices s{false};
  Program program;
  int ends = 0;
};

}  // namespace settings::testing
