#pragma once
// A document window: the presentation's slides in a list and the chosen one
// large, under the ribbon (with the add-ins' tabs and groups) or, on hosts
// without one, the menu bar and tool bars made from the command bars. A
// window without a document is the host's empty frame.

#include <QMainWindow>

namespace platform::office {
class Document;
class BarControls;
}
class QListView;
class QTabWidget;
class QMenu;
class QToolBar;

namespace zorvia_host {

class Host;
class SlidePreview;

class DocumentWindow final : public QMainWindow {
 public:
  DocumentWindow(Host& host, platform::office::Document* document);
  ~DocumentWindow() override;
  platform::office::Document* document() const { return document_; }
  // Rebuilds the menu and tool bars from the command bars.
  void rebuild_bars();
  // Builds the ribbon anew from the host's tabs, once the add-ins gave theirs.
  void rebuild_ribbon();
  void update_title();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void build_ribbon();
  void fill_menu(QMenu& menu, platform::office::BarControls& controls);

  Host& host_;
  platform::office::Document* document_;
  QListView* slides_ = nullptr;
  SlidePreview* preview_ = nullptr;
  QTabWidget* ribbon_ = nullptr;
  std::vector<QToolBar*> toolbars_;
};

}  // namespace zorvia_host
