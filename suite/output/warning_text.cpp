/*
 * Turns the records of a run into sentences and short phrases. A warning is worded by its kind:
 * words_of picks the sentence, and the longer ones have a helper that fetches its figures from the
 * warning by name. Several helpers take a NaN figure as missing and change the wording to suit.
 * The caches, the loads and the machine's state are worded by joining the readings that are
 * present with commas. No function here keeps state, so they can be called in any order.
 */
#include "suite/output/warning_text.h"

#include <algorithm>  // std::max
#include <cmath>      // std::isnan of a missing figure, std::floor
#include <cstdio>     // std::snprintf of the figures

#include "suite/reports/visible_text.h"  // a baseline's label as it can be shown

namespace suite {

namespace {

// Four significant digits, not four decimals: 98.7654 gives "98.77 ms", and 12345.6 turns to the
// exponent form, "1.235e+04 ms".
std::string milliseconds_text(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g ms", ms);
  return text;
}

// A percentage with `decimals` decimals (0 or 1), and a load with two.
std::string percent_text(double percent, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f%%", decimals, percent);
  return text;
}

std::string two_decimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// A count or a number of a CPU; a figure of a damaged file, missing (NaN) or
// beyond any whole number, is written as it is rather than converted.
std::string whole(double value) {
  // The largest double has 309 digits before the point, so 400 characters hold any value with its
  // sign; a NaN comes out as the word "nan".
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

std::string few_steps_text(const Warning& w) {
  std::string instead = "compare it with care";
  // The advice to use the CPU time is given only when its median is there to quote.
  if (!std::isnan(w.number("cpu_median_ms"))) {
    instead = "compare its CPU time instead (" + milliseconds_text(w.number("cpu_median_ms")) +
              ", measured by the suite from outside the program)";
  }
  return milliseconds_text(w.number("shortest_ms")) + " is shorter than " + whole(w.number("minimum_steps")) +
         " steps of its clock (" + w.text("resolution") + "), so the time is coarse; " + instead;
}

std::string wide_spread_text(const Warning& w) {
  const double mad = w.number("mad_ms"), median = w.number("median_ms");
  // The MAD is given as a share of the median too: 5 ms against a median of 50 ms is "10% of the
  // median".
  return "the runs spread widely (MAD " + milliseconds_text(mad) + ", " +
         percent_text(mad / median * 100, 0) + " of the median " + milliseconds_text(median) +
         "); run it again on a quieter machine or with more runs";
}

std::string outliers_text(const Warning& w) {
  const std::vector<double> runs = w.numbers("runs"), times = w.numbers("times_ms");
  std::string outliers;
  // The two lists are read in step, run number beside time, and the loop ends with the shorter
  // one. Runs 3 and 7 with times 120.5 and 98 give "run 3 took 120.5 ms, run 7 took 98 ms".
  for (std::size_t i = 0; i < runs.size() && i < times.size(); ++i) {
    outliers += (outliers.empty() ? "" : ", ") + std::string("run ") + whole(runs[i]) + " took " +
                milliseconds_text(times[i]);
  }
  return "outlier run (" + outliers + " against the median " + milliseconds_text(w.number("median_ms")) +
         "): something else may have run meanwhile; --warmup or more runs may help";
}

std::string stopped_short_text(const Warning& w) {
  const double interval = w.number("interval_percent");
  // A NaN interval means that none could be worked out, so the sentence gives the reason instead
  // of a figure.
  const std::string reached =
      std::isnan(interval) ? "cannot be told from fewer than 6 runs" : "is +-" + percent_text(interval, 1);
  return "stopped short after " + whole(w.number("runs")) + " runs: the median's 95% interval " + reached +
         ", not within +-" + percent_text(w.number("precision_percent"), 1) + " (raise --max-runs)";
}

std::string busy_load_text(const Warning& w) {
  double highest = 0;
  for (const char* when : {"start", "end"}) {
    // A load missing at one end is passed over and the other end alone decides: 1.25 at the start
    // and NaN at the end give "1.25".
    if (!std::isnan(w.number(when))) highest = std::max(highest, w.number(when));
  }
  return "the machine was busy: the 1-minute load average reached " + two_decimals(highest) +
         " during the run (the suite's own program adds about 1); other work shared the CPUs, so the "
         "times may be longer and vary more";
}

std::string cpus_text(const std::vector<double>& cpus) {
  if (cpus.empty()) return "none";
  std::vector<int> numbers;
  for (const double cpu : cpus) {
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined; a NaN fails the comparisons too, and the last test refuses fractions.
    if (cpu >= 0 && cpu <= 1e6 && cpu == std::floor(cpu)) numbers.push_back(static_cast<int>(cpu));
  }
  // One refused figure makes the counts differ, and then the whole list is written figure by
  // figure, so that nothing is dropped unseen: 1 and NaN give "1,nan".
  if (numbers.size() == cpus.size()) return cpu_list_text(numbers);
  std::string text;  // not a list of CPUs: the figures as they are
  for (const double cpu : cpus) text += (text.empty() ? "" : ",") + whole(cpu);
  return text;
}

std::string words_of(const Warning& w) {
  if (w.kind == "few_steps") return few_steps_text(w);
  if (w.kind == "wide_spread") return wide_spread_text(w);
  if (w.kind == "outliers") return outliers_text(w);
  if (w.kind == "stopped_short") return stopped_short_text(w);
  // The name compared against is passed through printable_text before it goes into the sentence.
  if (w.kind == "still_undecided") {
    return "stopped short after " + whole(w.number("runs")) + " runs: still undecided against " +
           printable_text(w.text("against")) + " (raise --max-runs)";
  }
  if (w.kind == "busy_load") return busy_load_text(w);
  if (w.kind == "governor") {
    return "the CPU frequency governor is " + w.text("governors") +
           ", not \"performance\": the clock speed may change during a run, so times vary more";
  }
  if (w.kind == "boost_on") {
    return "boost (turbo) is on: the CPU's clock follows its temperature and the other CPUs' work, so times "
           "vary more";
  }
  if (w.kind == "pinned_cpu_not_isolated") {
    return "CPU " + whole(w.number("cpu")) +
           ", where every program ran, is not isolated (isolated CPUs: " + cpus_text(w.numbers("isolated")) +
           "): other work may share it";
  }
  // A kind without a sentence above is still reported by its name; a new kind needs its own branch
  // before this line.
  return "a warning of a kind this suite does not know (\"" + w.kind + "\")";
}

std::string three_loads(const LoadAverage& load) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load.one, load.five, load.fifteen);
  return text;
}

}  // namespace

std::string warning_text(const Warning& warning) {
  // This kind carries its finished words, which are returned as they are, without the program's
  // name put before them.
  if (warning.kind == "text") return warning.text("text");
  return (warning.program.empty() ? "" : warning.program + ": ") + words_of(warning);
}

std::string cache_summary(const std::vector<CacheInfo>& caches, unsigned cpus) {
  std::string summary;
  for (const CacheInfo& cache : caches) {
    if (!summary.empty()) summary += ", ";
    // Only whole mebibytes change unit, so no size is rounded: 2048 KiB becomes "2 MiB" while 1536
    // KiB stays as it is.
    const bool mebibytes = cache.size_kib >= 1024 && cache.size_kib % 1024 == 0;
    summary += "L" + std::to_string(cache.level) + " " + cache.type + " " +
               std::to_string(mebibytes ? cache.size_kib / 1024 : cache.size_kib) +
               (mebibytes ? " MiB" : " KiB");
    // A sharing count of zero or less is taken as 1, which keeps the division below from dividing
    // by zero. With 16 CPUs and 2 to a cache the result is "x8"; with 4 CPUs and 8 to a cache the
    // quotient is 0 and is raised to "x1".
    const unsigned shared = static_cast<unsigned>(std::max(cache.shared_by, 1));
    summary += " (x" + std::to_string(std::max(1U, cpus / shared)) + ")";
  }
  return summary;
}

std::string load_summary(const std::optional<LoadAverage>& start, const std::optional<LoadAverage>& end) {
  // Without this return, the closing "(1, 5, 15 minutes)" would stand alone with no loads before
  // it.
  if (!start && !end) return {};
  std::string summary;
  if (start) summary += three_loads(*start) + " at the start";
  if (end) summary += (summary.empty() ? "" : ", ") + three_loads(*end) + " at the end";
  return summary + " (1, 5, 15 minutes)";
}

std::string caches_text(const RunContext& context) {
  return context.caches.empty() ? context.caches_words : cache_summary(context.caches, context.cores);
}

std::string load_text(const RunContext& context) {
  // The stored words are used only when both loads are missing; one load is enough to build the
  // text from figures.
  if (!context.load_at_start && !context.load_at_end) return context.load_words;
  return load_summary(context.load_at_start, context.load_at_end);
}

std::string machine_text(const MachineFigures& m) {
  std::vector<std::string> readings;
  // Either clock figure is enough for a reading. The highest goes in brackets after the current
  // clock, or directly after the word "clock" when it is the only one.
  if (m.clock_mhz || m.max_clock_mhz) {
    std::string clock = m.clock_mhz ? "clock " + mhz_text(m.clock_mhz) : "clock";
    if (m.max_clock_mhz)
      clock +=
          (m.clock_mhz ? " (highest " : " highest ") + mhz_text(m.max_clock_mhz) + (m.clock_mhz ? ")" : "");
    readings.push_back(clock);
  }
  if (m.boost) readings.push_back(std::string("boost ") + (*m.boost ? "on" : "off"));
  if (m.smt) readings.push_back("SMT " + smt_text(*m.smt));
  if (m.isolated) readings.push_back("isolated CPUs " + cpus_text(m.isolated));
  if (m.nohz_full) readings.push_back("nohz_full CPUs " + cpus_text(m.nohz_full));
  // There are three outcomes beside no reading at all: not virtual, virtual with an unnamed
  // hypervisor, and virtual with its name in brackets.
  if (m.virtual_machine) {
    readings.push_back(!*m.virtual_machine    ? "no virtual machine"
                       : m.hypervisor.empty() ? "virtual machine"
                                              : "virtual machine (" + m.hypervisor + ")");
  }
  std::string text;
  for (const std::string& reading : readings) text += (text.empty() ? "" : ", ") + reading;
  return text;
}

}  // namespace suite
