// A warning that a run gives, as data: its kind and its figures. The words
// of each kind are made where a warning is shown (suite/output/warning_text.h),
// so that the results files and the store keep what was measured.
#pragma once

#include <string>       // kinds, names, texts
#include <string_view>  // looking a figure up
#include <variant>      // a figure's value
#include <vector>       // figures, lists of figures

namespace suite {

// One figure of a warning: a number, a text or a list of numbers.
struct WarningFigure {
  std::string name;
  std::variant<double, std::string, std::vector<double>> value;

  bool operator==(const WarningFigure&) const = default;
};

// The kinds, with their figures:
//   few_steps        shortest_ms, steps (the shortest run in clock steps),
//                    minimum_steps, resolution, and cpu_median_ms when the
//                    runs were measured from outside
//   wide_spread      mad_ms, median_ms
//   outliers         runs (1-based numbers), times_ms, median_ms
//   stopped_short    runs, precision_percent, and interval_percent when the
//                    runs could tell one
//   still_undecided  runs, against (the baseline's label): --precision ran out
//                    of runs before the comparison had a verdict
//   busy_load        start, end: the 1-minute load averages, either may be missing
//   governor         governors ("powersave x8")
//   boost_on         control (where boost is switched)
//   pinned_cpu_not_isolated  cpu, isolated (the CPUs that are)
//   text             text: a warning of an older results file, in its words
struct Warning {
  std::string kind;
  std::string program{};  // the program it is about; empty for the machine's
  std::vector<WarningFigure> figures{};

  // The figure of that name, or nothing.
  const WarningFigure* figure(std::string_view name) const;
  // The figure as a number (NaN when missing or not a number), a text or a
  // list (empty when missing or not of that kind).
  double number(std::string_view name) const;
  std::string text(std::string_view name) const;
  std::vector<double> numbers(std::string_view name) const;

  // The figures in the order of their names.
  std::vector<WarningFigure> figures_by_name() const;

  // The same kind, program and figures, in any order.
  bool operator==(const Warning& other) const;
};

// A warning of an older results file, kept in its words (which name the
// program, if any, themselves).
Warning text_warning(std::string text, std::string program = {});

}  // namespace suite
