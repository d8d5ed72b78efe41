#include "suite/run/window_driver.h"

#include <algorithm>  // std::find of a window
#include <cstdlib>    // std::getenv of DISPLAY
#include <optional>   // the text reader, on a display that answers
#include <stdexcept>  // the private server's failure to start, a reader that cannot be made
#include <vector>     // the lines read

#include "suite/reports/visible_text.h"
#include "suite/run/checker.h"
#include "suite/run/process_runs.h"
#include "xclient/x_client.h"

namespace suite {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Below the report's last line: a line more, to see that nothing follows.
constexpr int lines_read_past_the_report = 1;
// How often the window is looked at while the program runs its loop; the
// looks are cheap, but the loop should have the machine to itself.
constexpr auto look_interval = 100ms;
// A report whose first line is there but whose last line has not come by
// then is read as it stands.
constexpr auto report_drawing_limit = 2s;

// Plays the user at the screen while the program runs: waits for its window,
// clicks Start, waits for the report, reads it and closes the window.
class WindowDriver : public RunningPeer {
 public:
  enum class Stage { looking, clicked, closing, unclickable };

  WindowDriver(const ProgramInfo& program, const std::string& display_name, xclient::Connection display,
               const xclient::TextReader& reader)
      : program_(program),
        display_name_(display_name),
        display_(display),
        reader_(reader),
        report_lines_(program.expected_c != 0 ? 6 : 5),
        earlier_windows_(xclient::find_top_levels(display, program.name)) {}

  void on_running(int pid) override {
    // A lost display answers nothing: the run is left to end.
    if (xclient::display_state(display_) != xclient::DisplayState::answering) return;
    pid_ = pid;
    switch (stage_) {
      case Stage::looking:
        look_for_the_window();
        break;
      case Stage::clicked:
        if (Clock::now() - last_look_ >= look_interval) look_for_the_report();
        break;
      case Stage::closing:
      case Stage::unclickable:
        break;
    }
  }

  Stage stage() const { return stage_; }
  const std::vector<std::string>& lines() const { return lines_; }
  const std::string& error_message() const { return error_message_; }
  const std::string& off_screen() const { return off_screen_; }
  const std::string& stranger() const { return stranger_; }

 private:
  // The windows with the program's caption that came after its start: its
  // own, and the first that another process made (a second suite's program
  // on the same display). A window that names no process is taken as the
  // program's. Those there before the start are left alone: the program's
  // window opens above them.
  struct NamedWindows {
    std::vector<xclient::WindowId> own;
    xclient::WindowId stranger = xclient::no_window;
    int stranger_pid = 0;
  };
  NamedWindows named_windows() const {
    NamedWindows named;
    for (const xclient::WindowId window : xclient::find_top_levels(display_, program_.name)) {
      if (std::find(earlier_windows_.begin(), earlier_windows_.end(), window) != earlier_windows_.end())
        continue;
      const std::optional<xclient::WindowOwner> owner = xclient::window_owner(display_, window);
      if (!owner || owner->pid == pid_ || owner->session == pid_) {
        named.own.push_back(window);
      } else if (named.stranger == xclient::no_window) {
        named.stranger = window;
        named.stranger_pid = owner->pid;
      }
    }
    return named;
  }

  // Whether the run is spoilt by another process's window: it may take the
  // click or cover the program's window, so nothing read off the screen can
  // be trusted. The program's window is closed (once it is found), and the
  // run reports the stranger, not the program.
  bool spoilt_by_a_stranger(const NamedWindows& named) {
    if (stranger_.empty() && named.stranger != xclient::no_window) {
      stranger_ =
          "another program's window \"" + program_.name + "\" (process " +
          std::to_string(named.stranger_pid) + ") appeared on the display \"" + display_name_ +
          "\" during the run, so the run was stopped unmeasured; run one suite at a time on a display";
    }
    if (stranger_.empty()) return false;
    if (form_ == xclient::no_window && !named.own.empty()) form_ = named.own.front();
    if (form_ != xclient::no_window) close();
    return true;
  }

  void look_for_the_window() {
    const NamedWindows named = named_windows();
    if (spoilt_by_a_stranger(named) || named.own.empty()) return;
    const xclient::WindowId form = named.own.front();
    const xclient::WindowId start = xclient::only_child(display_, form);
    if (start == xclient::no_window) return;
    const xclient::Rect button = xclient::screen_rect(display_, start);
    if (button.width <= 0 || button.height <= 0) return;
    form_ = form;
    const int x = button.x + button.width / 2, y = button.y + button.height / 2;
    const xclient::Rect screen = xclient::screen_size(display_);
    if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) {
      // A click there reaches nothing: the run fails now, not at the limit.
      off_screen_ = "the Start button's middle (" + std::to_string(x) + ", " + std::to_string(y) +
                    ") lies outside the " + std::to_string(screen.width) + " x " +
                    std::to_string(screen.height) + " screen, so it cannot be clicked";
      xclient::send_close(display_, form_);
      stage_ = Stage::unclickable;
      return;
    }
    xclient::click_at(display_, x, y);
    stage_ = Stage::clicked;
    last_look_ = Clock::now();
  }

  void look_for_the_report() {
    last_look_ = Clock::now();
    // A second window of the program with its caption is the message of a
    // run-time error; the form's close box ends the program then.
    const NamedWindows named = named_windows();
    if (spoilt_by_a_stranger(named)) return;
    const auto message = std::find_if(named.own.begin(), named.own.end(),
                                      [this](xclient::WindowId window) { return window != form_; });
    if (message != named.own.end()) {
      error_message_ = first_text_of(*message);
      close();
      return;
    }
    const bool complete = !reader_.read_line(form_, report_lines_ - 1).empty();
    if (!complete) {
      if (reader_.read_line(form_, 0).empty()) return;
      if (first_line_seen_ == Clock::time_point{}) first_line_seen_ = last_look_;
      if (last_look_ - first_line_seen_ < report_drawing_limit) return;
    }
    for (int line = 0; line < report_lines_ + lines_read_past_the_report; ++line) {
      lines_.push_back(reader_.read_line(form_, line));
    }
    while (!lines_.empty() && lines_.back().empty()) lines_.pop_back();
    close();
  }

  // The message window's text: its first line that holds any, without the
  // blanks of its margin.
  std::string first_text_of(xclient::WindowId window) const {
    for (int top = 0; top < 4 * reader_.line_height(); ++top) {
      const std::string text = reader_.read_text(window, top);
      const auto start = text.find_first_not_of(' ');
      if (start != std::string::npos && text.find('?') == std::string::npos) return text.substr(start);
    }
    return "(unreadable)";
  }

  void close() {
    xclient::send_close(display_, form_);
    stage_ = Stage::closing;
  }

  const ProgramInfo& program_;
  const std::string& display_name_;
  xclient::Connection display_;
  const xclient::TextReader& reader_;
  const int report_lines_;
  const std::vector<xclient::WindowId> earlier_windows_;  // windows of that caption already open
  int pid_ = 0;                                           // the program's process and session
  xclient::WindowId form_ = xclient::no_window;
  Stage stage_ = Stage::looking;
  Clock::time_point last_look_{};
  Clock::time_point first_line_seen_{};
  std::vector<std::string> lines_;
  std::string error_message_;
  std::string off_screen_;
  std::string stranger_;
};

}  // namespace

std::unique_ptr<WindowDisplay> WindowDisplay::find(const std::string& choice, std::string& reason,
                                                   std::chrono::milliseconds limit) {
  std::unique_ptr<WindowDisplay> found(new WindowDisplay);
  const char* user_display = std::getenv("DISPLAY");
  const bool from_environment = choice == "auto" && user_display != nullptr && *user_display != '\0';
  if (from_environment || (choice != "auto" && choice != "private")) {
    found->name_ = from_environment ? user_display : choice;
    bool silent = false;
    found->connection_ = xclient::open_display(found->name_, limit, silent);
    found->limit_ = limit;
    const std::string named = from_environment ? " that DISPLAY names" : " that --display names";
    if (found->connection_ == nullptr) {
      reason = silent ? "the X display \"" + found->name_ + "\"" + named + " did not answer within " +
                            seconds_text(limit) + " (--timeout)"
                      : "cannot open the X display \"" + found->name_ + "\"" + named;
      return nullptr;
    }
    const bool xtest = xclient::has_xtest(found->connection_);
    if (const std::string lost = found->lost(); !lost.empty()) {
      reason = lost;
      return nullptr;
    }
    if (!xtest) {
      reason = "the X display \"" + found->name_ + "\" has no XTEST extension, so Start cannot be clicked";
      return nullptr;
    }
    return found;
  }
  const std::string why =
      choice == "private" ? "no display: --display private, and " : "no display: DISPLAY is not set and ";
  if (!xclient::private_server_installed()) {
    reason = why + "Xvfb is not on PATH (run in an X session, or install Xvfb)";
    return nullptr;
  }
  try {
    found->server_ = std::make_unique<xclient::PrivateServer>(limit);
  } catch (const std::runtime_error& e) {
    reason = why + visible_text(e.what());
    return nullptr;
  }
  found->name_ = found->server_->name();
  found->connection_ = found->server_->display();
  found->limit_ = limit;
  const bool xtest = xclient::has_xtest(found->connection_);
  if (const std::string lost = found->lost(); !lost.empty()) {
    reason = lost;
    return nullptr;
  }
  if (!xtest) {
    reason = "the private Xvfb has no XTEST extension, so Start cannot be clicked";
    return nullptr;
  }
  return found;
}

WindowDisplay::~WindowDisplay() {
  if (server_ == nullptr) xclient::close_display(connection_);
}

std::string WindowDisplay::lost() const {
  switch (xclient::display_state(connection_)) {
    case xclient::DisplayState::answering:
      return {};
    case xclient::DisplayState::silent:
      return "the X display \"" + name_ + "\" stopped answering: no reply within " + seconds_text(limit_) +
             " (--timeout)";
    case xclient::DisplayState::gone:
      break;
  }
  return "the X display \"" + name_ + "\" closed the connection";
}

Observation run_windowed(const ProgramInfo& program, const std::string& path, std::chrono::milliseconds limit,
                         WindowDisplay& display, std::optional<int> cpu) {
  const xclient::Connection connection = display.connection();
  Observation observation;
  // A display lost in an earlier run, or while the text reader is made,
  // runs nothing more.
  std::optional<xclient::TextReader> reader;
  try {
    if (display.lost().empty()) reader.emplace(connection);
  } catch (const std::runtime_error& e) {
    observation.process.start_error = e.what();
  }
  if (const std::string lost = display.lost(); !lost.empty()) {
    observation.process.start_error = lost;
    return observation;
  }
  if (!reader) return observation;
  WindowDriver driver(program, display.name(), connection, *reader);
  observation.process = run_piped_watched(path, limit, {"DISPLAY=" + display.name()}, driver, cpu);
  observation.report_lines = driver.lines();
  if (const std::string lost = display.lost(); !lost.empty()) {
    observation.trouble = lost;
    observation.outside_trouble = true;
  } else if (!driver.stranger().empty()) {
    observation.trouble = driver.stranger();
    observation.outside_trouble = true;
  } else if (!driver.off_screen().empty()) {
    observation.trouble = driver.off_screen();
  } else if (!driver.error_message().empty()) {
    observation.trouble = "showed the run-time error \"" + visible_text(driver.error_message()) + "\"";
  } else if (driver.stage() == WindowDriver::Stage::looking &&
             (observation.process.end == ProcessResult::End::exited ||
              observation.process.end == ProcessResult::End::signalled)) {
    observation.trouble = "exited before opening a window";
  } else if (observation.process.end == ProcessResult::End::timed_out) {
    switch (driver.stage()) {
      case WindowDriver::Stage::looking:
        observation.trouble = "no window \"" + program.name + "\" with a Start button appeared";
        break;
      case WindowDriver::Stage::clicked:
        observation.trouble = "no report was drawn on the window after the click of Start";
        break;
      case WindowDriver::Stage::closing:
      case WindowDriver::Stage::unclickable:
        observation.trouble = "did not end when its window was closed";
        break;
    }
  }
  return observation;
}

}  // namespace suite
