// The parts that the plain and the Markdown report share: the context
// lines, the table's columns, and the notes below the table (warnings,
// failures, the clock steps, the skipped programs).
#pragma once

#include <cstddef>  // widths
#include <string>   // texts
#include <vector>   // columns and summaries

#include "suite/output/layout.h"
#include "suite/results/comparison.h"
#include "suite/results/records.h"

namespace suite {

// The program's record against the baseline at `place`, if it has one.
const ComparisonRecord* record_against(const ProgramResult& p, std::size_t place);

// The table's columns, two for each earlier run compared with. A `narrow`
// table (a terminal's) gives each baseline four columns instead, the
// earlier median, the ratio, its interval and the verdict, so that the
// ratio and the verdict can stay when the others move out.
std::vector<Column> table_columns(const ComparedRun& run, bool narrow = false);

// The context of a run, item by item: what the plain text, Markdown and the
// page show. An item without a label continues the one before it.
struct ContextItem {
  std::string label;
  std::string value;
};
std::vector<ContextItem> context_items(const ComparedRun& run);

// The note on the clocks' steps, and whether any program's clock is kept in
// single precision (which is when the note is shown).
std::string clock_steps_note();
bool any_single_clock(const SuiteResults& results);

// The context, one "Label: value" line (or Markdown item) each.
std::string context_text(const ComparedRun& run, bool markdown);

// The verdicts against each baseline, counted, one line each ("against
// a.json: 2 faster, 1 slower, 8 same within ±2%, family-wise 5%, beyond
// margin"), with "undecided" and "too few runs" only when there are any, and
// how the intervals counted the change between sessions when the records
// say.
std::vector<std::string> comparison_summaries(const ComparedRun& run);

// Those lines under the table: nothing without baselines.
std::string summaries_text(const ComparedRun& run, bool markdown);

// The warnings, the failures, the note on clock steps and the skipped
// programs, as the full table shows them.
std::string notes_text(const SuiteResults& results, bool markdown);

// Each of those notes, or nothing when it has nothing to say; the clock
// steps in brief for a terminal, broken into lines of `width` (0: 100).
std::string warnings_text(const SuiteResults& results, bool markdown);
// Every warning in words: the machine's, then each program's.
std::vector<std::string> warning_lines(const SuiteResults& results);
std::string failures_text(const SuiteResults& results, bool markdown);
std::string clock_steps_text(const SuiteResults& results, bool brief, std::size_t width);

// The skipped programs, those skipped for one reason on one line.
std::string skipped_in_brief(const SuiteResults& results);

// The programs that were skipped, each with the reason; nothing when none was.
std::string skipped_note(const SuiteResults& results, bool markdown);

}  // namespace suite
