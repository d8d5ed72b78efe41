// The course of loop_dos_clock: clear the screen, read the time of day, write
// it, run the loop workload, read and write the time again, then the elapsed
// seconds T, the workload's A and K, and wait for Enter. The screen and the
// clock are parameters, so tests drive the course with a MemoryScreen and
// scripted readings.
#pragma once

#include <cstdint>      // std::int32_t for K
#include <functional>   // the clock parameter
#include <string>       // report lines
#include <string_view>  // labels

#include "clocks/clocks.h"
#include "cp866/cp866.h"  // start_word, end_word, joined
#include "text_screen/text_screen.h"

namespace loop_dos_clock {

inline constexpr int exit_completed = 0;
inline constexpr int exit_ctrl_break = 255;

// "НАЧАЛО    Time= " and "КОНЕЦ     Time= " in code page 866: both 16
// characters, so the two readings start in the same column.
inline constexpr std::string_view start_tail = "    Time= ";
inline constexpr std::string_view end_tail = "     Time= ";
inline constexpr std::string_view start_label = cp866::joined<cp866::start_word, start_tail>;
inline constexpr std::string_view end_label = cp866::joined<cp866::end_word, end_tail>;

using TimeOfDaySource = std::function<clocks::TimeOfDay()>;

// One reading's four values as single-precision numbers (exact conversions).
struct SingleReading {
  float hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

SingleReading single_reading(const clocks::TimeOfDay& reading);

// T = ((hE - hS) * 3600 + (mE - mS) * 60) + sE - sS + (cE - cS) / 100,
// evaluated in this order with intermediates of type Wide and rounded once to
// single. A run across midnight is not corrected. Every intermediate but the
// quotient is a whole number below 2^18, exact in either format.
template <class Wide>
float elapsed_seconds_in(const SingleReading& start, const SingleReading& end) {
  const Wide hours = (Wide{end.hours} - Wide{start.hours}) * 3600;
  const Wide minutes = (Wide{end.minutes} - Wide{start.minutes}) * 60;
  Wide sum = hours + minutes;
  sum = sum + Wide{end.seconds};
  sum = sum - Wide{start.seconds};
  sum = sum + (Wide{end.hundredths} - Wide{start.hundredths}) / 100;
  return static_cast<float>(sum);
}

// The program's T: with the 64-bit significand (long double on x86-64), or
// with double where there is none; the tests check over every whole-second
// and hundredths difference that both give the same single.
float elapsed_seconds(const SingleReading& start, const SingleReading& end);

// label, h " hour " m " minute " s "." c " second", CR LF; the hundredths
// unpadded, so 7 s 5 hundredths read "7.5".
std::string reading_line(std::string_view label, const clocks::TimeOfDay& reading);

// "T= " followed by T's default real form and " sec", CR LF.
std::string elapsed_line(float t);

// "a= " followed by A's default real form, "   k= " and K, CR LF.
std::string result_line(float a, std::int32_t k);

// The whole course on the screen; returns the exit status: 0 when it ran to
// the end, 255 when a Ctrl-Break ended it.
int run_course(text_screen::TextScreen& screen, const TimeOfDaySource& time_of_day);

}  // namespace loop_dos_clock
