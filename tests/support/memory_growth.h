#pragma once
// How far resident memory grows while a piece of work runs: the work runs in
// a forked child, so what the test process already holds does not count, and
// the peak of any process the work itself forks and waits for is counted too.

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace zorvia::test {

struct Growth {
  bool ran = false;        // the child reported back
  bool result = false;     // what the work returned
  long peak_mib = -1;      // growth of the peak resident size
  char note[160] = {};     // a text the work gave back, for failure messages
};

// work(std::string& note) -> bool, run in a child.
template <class Work>
Growth memory_growth(Work work) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  // Memory freed before but still resident would be taken again by the work
  // without growing the resident size: it is given back first.
  ::malloc_trim(0);
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    ::close(fds[0]);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    std::string note;
    Growth g;
    g.result = work(note);
    rusage self{};
    rusage children{};
    ::getrusage(RUSAGE_SELF, &self);
    ::getrusage(RUSAGE_CHILDREN, &children);
    g.ran = true;
    g.peak_mib = (std::max(self.ru_maxrss, children.ru_maxrss) - before.ru_maxrss) / 1024;
    std::snprintf(g.note, sizeof g.note, "%s", note.c_str());
    (void)!::write(fds[1], &g, sizeof g);
    ::_exit(0);
  }
  ::close(fds[1]);
  Growth g;
  if (::read(fds[0], &g, sizeof g) != static_cast<ssize_t>(sizeof g)) g = {};
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return g;
}

}  // namespace zorvia::test
