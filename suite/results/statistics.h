// Every statistic the suite takes of its runs: the summary of repeated runs
// (median, minimum, maximum, median absolute deviation), the mean and the
// sample standard deviation, the CPU time's median, and the warnings that a
// program's times give.
#pragma once

#include <cstddef>  // the places of runs
#include <string>   // warnings
#include <vector>  // the values of the runs

namespace suite {

struct ProgramResult;

struct Summary {
  double median = 0;
  double minimum = 0;
  double maximum = 0;
  double median_absolute_deviation = 0;  // median of |time - median|
};

// The summary of one or more values; the median of an even count is the mean
// of the two middle values. All zero for no values.
Summary summarize(std::vector<double> values);

// The median alone (same rule).
double median_of(std::vector<double> values);

// The mean; NaN for no values.
double mean_of(const std::vector<double>& values);

// The sample standard deviation; NaN below two values.
double standard_deviation(const std::vector<double>& values);

// User + system CPU time per run, and its median; empty and 0 when the runs
// were not measured from outside.
std::vector<double> cpu_ms(const ProgramResult& result);
double cpu_median_ms(const ProgramResult& result);

// A time shorter than this many steps of its clock is too coarse to compare.
inline constexpr double minimum_steps = 20;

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

// The places (from 0) of the outliers among `values` by the rule above,
// against their summary and a clock step (0 for none); none below three
// values.
std::vector<std::size_t> outlier_places(const std::vector<double>& values, const Summary& summary, double step_ms);

}  // namespace suite
