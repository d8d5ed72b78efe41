// Running the programs: each one as its user would (line-console programs
// with their input at its end, text-screen programs on a terminal of their
// own, answering its prompt), as often as asked, and judging each run.
#pragma once

#include <chrono>      // the time limit
#include <functional>  // the progress callback
#include <string>      // folder and names
#include <vector>      // screen lines

#include "suite/catalog.h"
#include "suite/reports.h"
#include "suite/results.h"
#include "suite/system.h"

namespace suite {

// The size of the terminal the text-screen programs get.
inline constexpr int screen_rows = 25;
inline constexpr int screen_cols = 80;

class WindowDisplay;

struct RunSettings {
  std::string programs_folder;
  WindowDisplay* display = nullptr;  // where the windowed programs run
  int repeat = 1;
  int warmup = 0;  // untimed runs before the timed ones
  std::chrono::milliseconds time_limit{std::chrono::seconds(120)};
};

// A run as the runner judges it: the way the program ended first (a crash,
// a hang or another exit status fails the run whatever it printed), then its
// report. `lines` are the report lines: the screen for text-screen programs,
// the lines read off the window for windowed programs, ignored for
// line-console programs, whose lines come from the output.
Reading judge_run(const ProgramInfo& program, const ProcessResult& process,
                  const std::vector<std::string>& screen_lines, std::chrono::milliseconds time_limit);

// Called before each run: the program, the run (1-based), the runs, and the
// program's place in the suite (1-based) of how many. Warm-up runs are
// reported with run and runs negative: -1 of -3 is the first of three.
using ProgressReport = std::function<void(const ProgramInfo&, int run, int runs, int place, int places)>;

// Runs one program `settings.warmup` times untimed and then
// `settings.repeat` times, and gathers its result; stops at the first failed
// run, warm-up runs included (they are checked as any other).
ProgramResult run_program(const ProgramInfo& program, const RunSettings& settings,
                          const ProgressReport& progress, int place, int places);

}  // namespace suite
