// The results as Markdown to paste: the context as a list, the table, and
// the notes below it.
#pragma once

#include <string>  // the text
#include <vector>  // the comparisons

#include "suite/results/comparison.h"
#include "suite/results/records.h"

namespace suite {

std::string markdown_report(const SuiteResults& results, const std::vector<Comparison>& comparisons);

}  // namespace suite
