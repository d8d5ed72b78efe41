// The results as CSV: one header row and one row per program.
#pragma once

#include <string>  // the text

#include "suite/results/records.h"

namespace suite {

// A field as CSV has it: quoted, with its quotes doubled, when it holds a
// comma, a quote or a line break.
std::string csv_field(const std::string& text);

// One header row and one row per program, fields quoted where needed.
std::string csv_text(const SuiteResults& results);

}  // namespace suite
