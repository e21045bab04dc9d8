#pragma once
// What the X11 tests do as the user and as the display's administrator:
// key presses through XTest and RandR monitors. Kept apart from the tests
// because Xlib's headers define names (Status, None, Bool) that clash with
// ours.

#include <string>
#include <vector>

namespace zorvia_test {

class XTestKeyboard {
 public:
  XTestKeyboard();  // on $DISPLAY
  ~XTestKeyboard();
  XTestKeyboard(const XTestKeyboard&) = delete;
  XTestKeyboard& operator=(const XTestKeyboard&) = delete;

  bool ok() const { return display_ != nullptr; }
  // Presses the modifiers, then presses and releases key, then releases the
  // modifiers; returns when the server has taken all of it.
  void press(const std::vector<unsigned long>& modifier_keysyms, unsigned long keysym);
  unsigned keycode(unsigned long keysym) const;
  // The modifier bit of NumLock (0 when the keyboard has none).
  unsigned numlock_mask() const;

 private:
  void* display_ = nullptr;
};

// Adds a RandR monitor (no outputs) to the screen of $DISPLAY; true on success.
bool add_monitor(const std::string& name, int x, int y, int width, int height, bool primary);
void delete_monitor(const std::string& name);

}  // namespace zorvia_test
