#include "x_test_support.h"

#include <X11/Xutil.h>               // XGetPixel, XDestroyImage
#include <X11/extensions/XTest.h>    // synthetic pointer and key events
#include <fcntl.h>                   // open
#include <signal.h>                  // kill
#include <sys/stat.h>                // stat of the display's lock file
#include <sys/wait.h>                // waitpid
#include <unistd.h>                  // fork, exec

#include <cstdio>    // std::remove
#include <cstdlib>   // std::getenv, std::mkstemp
#include <fstream>   // reading the collected output
#include <sstream>
#include <stdexcept>
#include <thread>    // sleeping between looks

#include "window/x_text.h"

namespace xtest {

namespace {

using namespace std::chrono_literals;

bool exists(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0;
}

// Starts argv with DISPLAY set as given, standard input from /dev/null and
// the two output streams into files.
int spawn(const std::vector<std::string>& argv, const std::string& display,
          const std::string& out_path, const std::string& err_path) {
  const int pid = fork();
  if (pid != 0) return pid;
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (display.empty()) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", display.c_str(), 1);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

std::string temp_path(const char* tag) {
  std::string path = std::string("/tmp/bench_window_") + tag + "_XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd >= 0) close(fd);
  return path;
}

std::string contents_of(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

template <class Predicate>
bool wait_until(Predicate done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::string caption_of(Display* display, Window window) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return {};
  std::string caption(name);
  XFree(name);
  return caption;
}

}  // namespace

XvfbServer::XvfbServer() {
  // A display number that no other test of this run is likely to pick; a
  // taken one makes Xvfb end at once, and the next number is tried.
  for (int attempt = 0; attempt < 50 && display_ == nullptr; ++attempt) {
    const int number = 200 + (getpid() * 7 + attempt) % 700;
    if (exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
    name_ = ":" + std::to_string(number);
    pid_ = spawn({"Xvfb", name_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, "",
                 "/dev/null", "/dev/null");
    wait_until(
        [&] {
          int status = 0;
          if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return true;  // ended: the display was taken
          }
          display_ = XOpenDisplay(name_.c_str());
          return display_ != nullptr;
        },
        20s);
  }
  if (display_ == nullptr) throw std::runtime_error("could not start Xvfb");
}

XvfbServer::~XvfbServer() {
  if (display_ != nullptr) XCloseDisplay(display_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

Child::Child(const std::vector<std::string>& argv, const std::string& display)
    : out_path_(temp_path("out")), err_path_(temp_path("err")) {
  pid_ = spawn(argv, display, out_path_, err_path_);
}

Child::~Child() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::remove(out_path_.c_str());
  std::remove(err_path_.c_str());
}

std::optional<int> Child::wait_for_exit(std::chrono::seconds limit) {
  std::optional<int> result;
  wait_until(
      [&] {
        int status = 0;
        if (ended_ || waitpid(pid_, &status, WNOHANG) != pid_) return false;
        ended_ = true;
        result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
      },
      limit);
  return result;
}

std::string Child::standard_error() const { return contents_of(err_path_); }
std::string Child::standard_output() const { return contents_of(out_path_); }

Window wait_for_top_level(Display* display, const std::string& caption, Window except) {
  Window found = None;
  wait_until(
      [&] {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count && found == None; ++i) {
          XWindowAttributes attributes{};
          XGetWindowAttributes(display, children[i], &attributes);
          if (children[i] != except && attributes.map_state == IsViewable &&
              caption_of(display, children[i]) == caption) {
            found = children[i];
          }
        }
        if (children != nullptr) XFree(children);
        return found != None;
      },
      patience);
  if (found == None) throw std::runtime_error("no window \"" + caption + "\" appeared");
  return found;
}

Window only_child(Display* display, Window window) {
  Window root = None, parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  XQueryTree(display, window, &root, &parent, &children, &count);
  const Window child = count == 1 ? children[0] : None;
  if (children != nullptr) XFree(children);
  return child;
}

window::PixelRect screen_rect(Display* display, Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  int x = 0, y = 0;
  Window child = None;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

window::PixelRect rect_in_parent(Display* display, Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  return {attributes.x, attributes.y, attributes.width, attributes.height};
}

void wait_for_focus(Display* display, Window window) {
  const bool focused = wait_until(
      [&] {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus == window;
      },
      patience);
  if (!focused) throw std::runtime_error("the window never got the keyboard focus");
}

void click_at(Display* display, int x, int y) {
  XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
}

void press_key(Display* display, KeySym key) {
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XSync(display, False);
}

void send_close(Display* display, Window window) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &e);
  XSync(display, False);
}

TextReader::TextReader(Display* display) : display_(display) {
  XFontStruct* font = window::load_window_font(display);
  if (font->min_bounds.width != font->max_bounds.width) {
    throw std::runtime_error("the window's font is not fixed-width; its text cannot be read back");
  }
  cell_width_ = font->max_bounds.width;
  line_height_ = font->ascent + font->descent;
  // Every printable character, drawn by the program's own text code on a
  // white pixmap of one cell.
  const int screen = DefaultScreen(display);
  const Pixmap pixmap = XCreatePixmap(display, DefaultRootWindow(display),
                                      static_cast<unsigned>(cell_width_),
                                      static_cast<unsigned>(line_height_),
                                      static_cast<unsigned>(DefaultDepth(display, screen)));
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XSetFont(display, gc, font->fid);
  for (char c = ' '; c <= '~'; ++c) {
    XSetForeground(display, gc, WhitePixel(display, screen));
    XFillRectangle(display, pixmap, gc, 0, 0, static_cast<unsigned>(cell_width_),
                   static_cast<unsigned>(line_height_));
    XSetForeground(display, gc, BlackPixel(display, screen));
    window::draw_window_text(display, pixmap, gc, font, 0, 0, std::string_view(&c, 1));
    XImage* image = XGetImage(display, pixmap, 0, 0, static_cast<unsigned>(cell_width_),
                              static_cast<unsigned>(line_height_), AllPlanes, ZPixmap);
    Cell cell;
    for (int y = 0; y < line_height_; ++y) {
      for (int x = 0; x < cell_width_; ++x) {
        cell.push_back(XGetPixel(image, x, y) != WhitePixel(display, screen));
      }
    }
    XDestroyImage(image);
    glyphs_.emplace(cell, c);
  }
  XFreeGC(display, gc);
  XFreePixmap(display, pixmap);
  XFreeFont(display, font);
}

TextReader::~TextReader() = default;

std::string TextReader::read_text(Window window, int top) const {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, window, &attributes);
  XImage* image = XGetImage(display_, window, 0, top,
                            static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(line_height_), AllPlanes, ZPixmap);
  const unsigned long white = WhitePixel(display_, DefaultScreen(display_));
  std::string text;
  for (int left = 0; left + cell_width_ <= attributes.width; left += cell_width_) {
    Cell cell;
    for (int y = 0; y < line_height_; ++y) {
      for (int x = 0; x < cell_width_; ++x) cell.push_back(XGetPixel(image, left + x, y) != white);
    }
    const auto glyph = glyphs_.find(cell);
    text += glyph == glyphs_.end() ? '?' : glyph->second;
  }
  XDestroyImage(image);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string TextReader::wait_for_text(Window window, int top, std::chrono::seconds limit) const {
  std::string text;
  wait_until([&] { return !(text = read_text(window, top)).empty(); }, limit);
  return text;
}

std::vector<std::string> TextReader::wait_for_lines(Window window, int first, int last,
                                                    std::chrono::seconds limit) const {
  wait_for_text(window, last * line_height_, limit);
  std::vector<std::string> lines;
  for (int line = first; line <= last; ++line) lines.push_back(read_line(window, line));
  return lines;
}

}  // namespace xtest
