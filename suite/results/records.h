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
#include "suite/results/warning.h"

namespace suite {

// One timed run of a program.
struct RunRecord {
  std::string printed;      // the time as the program printed it, with its unit
  double milliseconds = 0;  // that time in milliseconds
  // The kernel's account of the run, measured from outside the program: wall
  // time start to exit, user and system CPU time, peak resident memory.
  // Missing in results files of the first version.
  std::optional<process::Usage> usage;
};

// This program's runs beside its runs in an earlier results file.
struct ComparisonRecord {
  std::string baseline;  // the earlier file or stored run, as it was named
  // The figure compared: "printed", the time the program printed, or "cpu",
  // the user + system time measured from outside, for a program whose
  // printed clock is too coarse (see coarse_clock).
  std::string figure;
  double ratio = 0;   // this median / the earlier median of the figure
  double ci_low = 0;  // the 95% interval of the ratio (Hodges-Lehmann)
  double ci_high = 0;
  double p_value = 1;     // two-sided Mann-Whitney U
  double p_adjusted = 1;  // Holm's adjustment over the programs compared with this baseline
  // "faster", "slower", "same" (the interval within the margin), "undecided"
  // or "too few runs"
  std::string verdict;
  // How the interval counts the machine's change between the two sides'
  // runs: "interleaved" (the same rounds, --against), "widened by N
  // sessions" (by the spread between N earlier sessions of this machine and
  // build) or "beyond margin" (no such history: a verdict must clear the
  // margin); empty when a results file does not say.
  std::string interval_rule{};
  std::vector<double> baseline_ms;  // the earlier runs of the figure, ms
  std::size_t against = 0;          // the baseline's place in the run's list of baselines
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
  Summary summary;         // of the runs' milliseconds
  std::string resolution;  // the clock's steps, in words
  double step_ms = 0;
  std::vector<Warning> warnings;
  // The 95% interval of the median, as the largest distance of its ends
  // from the median in percent; asked for with --precision, else nothing.
  std::optional<double> median_interval_percent{};
  std::vector<ComparisonRecord> compare{};  // one per earlier file, in order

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
  int repeat = 1;  // the runs of each program; with precision, the fewest
  // --precision: the runs went on until each median's 95% interval was
  // within this many percent of it, or max_runs were made.
  std::optional<double> precision_percent{};
  int max_runs = 0;
  std::vector<ProgramResult> programs;
  std::vector<SkippedProgram> skipped;

  bool all_ok() const;
};

}  // namespace suite
