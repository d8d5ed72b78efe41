// The benchmark window on the X display: a top-level window at the form's
// client rectangle with its caption, and the Start button as a child window
// of its own. This header is all the rest of the program sees of X.
#pragma once

#include <memory>       // the X state behind the window
#include <stdexcept>    // std::runtime_error of DisplayUnavailable
#include <string_view>  // texts drawn and shown

#include "window/form_layout.h"
#include "window/text_surface.h"

namespace window {

// No display: DISPLAY unset, or the server cannot be reached.
class DisplayUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class XFormWindow final : public TextSurface {
 public:
  // Opens the display named by DISPLAY and shows the form with its button,
  // which has the keyboard focus. Throws DisplayUnavailable.
  explicit XFormWindow(const FormLayout& layout);
  ~XFormWindow() override;
  XFormWindow(const XFormWindow&) = delete;
  XFormWindow& operator=(const XFormWindow&) = delete;

  void draw_text(int x, int y, std::string_view text) override;
  int line_height() const override;
  double dots_per_inch() const override;

  enum class Event {
    start_clicked,  // a mouse release on Start, or Space or Enter while it has the focus
    closed,         // the close box
  };
  // Handles the window's events (the button's painting, focus and presses)
  // until one that the program acts on arrives.
  Event next_event();

  // Shows text in a small message window with the form's caption and an OK
  // button, and returns when the user dismisses it: by OK, by the message's
  // close box, or by the form's close box.
  void show_message(std::string_view text);

 private:
  struct X;
  std::unique_ptr<X> x_;
};

}  // namespace window
