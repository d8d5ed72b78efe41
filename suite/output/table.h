// The plain table that the suite prints: the context, one row per program,
// the warnings, the failures and the skipped programs.
#pragma once

#include <string>  // the text

#include "suite/results/comparison.h"
#include "suite/results/records.h"

namespace suite {

// The context, the table, the warnings, the failures and the skipped
// programs; two columns for each earlier run compared with, and under the
// table the verdicts against each counted. With a `width` (a
// terminal's), the notes come first and the table last; the less needed
// columns (the bar, the workload and build, the clock step, the work count,
// ns/unit, min and max..., and when comparing the earlier median, the
// printed time and the interval) move into a legend before the table until
// every line fits, a line under it pointing to where they are shown whole;
// long lines of text are wrapped. With 0, the full table. With `colour`,
// the verdicts slower and faster (in the table and counted under it) are
// shown in red and green, a failure in red and the warnings' heading in
// yellow (their words stay).
std::string plain_report(const ComparedRun& run, int width = 0, bool colour = false);

// The line under a terminal's table that columns moved out of.
inline constexpr const char* details_pointer = "details: --markdown, --json, or a wider terminal";

// The narrowest width plain_report fits its table into.
inline constexpr int narrowest_width = 80;

}  // namespace suite
