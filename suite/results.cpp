/*
 * Turns the figures of a suite run into the texts and warnings that describe them: clock steps,
 * governors, caches, load averages and the spread of run times. The functions keep no state and
 * work only on their arguments or on the result object they belong to. time_warnings depends on
 * the most: it needs times_ms, summary and step_ms filled in beforehand, and names the CPU median
 * as a substitute when usage was recorded.
 */
#include "suite/results.h"

#include <algorithm>  // std::all_of, std::min_element
#include <cmath>      // std::frexp, std::ldexp, std::fabs
#include <cstdio>     // std::snprintf for the step texts
#include <map>        // governor counts
#include <sstream>    // reading /proc/cpuinfo line by line

namespace suite {

namespace {

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// "1/256 s" for a power-of-two fraction of a second, "2 s" above one.
std::string spacing_text(double seconds) {
  char text[48];
  if (seconds >= 1) {
    std::snprintf(text, sizeof text, "%g s", seconds);
  } else {
    // The reciprocal of a power-of-two fraction is a whole number, so printing no decimals loses
    // nothing: 0.00390625 gives "1/256 s".
    std::snprintf(text, sizeof text, "1/%.0f s", 1 / seconds);
  }
  return text;
}

std::string milliseconds_text(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g ms", ms);
  return text;
}

}  // namespace

double single_spacing(double x) {
  int exponent = 0;
  std::frexp(std::fabs(x), &exponent);  // x = m * 2^exponent, 0.5 <= m < 1
  // frexp's mantissa starts at 0.5 rather than 1, so its exponent is one higher than the usual
  // form and 24 is subtracted, not 23. For 32768 the exponent is 16 and the result 2^-8, or 1/256.
  return std::ldexp(1.0, exponent - 24);
}

ClockResolution clock_resolution(ClockKind clock, double seconds_since_midnight) {
  // Anything up to one second after midnight counts as 1, which keeps zero and negative times out
  // of the spacing calculation.
  const double single = single_spacing(seconds_since_midnight > 1 ? seconds_since_midnight : 1);
  const std::string single_note = ", single " + spacing_text(single);
  constexpr double tick_ms = 65536.0 / 1193180.0 * 1000;
  switch (clock) {
    case ClockKind::tick_count_ms:
    case ClockKind::ms_clock: return {1, "1 ms"};
    case ClockKind::time_of_day_single:
      // The coarser of the two steps limits the reading: at 40000 s the single's step is 3.90625
      // ms, so the clock's own 10 ms wins.
      return {std::max(10.0, single * 1000), "1/100 s" + single_note};
    case ClockKind::timer_ticks_single:
      return {std::max(tick_ms, single * 1000), "1/18.2 s" + single_note};
    case ClockKind::time_of_day: return {10, "1/100 s"};
    case ClockKind::seconds_since_midnight_single:
      return {single * 1000, "single " + spacing_text(single)};
  }
  return {1, "1 ms"};
}

// Picks the run whose time lies closest to summary.median and returns its text unchanged. On a tie
// the earlier run stays: with times 10 and 12 and a median of 11, the first is returned. Empty
// when there are no runs or the two lists differ in length, since they are matched by index.
std::string ProgramResult::median_printed() const {
  if (printed.empty() || times_ms.size() != printed.size()) return {};
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < times_ms.size(); ++i) {
    if (std::fabs(times_ms[i] - summary.median) < std::fabs(times_ms[nearest] - summary.median)) nearest = i;
  }
  return printed[nearest];
}

// has_usage also guarantees that both lists have the same length, so one index serves for both.
std::vector<double> ProgramResult::cpu_ms() const {
  std::vector<double> cpu;
  if (!has_usage()) return cpu;
  for (std::size_t i = 0; i < user_ms.size(); ++i) cpu.push_back(user_ms[i] + system_ms[i]);
  return cpu;
}

// True for an empty program list as well; skipped programs are not consulted.
bool SuiteResults::all_ok() const {
  return std::all_of(programs.begin(), programs.end(), [](const ProgramResult& p) { return p.ok; });
}

std::string cpu_model(const std::string& cpuinfo) {
  std::istringstream lines(cpuinfo);
  std::string line;
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The key is padded with tabs before the colon, so it must be trimmed before comparing.
    // Splitting at the first colon leaves later ones in the value.
    const std::string key = trimmed(line.substr(0, colon));
    // "model name" on x86; other architectures name the core in other keys.
    if (key == "model name" || key == "Model" || key == "cpu model" || key == "Processor") {
      const std::string value = trimmed(line.substr(colon + 1));
      if (!value.empty()) return value;
    }
  }
  return "unknown";
}

std::string governor_summary(const std::vector<std::string>& governors) {
  // The map merges equal names and sorts them, so the text does not depend on CPU order. Eight
  // equal entries give "powersave x8", a single one just its name, and a mixture counts each:
  // "performance x1, powersave x7".
  std::map<std::string, int> counts;
  for (const std::string& governor : governors) ++counts[trimmed(governor)];
  std::string summary;
  for (const auto& [name, count] : counts) {
    if (!summary.empty()) summary += ", ";
    summary += name + (counts.size() > 1 || count > 1 ? " x" + std::to_string(count) : "");
  }
  return summary;
}

std::vector<std::string> governor_warnings(const std::vector<std::string>& governors) {
  // An empty list passes this test, so a machine that shows no governors gets no warning.
  const bool all_performance = std::all_of(governors.begin(), governors.end(),
                                           [](const std::string& g) { return trimmed(g) == "performance"; });
  if (all_performance) return {};
  return {"the CPU frequency governor is " + governor_summary(governors) +
          ", not \"performance\": the clock speed may change during a run, so times vary more"};
}

std::vector<std::string> time_warnings(const ProgramResult& result) {
  std::vector<std::string> warnings;
  if (!result.ok || result.times_ms.empty()) return warnings;
  const double shortest = *std::min_element(result.times_ms.begin(), result.times_ms.end());
  // The shortest run decides, not the median: with a 10 ms step, one run below 200 ms is enough. A
  // step of 0 turns the check off.
  if (result.step_ms > 0 && shortest < minimum_steps * result.step_ms) {
    std::string instead = "compare it with care";
    if (result.has_usage()) {
      instead = "compare its CPU time instead (" + milliseconds_text(result.cpu_median_ms()) +
                ", measured by the suite from outside the program)";
    }
    warnings.push_back(result.program + ": " + milliseconds_text(shortest) + " is shorter than " +
                       std::to_string(static_cast<int>(minimum_steps)) + " steps of its clock (" +
                       result.resolution + "), so the time is coarse; " + instead);
  }
  // Spread and outliers need at least three runs; the coarse-time warning above applies to fewer
  // as well.
  if (result.times_ms.size() < 3) return warnings;
  const Summary& s = result.summary;
  const double step = std::max(result.step_ms, 0.0);
  // The spread must exceed both 5% of the median and one clock step, so that clock rounding alone
  // is not reported. With median 1000, MAD 60 and step 10, 60 passes both 50 and 10 and is shown
  // as 6%. The median test also protects the division below.
  if (s.median > 0 && s.median_absolute_deviation > spread_fraction * s.median &&
      s.median_absolute_deviation > step) {
    char percent[16];
    std::snprintf(percent, sizeof percent, "%.0f%%", s.median_absolute_deviation / s.median * 100);
    warnings.push_back(result.program + ": the runs spread widely (MAD " +
                       milliseconds_text(s.median_absolute_deviation) + ", " + percent + " of the median " +
                       milliseconds_text(s.median) + "); run it again on a quieter machine or with more runs");
  }
  std::string outliers;
  for (std::size_t i = 0; i < result.times_ms.size(); ++i) {
    const double distance = std::fabs(result.times_ms[i] - s.median);
    // All three limits must be passed, so the largest decides: median 1000, MAD 10 and step 10
    // give 50, 100 and 20, and a run at 1101 is reported but one at 1100 is not. When the MAD is
    // 0, the other two keep tiny differences out. Runs that are too fast count as well as slow
    // ones.
    if (distance > outlier_mads * s.median_absolute_deviation && distance > outlier_fraction * s.median &&
        distance > 2 * step) {
      outliers += (outliers.empty() ? "" : ", ") + std::string("run ") + std::to_string(i + 1) + " took " +
                  milliseconds_text(result.times_ms[i]);
    }
  }
  if (!outliers.empty()) {
    warnings.push_back(result.program + ": outlier run (" + outliers + " against the median " +
                       milliseconds_text(s.median) +
                       "): something else may have run meanwhile; --warmup or more runs may help");
  }
  return warnings;
}

std::string cache_summary(const std::vector<CacheInfo>& caches, unsigned cpus) {
  std::string summary;
  for (const CacheInfo& cache : caches) {
    if (!summary.empty()) summary += ", ";
    // Only whole mebibytes change unit: 2048 becomes "2 MiB", while 1280 stays "1280 KiB".
    const bool mebibytes = cache.size_kib >= 1024 && cache.size_kib % 1024 == 0;
    summary += "L" + std::to_string(cache.level) + " " + cache.type + " " +
               std::to_string(mebibytes ? cache.size_kib / 1024 : cache.size_kib) + (mebibytes ? " MiB" : " KiB");
    // A sharing count below 1 is raised to 1 to avoid dividing by zero. Eight CPUs sharing in
    // pairs give x4, and the result never drops below x1, even when cpus is 0.
    const unsigned shared = static_cast<unsigned>(std::max(cache.shared_by, 1));
    summary += " (x" + std::to_string(std::max(1U, cpus / shared)) + ")";
  }
  return summary;
}

namespace {

std::string load_text(const LoadAverage& load) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load.one, load.five, load.fifteen);
  return text;
}

}  // namespace

std::string load_summary(const std::optional<LoadAverage>& start, const std::optional<LoadAverage>& end) {
  if (!start && !end) return {};
  std::string summary;
  if (start) summary += load_text(*start) + " at the start";
  if (end) summary += (summary.empty() ? "" : ", ") + load_text(*end) + " at the end";
  return summary + " (1, 5, 15 minutes)";
}

std::vector<std::string> load_warnings(const std::optional<LoadAverage>& start,
                                       const std::optional<LoadAverage>& end) {
  // A missing reading leaves the value as it is, so with neither reading there is no warning. A
  // load of exactly busy_load does not warn either.
  double highest = 0;
  if (start) highest = std::max(highest, start->one);
  if (end) highest = std::max(highest, end->one);
  if (highest <= busy_load) return {};
  char text[160];
  std::snprintf(text, sizeof text, "%.2f", highest);
  return {std::string("the machine was busy: the 1-minute load average reached ") + text +
          " during the run (the suite's own program adds about 1); other work shared the CPUs, so the "
          "times may be longer and vary more"};
}

}  // namespace suite
