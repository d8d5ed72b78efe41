// Driving a window from outside, as its user would: a display to work on (a
// private Xvfb server when there is no other), its top-level windows found by
// caption, pointer clicks through XTest, the close box's
// message, and the text on a window read back from its pixels by matching
// each character cell against the glyphs of the window's font, drawn by the
// same server. Nothing here exposes Xlib: a connection is an opaque pointer
// (Xlib's Display) and a window its numeric id.
#pragma once

#include <chrono>       // the server's start-up limit
#include <map>          // the glyphs by their ink
#include <optional>     // a window that may not be there
#include <string>       // captions, display names, text
#include <string_view>  // the caption looked for
#include <vector>       // a glyph's ink

struct _XDisplay;  // Xlib's Display

namespace xclient {

using Connection = _XDisplay*;
using WindowId = unsigned long;  // Xlib's Window
inline constexpr WindowId no_window = 0;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// Opens the display of that name (":5"); nullptr when it cannot be reached.
// Every wait on the display is bounded by `limit`: its answer to the
// connection's set-up, and each later reply. A server that lets a wait run
// past it is cut off (the connection's socket is shut down), so the wait
// ends: open_display returns nullptr with `silent` set, and a later call
// returns at once with an empty answer, the display being lost (see
// display_state). Errors of single requests (a window that went away while
// it was looked at) are ignored rather than ending the process, and so is
// the loss of the display.
Connection open_display(const std::string& name, std::chrono::milliseconds limit, bool& silent);
void close_display(Connection display);

// Whether the display still answers: `silent` once a wait on it ran past its
// limit, `gone` once its server closed the connection. A lost display
// answers every later call at once with nothing.
enum class DisplayState { answering, silent, gone };
DisplayState display_state(Connection display);

// Whether an executable Xvfb lies on PATH.
bool private_server_installed();

// Whether the display has the XTEST extension, through which the clicks
// and keys are sent.
bool has_xtest(Connection display);
// The size of the display's default screen.
Rect screen_size(Connection display);

// An Xvfb server on a free display that it picks itself (so two started at
// once never share one), 1024 x 768 at 24 bits, without TCP,
// stopped again by the destructor. It must accept connections within
// `limit`; when it does not, or ends at once on every display number, the
// constructor throws std::runtime_error with what it wrote last. Its
// process group is ended by SIGTERM when the caller is ended by a signal.
class PrivateServer {
 public:
  explicit PrivateServer(std::chrono::milliseconds limit = std::chrono::seconds(60));
  ~PrivateServer();
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  const std::string& name() const { return name_; }  // ":N"
  // A connection of its own, closed by the destructor.
  Connection display() const { return display_; }

 private:
  int pid_ = -1;
  std::string name_;
  Connection display_ = nullptr;
};

// Every viewable window below the root (at any depth, so also inside a
// window manager's frame) whose name is `caption`, in the order they are met.
std::vector<WindowId> find_top_levels(Connection display, std::string_view caption);

// The process that made a window, as the window names it (_NET_WM_PID),
// and that process's session while it runs; nothing when the window names
// no process.
struct WindowOwner {
  int pid = 0;
  std::optional<int> session;
};
std::optional<WindowOwner> window_owner(Connection display, WindowId window);
// The only child window of a window (a form's button), or no_window.
WindowId only_child(Connection display, WindowId window);
// A window's place on the screen (its corner translated to the root) and size.
Rect screen_rect(Connection display, WindowId window);

// A press and release of the left mouse button at a place on the screen.
void click_at(Connection display, int x, int y);
// The message that the close box sends: WM_DELETE_WINDOW.
void send_close(Connection display, WindowId window);

// Reads text back from a window: the glyphs of every printable ASCII
// character in the window's font are drawn once on a pixmap, and each
// character cell of the window is matched against them.
class TextReader {
 public:
  explicit TextReader(Connection display);  // throws std::runtime_error for a proportional font

  int line_height() const { return line_height_; }
  // The text whose top is `top` pixels below the window's top, from its left
  // edge, without trailing blanks; '?' for a cell that matches no glyph;
  // nothing when the window cannot be read (gone or not viewable).
  std::string read_text(WindowId window, int top) const;
  // Line `line` of the window: its top at line * line_height.
  std::string read_line(WindowId window, int line) const { return read_text(window, line * line_height_); }

 private:
  using Cell = std::vector<bool>;  // ink, row by row
  Connection display_;
  int cell_width_ = 0, line_height_ = 0;
  std::map<Cell, char> glyphs_;
};

}  // namespace xclient
