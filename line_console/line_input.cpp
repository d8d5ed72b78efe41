#include "line_console/line_input.h"

#include <fcntl.h>      // open /dev/tty
#include <poll.h>       // wait on a non-blocking stream
#include <sys/ioctl.h>  // TIOCGWINSZ
#include <unistd.h>     // read, isatty, close

#include <cerrno>    // EINTR, EAGAIN
#include <optional>  // the terminal the editing is drawn on

#include "cp866/cp866.h"
#include "line_console/line_drawing.h"
#include "line_console/loop_console_editor.h"
#include "terminal/keys.h"
#include "terminal/terminal.h"

namespace line_console {

namespace {

// The longest part of a redirected line that is kept. The reply is only the
// first field, and an endless stream without a line end (/dev/zero) must not
// fill the memory; the reading itself goes on to the line's end.
constexpr std::size_t kept_stream_bytes = std::size_t{1} << 20;

// The controlling terminal opened for writing, closed again at the end.
class TerminalWriter {
 public:
  TerminalWriter() : fd_(open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC)) {}
  ~TerminalWriter() {
    if (fd_ >= 0) close(fd_);
  }
  TerminalWriter(const TerminalWriter&) = delete;
  TerminalWriter& operator=(const TerminalWriter&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Reads keys until Enter or the end of input, drawing on `screen` when
// there is one.
std::string edit_typed_line(int input_fd, terminal::ConsoleOutput* screen) {
  const terminal::RawMode raw(input_fd);
  terminal::KeyReader keys(input_fd, cp866::locale_uses_utf8());
  LoopConsoleEdit edit;
  LineLayout layout;
  if (screen != nullptr) layout.width = terminal_width(screen->fd());
  edit.row_width = layout.width;
  while (!edit.finished) {
    const int key = keys.read_key(line_key_check_interval);
    if (key == terminal::key::none) continue;
    if (key == terminal::key::end_of_input) break;
    const LineChange change = apply_key(edit, key);
    if (screen != nullptr) screen->write(redraw_bytes(layout, edit, change));
  }
  return edit.text;
}

}  // namespace

std::size_t terminal_width(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

std::string read_stream_line(int input_fd) {
  std::string line;
  for (;;) {
    char byte;
    const ssize_t n = read(input_fd, &byte, 1);
    if (n == 1) {
      if (ends_stream_line(byte)) break;
      if (line.size() < kept_stream_bytes) line += byte;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait{input_fd, POLLIN, 0};
      poll(&wait, 1, static_cast<int>(line_key_check_interval.count()));
      continue;
    }
    break;  // end of input, or a stream that can no longer be read
  }
  return line;
}

std::string read_closing_line(int input_fd, terminal::ConsoleOutput& output) {
  if (isatty(input_fd) == 0) return read_stream_line(input_fd);
  if (output.is_terminal()) return edit_typed_line(input_fd, &output);
  // Output goes to a file or pipe: draw the editing on the terminal itself,
  // and put the finished reply after the report.
  const TerminalWriter terminal;
  std::optional<terminal::ConsoleOutput> screen;
  if (terminal.fd() >= 0) screen.emplace(terminal.fd());
  std::string line = edit_typed_line(input_fd, screen ? &*screen : nullptr);
  output.write(line);
  return line;
}

}  // namespace line_console
