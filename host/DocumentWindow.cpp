/*
 * Builds the window a user works in: a slide list beside a large preview, under a ribbon or under
 * menus and tool bars. Choosing a row in the list drives the preview and the status bar. Commands
 * are not carried out here: ribbon clicks, bar clicks, F5, activation and closing are passed to
 * Host, which calls back to rebuild the bars or the title. The window borrows its document and
 * points into the host's ribbon entries, so both must outlive their use here. With a null document
 * it is a bare frame without list or preview.
 */
#include "host/DocumentWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QAbstractListModel>
#include <QListView>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "host/Host.h"
#include "host/slide_painter.h"

namespace zorvia_host {

namespace office = platform::office;

// The chosen slide, drawn as the show draws it.
class SlidePreview final : public QWidget {
 public:
  explicit SlidePreview(office::Document& d) : document_(d) { setMinimumSize(320, 180); }
  // Takes a slide number counted from 1. It must lie within the deck, since painting reads the
  // title at n - 1 without a check; the current-row handler passes row + 1 and skips negative
  // rows.
  void set_slide(int n) {
    slide_ = n;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(230, 230, 230));
    // An empty deck leaves the grey ground, because slide_ starts at 1 and there would be no title
    // at index 0.
    if (document_.SlidesCount() == 0) return;
    QSize s(16, 9);
    // Fits the largest 16:9 page that leaves at least 20 pixels on each side. At the minimum size
    // of 320 x 180 the room is 280 x 140, so the page becomes 248 x 140 and is then centred.
    s.scale(size() - QSize(40, 40), Qt::KeepAspectRatio);
    QRect page(QPoint(0, 0), s);
    page.moveCenter(rect().center());
    paint_slide(p, page, document_.titles()[static_cast<std::size_t>(slide_ - 1)], slide_, document_.SlidesCount());
  }

 private:
  office::Document& document_;
  int slide_ = 1;
};

// The slide list's rows, made as the view shows them: a deck of millions of
// slides costs no item of its own per slide.
class SlideListModel final : public QAbstractListModel {
 public:
  SlideListModel(const office::Document& d, QObject* parent) : QAbstractListModel(parent), document_(d) {}
  // A flat list: a valid parent is a row, and rows have no children. The model sends no signals
  // about added or removed rows, so it relies on the deck keeping its slides while the view is
  // attached.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : document_.SlidesCount(); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const auto& t = document_.titles()[static_cast<std::size_t>(index.row())];
    // The title goes in last, so a "%1" typed inside a title is shown as it stands and not taken
    // as a placeholder. Row 0 with an empty title reads "1  (无标题)".
    return QStringLiteral("%1  %2").arg(index.row() + 1).arg(t.empty() ? QStringLiteral("(无标题)") : QString::fromStdString(t));
  }

 private:
  const office::Document& document_;
};

namespace {

// A picture for a built-in image name: the host has no gallery of its own
// pictures, so every imageMso name gets the same plain one.
QImage generic_picture() {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(70, 120, 180));
  p.setPen(QPen(QColor(40, 70, 110), 1));
  // The half-pixel offset puts the one-pixel outline on whole pixels, from 3 to 4, so antialiasing
  // does not blur it over two.
  p.drawRoundedRect(QRectF(3.5, 3.5, 25, 25), 5, 5);
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  p.drawPolygon(QPolygonF({QPointF(12, 9), QPointF(23, 16), QPointF(12, 23)}));
  return image;
}

}  // namespace

DocumentWindow::DocumentWindow(Host& host, office::Document* document) : QMainWindow(nullptr), host_(host), document_(document) {
  resize(1000, 680);
  auto* centre = new QWidget(this);
  auto* layout = new QVBoxLayout(centre);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setCentralWidget(centre);
  // The central widget and its layout must exist by now, because the ribbon is inserted into that
  // layout.
  if (host.look().ribbon) build_ribbon();
  if (document_) {
    auto* split = new QSplitter(centre);
    slides_ = new QListView(split);
    // Every row is one line, so the view lays out none of them to scroll.
    slides_->setUniformItemSizes(true);
    // The model goes in before the connection below, since setModel() gives the view a new
    // selection model and a connection to the earlier one would hear nothing. The view is the
    // model's parent and deletes it.
    slides_->setModel(new SlideListModel(*document_, slides_));
    preview_ = new SlidePreview(*document_);
    split->addWidget(slides_);
    split->addWidget(preview_);
    split->setStretchFactor(1, 4);
    split->setSizes({220, 780});
    layout->addWidget(split, 1);
    connect(slides_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
              const int row = current.row();
              if (row >= 0) preview_->set_slide(row + 1);
              statusBar()->showMessage(QStringLiteral("幻灯片 %1 / %2").arg(row + 1).arg(document_->SlidesCount()));
            });
    // Selected after the connection is made, so this first choice also runs the handler and fills
    // the status bar. An empty deck has no row to select.
    if (document_->SlidesCount() > 0) slides_->setCurrentIndex(slides_->model()->index(0, 0));
  } else {
    layout->addStretch(1);
  }
  rebuild_bars();
  // The class is set on the native window before it carries a title: the
  // clock finds the host's windows by title and class together, and must
  // never see this one under the toolkit's own class.
  host.set_class_of(winId(), host.look().frame_class);
  update_title();
}

DocumentWindow::~DocumentWindow() = default;

void DocumentWindow::update_title() {
  const std::string name = document_ ? document_->Name() : std::string();
  // The frame without a document carries the bare application title; otherwise the title's form
  // depends on the program and version in the host's look.
  setWindowTitle(QString::fromStdString(document_ ? host_.look().frame_title(name) : host_.look().app_title));
}

// Deletes the old tabs at once rather than later, so it must not be called from a click on one of
// their buttons. Host calls it after its ribbon has been filled, because buttons hold addresses of
// the host's entries and those move when the vectors grow.
void DocumentWindow::rebuild_ribbon() {
  if (!host_.look().ribbon) return;
  delete ribbon_;
  ribbon_ = nullptr;
  build_ribbon();
}

void DocumentWindow::build_ribbon() {
  auto* tabs = new QTabWidget(centralWidget());
  ribbon_ = tabs;
  tabs->setDocumentMode(true);
  tabs->setMaximumHeight(140);
  for (const auto& tab : host_.ribbon()) {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(6, 4, 6, 4);
    for (const auto& group : tab.groups) {
      auto* box = new QGroupBox;
      auto* inner = new QVBoxLayout(box);
      auto* buttons = new QHBoxLayout;
      inner->addLayout(buttons, 1);
      auto* label = new QLabel(QString::fromStdString(group.label));
      label->setAlignment(Qt::AlignCenter);
      label->setStyleSheet(QStringLiteral("color: #555;"));
      inner->addWidget(label);
      for (const auto& entry : group.buttons) {
        auto* b = new QToolButton;
        // The button's id becomes the object name, so the widget can be found by the same id that
        // a script's click command uses.
        b->setObjectName(QString::fromStdString(entry.button.id));
        b->setText(QString::fromStdString(entry.button.label));
        const bool large = entry.button.size == "large";
        b->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
        b->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
        b->setAutoRaise(true);
        // A null picture means that the button named no image callback or that the callback
        // failed; the plain picture stands in. Binding the result to a const reference keeps the
        // temporary image alive to the end of the block.
        const QImage& picture = entry.picture.isNull() ? generic_picture() : entry.picture;
        b->setIcon(QIcon(QPixmap::fromImage(picture)));
        // Only the address is kept, not a copy, so the host's tabs, groups and buttons must stay
        // unchanged for as long as this ribbon can be clicked.
        const RibbonEntry* e = &entry;
        connect(b, &QToolButton::clicked, this, [this, e] { host_.click_ribbon(*e); });
        buttons->addWidget(b);
      }
      row->addWidget(box);
    }
    row->addStretch(1);
    tabs->addTab(page, QString::fromStdString(tab.label));
  }
  // Open on the first tab that holds an add-in's button, where the user looks.
  for (std::size_t i = 0; i < host_.ribbon().size(); ++i) {
    // A non-null owner marks an add-in's button; the host's built-in entries have none. If no tab
    // has such a button, the first tab stays open.
    bool from_addin = false;
    for (const auto& g : host_.ribbon()[i].groups) {
      for (const auto& b : g.buttons) from_addin = from_addin || b.owner != nullptr;
    }
    if (from_addin) {
      tabs->setCurrentIndex(static_cast<int>(i));
      break;
    }
  }
  // Above the slides, also when it is built again.
  static_cast<QVBoxLayout*>(centralWidget()->layout())->insertWidget(0, tabs);
}

// Turns a tree of command-bar controls into nested menus by calling itself for each visible popup.
// A hidden popup is skipped together with all it holds.
void DocumentWindow::fill_menu(QMenu& menu, office::BarControls& controls) {
  for (const auto& c : controls.items()) {
    if (!c->Visible()) continue;
    // A group that starts the menu gets no separator, for instance when the controls before it are
    // all hidden.
    if (c->BeginGroup() && !menu.isEmpty()) menu.addSeparator();
    if (c->Type() == office::ControlType::popup) {
      fill_menu(*menu.addMenu(QString::fromStdString(c->Caption())), *c->popup_controls());
    } else {
      // The copied shared pointer keeps the control alive until the click has run, even if an
      // add-in removes it from its bar in between.
      auto control = c;
      menu.addAction(QString::fromStdString(c->Caption()), this, [this, control] { host_.click_later(*this, control); });
    }
  }
}

// Throws away the menus and tool bars and makes them again from the model. Host::bars_changed()
// gathers many changes into one call of this.
void DocumentWindow::rebuild_bars() {
  if (host_.look().ribbon) return;  // a ribbon host shows no bars (the "Slide Show" bar is the show's menu)
  menuBar()->clear();
  for (QToolBar* t : toolbars_) {
    // Taken off the window now but destroyed later, from the event loop, so a tool bar that is
    // still handling an event is not deleted under it.
    removeToolBar(t);
    t->deleteLater();
  }
  toolbars_.clear();
  for (const auto& bar : host_.model().bars().bars()) {
    if (!bar->Visible()) continue;
    // The bar with this exact name fills the window's menu bar; each other visible bar becomes a
    // tool bar of its own.
    if (bar->Name() == "Menu Bar") {
      for (const auto& c : bar->controls().items()) {
        if (!c->Visible()) continue;
        if (c->Type() == office::ControlType::popup) {
          fill_menu(*menuBar()->addMenu(QString::fromStdString(c->Caption())), *c->popup_controls());
        } else {
          auto control = c;
          menuBar()->addAction(QString::fromStdString(c->Caption()), this, [this, control] { host_.click_later(*this, control); });
        }
      }
      continue;
    }
    auto* toolbar = addToolBar(QString::fromStdString(bar->Name()));
    toolbars_.push_back(toolbar);
    for (const auto& c : bar->controls().items()) {
      // Tool bars take plain buttons alone; popups and other control types on them are left out.
      if (!c->Visible() || c->Type() != office::ControlType::button) continue;
      if (c->BeginGroup()) toolbar->addSeparator();
      auto control = c;
      toolbar->addAction(QString::fromStdString(c->Caption()), this, [this, control] { host_.click_later(*this, control); });
    }
  }
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
  // The host decides: it asks about unsaved changes and takes the window down.
  event->ignore();
  // Since the event was ignored, a cancelled save leaves the window as it is. When the document
  // does close, Host::presentation_closed() hides this window and deletes it later, after this
  // handler has returned.
  if (document_) {
    host_.close_document(*document_);
  } else {
    host_.request_quit();
  }
}

void DocumentWindow::changeEvent(QEvent* event) {
  // The event comes both when activation is gained and when it is lost; isActiveWindow() picks out
  // the gain. The host then makes this document the model's active one.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && document_) host_.work_in(*document_);
  QMainWindow::changeEvent(event);
}

void DocumentWindow::keyPressEvent(QKeyEvent* event) {
  // F5 starts the show and goes no further; without a document it is passed on like other keys.
  if (event->key() == Qt::Key_F5 && document_) {
    host_.start_show(*document_);
    return;
  }
  QMainWindow::keyPressEvent(event);
}

}  // namespace zorvia_host
