// Form1, the benchmark window as the program sees it: the print position and
// print_line, and the click of its button Command1. The platform window behind
// it is a TextSurface, so the form runs the same way on X and in tests.
#pragma once

#include <string_view>  // the text of print_line

#include "window/form_layout.h"
#include "window/text_surface.h"

namespace window {

// Where the next line is printed: twips from the client area's top-left corner.
struct PrintPosition {
  int x = 0;
  int y = 0;
  bool operator==(const PrintPosition&) const = default;
};

class Form1 {
 public:
  explicit Form1(TextSurface& surface);
  virtual ~Form1() = default;
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  // The click of Command1 (Start); the build's handler.
  virtual void Command1_Click() = 0;

  // Draws text as one line at the print position, then moves the position to
  // the start of the next line. Nothing ever moves it back.
  void print_line(std::string_view text);

  PrintPosition print_position() const { return position_; }

 private:
  TextSurface& surface_;
  TwipScale scale_;
  PrintPosition position_;
};

}  // namespace window
