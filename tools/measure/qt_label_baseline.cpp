// The least a clock face can cost: a frameless, always-on-top Qt label that
// shows the time of day as hh:mm:ss, redrawn every 100 ms. The measuring
// script runs it beside the clock to compare CPU and memory.
//   qt-label-baseline [LABELS]   LABELS 1 (default) or 2: the second label
//                                stands for the extended-screen face, 1280
//                                pixels to the right of the first

#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int count = argc > 1 && std::atoi(argv[1]) == 2 ? 2 : 1;
  std::vector<std::unique_ptr<QLabel>> labels;
  for (int i = 0; i < count; ++i) {
    auto label = std::make_unique<QLabel>();
    label->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    QFont font = label->font();
    font.setPointSize(36);
    label->setFont(font);
    label->setStyleSheet("background: black; color: yellow;");
    label->setText(QTime::currentTime().toString("hh:mm:ss"));
    label->move(900 + 1280 * i, 20);
    label->show();
    labels.push_back(std::move(label));
  }
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&labels] {
    const QString now = QTime::currentTime().toString("hh:mm:ss");
    for (const auto& label : labels) label->setText(now);
  });
  timer.start(100);
  return app.exec();
}
