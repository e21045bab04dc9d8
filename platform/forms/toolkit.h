#pragma once
// The per-process context of the forms toolkit. Every Form is given one: it
// holds the scheduler the Timers run on, the message-box and common-dialog
// services, the font registry and the screen queries. No part of the toolkit
// keeps global state of its own, so tests can build one per case.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/log/log.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/fonts.h"

class QObject;

namespace platform::forms {

class Form;
class Menu;

class Toolkit {
 public:
  Toolkit(clock::Scheduler& scheduler, std::unique_ptr<MessageBoxes> boxes, std::unique_ptr<CommonDialogs> dialogs);
  ~Toolkit();
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;

  clock::Scheduler& scheduler() { return scheduler_; }
  MessageBoxes& message_boxes() { return *boxes_; }
  CommonDialogs& dialogs() { return *dialogs_; }
  FontRegistry& fonts() { return fonts_; }
  const FontRegistry& fonts() const { return fonts_; }

  // Lets pending work run: due timers and window events.
  void do_events();

  // Screens, in logical pixels. Tests may replace what the display reports.
  std::vector<QRect> screens_px() const;
  QRect primary_screen_px() const;
  // The primary screen without panels and docks.
  QRect primary_available_px() const;
  // The client area of a maximised window on the primary screen: the
  // available area less a title bar.
  QSize full_screen_size_px() const;
  static constexpr int twips_per_pixel_x() { return 15; }
  static constexpr int twips_per_pixel_y() { return 15; }
  // True when the rectangle overlaps any screen.
  bool on_any_screen(const QRect& rect_px) const;
  // Replaces the screens (the first is the primary; available area = the
  // whole screen); an empty list goes back to the display's. Every form
  // re-checks whether it lies on a screen.
  void set_screens(std::vector<QRect> screens_px);

  // A modal form's loop: returns when the form is hidden or unloaded. The
  // default runs a nested event loop; tests may replace it.
  using ModalRunner = std::function<void(Form&)>;
  void set_modal_runner(ModalRunner runner) { modal_runner_ = std::move(runner); }
  void run_modal(Form& form);

  // A pop-up menu at a global position; the default shows it and returns
  // when it closes (after its command ran). Tests may replace it.
  using PopupRunner = std::function<void(Menu&, QPoint global_px)>;
  void set_popup_runner(PopupRunner runner) { popup_runner_ = std::move(runner); }
  void run_popup(Menu& menu, QPoint global_px);

  // Forms register themselves so a change of screens reaches them.
  void add_form(Form* form);
  void remove_form(Form* form);
  const std::vector<Form*>& forms() const { return forms_; }

 private:
  void screens_changed();

  clock::Scheduler& scheduler_;
  std::unique_ptr<MessageBoxes> boxes_;
  std::unique_ptr<CommonDialogs> dialogs_;
  FontRegistry fonts_;
  std::optional<std::vector<QRect>> screen_override_;
  ModalRunner modal_runner_;
  PopupRunner popup_runner_;
  std::vector<Form*> forms_;
  std::unique_ptr<QObject> screen_watch_;
};

// A toolkit on the Qt scheduler's timers with real message boxes and dialogs.
std::unique_ptr<Toolkit> make_qt_toolkit(clock::Scheduler& scheduler);

// Sends Qt's own messages (its warnings, and the failures of window event
// handlers, which arrive as Qt warnings) to `log` from now on; nullptr gives
// them back to Qt's default output. One log per process: Qt has one hook.
void route_qt_messages(log::Log* log);
// The log Qt's messages go to now, if any.
log::Log* qt_message_log();

// A toolkit with a scripted message box and dialog service, for tests.
struct FakeToolkit {
  explicit FakeToolkit(clock::Scheduler& scheduler);
  FakeMessageBoxes* message_boxes;  // owned by toolkit
  FakeCommonDialogs* dialogs;       // owned by toolkit
  std::unique_ptr<Toolkit> toolkit;
};

}  // namespace platform::forms
