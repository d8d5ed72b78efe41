// Running the programs: each one as its user would, through the driver of
// its kind, as often as asked in rounds of a shuffled order, every run
// judged once by the checker.
#pragma once

#include <chrono>      // the time limit
#include <cstdint>     // the seed
#include <functional>  // the progress callback
#include <optional>    // the settings that may be missing
#include <random>      // the generator of the shuffled order
#include <string>      // the folder
#include <vector>      // the programs and their results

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
  // The seed of the rounds' shuffled order; nothing: the suite's order.
  std::optional<std::uint32_t> seed{};
  std::optional<int> cpu{};  // the one CPU every program runs on
  // Run on, round after round, until each median's 95% interval is within
  // this many percent of it, or max_runs were made.
  std::optional<double> precision_percent{};
  int max_runs = 0;
  // With a precision and a comparison, the goal in place of the median's
  // interval: from every build's results so far (one list per build, as
  // run_builds returns them), whether each program (by its place) is still
  // undecided and needs more runs.
  std::function<std::vector<bool>(const std::vector<std::vector<ProgramResult>>& builds)> undecided{};
};

// A run about to start, as the progress shows it.
struct RunStart {
  const ProgramInfo& program;
  int run = 0;          // 1-based, of the warm-up runs or of the timed ones
  int runs = 0;         // of that kind
  bool warmup = false;  // an untimed run before the timed ones
  int place = 0;        // the program's place in the suite, 1-based,
  int places = 0;       // of how many
  // The folder of the build that runs it when the session has several
  // (--against); empty for this build's.
  std::string side{};
};

// Called before each run.
using ProgressReport = std::function<void(const RunStart&)>;

// Runs the programs one after another, never two at once, in rounds: each
// program once per round, `settings.repeat` rounds, each round in the order
// that shuffled_order gives from the seed (the suite's order without one).
// With a precision, further rounds run the programs whose median's interval
// is still wider (or, given `settings.undecided`, whose verdict is still
// undecided), until `settings.max_runs`. Each program's warm-up runs
// come right before its first timed run. A program stops at its first
// failed run, warm-up runs included (they are checked as any other). The
// results are in the order of `programs`.
std::vector<ProgramResult> run_programs(const std::vector<ProgramInfo>& programs, const RunSettings& settings,
                                        const ProgressReport& progress);

// The same for several builds in one session: `settings.programs_folder`
// first, then each of `other_folders`. Every round runs each program of
// every build once, all in one shuffled order of programs x builds, so
// that every build's runs come from the same minutes of the machine; the
// warm-up runs, the CPU, the precision and the seed apply to every build.
// The results are one list per build, in that order, each in the order of
// `programs`.
std::vector<std::vector<ProgramResult>> run_builds(const std::vector<ProgramInfo>& programs,
                                                   const std::vector<std::string>& other_folders,
                                                   const RunSettings& settings,
                                                   const ProgressReport& progress);

// The places 0 .. count-1 in a random order drawn from `random` (a
// Fisher-Yates shuffle with unbiased draws, so that one seed gives one order
// with every standard library).
std::vector<std::size_t> shuffled_order(std::size_t count, std::mt19937& random);

}  // namespace suite
