#include "suite/results/statistics.h"

#include <algorithm>  // std::sort, std::minmax_element, std::min_element
#include <cmath>      // std::fabs, std::sqrt
#include <cstdio>     // std::snprintf for the warnings' figures
#include <limits>     // NaN for no values

#include "suite/results/records.h"

namespace suite {

namespace {

std::string milliseconds_text(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g ms", ms);
  return text;
}

}  // namespace

double median_of(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return values[middle];
  return (values[middle - 1] + values[middle]) / 2;
}

Summary summarize(std::vector<double> values) {
  Summary summary;
  if (values.empty()) return summary;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  summary.minimum = *low;
  summary.maximum = *high;
  summary.median = median_of(values);
  for (double& value : values) value = std::fabs(value - summary.median);
  summary.median_absolute_deviation = median_of(values);
  return summary;
}

double mean_of(const std::vector<double>& values) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  double sum = 0;
  for (const double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

double standard_deviation(const std::vector<double>& values) {
  if (values.size() < 2) return std::numeric_limits<double>::quiet_NaN();
  const double mean = mean_of(values);
  double squares = 0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

std::vector<double> cpu_ms(const ProgramResult& result) {
  std::vector<double> cpu;
  if (!result.has_usage()) return cpu;
  for (const RunRecord& run : result.runs) cpu.push_back(run.usage->user_ms + run.usage->system_ms);
  return cpu;
}

double cpu_median_ms(const ProgramResult& result) { return median_of(cpu_ms(result)); }

std::vector<std::string> time_warnings(const ProgramResult& result) {
  std::vector<std::string> warnings;
  if (!result.ok || result.runs.empty()) return warnings;
  const std::vector<double> times = result.times_ms();
  const double shortest = *std::min_element(times.begin(), times.end());
  if (result.step_ms > 0 && shortest < minimum_steps * result.step_ms) {
    std::string instead = "compare it with care";
    if (result.has_usage()) {
      instead = "compare its CPU time instead (" + milliseconds_text(cpu_median_ms(result)) +
                ", measured by the suite from outside the program)";
    }
    warnings.push_back(result.program.name + ": " + milliseconds_text(shortest) + " is shorter than " +
                       std::to_string(static_cast<int>(minimum_steps)) + " steps of its clock (" +
                       result.resolution + "), so the time is coarse; " + instead);
  }
  if (times.size() < 3) return warnings;
  const Summary& s = result.summary;
  const double step = std::max(result.step_ms, 0.0);
  if (s.median > 0 && s.median_absolute_deviation > spread_fraction * s.median &&
      s.median_absolute_deviation > step) {
    char percent[16];
    std::snprintf(percent, sizeof percent, "%.0f%%", s.median_absolute_deviation / s.median * 100);
    warnings.push_back(result.program.name + ": the runs spread widely (MAD " +
                       milliseconds_text(s.median_absolute_deviation) + ", " + percent + " of the median " +
                       milliseconds_text(s.median) + "); run it again on a quieter machine or with more runs");
  }
  std::string outliers;
  for (const std::size_t i : outlier_places(times, s, step)) {
    outliers += (outliers.empty() ? "" : ", ") + std::string("run ") + std::to_string(i + 1) + " took " +
                milliseconds_text(times[i]);
  }
  if (!outliers.empty()) {
    warnings.push_back(result.program.name + ": outlier run (" + outliers + " against the median " +
                       milliseconds_text(s.median) +
                       "): something else may have run meanwhile; --warmup or more runs may help");
  }
  return warnings;
}

std::vector<std::size_t> outlier_places(const std::vector<double>& values, const Summary& summary, double step_ms) {
  std::vector<std::size_t> places;
  if (values.size() < 3) return places;
  const double step = std::max(step_ms, 0.0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double distance = std::fabs(values[i] - summary.median);
    if (distance > outlier_mads * summary.median_absolute_deviation && distance > outlier_fraction * summary.median &&
        distance > 2 * step) {
      places.push_back(i);
    }
  }
  return places;
}

}  // namespace suite
