// The text screen on the controlling terminal, and the item rule the
// text-mode programs print with.
//
// open_text_screen() opens /dev/tty for reading and writing, so the output
// reaches the screen also when standard output is redirected. The terminal is
// in raw mode for the whole run: keys typed while the program computes are not
// echoed and wait until they are read. The screen starts where the cursor
// stands (asked with ESC [ 6 n), follows it in a ScreenCells and keeps the
// terminal in step with that model. With no controlling terminal at all, the
// screen is standard output and standard input as plain byte streams.
#pragma once

#include <memory>       // std::unique_ptr to the screen
#include <string_view>  // item text

#include "text_screen/text_screen.h"

namespace text_screen {

struct TextScreenOptions {
  // On: Ctrl-C is the Ctrl-Break key. SIGINT while the program computes only
  // sets the mark that take_break() reads, and while a key is read Ctrl-C
  // arrives as the byte 0x03 and sets the mark too. Off: Ctrl-C ends the
  // program as usual (the terminal is restored first).
  bool watch_break = true;
};

// The screen of this run. Never fails: without /dev/tty it falls back to the
// standard streams.
std::unique_ptr<TextScreen> open_text_screen(TextScreenOptions options = {});

// Where an item that does not fit into the rest of the line goes.
enum class ItemWrap {
  // Started on a new line unless the cursor stands at the start of a line.
  new_line_if_too_long,
  // The same, but only when it fits into a whole line; a longer item starts
  // where the cursor stands and runs on over the line end.
  new_line_if_it_then_fits,
};

// Writes one print item (a text or a number's form) by the rule.
void write_item(TextScreen& screen, std::string_view text, ItemWrap rule);

}  // namespace text_screen
