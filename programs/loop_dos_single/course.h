// The course of loop_dos_single: "НАЧАЛО", the checked single-precision loop
// timed with the timer ticks since midnight, "КОНЕЦ - " and the elapsed
// seconds, then "? " and one line whose number goes into K. A Ctrl-Break ends
// the program at once, with status 0, where the course looks for it: at the
// start, before each of the two lines, and at every key read.
#pragma once

#include <cstdint>     // the 32-bit tick count
#include <functional>  // the clock as a parameter

#include "text_screen/text_screen.h"  // the screen it writes to

namespace loop_dos_single {

using TickSource = std::function<std::uint32_t()>;

// Runs the whole course on the screen with the clock; returns the exit status.
int run_course(text_screen::TextScreen& screen, const TickSource& tick_count);

// The closing wait: "? " and one line; false when a Ctrl-Break ended it.
bool closing_wait(text_screen::TextScreen& screen);

}  // namespace loop_dos_single
