// The results of one suite run: what ran where, and what each program gave.
#pragma once

#include <cstdint>  // work counts
#include <optional> // load readings
#include <string>   // texts
#include <vector>   // runs and programs

#include "suite/catalog.h"
#include "suite/statistics.h"
#include "suite/system.h"

namespace suite {

// The steps a program's clock advances in, and how the runner describes them.
struct ClockResolution {
  double step_ms = 0;  // the smallest change of a reported time
  std::string text;    // "1 ms", "1/100 s; single: 1/256 s", ...
};

// The resolution of a clock for a run made at `seconds_since_midnight`: the
// single-precision programs keep seconds since midnight in a single, whose
// steps are 1/256 s from 09:06:08 and 1/128 s from 18:12:16.
ClockResolution clock_resolution(ClockKind clock, double seconds_since_midnight);

// The spacing of single-precision values at x (x > 0): 2^(exponent - 23).
double single_spacing(double x);

// A time shorter than this many steps of its clock is too coarse to compare.
inline constexpr double minimum_steps = 20;

struct ProgramResult {
  std::string program;
  std::string workload;
  std::string build;
  std::int64_t work = 0;   // passes or calls
  std::string work_unit;   // "pass" or "call"
  bool ok = false;
  std::string failure;               // the first failed run's reason
  std::vector<std::string> printed;  // the time as printed, one per run
  std::vector<double> times_ms;      // the time in milliseconds, one per run
  Summary summary;                   // of times_ms
  // The kernel's account of each run, measured from outside the program
  // (ProcessUsage), one per run: wall time start to exit, user and system
  // CPU time, peak resident memory.
  std::vector<double> wall_ms;
  std::vector<double> user_ms;
  std::vector<double> system_ms;
  std::vector<double> peak_rss_kib;
  std::string resolution;            // the clock's steps, in words
  double step_ms = 0;
  std::vector<std::string> warnings;

  // Nanoseconds per pass or call at the median time.
  double nanoseconds_per_unit() const { return work > 0 ? summary.median * 1e6 / static_cast<double>(work) : 0; }
  // The printed time of the run nearest the median.
  std::string median_printed() const;
  // User + system CPU time per run, and its median; 0 when not measured.
  std::vector<double> cpu_ms() const;
  double cpu_median_ms() const { return median_of(cpu_ms()); }
  bool has_usage() const { return !user_ms.empty() && user_ms.size() == system_ms.size(); }
};

// Where and with what the programs ran.
struct RunContext {
  std::string cpu;         // the model name
  unsigned cores = 0;      // online CPUs
  std::string compiler;    // "GNU 12.2.0"
  std::string flags;       // the programs' compile flags
  std::string build_type;  // "RelWithDebInfo"
  std::string commit;      // the project's commit, or "unknown"
  std::string date;        // when the suite ran
  std::string governor;    // the CPU frequency governors shown, or "" when none are
  std::vector<std::string> warnings;
  std::string kernel{};    // "Linux 6.1.0-18-amd64 x86_64"
  std::string caches{};    // "L1 Data 48 KiB (x1), ..."
  std::string load{};      // the load averages at the start and the end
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

// The model name from the text of /proc/cpuinfo, or "unknown".
std::string cpu_model(const std::string& cpuinfo);

// The governors in one word each ("performance", or "powersave x8"), and a
// warning when any of them is not "performance".
std::string governor_summary(const std::vector<std::string>& governors);
std::vector<std::string> governor_warnings(const std::vector<std::string>& governors);

// The warnings of a program's result: a time below minimum_steps steps
// (naming the CPU figure to compare instead); with three runs or more, a
// MAD above spread_fraction of the median, and an outlier run.
std::vector<std::string> time_warnings(const ProgramResult& result);

// A MAD above this fraction of the median is a wide spread.
inline constexpr double spread_fraction = 0.05;
// A run is an outlier when it lies farther from the median than this many
// MADs, and also more than outlier_fraction of the median and two clock steps.
inline constexpr double outlier_mads = 5;
inline constexpr double outlier_fraction = 0.10;

// The caches in google/benchmark's manner, with how many of each the
// `cpus` CPUs have: "L1 Data 48 KiB (x8), L1 Instruction 32 KiB (x8), ...".
std::string cache_summary(const std::vector<CacheInfo>& caches, unsigned cpus);

// The 1-minute load average above which the machine counts as busy: the
// suite's own running program adds about 1 once it has run for a minute.
inline constexpr double busy_load = 1.5;

// The load averages in words, and a warning when the 1-minute load at the
// start or the end of the run was above busy_load.
std::string load_summary(const std::optional<LoadAverage>& start, const std::optional<LoadAverage>& end);
std::vector<std::string> load_warnings(const std::optional<LoadAverage>& start,
                                       const std::optional<LoadAverage>& end);

}  // namespace suite
