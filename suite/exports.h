// The forms in which the suite shows its results: the plain table on the
// terminal, a Markdown table to paste, CSV, an SVG bar chart of the medians,
// and the ratios to an earlier results file.
#pragma once

#include <map>       // ratios by program
#include <optional>  // an optional comparison
#include <string>    // the texts

#include "suite/results.h"

namespace suite {

// Each program's median divided by its median in an earlier run.
struct Comparison {
  std::string earlier;                  // where and when the earlier run was made
  std::map<std::string, double> ratio;  // by program; only programs ok in both
};

Comparison compare_results(const SuiteResults& current, const SuiteResults& earlier);

// The programs that were skipped, each with the reason; nothing when none was.
std::string skipped_note(const SuiteResults& results, bool markdown);

// The context, the table, the warnings, the failures and the skipped programs.
std::string plain_report(const SuiteResults& results, const std::optional<Comparison>& comparison);
std::string markdown_report(const SuiteResults& results, const std::optional<Comparison>& comparison);

// One header row and one row per program, fields quoted where needed.
std::string csv_text(const SuiteResults& results);

// A horizontal bar chart of the medians, one labelled bar per program.
std::string svg_chart(const SuiteResults& results);

}  // namespace suite
