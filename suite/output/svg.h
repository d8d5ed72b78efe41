// The results as an SVG bar chart of the medians.
#pragma once

#include <string>  // the text

#include "suite/results/records.h"

namespace suite {

// A horizontal bar chart of the medians, one labelled bar per program.
std::string svg_chart(const SuiteResults& results);

}  // namespace suite
