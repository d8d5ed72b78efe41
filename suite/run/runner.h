// Running the programs: each one as its user would, through the driver of
// its kind, as often as asked, every run judged once by the checker.
#pragma once

#include <chrono>      // the time limit
#include <functional>  // the progress callback
#include <string>      // the folder

#include "suite/catalog/catalog.h"
#include "suite/results/records.h"

namespace suite {

class WindowDisplay;

// How the programs are run; the command line fills it in.
struct RunSettings {
  std::string programs_folder;
  WindowDisplay* display = nullptr;  // where the windowed programs run
  int repeat = 1;
  int warmup = 0;  // untimed runs before the timed ones
  std::chrono::milliseconds time_limit{std::chrono::seconds(120)};
};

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
