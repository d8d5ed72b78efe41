// The parts that the plain and the Markdown report share: the context
// lines, the table's columns, and the notes below the table (warnings,
// failures, the clock steps, the skipped programs).
#pragma once

#include <cstddef>  // widths
#include <string>   // texts
#include <vector>   // columns and comparisons

#include "suite/output/layout.h"
#include "suite/results/comparison.h"
#include "suite/results/records.h"

namespace suite {

// The table's columns, one for each earlier run compared with.
std::vector<Column> table_columns(const SuiteResults& results, const std::vector<Comparison>& comparisons);

// One line of the context: "CPU" and its value. A note has no label.
struct ContextItem {
  std::string label;
  std::string value;
};

// The context's lines in order: the machine, the build, the date, the runs,
// and each earlier run compared with, then a note on the ratios.
std::vector<ContextItem> context_items(const SuiteResults& results, const std::vector<Comparison>& comparisons);

// The context, one "Label: value" line (or Markdown item) each.
std::string context_text(const SuiteResults& results, const std::vector<Comparison>& comparisons, bool markdown);

// What the clocks' steps are, and what "single" in a clock step means; for
// results where any program keeps its time in a single.
std::string clock_steps_note();
bool any_single_clock(const SuiteResults& results);

// The warnings, the failures, the note on clock steps and the skipped
// programs. Width 0: the plain table's own line breaks.
std::string notes_text(const SuiteResults& results, bool markdown, std::size_t width = 0);

// The programs that were skipped, each with the reason; nothing when none was.
std::string skipped_note(const SuiteResults& results, bool markdown);

}  // namespace suite
