/*
 * Starts programs as child processes and watches and drives their windows over an X connection. A
 * Child sends both output streams to temporary files, so a test can read them at any moment
 * without a pipe to drain. Waiting for windows, focus or text goes through wait_until, which polls
 * a condition until a deadline. Key events go to whichever window has the focus, so a test calls
 * wait_for_top_level, then wait_for_focus, before press_key.
 */
#include "x_test_support.h"
#include "process/wait_status.h"  // the one decoding of a wait status

#include <X11/Xatom.h>             // XA_WINDOW
#include <X11/extensions/XTest.h>  // synthetic key events
#include <unistd.h>                // close

#include <cstdio>   // std::remove
#include <cstdlib>  // std::mkstemp
#include <fstream>  // reading the collected output
#include <sstream>
#include <stdexcept>
#include <thread>  // sleeping between looks

#include "process/find_program.h"  // the PATH search
#include "process/process.h"       // starting the program and seeing its end
#include "process/wait_status.h"   // how it ended

namespace test_support {

namespace {

using namespace std::chrono_literals;

// Starts argv with DISPLAY set as given, standard input from /dev/null and
// the two output streams into files, in a session of its own.
int spawn(const std::vector<std::string>& argv, const std::string& display, const std::string& out_path,
          const std::string& err_path) {
  // argv must not be empty: its first element is the program, the rest its arguments. An empty
  // display passes the bare name DISPLAY, which leaves the child without the variable instead of
  // with an empty value.
  const process::ExecImage image(
      argv.front(), {argv.begin() + 1, argv.end()},
      process::environment_with({display.empty() ? "DISPLAY" : "DISPLAY=" + display}));
  process::DetachedOptions options;
  options.out.path = out_path;
  options.err.path = err_path;
  return process::start_detached(image, options).pid;
}

// mkstemp replaces the X's in place and creates the file, so tests running side by side never
// share a name. The descriptor is closed at once because the child's output is directed to the
// file by path.
std::string temp_path(const char* tag) {
  std::string path = std::string("/tmp/bench_window_") + tag + "_XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd >= 0) close(fd);
  return path;
}

// Reads what the file holds at this moment, which may be partial while the child still runs. A
// missing or empty file gives an empty string.
std::string contents_of(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The condition is tested before the clock, so it runs at least once and succeeds even with a
// limit of zero. A failing wait can overrun the limit by one 20 ms sleep plus the time the
// condition takes.
template <class Predicate>
bool wait_until(Predicate done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::string& display)
    : out_path_(temp_path("out")), err_path_(temp_path("err")) {
  pid_ = spawn(argv, display, out_path_, err_path_);
}

// The pid is signalled only while the child is unreaped; after that the system may give the number
// to another process. The files go last, when the child no longer writes to them.
Child::~Child() {
  if (pid_ > 0 && !ended_) process::kill_and_reap(pid_);
  std::remove(out_path_.c_str());
  std::remove(err_path_.c_str());
}

// No value means either that the limit passed or that an earlier call already reaped the child.
// After a timeout ended_ stays false, so the call can be repeated and the destructor still kills
// the child. An exit code of 3 gives 3, and an end by signal 9 gives 137.
std::optional<int> Child::wait_for_exit(std::chrono::seconds limit) {
  if (ended_) return std::nullopt;
  const std::optional<int> status = process::wait_until_ended(pid_, std::chrono::steady_clock::now() + limit);
  if (!status) return std::nullopt;
  ended_ = true;
  return process::decode_wait_status(*status).shell_status();
}

std::string Child::standard_error() const { return contents_of(err_path_); }
std::string Child::standard_output() const { return contents_of(out_path_); }

namespace {

// The first window with this caption that the suite's own search finds,
// other than `except`.
Window first_top_level(Display* display, const std::string& caption, Window except) {
  for (const xclient::WindowId window : xclient::find_top_levels(display, caption)) {
    // With the default None nothing is excluded, as no real window has that id.
    if (window != except) return window;
  }
  return None;
}

// Whether a window manager runs: it has set _NET_SUPPORTING_WM_CHECK on the root.
bool window_manager_runs(Display* display) {
  // True means the atom is looked up but not created: None shows that no client has ever used the
  // name on this server.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                        &type, &format, &count, &after, &data);
  // A property that is not set still returns Success, with type None and no items, so the type and
  // the count have to be checked as well.
  const bool set = status == Success && type == XA_WINDOW && count == 1;
  if (data != nullptr) XFree(data);
  return set;
}

// The window that has the keyboard focus.
Window input_focus(Display* display) {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  return focus;
}

}  // namespace

// The condition stores the window it finds, so the one returned is the one that ended the wait,
// with no second search. A timeout throws, and callers never receive None.
Window wait_for_top_level(Display* display, const std::string& caption, Window except) {
  Window found = None;
  wait_until([&] { return (found = first_top_level(display, caption, except)) != None; }, patience);
  if (found == None) {
    throw std::runtime_error("no window \"" + caption + "\" appeared on " + DisplayString(display) +
                             " within " + std::to_string(patience.count()) + " s");
  }
  return found;
}

Window only_child(Display* display, Window window) { return xclient::only_child(display, window); }

namespace {

window::PixelRect pixel_rect(const xclient::Rect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

window::PixelRect screen_rect(Display* display, Window window) {
  return pixel_rect(xclient::screen_rect(display, window));
}

// The attributes give x and y relative to the parent, so under a window manager's frame they
// differ from screen_rect.
window::PixelRect rect_in_parent(Display* display, Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  return {attributes.x, attributes.y, attributes.width, attributes.height};
}

Window parent_of(Display* display, Window window) {
  Window root = None, parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  XQueryTree(display, window, &root, &parent, &children, &count);
  // Xlib allocates the list of children even though only the parent is wanted, and the caller must
  // free it.
  if (children != nullptr) XFree(children);
  return parent;
}

bool on_path(const std::string& name) { return process::find_program(name).has_value(); }

bool wait_for_window_manager(Display* display) {
  // The announcement and the probing each get a full patience of 120 s, so giving up can take a
  // little over 240 s.
  if (!wait_until([&] { return window_manager_runs(display); }, patience)) return false;
  // The manager announces itself before it is ready to take new windows; a
  // probe window shows when it is: the manager puts a frame around it. A
  // probe mapped too early stays unmanaged, so a new one is tried.
  const auto end = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < end) {
    const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 600, 600, 10, 10, 0, 0, 0);
    XMapWindow(display, probe);
    // Makes sure the server has processed the map request before the 2 s for this probe begin.
    XSync(display, False);
    const bool framed =
        wait_until([&] { return parent_of(display, probe) != DefaultRootWindow(display); }, 2s);
    // The probe goes away whether it was framed or not, so none is left on the screen for the
    // test.
    XDestroyWindow(display, probe);
    XSync(display, False);
    if (framed) return true;
  }
  return false;
}

void wait_for_focus(Display* display, Window window) {
  const bool focused = wait_until([&] { return input_focus(display) == window; }, patience);
  if (!focused) {
    // The focus is asked for again only for the message, so it names the holder after the timeout,
    // which may not be the one last polled.
    const Window focus = input_focus(display);
    const std::string holder = focus == None          ? std::string("no window")
                               : focus == PointerRoot ? std::string("the window under the pointer")
                                                      : "window " + std::to_string(focus);
    throw std::runtime_error("window " + std::to_string(window) + " on " + DisplayString(display) +
                             " never got the keyboard focus within " + std::to_string(patience.count()) +
                             " s; " + holder + " has it");
  }
}

void click_at(Display* display, int x, int y) { xclient::click_at(display, x, y); }
// Presses and releases one key without modifiers, so a keysym that needs Shift arrives as the
// key's unshifted symbol. Without the release the server would regard the key as held down.
void press_key(Display* display, KeySym key) {
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XSync(display, False);
}
void send_close(Display* display, Window window) { xclient::send_close(display, window); }

// Unlike wait_for_top_level this does not throw: a timeout returns the empty string of the last
// look.
std::string TextReader::wait_for_text(Window window, int top, std::chrono::seconds limit) const {
  std::string text;
  wait_until([&] { return !(text = read_text(window, top)).empty(); }, limit);
  return text;
}

// Only line `last` is waited for, so the earlier lines must be drawn no later than it. With last =
// 4 and a line height of 16 the wait looks at pixel row 64. After a timeout the lines are read all
// the same, so a test can compare whatever is there.
std::vector<std::string> TextReader::wait_for_lines(Window window, int first, int last,
                                                    std::chrono::seconds limit) const {
  wait_for_text(window, last * line_height(), limit);
  std::vector<std::string> lines;
  for (int line = first; line <= last; ++line) lines.push_back(read_line(window, line));
  return lines;
}

}  // namespace test_support
