// The results as Markdown to paste: the context as a list, the table, and
// the notes below it.
#pragma once

#include <string>  // the text

#include "suite/results/comparison.h"
#include "suite/results/records.h"

namespace suite {

// The verdicts against each baseline are counted under the table.
std::string markdown_report(const ComparedRun& run);

}  // namespace suite
