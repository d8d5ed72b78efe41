// A run set beside an earlier one: for each program in both, the ratio of
// this median to the earlier one with its 95% interval, the U test's p-value
// and the verdict.
#pragma once

#include <map>     // medians and ratios by program
#include <string>  // names
#include <vector>  // the runs compared

#include "suite/results/records.h"

namespace suite {

// What an earlier run was, and each program's median then and the ratio of
// this median to it (of the figure compared).
struct Comparison {
  std::string file;                      // the earlier results file, as named
  std::string earlier;                   // the host, machine and compiler of the earlier run, and when
  std::map<std::string, double> median;  // the earlier median by program; only programs ok in both
  std::map<std::string, double> ratio;   // this median / the earlier one, the same programs
};

// An earlier run compared with: the label the table shows it by (the file
// as named, or @ID for a stored run) and its results.
struct Baseline {
  std::string label;
  SuiteResults results;
};

// The verdict on `now` against `then`: "too few runs" when the sizes cannot
// give p < significance_level, else "faster" or "slower" (by the ratio's
// estimate) when p is below it, else "no difference".
std::string comparison_verdict(std::size_t now_runs, std::size_t then_runs, double p_value, double estimate);

// This program's runs against its earlier result: the printed times, or the
// CPU times when this run's printed clock is coarse and both runs were
// measured from outside.
ComparisonRecord compare_program(const ProgramResult& now, const ProgramResult& then,
                                 const std::string& baseline);

// Compares every program that passed in both runs, adding a record to its
// `compare` list, and says what the earlier run was.
Comparison compare_results(SuiteResults& current, const SuiteResults& earlier, std::string file = {});

// Whether a program is slower than its baseline by more than `percent`: its
// verdict is "slower" and its ratio's lower bound exceeds 1 + percent/100.
bool slower_beyond(const ComparisonRecord& record, double percent);

}  // namespace suite
