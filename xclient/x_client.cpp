#include "xclient/x_client.h"

#include <X11/Xatom.h>             // XA_WINDOW
#include <X11/Xlib.h>              // the connection, windows, images
#include <X11/Xutil.h>             // XGetPixel, XDestroyImage
#include <X11/extensions/XTest.h>  // synthetic pointer and key events
#include <poll.h>                  // waiting for the server to be ready
#include <pthread.h>               // the watch's thread takes no signals
#include <sys/socket.h>            // shutdown of a connection that does not answer
#include <sys/stat.h>              // fstat: which descriptors are sockets
#include <unistd.h>                // getpid, close, getsid of a window's process

#include <cstdlib>  // mkstemp

#include <cerrno>              // EINTR
#include <charconv>            // descriptor numbers
#include <chrono>              // the server's start-up limit, the limit of a wait
#include <condition_variable>  // arming the watch
#include <csignal>             // SIGTERM for the server
#include <filesystem>          // the server's log file, the open descriptors
#include <fstream>             // reading it
#include <limits>              // the range of a process id
#include <map>                 // what is known of each display
#include <mutex>               // the watch's state
#include <set>                 // sockets open before a set-up
#include <stdexcept>           // std::runtime_error
#include <system_error>        // a server that cannot be started
#include <thread>              // the watch

#include "process/exec_image.h"    // the server's command line, SIGPIPE ignored
#include "process/find_program.h"  // Xvfb on PATH
#include "process/process.h"       // starting and stopping the server
#include "window/x_text.h"

namespace xclient {

namespace {

using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;

// A request on a window that has just gone away fails; the caller sees an
// empty answer instead of Xlib ending the process.
int ignore_request_errors(Display*, XErrorEvent*) { return 0; }

// The sockets this process holds open.
std::set<int> open_sockets() {
  std::set<int> sockets;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = entry.path().filename().string();
    int fd = -1;
    struct stat status {};
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec == std::errc{} &&
        fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode)) {
      sockets.insert(fd);
    }
  }
  return sockets;
}

// Ends a wait on a display that runs past its deadline: a thread of its own
// shuts the connection's socket down then, so that the blocked read sees the
// end of the stream and Xlib gives the display up. During a connection's
// set-up, whose socket Xlib does not show, the sockets opened since the
// set-up began are shut down.
class Watch {
 public:
  // Watches `socket`, or with -1 the sockets opened from now on, until
  // disarm().
  void arm(int socket, Clock::time_point deadline) {
    std::set<int> before;
    if (socket < 0) before = open_sockets();
    const std::lock_guard lock(mutex_);
    if (!thread_.joinable()) start();
    socket_ = socket;
    sockets_before_ = std::move(before);
    deadline_ = deadline;
    armed_ = true;
    fired_ = false;
    changed_.notify_all();
  }

  // Whether the deadline passed, so that the connection was shut down.
  bool disarm() {
    const std::lock_guard lock(mutex_);
    armed_ = false;
    changed_.notify_all();
    return fired_;
  }

 private:
  // The thread blocks every signal, so that they reach the thread that
  // handles them.
  void start() {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    thread_ = std::jthread([this](std::stop_token stop) { keep_watch(stop); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }

  void keep_watch(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
      if (!armed_) {
        changed_.wait(lock, stop, [this] { return armed_; });
        continue;
      }
      const Clock::time_point deadline = deadline_;
      if (changed_.wait_until(lock, stop, deadline, [&] { return !armed_ || deadline_ != deadline; }))
        continue;
      if (stop.stop_requested()) break;
      if (socket_ >= 0) {
        shutdown(socket_, SHUT_RDWR);
      } else {
        for (const int fd : open_sockets()) {
          if (!sockets_before_.contains(fd)) shutdown(fd, SHUT_RDWR);
        }
      }
      fired_ = true;
      armed_ = false;
    }
  }

  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool armed_ = false;
  bool fired_ = false;
  int socket_ = -1;
  std::set<int> sockets_before_;
  Clock::time_point deadline_{};
  std::jthread thread_;  // last: it ends before the state it reads
};

Watch& watch() {
  static Watch the_watch;
  return the_watch;
}

// What is known of each open display: the limit of a wait on it, and
// whether it still answers. Only the thread that makes the calls reads and
// writes it.
struct Bound {
  std::chrono::milliseconds limit{};
  DisplayState state = DisplayState::answering;
};

std::map<Display*, Bound>& bounds() {
  static std::map<Display*, Bound> all;
  return all;
}

// Xlib calls these when the connection breaks, whether the server closed it
// or the watch shut it down: the display is marked lost, and Xlib's later
// calls on it return at once, instead of the process ending.
int ignore_lost_display(Display*) { return 0; }
void mark_display_lost(Display* display, void*) {
  const auto bound = bounds().find(display);
  if (bound != bounds().end() && bound->second.state == DisplayState::answering) {
    bound->second.state = DisplayState::gone;
  }
}

// One call on a display, held to the display's limit: when it waits longer
// for the server, the watch cuts the connection and the display is silent.
class BoundedCall {
 public:
  explicit BoundedCall(Display* display) : display_(display) {
    const auto bound = bounds().find(display);
    if (depth_++ > 0 || bound == bounds().end() || bound->second.state != DisplayState::answering) return;
    watching_ = true;
    watch().arm(ConnectionNumber(display), Clock::now() + bound->second.limit);
  }
  ~BoundedCall() {
    --depth_;
    if (!watching_ || !watch().disarm()) return;
    const auto bound = bounds().find(display_);
    if (bound != bounds().end()) bound->second.state = DisplayState::silent;
  }
  BoundedCall(const BoundedCall&) = delete;
  BoundedCall& operator=(const BoundedCall&) = delete;

 private:
  static inline int depth_ = 0;  // calls made inside another call are held by it
  Display* display_;
  bool watching_ = false;
};

std::string name_of(Display* display, Window window) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return {};
  std::string caption(name);
  XFree(name);
  return caption;
}

std::vector<Window> children_of(Display* display, Window window) {
  Window root = None, parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> list;
  if (XQueryTree(display, window, &root, &parent, &children, &count) != 0 && children != nullptr) {
    list.assign(children, children + count);
  }
  if (children != nullptr) XFree(children);
  return list;
}

bool viewable(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// Depth first, topmost last as XQueryTree lists them; frames of a window
// manager hold the client one or two levels down. Each window named
// `caption` is added to `found`.
void find_below(Display* display, Window parent, std::string_view caption, int depth,
                std::vector<Window>& found) {
  for (const Window child : children_of(display, parent)) {
    if (viewable(display, child) && name_of(display, child) == caption) {
      found.push_back(child);
    } else if (depth < 3) {
      find_below(display, child, caption, depth + 1, found);
    }
  }
}

}  // namespace

Connection open_display(const std::string& name, std::chrono::milliseconds limit, bool& silent) {
  // A write on a connection that the watch shut down fails with EPIPE
  // rather than ending the process.
  process::ignore_sigpipe();
  watch().arm(-1, Clock::now() + limit);
  Display* display = XOpenDisplay(name.c_str());
  silent = watch().disarm();
  if (display == nullptr) return nullptr;
  XSetErrorHandler(ignore_request_errors);
  XSetIOErrorHandler(ignore_lost_display);
  XSetIOErrorExitHandler(display, mark_display_lost, nullptr);
  bounds()[display] = {limit, silent ? DisplayState::silent : DisplayState::answering};
  return display;
}

void close_display(Connection display) {
  if (display == nullptr) return;
  {
    const BoundedCall bounded(display);
    XCloseDisplay(display);
  }
  bounds().erase(display);
}

DisplayState display_state(Connection display) {
  const auto bound = bounds().find(display);
  return bound == bounds().end() ? DisplayState::gone : bound->second.state;
}

bool private_server_installed() { return process::find_program("Xvfb").has_value(); }

bool has_xtest(Connection display) {
  const BoundedCall bounded(display);
  int event = 0, error = 0, major = 0, minor = 0;
  return XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
}

Rect screen_size(Connection display) {
  const int screen = DefaultScreen(display);
  return {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

namespace {

// The last line that holds anything in a file (what a server wrote before it
// gave up), at most 300 bytes of it.
std::string last_line_of(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string line, last;
  while (std::getline(file, line)) {
    if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
  }
  return last.substr(0, 300);
}

}  // namespace

PrivateServer::PrivateServer(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // What the server writes goes to a file of its own, to be shown when it
  // does not come up.
  std::string log = (std::filesystem::temp_directory_path() / "xvfb-log-XXXXXX").string();
  const int log_fd = mkstemp(log.data());
  if (log_fd >= 0) close(log_fd);
  // The server picks a free display itself and writes its number to its
  // standard output once it accepts connections: no other server's display
  // is mistaken for it, and its readiness is seen at once.
  process::Pipe ready = process::make_pipe();
  const process::ExecImage image(process::find_program("Xvfb").value_or("Xvfb"),
                                 {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                                 process::environment_with({}), process::ExecFailure::quiet);
  process::DetachedOptions options;
  options.out.fd = ready.write_end.get();
  if (log_fd >= 0) options.err.path = log;
  options.end_with = SIGTERM;
  std::string why;
  try {
    pid_ = process::start_detached(image, options).pid;
  } catch (const std::system_error& e) {
    why = std::string("could not start Xvfb: ") + e.what();
  }
  ready.write_end.reset();
  std::string number;
  bool ended = false;
  while (pid_ > 0 && !ended && number.find('\n') == std::string::npos) {
    pollfd readable{ready.read_end.get(), POLLIN, 0};
    const int left_ms = process::poll_ms_until(deadline);
    if (left_ms == 0) break;
    if (poll(&readable, 1, left_ms) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(ready.read_end.get(), buffer, sizeof buffer);
    if (n > 0) number.append(buffer, static_cast<std::size_t>(n));
    if (n == 0) ended = true;
  }
  const bool complete = number.find('\n') != std::string::npos && number.find_first_of("0123456789") == 0;
  if (complete) {
    name_ = ":" + number.substr(0, number.find_first_not_of("0123456789"));
    bool silent = false;
    display_ = open_display(name_, limit, silent);
  }
  if (display_ == nullptr && pid_ > 0) {
    if (why.empty()) {
      const auto seconds = static_cast<long>(std::chrono::duration<double>(limit).count());
      why = ended || complete
                ? "could not start Xvfb"
                : "Xvfb did not accept connections within " + std::to_string(seconds) + " s (--timeout)";
    }
    process::kill_and_reap(pid_);
    pid_ = -1;
  }
  const std::string said = log_fd >= 0 ? last_line_of(log) : std::string();
  if (log_fd >= 0) std::filesystem::remove(log);
  if (display_ == nullptr) {
    if (!said.empty()) why += "; it said: \"" + said + "\"";
    throw std::runtime_error(why);
  }
}

PrivateServer::~PrivateServer() {
  close_display(display_);
  if (pid_ > 0) process::terminate_and_reap(pid_);
}

std::vector<WindowId> find_top_levels(Connection display, std::string_view caption) {
  const BoundedCall bounded(display);
  std::vector<Window> found;
  find_below(display, DefaultRootWindow(display), caption, 0, found);
  return {found.begin(), found.end()};
}

std::optional<WindowOwner> window_owner(Connection display, WindowId window) {
  const BoundedCall bounded(display);
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                                        &count, &after, &data);
  std::optional<WindowOwner> owner;
  if (status == Success && type == XA_CARDINAL && format == 32 && count == 1 && data != nullptr) {
    // Xlib hands 32-bit items over as longs.
    const long pid = *reinterpret_cast<const long*>(data);
    if (pid > 0 && pid <= std::numeric_limits<int>::max()) {
      owner = WindowOwner{static_cast<int>(pid), std::nullopt};
      const pid_t session = getsid(static_cast<pid_t>(pid));
      if (session >= 0) owner->session = static_cast<int>(session);
    }
  }
  if (data != nullptr) XFree(data);
  return owner;
}

WindowId only_child(Connection display, WindowId window) {
  const BoundedCall bounded(display);
  const std::vector<Window> children = children_of(display, window);
  return children.size() == 1 ? children.front() : None;
}

Rect screen_rect(Connection display, WindowId window) {
  const BoundedCall bounded(display);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  int x = 0, y = 0;
  Window child = None;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

void click_at(Connection display, int x, int y) {
  const BoundedCall bounded(display);
  XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
}

void send_close(Connection display, WindowId window) {
  const BoundedCall bounded(display);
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

TextReader::TextReader(Connection display) : display_(display) {
  const BoundedCall bounded(display);
  XFontStruct* font = window::load_window_font(display);
  if (font == nullptr) throw std::runtime_error("the display gave no font to read the window's text with");
  if (font->min_bounds.width != font->max_bounds.width) {
    XFreeFont(display, font);
    throw std::runtime_error("the window's font is not fixed-width; its text cannot be read back");
  }
  cell_width_ = font->max_bounds.width;
  line_height_ = font->ascent + font->descent;
  // Every printable character, drawn by the window's own text code on a
  // white pixmap of one cell.
  const int screen = DefaultScreen(display);
  const auto width = static_cast<unsigned>(cell_width_);
  const auto height = static_cast<unsigned>(line_height_);
  const Pixmap pixmap = XCreatePixmap(display, DefaultRootWindow(display), width, height,
                                      static_cast<unsigned>(DefaultDepth(display, screen)));
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XSetFont(display, gc, font->fid);
  for (char c = ' '; c <= '~'; ++c) {
    XSetForeground(display, gc, WhitePixel(display, screen));
    XFillRectangle(display, pixmap, gc, 0, 0, width, height);
    XSetForeground(display, gc, BlackPixel(display, screen));
    window::draw_window_text(display, pixmap, gc, font, 0, 0, std::string_view(&c, 1));
    XImage* image = XGetImage(display, pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
    Cell cell;
    for (int y = 0; y < line_height_; ++y) {
      for (int x = 0; x < cell_width_; ++x)
        cell.push_back(XGetPixel(image, x, y) != WhitePixel(display, screen));
    }
    XDestroyImage(image);
    glyphs_.emplace(cell, c);
  }
  XFreeGC(display, gc);
  XFreePixmap(display, pixmap);
  XFreeFont(display, font);
}

std::string TextReader::read_text(WindowId window, int top) const {
  const BoundedCall bounded(display_);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, window, &attributes) == 0 || attributes.map_state != IsViewable ||
      top < 0 || top + line_height_ > attributes.height) {
    return {};
  }
  XImage* image = XGetImage(display_, window, 0, top, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(line_height_), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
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

}  // namespace xclient
