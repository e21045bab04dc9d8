// A child process for the system tests.
//   called by a name ending in "-argv": writes its arguments, each followed
//     by a NUL, to "<argv[0]>.out" (complete or not at all);
//   lock <runtime-dir> <name>: tries the lock; exits 0 when it got it, 1 when
//     another process holds it, 2 on failure;
//   hold <runtime-dir> <name> <ready-file>: takes the lock, makes the ready
//     file and waits to be killed.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/system/fake.h"
#include "platform/system/system.h"

using namespace platform::system;

int main(int argc, char** argv) {
  const std::string self = argv[0];
  if (self.size() >= 5 && self.compare(self.size() - 5, 5, "-argv") == 0) {
    const std::string out = self + ".out";
    {
      std::ofstream f(out + ".tmp", std::ios::binary);
      for (int i = 1; i < argc; ++i) {
        f << argv[i];
        f.put('\0');
      }
    }
    return std::rename((out + ".tmp").c_str(), out.c_str()) == 0 ? 0 : 3;
  }
  if (argc >= 4) {
    const std::string_view mode = argv[1];
    FakeEnvironment env{{"XDG_RUNTIME_DIR", argv[2]}};
    auto locks = make_system_instance_locks(env);
    LockResult r = locks->try_acquire(argv[3]);
    if (mode == "lock") {
      return r.state == LockState::acquired ? 0 : r.state == LockState::held_elsewhere ? 1 : 2;
    }
    if (mode == "hold" && argc >= 5) {
      if (r.state != LockState::acquired) return 1;
      std::ofstream(argv[4]) << "ready";
      for (;;) pause();
    }
  }
  return 4;
}
