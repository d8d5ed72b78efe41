// Running the windowed programs as a user meets them: on an Xvfb server of
// the test's own, with clicks and keys through XTest, and their text read
// back from the window's pixels.
#pragma once

#include <X11/Xlib.h>  // Display, Window, KeySym

#include <chrono>    // waiting limits
#include <optional>  // an exit status that may not have come yet
#include <string>
#include <vector>

#include "window/form_layout.h"
#include "xclient/x_client.h"

namespace test_support {

// Long enough for a loaded machine; these limits only keep a broken program
// from hanging the test run.
inline constexpr std::chrono::seconds patience{120};

// An Xvfb server on a free display, stopped again when the test ends.
class XvfbServer {
 public:
  const std::string& name() const { return server_.name(); }  // ":N"
  Display* display() const { return server_.display(); }

 private:
  xclient::PrivateServer server_;
};

// A program started with the given DISPLAY (none when empty), its standard
// input closed and its output collected.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& display);
  ~Child();  // kills a child that is still running
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The exit status, or 128 + the signal that ended it, once the child has
  // ended within the limit (it is reaped then, and a later call says
  // nothing).
  std::optional<int> wait_for_exit(std::chrono::seconds limit = patience);
  std::string standard_error() const;
  std::string standard_output() const;
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  bool ended_ = false;  // reaped by wait_for_exit
  std::string out_path_, err_path_;
};

// The viewable top-level window with this caption; other than `except`.
Window wait_for_top_level(Display* display, const std::string& caption, Window except = None);
// The only child window (the button) of a window.
Window only_child(Display* display, Window window);
// A window's place on the screen and its size.
window::PixelRect screen_rect(Display* display, Window window);
// A window's place in its parent and its size.
window::PixelRect rect_in_parent(Display* display, Window window);

// The window's parent: the root, or a window manager's frame.
Window parent_of(Display* display, Window window);

// Whether an executable of that name lies on PATH.
bool on_path(const std::string& name);
// Waits until a window manager has announced itself on the root window.
bool wait_for_window_manager(Display* display);

void wait_for_focus(Display* display, Window window);
void click_at(Display* display, int x, int y);
void press_key(Display* display, KeySym key);
void send_close(Display* display, Window window);  // the close box's message

// The text lines of a window, read back from its pixels by matching each
// character cell against the glyphs of the program's font.
class TextReader {
 public:
  explicit TextReader(Display* display) : reader_(display) {}

  int line_height() const { return reader_.line_height(); }
  // The text whose top is `top` pixels below the window's top, from its left
  // edge, without trailing blanks; '?' for a cell that matches no glyph.
  std::string read_text(Window window, int top) const { return reader_.read_text(window, top); }
  // The text as soon as there is some at `top` (empty after the limit).
  std::string wait_for_text(Window window, int top, std::chrono::seconds limit = patience) const;
  // Line `line` of the window's client area: its top at line * line_height.
  std::string read_line(Window window, int line) const { return reader_.read_line(window, line); }
  // Waits until line `last` holds text, then reads lines first..last.
  std::vector<std::string> wait_for_lines(Window window, int first, int last,
                                          std::chrono::seconds limit = patience) const;

 private:
  xclient::TextReader reader_;
};

}  // namespace test_support
