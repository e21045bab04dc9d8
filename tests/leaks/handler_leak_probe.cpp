// A Qt program whose timer handler leaks 222 bytes, and nothing else: the
// leak checker under the suite's own suppressions must report it, or a leak
// in any handler Qt's event loop calls would pass unseen.
#include <QCoreApplication>
#include <QTimer>

#include <cstring>

namespace {

char* g_kept = nullptr;

void leak_in_handler() {
  g_kept = new char[222];
  std::memset(g_kept, 1, 222);
  g_kept = nullptr;  // the last pointer to it is gone: a leak
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTimer::singleShot(0, &app, [] {
    leak_in_handler();
    QCoreApplication::quit();
  });
  return QCoreApplication::exec();
}
