// The results as CSV: one header row and one row per program.
#pragma once

#include <string>  // the text

#include "suite/results/records.h"

namespace suite {

// One header row and one row per program, fields quoted where needed.
std::string csv_text(const SuiteResults& results);

}  // namespace suite
