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
// terminal's), the less needed columns (the bar, the workload and build, the
// clock step, the work count, ns/unit, min and max...) move into a legend
// below the table until every line fits, and long lines of text are wrapped;
// with 0, the full table.
std::string plain_report(const ComparedRun& run, int width = 0);

// The narrowest width plain_report fits its table into.
inline constexpr int narrowest_width = 80;

}  // namespace suite
