#pragma once
// A top-level window in twips. The form keeps its logical rectangle exactly
// as set; when that rectangle lies off every screen the window is hidden
// rather than moved there (window managers clamp such moves), and it comes
// back when moved onto a screen. Forms can be topmost without taking the
// focus, colour-keyed (every pixel of the key colour is transparent and lets
// clicks through) and translucent.

#include <QImage>
#include <QPointF>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/forms/colors.h"
#include "platform/forms/control.h"
#include "platform/forms/handlers.h"

class QEventLoop;

namespace platform::forms {

class Menu;
class Picture;
class Toolkit;
class FormWidget;
class CoverWatch;

enum class BorderStyle {
  None = 0,
  FixedSingle = 1,
  Sizable = 2,
  FixedDialog = 3,
  FixedToolWindow = 4,
  SizableToolWindow = 5,
};

class Form : public Container {
 public:
  Form(Toolkit& toolkit, std::string_view name);
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  Toolkit& toolkit() { return toolkit_; }
  const std::string& name() const { return name_; }
  QWidget* container_widget() override;
  Form& owner_form() override { return *this; }
  // The top-level Qt widget.
  QWidget* window() const;

  // Life cycle. load() runs on_load once; show() loads first and brings an
  // already shown form forward; unload() runs on_unload, hides the form and
  // stops its timers. Controls keep their state across an unload; a window
  // that needs its design state again is built anew by its owner.
  bool loaded() const { return loaded_; }
  void load();
  void unload();
  void show();
  // Shows the form modal and returns when it is hidden or unloaded; timers
  // keep running meanwhile.
  void show_modal();
  void hide() { set_visible(false); }
  bool visible() const { return visible_; }
  void set_visible(bool v);
  // True when the window is really on the display: loaded, visible, on a
  // screen and not wholly transparent.
  bool on_display() const;

  // Position and size in twips (the window's client area).
  double left() const { return left_; }
  double top() const { return top_; }
  double width() const { return width_; }
  double height() const { return height_; }
  void set_left(double v) { move(v, top_, width_, height_); }
  void set_top(double v) { move(left_, v, width_, height_); }
  void set_width(double v) { move(left_, top_, v, height_); }
  void set_height(double v) { move(left_, top_, width_, v); }
  void move(double left, double top) { move(left, top, width_, height_); }
  void move(double left, double top, double width, double height);
  double scale_width() const { return width_; }
  double scale_height() const { return height_; }
  // Puts the form in the middle of the primary screen's available area.
  void center_on_screen();

  const std::string& caption() const { return caption_; }
  void set_caption(std::string_view caption);
  // The window's icon (title bar and task switcher).
  void set_icon(const Picture& icon);
  Color back_color() const { return back_color_; }
  bool set_back_color(Color c);

  BorderStyle border_style() const { return border_; }
  void set_border_style(BorderStyle b);
  bool control_box() const { return control_box_; }
  void set_control_box(bool on);
  bool topmost() const { return topmost_; }
  void set_topmost(bool on);
  // Shown without being activated and never given the keyboard focus.
  bool no_activate() const { return no_activate_; }
  void set_no_activate(bool on);
  bool show_in_taskbar() const { return show_in_taskbar_; }
  void set_show_in_taskbar(bool on);
  // Raises the window to the top of the stack without activating it, when
  // another window may cover it or it was hidden since its last raise.
  void keep_on_top();
  // How many times keep_on_top raised the window.
  std::uint64_t raises() const { return raises_; }

  // Colour key: pixels of exactly this colour are transparent and let
  // clicks through. Text on a keyed form is drawn without antialiasing, so
  // no blend of text and key colour fringes the glyphs.
  void set_color_key(Color key);
  void clear_color_key();
  std::optional<Color> color_key() const { return color_key_; }
  // Whole-window opacity, 0 (invisible) to 255 (opaque).
  void set_alpha(int alpha);
  int alpha() const { return alpha_; }
  // Rebuilds the window mask from the rendered window now (it is otherwise
  // rebuilt when pending events run after a drawing change). A keyed
  // window shows a picture of its controls taken here, and that picture
  // and the mask made from it reach the screen together, so its new content
  // is never seen through its old shape, nor its key colour.
  void update_layering();
  // The current window mask (empty: no mask).
  QRegion mask() const;
  // How many times the mask has been rebuilt from the rendered window.
  std::uint64_t layering_builds() const { return layering_builds_; }
  // The window's pixels as drawn.
  QImage render_image() const;
  // What a keyed window shows on screen: its controls as the last mask
  // rebuild found them (null before the first).
  const QImage& shown_image() const { return shown_; }

  // Controls by name (case-insensitive) and index (-1: not in an array);
  // null when there is none.
  Control* control(std::string_view name, int index = -1) const;
  template <class T>
  T* find(std::string_view name, int index = -1) const {
    return dynamic_cast<T*>(control(name, index));
  }
  const std::vector<Control*>& controls() const { return controls_; }
  Menu* menu(std::string_view name, int index = -1) const;

  // Pops a menu up at the mouse, or at (x, y) twips of this form; returns
  // when the menu has closed.
  void popup_menu(Menu& menu);
  void popup_menu(Menu& menu, double x, double y);

  // Lets the user drag the window with the mouse: the window manager moves
  // it where it can, else the window follows the mouse. on_drop runs once
  // the button is released, with left() and top() at the new place.
  void begin_drag(std::function<void()> on_drop);
  bool dragging() const { return drag_ != nullptr; }

  // ---- MDI ----
  // Makes this form an MDI parent: its children live in the client area to
  // the right of `client_left` twips (where an aligned panel ends).
  void set_mdi_client(double client_left);
  bool is_mdi_parent() const { return mdi_area_ != nullptr; }
  // Makes this form a child window inside `parent`'s client area.
  void set_mdi_parent(Form& parent);
  Form* mdi_parent() const { return mdi_parent_; }
  // 0 normal, 1 minimised, 2 maximised (a child then fills the client area).
  int window_state() const { return window_state_; }
  void set_window_state(int state);
  // Gives the form the focus: an MDI child becomes the active child (its
  // on_activate runs when it was not active) and the keyboard goes to the
  // control of it that had the focus last, a top-level window is raised.
  void set_focus();
  // The parent's active child: the last child shown or focused that is still
  // shown; null when none.
  Form* active_form() const;
  // The client area of an MDI parent in twips (its width and height).
  double mdi_client_width() const;
  double mdi_client_height() const;

  // Events.
  std::function<void()> on_load;
  std::function<void()> on_unload;
  std::function<void()> on_resize;
  std::function<void()> on_lost_focus;
  std::function<void()> on_activate;
  MouseHandler on_mouse_down;
  MouseHandler on_mouse_move;
  MouseHandler on_mouse_up;

  // For the toolkit and the controls.
  void sync_window();
  void layering_changed();
  void register_control(Control* c);
  void unregister_control(Control* c);
  void register_menu(Menu* m);
  void unregister_menu(Menu* m);
  void set_modal_loop(QEventLoop* loop) { modal_loop_ = loop; }
  void note_mouse_global(QPointF p) { last_mouse_global_ = p; }
  QPointF last_mouse_global() const { return last_mouse_global_; }

 private:
  friend class FormWidget;
  friend class KeyedCover;
  struct Drag;
  void apply_flags();
  void user_moved(QPoint pos_px);
  void user_resized(QSize size_px);
  void end_drag();
  void quit_modal();
  void fire_resize();
  // Shows the picture and sets the mask of a keyed window in one step.
  void present_keyed(QImage image, const QRegion& region);
  // Before a keyed window is mapped: the server is to paint its content
  // itself at the map, so its first frame is never empty or stale.
  void ready_keyed_for_map();
  // Makes shown_ the X background of the keyed window (see
  // form_layering.cpp); stale is where it may differ from what the
  // background holds.
  void set_x_background(QRect stale);
  void release_x_background();
  // Sets the shape of the native window (empty: none).
  void set_window_mask(const QRegion& region);
  void layout_mdi_area();
  void mdi_child_shown(Form* child);
  void mdi_child_gone(Form* child);

  Toolkit& toolkit_;
  std::string name_;
  std::unique_ptr<FormWidget> widget_;
  bool loaded_ = false;
  bool visible_ = false;
  bool resized_once_ = false;
  bool applying_ = false;
  double left_ = 0, top_ = 0, width_ = 4800, height_ = 3600;
  std::string caption_;
  Color back_color_ = kButtonFaceColor;
  BorderStyle border_ = BorderStyle::Sizable;
  bool control_box_ = true;
  bool topmost_ = false;
  bool no_activate_ = false;
  bool show_in_taskbar_ = true;
  std::optional<Color> color_key_;
  int alpha_ = 255;
  bool fully_keyed_ = false;
  bool layering_pending_ = false;
  QImage shown_;
  QRegion mask_;  // the shape of the native window
  QWidget* cover_ = nullptr;  // child of widget_ painting shown_ over the controls
  // The X background of the keyed window, kept so that a new picture sends
  // the server only the part that changed.
  struct XBackground {
    std::uint32_t window = 0;  // the native window the rest is about
    std::uint8_t depth = 0;    // 0: its pixel layout is not the picture's
    std::uint32_t pixmap = 0;  // its background pixmap; 0 for none of ours
    QSize size;                // of the pixmap
    bool holds_shown = false;  // the pixmap holds shown_ as it is now
  };
  XBackground x_background_;
  std::uint64_t layering_builds_ = 0;
  std::vector<Control*> controls_;
  std::vector<Menu*> menus_;
  QEventLoop* modal_loop_ = nullptr;
  QPointF last_mouse_global_;
  std::unique_ptr<Drag> drag_;
  std::unique_ptr<CoverWatch> cover_watch_;
  std::uint64_t raises_ = 0;
  // MDI: the parent's client area and its children (last = active), or the
  // child's parent.
  QWidget* mdi_area_ = nullptr;
  double mdi_client_left_ = 0;
  std::vector<Form*> mdi_children_;
  std::vector<Form*> mdi_order_;
  Form* mdi_parent_ = nullptr;
  int window_state_ = 0;
};

}  // namespace platform::forms
