// Checks a results file against the JSON Schema of its version in
// suite/schema/, through check_results_schema.py and Debian's
// python3-jsonschema.
#pragma once

#include <optional>  // nothing when the checker cannot run
#include <string>    // the file and the problems found

namespace suite_test {

// Why the checker cannot run here (no python3 or no jsonschema module), or
// nothing when it can.
std::optional<std::string> schema_checker_missing();

// The problems the checker finds in the file, one a line; empty when the
// file conforms to the schema of its version.
std::string schema_problems(const std::string& file);

}  // namespace suite_test
