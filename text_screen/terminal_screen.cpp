// The text screen on the controlling terminal.
//
// Escape sequences sent to the terminal:
//   ESC [ 6 n       ask the cursor position; answered with ESC [ row ; col R
//   ESC [ row;col H put the cursor at a place (1-based)
//   ESC [ H         cursor to the top-left corner
//   ESC [ 2 J       blank the whole screen in the current colour
//   ESC [ n C       cursor n columns right (after a line feed, see emit)
#include "text_screen/terminal_screen.h"

#include <fcntl.h>      // open /dev/tty
#include <poll.h>       // wait for the cursor report
#include <signal.h>     // the Ctrl-Break and resize handlers
#include <sys/ioctl.h>  // TIOCGWINSZ
#include <termios.h>    // tcflush
#include <unistd.h>     // read, close

#include <array>     // the glyphs of the control bytes
#include <cerrno>    // EINTR
#include <chrono>    // the 200 ms for the cursor report
#include <optional>  // a cursor report, if one came
#include <string>    // output collected for one write

#include "cp866/cp866.h"        // UTF-8 forms of code page 866 bytes
#include "terminal/keys.h"      // KeyReader and the key codes
#include "terminal/output.h"    // write_all, ConsoleOutput
#include "terminal/terminal.h"  // RawMode, install_signal_handler

namespace text_screen {

namespace {

// Set by the signal handlers, read and cleared by the screen.
volatile sig_atomic_t break_mark = 0;
volatile sig_atomic_t size_changed = 0;

void mark_break(int) { break_mark = 1; }

// A SIGINT that arrives just before a key wait begins does not wake it, so a
// key wait looks at the mark again at this interval.
constexpr std::chrono::milliseconds break_look_interval{50};

void note_resize(int) { size_changed = 1; }

// The handlers are installed without SA_RESTART (install_signal_handler): a
// signal wakes a waiting poll(), so the screen sees the mark or the new size
// at once.
void install_break_watch() {
  struct sigaction current {};
  sigaction(SIGINT, nullptr, &current);
  // A background job started with SIGINT ignored keeps ignoring it.
  if (current.sa_handler != SIG_IGN) terminal::install_signal_handler(SIGINT, mark_break);
}

struct ScreenSize {
  int columns = 80;
  int rows = 25;
};

ScreenSize screen_size_of(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {};
  return {size.ws_col, size.ws_row};
}

// What a text-mode screen shows for the bytes below 0x20 and for 0x7F.
constexpr std::array<char16_t, 32> control_glyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t glyph_7f = 0x2302;

// The terminal bytes that show one character cell. Control bytes are never
// sent as they are, so a typed Esc cannot start a sequence on the screen.
void append_glyph(std::string& out, unsigned char byte, bool utf8) {
  const bool control = byte < 0x20 || byte == 0x7F;
  if (utf8) {
    cp866::append_utf8(
        out, control ? (byte == 0x7F ? glyph_7f : control_glyphs[byte]) : cp866::cp866_to_unicode(byte));
  } else if (control) {
    out += byte == 0 ? ' ' : '?';
  } else {
    out += static_cast<char>(byte);
  }
}

std::string cursor_to(CursorPosition p) {
  return "\x1b[" + std::to_string(p.row + 1) + ";" + std::to_string(p.column + 1) + "H";
}

// Finds ESC [ row ; col R in bytes, removes it and gives the position.
std::optional<CursorPosition> take_cursor_report(std::string& bytes) {
  for (std::size_t start = bytes.find("\x1b["); start != std::string::npos;
       start = bytes.find("\x1b[", start + 1)) {
    std::size_t i = start + 2;
    int numbers[2] = {0, 0};
    bool well_formed = true;
    for (int n = 0; n < 2 && well_formed; ++n) {
      const std::size_t first = i;
      while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - first < 5) {
        numbers[n] = numbers[n] * 10 + (bytes[i] - '0');
        ++i;
      }
      const char expected = n == 0 ? ';' : 'R';
      well_formed = i > first && i < bytes.size() && bytes[i] == expected;
      ++i;
    }
    if (well_formed && numbers[0] > 0 && numbers[1] > 0) {
      bytes.erase(start, i - start);
      return CursorPosition{numbers[0] - 1, numbers[1] - 1};
    }
  }
  return std::nullopt;
}

// Asks the terminal where the cursor stands and waits up to 200 ms for the
// answer. Bytes that are not the answer (keys typed meanwhile) are kept in
// typed, in order.
std::optional<CursorPosition> ask_cursor_position(int fd, std::string& typed) {
  using clock = std::chrono::steady_clock;
  constexpr std::size_t longest_wait_buffer = 4096;
  if (!terminal::write_all(fd, "\x1b[6n")) return std::nullopt;
  const auto deadline = clock::now() + std::chrono::milliseconds(200);
  while (typed.size() < longest_wait_buffer) {
    const int left = terminal::poll_timeout_until(deadline, clock::now());
    if (left == 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[64];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    typed.append(buffer, static_cast<std::size_t>(n));
    if (auto position = take_cursor_report(typed)) return position;
  }
  return std::nullopt;
}

bool take_break_mark() {
  if (break_mark == 0) return false;
  break_mark = 0;
  return true;
}

// The screen on /dev/tty.
class TerminalScreen final : public TextScreen {
 public:
  TerminalScreen(int fd, TextScreenOptions options)
      : fd_(fd),
        utf8_(cp866::locale_uses_utf8()),
        watch_break_(options.watch_break),
        raw_(fd),
        reader_(fd, utf8_),
        model_(80, 25) {
    // RawMode has installed its restore handlers; the mark handler replaces
    // the one for SIGINT.
    if (watch_break_) install_break_watch();
    terminal::install_signal_handler(SIGWINCH, note_resize);
    const ScreenSize size = screen_size_of(fd_);
    std::string typed;
    const auto found = raw_.active() ? ask_cursor_position(fd_, typed) : std::nullopt;
    // Without an answer the cursor is taken to stand at the start of the
    // bottom row, where a shell's prompt usually is.
    model_ = ScreenCells(size.rows, size.columns, found.value_or(CursorPosition{size.rows - 1, 0}));
    reader_.take_bytes(typed);
  }

  ~TerminalScreen() override {
    raw_.restore();
    close(fd_);
  }
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  int columns() const override { return model_.columns(); }
  int rows() const override { return model_.rows(); }
  CursorPosition cursor() const override { return model_.cursor(); }

  void write(std::string_view bytes) override {
    follow_resize();
    std::string out;
    for (const char b : bytes) emit(b, out);
    terminal::write_all(fd_, out);
  }

  void write_cells(std::string_view bytes) override {
    follow_resize();
    std::string out;
    for (const char b : bytes) emit_cell(b, out);
    terminal::write_all(fd_, out);
  }

  void clear() override {
    follow_resize();
    model_.clear();
    terminal::write_all(fd_, "\x1b[H\x1b[2J");
  }

  void move_cursor(CursorPosition to) override {
    follow_resize();
    model_.move_cursor(to);
    terminal::write_all(fd_, cursor_to(model_.cursor()));
  }

  int read_key() override {
    follow_resize();
    // Ctrl-C is read as the byte 0x03 while a key is awaited.
    if (watch_break_) raw_.set_keys_raise_signals(false);
    int k = terminal::key::none;
    while (k == terminal::key::none) {
      if (watch_break_ && break_mark != 0) {
        k = terminal::key::ctrl_c;
        break;
      }
      k = reader_.read_key(break_look_interval);
      if (watch_break_ && k == terminal::key::ctrl_c) break_mark = 1;
      follow_resize();
    }
    if (watch_break_) raw_.set_keys_raise_signals(true);
    // In raw mode Enter arrives as CR and a LF is Ctrl-J. A terminal that
    // could not be put in raw mode still turns Enter into LF.
    if (!raw_.active() && k == '\n') k = terminal::key::enter;
    return k;
  }

  bool take_break() override { return take_break_mark(); }

  void discard_keys() override {
    tcflush(fd_, TCIFLUSH);
    reader_.discard_pending();
  }

 private:
  // A new window size gives a new model; the cursor keeps its place as far
  // as the new size allows.
  void follow_resize() {
    if (size_changed == 0) return;
    size_changed = 0;
    const ScreenSize size = screen_size_of(fd_);
    if (size.columns == model_.columns() && size.rows == model_.rows()) return;
    model_ = ScreenCells(size.rows, size.columns, model_.cursor());
  }

  // One byte into the model and the terminal bytes that make the terminal
  // agree with it.
  void emit(char byte, std::string& out) {
    const CursorPosition before = model_.cursor();
    model_.write(std::string_view(&byte, 1));
    const CursorPosition after = model_.cursor();
    switch (byte) {
      case '\r':
      case '\a':
        out += byte;
        return;
      case '\n':
        // With output post-processing a terminal may return to column 0 on
        // LF; the column is set again so that it stays where the model has it.
        out += "\n\r";
        if (after.column > 0) out += "\x1b[" + std::to_string(after.column) + "C";
        return;
      case '\b':
        if (before.column > 0) out += '\b';
        return;
      default:
        show_cell(byte, before, out);
        return;
    }
  }

  // One byte into the model as a cell of its own, and the terminal bytes
  // that show it there.
  void emit_cell(char byte, std::string& out) {
    const CursorPosition before = model_.cursor();
    model_.write_cells(std::string_view(&byte, 1));
    show_cell(byte, before, out);
  }

  // The glyph of a byte just put into the cell at `at`.
  void show_cell(char byte, CursorPosition at, std::string& out) const {
    append_glyph(out, static_cast<unsigned char>(byte), utf8_);
    // A terminal holds the cursor in the last column until the next
    // character; the model has already moved it to the next row.
    if (at.column == model_.columns() - 1) out += "\r\n";
  }

  int fd_;
  bool utf8_;
  bool watch_break_;
  terminal::RawMode raw_;
  terminal::KeyReader reader_;
  ScreenCells model_;
};

// The screen when there is no controlling terminal: the standard streams as
// plain bytes, followed by a model of 80 x 25 so the item rule still works.
class StreamScreen final : public TextScreen {
 public:
  explicit StreamScreen(TextScreenOptions options)
      : watch_break_(options.watch_break), output_(1), reader_(0), model_(80, 25) {
    if (watch_break_) install_break_watch();
  }

  int columns() const override { return model_.columns(); }
  int rows() const override { return model_.rows(); }
  CursorPosition cursor() const override { return model_.cursor(); }

  void write(std::string_view bytes) override {
    model_.write(bytes);
    output_.write(bytes);
  }
  // A byte stream has no cells: the bytes go out as they are.
  void write_cells(std::string_view bytes) override {
    model_.write_cells(bytes);
    output_.write(bytes);
  }
  void clear() override { model_.clear(); }
  void move_cursor(CursorPosition to) override { model_.move_cursor(to); }

  int read_key() override {
    for (;;) {
      if (watch_break_ && break_mark != 0) return terminal::key::ctrl_c;
      const int k = reader_.read_key(break_look_interval);
      if (watch_break_ && k == terminal::key::ctrl_c) break_mark = 1;
      // A line of a byte stream ends with LF where a keyboard sends Enter.
      if (k == '\n') return terminal::key::enter;
      if (k != terminal::key::none) return k;
    }
  }

  bool take_break() override { return take_break_mark(); }
  void discard_keys() override { reader_.discard_pending(); }

 private:
  bool watch_break_;
  terminal::ConsoleOutput output_;
  terminal::KeyReader reader_;
  ScreenCells model_;
};

}  // namespace

std::unique_ptr<TextScreen> open_text_screen(TextScreenOptions options) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::make_unique<StreamScreen>(options);
  return std::make_unique<TerminalScreen>(fd, options);
}

void write_item(TextScreen& screen, std::string_view text, ItemWrap rule) {
  const auto length = static_cast<int>(text.size());
  const int column = screen.cursor().column;
  const bool fits_rest = length <= screen.columns() - column;
  const bool may_move = rule == ItemWrap::new_line_if_too_long || length <= screen.columns();
  if (!fits_rest && column != 0 && may_move) screen.line_end();
  screen.write(text);
}

}  // namespace text_screen
