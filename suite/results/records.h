// The records of one suite run: one per run of a program, one per program,
// and the whole run with where it ran. Every room of the suite uses these.
#pragma once

#include <optional>  // a run not measured from outside
#include <string>    // texts
#include <vector>    // runs and programs

#include "process/usage.h"  // the kernel's account of a run
#include "suite/catalog/catalog.h"
#include "suite/results/context.h"
#include "suite/results/statistics.h"

namespace suite {

// One timed run of a program.
struct RunRecord {
  std::string printed;       // the time as the program printed it, with its unit
  double milliseconds = 0;   // that time in milliseconds
  // The kernel's account of the run, measured from outside the program: wall
  // time start to exit, user and system CPU time, peak resident memory.
  // Missing in results files of the first version.
  std::optional<process::Usage> usage;
};

// Everything about one program in one suite run.
struct ProgramResult {
  ProgramInfo program;  // from the catalogue, or as a results file names it
  bool ok = false;
  std::string failure;          // the first failed run's reason
  std::vector<RunRecord> runs;  // the timed runs, none when it failed
  // How each timed run ended, the failed one included: the exit status, or
  // 128 + the signal; nothing for a run stopped at the time limit or never
  // started.
  std::vector<std::optional<int>> exit_codes;
  Summary summary;              // of the runs' milliseconds
  std::string resolution;       // the clock's steps, in words
  double step_ms = 0;
  std::vector<std::string> warnings;

  // Nanoseconds per pass or call at the median time.
  double nanoseconds_per_unit() const {
    return program.work > 0 ? summary.median * 1e6 / static_cast<double>(program.work) : 0;
  }
  // The printed time of the run nearest the median.
  std::string median_printed() const;
  // Whether every run was measured from outside the program.
  bool has_usage() const;

  // One figure per run, in the runs' order; the kernel's figures are empty
  // unless has_usage().
  std::vector<double> times_ms() const;
  std::vector<std::string> printed() const;
  std::vector<double> wall_ms() const;
  std::vector<double> user_ms() const;
  std::vector<double> system_ms() const;
  std::vector<double> peak_rss_kib() const;
};

// A program that could not be run here (a windowed one without a display);
// a skip is not a failure.
struct SkippedProgram {
  std::string program;
  std::string reason;
};

struct SuiteResults {
  RunContext context;
  int repeat = 1;
  std::vector<ProgramResult> programs;
  std::vector<SkippedProgram> skipped;

  bool all_ok() const;
};

}  // namespace suite
