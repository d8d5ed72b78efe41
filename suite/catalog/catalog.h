// The programs of the suite: how each one is run, what it times, and the
// values its report must show.
#pragma once

#include <cstdint>      // the workloads' 32-bit results
#include <optional>     // lookup by name
#include <string>       // descriptions
#include <string_view>  // names
#include <vector>       // the catalogue

namespace suite {

// How a program meets its user.
enum class ProgramKind {
  line_console,  // writes to standard output, reads standard input at the end
  text_screen,   // writes to its terminal (/dev/tty) and waits for Enter there
  windowed,      // shows a window on a display; clicked and read off the window
};

// Which report a program prints, and so which parser reads it.
enum class ReportForm {
  loop_ms,            // loop_console_*: banner, "... Time =  N msec", A, K (and C)
  fib_stream,         // two lines: the result and the milliseconds
  fib_print,          // " result" and " N ms"
  seconds_fixed_exp,  // MOLDRAK: seconds in the seven-digit form, two-digit exponent
  seconds_min_exp,    // loop_dos_single: the same with the shortest exponent
  time_of_day,        // loop_dos_clock: both readings, T, a and k
  window,             // windowed programs: start, finish, Time, A, K (and C), read off the window
};

// The clock a program reads, which decides the resolution of its time.
enum class ClockKind {
  tick_count_ms,                  // milliseconds since system start
  ms_clock,                       // the millisecond clock of the Fibonacci programs
  time_of_day_single,             // time of day in hundredths, held as single-precision seconds
  timer_ticks_single,             // 1,193,180 / 65,536 ticks per second, start held as single
  time_of_day,                    // time of day in hundredths, subtracted field by field
  seconds_since_midnight_single,  // the windowed programs' clock
};

struct ProgramInfo {
  std::string name;
  ProgramKind kind = ProgramKind::line_console;
  ReportForm form = ReportForm::loop_ms;
  ClockKind clock = ClockKind::tick_count_ms;
  std::string workload;   // "loop" or "fibonacci(40)"
  std::string build;      // "int32/int32, counting, top" (K/A widths, pass, test), or the call form
  std::int64_t work = 0;  // passes of the loop, or calls of fibonacci
  std::string work_unit;  // "pass" or "call"
  std::string prompt;     // text-screen programs: the text after which Enter is typed
  // The values the workload leaves (A and K, and C where the build counts);
  // the report parser checks those that the program prints.
  std::int32_t expected_a = 0;
  std::int32_t expected_k = 0;
  std::int32_t expected_c = 0;
};

// Every program, the eight the suite runs first in the order of the suite,
// then the three windowed ones.
const std::vector<ProgramInfo>& catalogue();

// The program of that name, if there is one.
std::optional<ProgramInfo> find_program(std::string_view name);

// The known result of the Fibonacci programs.
inline constexpr std::int32_t fibonacci_40 = 102'334'155;
inline constexpr std::int64_t fibonacci_40_calls = 204'668'309;

// The programs whose names match `pattern`, in the suite's order: a shell
// glob ('*', '?', "[...]") or a plain name, either in any case.
std::vector<ProgramInfo> programs_matching(std::string_view pattern);

// The names of the programs near `name` (in any case): a few letters
// changed, left out or added, or a part of the name; nearest first.
std::vector<std::string> names_near(std::string_view name);

// The same among any words (options, commands): `candidates` near `word`,
// nearest first.
std::vector<std::string> words_near(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace suite
