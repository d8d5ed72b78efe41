/*
 * Runs a form's click handler once for each Start event until the window reports anything else.
 * The layout's caption doubles as the program's name in messages, and exceptions other than the
 * two types caught here pass on to the caller.
 */
#include "programs/windowed/form_program.h"

#include <iostream>  // std::cerr for the messages
#include <string>    // the program's name and the error text

#include "window/x_form_window.h"
#include "workloads/run_time_error.h"

namespace windowed {

int run_form_program(const window::FormLayout& layout, FormFactory make_form) {
  const std::string name(layout.caption);
  std::unique_ptr<window::XFormWindow> window;
  try {
    window = std::make_unique<window::XFormWindow>(layout);
  } catch (const window::DisplayUnavailable& e) {
    std::cerr << name << ": " << e.what() << '\n';
    return 1;
  }
  // Declared after the window, so it is destroyed first, while its surface still exists.
  const std::unique_ptr<window::Form1> form = make_form(*window);
  while (window->next_event() == window::XFormWindow::Event::start_clicked) {
    try {
      form->Command1_Click();
    } catch (const workloads::RunTimeError& e) {
      const std::string message = std::string("Run-time error: ") + e.what();
      std::cerr << name << ": " << message << '\n';
      window->show_message(message);
      return 1;
    }
  }
  return 0;
}

}  // namespace windowed
