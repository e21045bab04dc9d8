#pragma once
// The slide-show window: full screen on the primary screen, the current
// slide drawn large; keys move through the show, Esc ends it, and its
// context menu is the command bar "Slide Show".

#include <QWidget>

namespace platform::office {
class ShowWindow;
}

namespace zorvia_host {

class Host;

class ShowScreen final : public QWidget {
 public:
  ShowScreen(Host& host, platform::office::ShowWindow& show);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  Host& host_;
  platform::office::ShowWindow& show_;
};

}  // namespace zorvia_host
