// A run set beside an earlier one: each program's median then, and the ratio
// of this median to it.
#pragma once

#include <map>     // medians and ratios by program
#include <string>  // names

#include "suite/results/records.h"

namespace suite {

// Each program's median beside its median in an earlier run, and the first
// divided by the second.
struct Comparison {
  std::string file;                      // the earlier results file, as named
  std::string earlier;                   // the machine and compiler of the earlier run, and when
  std::map<std::string, double> median;  // the earlier median by program; only programs ok in both
  std::map<std::string, double> ratio;   // this median / the earlier one, the same programs
};

Comparison compare_results(const SuiteResults& current, const SuiteResults& earlier, std::string file = {});

}  // namespace suite
