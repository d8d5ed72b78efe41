// The course of a windowed benchmark program: show Form1, run its Start
// handler on every click, and end when the window is closed.
#pragma once

#include <memory>  // std::unique_ptr of the form

#include "clocks/clocks.h"
#include "window/form1.h"
#include "window/form_layout.h"  // FormLayout
#include "window/text_surface.h"

namespace windowed {

// Makes the program's form on the window's surface.
using FormFactory = std::unique_ptr<window::Form1> (*)(window::TextSurface& surface);

// Returns the exit status: 0 when the close box ends the program; 1 with a
// message on standard error when there is no display, and when a run-time
// error ends a click (after showing it in a message window too).
int run_form_program(const window::FormLayout& layout, FormFactory make_form);

// The factory of a build's form, on the clock of the windowed builds.
template <class Form>
std::unique_ptr<window::Form1> make_form(window::TextSurface& surface) {
  return std::make_unique<Form>(surface, clocks::seconds_since_midnight);
}

}  // namespace windowed
