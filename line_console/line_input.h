// The closing input of the line-console programs: one line read from
// standard input with no prompt.
//
// From a terminal, the line is typed with echo and edited as loop_console_editor.h
// describes, drawn where the cursor stands (the start of a row, after the
// report's line end) and checked for keys every 25 ms. Enter leaves the
// cursor after the typed text and writes no line end. When standard output
// is not the terminal, the editing is drawn on the controlling terminal and
// the finished line goes to standard output, so that the file holds the
// report followed by the typed reply.
//
// From a redirected stream nothing is echoed: characters are read up to the
// first comma, line end (LF or CR) or the end of input, with no limit on the
// length of the line.
#pragma once

#include <chrono>   // the key check interval
#include <cstddef>  // std::size_t
#include <string>   // the line read

#include "terminal/output.h"

namespace line_console {

// How often the editor looks for a key while none is pressed.
inline constexpr std::chrono::milliseconds line_key_check_interval{25};

// The terminal's width in columns (TIOCGWINSZ), 80 when it is unknown.
std::size_t terminal_width(int fd);

// Reads the closing line from `input_fd`, echoing to `output` as above.
// Returns the line without its end.
std::string read_closing_line(int input_fd, terminal::ConsoleOutput& output);

// The redirected form: bytes read one at a time, so that nothing after the
// line's end is taken from a stream that others read on.
std::string read_stream_line(int input_fd);

// Whether a byte ends the line of a redirected stream.
constexpr bool ends_stream_line(char byte) { return byte == ',' || byte == '\n' || byte == '\r'; }

}  // namespace line_console
