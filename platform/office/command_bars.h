#pragma once
// The host's command bars: bars by index and by name, controls added,
// found, deleted, pop-ups with their own controls, temporary controls that
// do not outlive the host, and the button click raised for every receiver
// bound to a control with the same Tag.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/office/office.h"

namespace platform::office {

class CommandBarSet;
class BarControls;

class BarControl final : public CommandBarControl, public std::enable_shared_from_this<BarControl> {
 public:
  BarControl(CommandBarSet& set, BarControls* parent, ControlType type, bool temporary);
  ~BarControl() override;

  ControlType Type() const override { return type_; }
  std::string Caption() const override { return live().caption_; }
  void set_Caption(std::string_view v) override { change(caption_, std::string(v)); }
  std::string Parameter() const override { return live().parameter_; }
  void set_Parameter(std::string_view v) override { change(parameter_, std::string(v)); }
  std::string Tag() const override { return live().tag_; }
  void set_Tag(std::string_view v) override { change(tag_, std::string(v)); }
  bool Visible() const override { return live().visible_; }
  void set_Visible(bool v) override { change(visible_, v); }
  int FaceId() const override { return live().face_id_; }
  void set_FaceId(int v) override { change(face_id_, v); }
  bool BeginGroup() const override { return live().begin_group_; }
  void set_BeginGroup(bool v) override { change(begin_group_, v); }
  int Style() const override { return live().style_; }
  void set_Style(int v) override { change(style_, v); }
  bool Temporary() const override { return temporary_; }
  CommandBarControls& Controls() override;
  void Delete() override;

  // The host's own action of a built-in control ("" for added controls).
  const std::string& builtin_action() const { return builtin_action_; }
  void set_builtin_action(std::string action) { builtin_action_ = std::move(action); }
  bool deleted() const { return parent_ == nullptr; }
  BarControls* popup_controls() { return popup_.get(); }

 private:
  friend class BarControls;
  const BarControl& live() const;
  template <class T>
  void change(T& field, T value);

  CommandBarSet& set_;
  BarControls* parent_;
  ControlType type_;
  bool temporary_;
  std::string caption_, parameter_, tag_, builtin_action_;
  bool visible_ = true;
  int face_id_ = 0;
  bool begin_group_ = false;
  int style_ = 0;
  std::unique_ptr<BarControls> popup_;
};

class BarControls final : public CommandBarControls {
 public:
  explicit BarControls(CommandBarSet& set) : set_(set) {}
  ~BarControls() override;
  int Count() const override { return static_cast<int>(items_.size()); }
  CommandBarControl& Item(int i) override;
  CommandBarControl& Item(std::string_view caption) override;
  CommandBarControl& Add(ControlType type, std::optional<int> before = std::nullopt, bool temporary = false) override;

  const std::vector<std::shared_ptr<BarControl>>& items() const { return items_; }
  // The host's own control, at the end.
  BarControl& add_builtin(ControlType type, std::string caption, std::string action);
  void remove(BarControl& control);
  void drop_temporary();

 private:
  CommandBarSet& set_;
  std::vector<std::shared_ptr<BarControl>> items_;
};

class Bar final : public CommandBar {
 public:
  Bar(CommandBarSet& set, std::string name, bool visible) : name_(std::move(name)), visible_(visible), controls_(set) {}
  std::string Name() const override { return name_; }
  bool Visible() const override { return visible_; }
  CommandBarControls& Controls() override { return controls_; }
  BarControls& controls() { return controls_; }

 private:
  std::string name_;
  bool visible_;
  BarControls controls_;
};

class CommandBarSet final : public CommandBars {
 public:
  // The built-in bars of a host of this path and version: "Menu Bar" (with
  // the slide-show pop-up "幻灯片放映(&D)") on versions 10.0/11.0 and WPS 8,
  // the tool bars, and on every path a "Slide Show" bar, which the slide-show
  // window offers as its context menu.
  CommandBarSet(HostPath path, std::string_view version);
  ~CommandBarSet() override;

  int Count() const override { return static_cast<int>(bars_.size()); }
  CommandBar& Item(int i) override;
  CommandBar& Item(std::string_view name) override;
  std::unique_ptr<EventBinding> Bind(CommandBarControl& button, CommandBarButtonEvents& events) override;

  const std::vector<std::unique_ptr<Bar>>& bars() const { return bars_; }
  // Raises Click for the clicked control: every live binding whose control is
  // this one or carries its non-empty Tag. Returns whether a receiver
  // cancelled the host's own action.
  bool click(BarControl& control);
  // What survives the host's restart: temporary controls and all bindings go.
  void restart();
  // Called after every change of a bar, a control or a property.
  std::function<void()> on_changed;
  void changed() {
    if (on_changed) on_changed();
  }
  // Deleted controls stay allocated until the host ends, so a receiver that
  // still holds one gets an error from it rather than freed memory.
  void bury(std::shared_ptr<BarControl> control) { deleted_.push_back(std::move(control)); }

 private:
  struct Binding {
    std::shared_ptr<BarControl> control;
    CommandBarButtonEvents* events;
    bool alive = true;
  };
  class BindingToken;

  std::vector<std::unique_ptr<Bar>> bars_;
  std::vector<std::shared_ptr<Binding>> bindings_;
  std::vector<std::shared_ptr<BarControl>> deleted_;
};

// The captions of the host's own pop-ups and actions.
inline constexpr std::string_view kSlideShowPopup = "幻灯片放映(&D)";
namespace builtin {
inline constexpr std::string_view start_show = "start_show";
inline constexpr std::string_view next = "next";
inline constexpr std::string_view previous = "previous";
inline constexpr std::string_view end_show = "end_show";
inline constexpr std::string_view quit = "quit";
}  // namespace builtin

}  // namespace platform::office
