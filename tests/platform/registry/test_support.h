#pragma once
// Helpers for the registry tests: a temporary folder and a child process
// started from an argument vector, its output captured.

#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include "tests/support/env_guard.h"
#include "tests/support/temp_dir.h"

namespace registry_test {

using zorvia::test::TempDir;

struct ProcessResult {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
};

// Runs argv[0] with the rest as arguments, the environment of this process
// with `env` set on top. Never uses a shell.
ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::map<std::string, std::string>& env = {});

using zorvia::test::EnvGuard;

}  // namespace registry_test
