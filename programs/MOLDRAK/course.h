// The course of MOLDRAK: "НАЧАЛО", the single-precision loop timed with the
// seconds-since-midnight timer of the time of day, "КОНЕЦ - " and the elapsed
// seconds, then the prompt that repeats until it gets one number.
#pragma once

#include <functional>  // the clock as a parameter

#include "clocks/clocks.h"            // TimeOfDay
#include "text_screen/text_screen.h"  // the screen it writes to

namespace moldrak {

using TimeOfDaySource = std::function<clocks::TimeOfDay()>;

// Runs the whole course on the screen with the clock; returns the exit status.
int run_course(text_screen::TextScreen& screen, const TimeOfDaySource& time_of_day);

// The closing wait: "? " and a line until the line is one number.
void closing_wait(text_screen::TextScreen& screen);

}  // namespace moldrak
