// The closing wait of fib_console_print: one key press on the terminal.
//
// A key press counts when the terminal sends something for it: a character
// or the escape sequence of a cursor, editing or function key. Shift, Ctrl
// or Alt pressed alone send nothing to a terminal, so they cannot end the
// wait, and key releases are never seen.
#pragma once

#include <chrono>  // the check interval

#include "terminal/keys.h"  // KeyReader

namespace line_console {

// How often the wait looks for a key after its first look.
inline constexpr std::chrono::milliseconds key_wait_interval{50};

// Looks for a key at once, then every `interval` (poll wakes early when
// bytes arrive). Returns the first key, its whole escape sequence taken, and
// throws away every key after it that has already arrived, so nothing is left
// for the shell. Returns key::end_of_input when the input ends.
int wait_for_any_key(terminal::KeyReader& reader, std::chrono::milliseconds interval = key_wait_interval);

// Waits for one key on fd when it is a terminal, which the caller has put in
// raw mode without echo (RawMode) so that keys typed earlier, also during the
// timed run, are pending and end the wait at the first look. When fd is not
// a terminal no key can arrive, and the wait returns at once.
void wait_for_key(int fd);

}  // namespace line_console
