#include "text_screen/dos_clock_editor.h"

#include "terminal/keys.h"  // key codes

namespace text_screen {

namespace {

constexpr int ctrl_a = 0x01;
constexpr int ctrl_s = 0x13;

// Codes 32 to 255 are characters of code page 866, except DEL, which a
// Linux terminal sends for the Backspace key.
bool is_printable(int k) { return k >= 0x20 && k <= 0xFF && k != terminal::key::backspace_del; }

bool is_remove_last(int k) {
  return k == terminal::key::backspace || k == terminal::key::backspace_del || k == ctrl_s;
}

bool is_remove_all(int k) { return k == terminal::key::escape || k == ctrl_a; }

// Enter is CR: a LF typed on the terminal (Ctrl-J) is a control character
// and does nothing. Where lines end with LF (a pipe, a file, a terminal not
// in raw mode) the screen gives it as Enter.
bool is_enter(int k) { return k == terminal::key::enter; }

// The state of one read: the collected characters.
struct DosClockEdit {
  std::string collected;

  void add(TextScreen& screen, int k) {
    if (collected.size() >= dos_clock_line_limit) return;
    const char c = static_cast<char>(static_cast<unsigned char>(k));
    collected += c;
    screen.write(std::string_view(&c, 1));
  }
  void remove_last(TextScreen& screen) {
    if (collected.empty()) return;
    collected.pop_back();
    erase_last_echo(screen);
  }
  void remove_all(TextScreen& screen) {
    while (!collected.empty()) remove_last(screen);
  }
};

}  // namespace

bool take_break_and_answer(TextScreen& screen) {
  if (!screen.take_break()) return false;
  screen.discard_keys();
  screen.write("^C");
  screen.line_end();
  return true;
}

LineRead read_dos_clock_line(TextScreen& screen) {
  DosClockEdit edit;
  for (;;) {
    if (take_break_and_answer(screen)) return {edit.collected, LineEnd::ctrl_break};
    const int k = screen.read_key();
    // A Ctrl-C typed at the prompt marks the break while the key is read.
    if (take_break_and_answer(screen)) return {edit.collected, LineEnd::ctrl_break};
    if (k == terminal::key::end_of_input) return {edit.collected, LineEnd::end_of_input};
    if (is_enter(k)) {
      screen.line_end();
      return {edit.collected, LineEnd::enter};
    }
    if (is_remove_last(k)) {
      edit.remove_last(screen);
    } else if (is_remove_all(k)) {
      edit.remove_all(screen);
    } else if (is_printable(k)) {
      edit.add(screen, k);
    }
    // Ctrl-Z, every other control character and the special keys: nothing.
  }
}

}  // namespace text_screen
