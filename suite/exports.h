// The forms in which the suite shows its results: the plain table on the
// terminal, a Markdown table to paste, CSV, an SVG bar chart of the medians,
// and the ratios to an earlier results file.
#pragma once

#include <map>       // ratios by program
#include <vector>    // the comparisons
#include <string>    // the texts

#include "suite/results.h"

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

// The programs that were skipped, each with the reason; nothing when none was.
std::string skipped_note(const SuiteResults& results, bool markdown);

// The context, the table, the warnings, the failures and the skipped
// programs; one column for each earlier run compared with. With a `width` (a
// terminal's), the less needed columns (the bar, the workload and build, the
// clock step, the work count, ns/unit, min and max...) move into a legend
// below the table until every line fits, and long lines of text are wrapped;
// with 0, the full table.
std::string plain_report(const SuiteResults& results, const std::vector<Comparison>& comparisons, int width = 0);
std::string markdown_report(const SuiteResults& results, const std::vector<Comparison>& comparisons);

// The narrowest width plain_report fits its table into.
inline constexpr int narrowest_width = 80;

// One header row and one row per program, fields quoted where needed.
std::string csv_text(const SuiteResults& results);

// A horizontal bar chart of the medians, one labelled bar per program.
std::string svg_chart(const SuiteResults& results);

}  // namespace suite
