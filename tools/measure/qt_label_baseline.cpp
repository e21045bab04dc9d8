// The least a clock face can cost: a frameless, always-on-top Qt label that
// shows the time of day as hh:mm:ss, redrawn every 100 ms. The measuring
// script runs it beside the clock to compare CPU and memory.

#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label;
  label.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
  QFont font = label.font();
  font.setPointSize(36);
  label.setFont(font);
  label.setStyleSheet("background: black; color: yellow;");
  label.setText(QTime::currentTime().toString("hh:mm:ss"));
  label.move(900, 20);
  label.show();
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout,
                   [&label] { label.setText(QTime::currentTime().toString("hh:mm:ss")); });
  timer.start(100);
  return app.exec();
}
