// The results file: SuiteResults written as JSON and read back, so that a
// later run can compare itself with it (--json, --compare).
#pragma once

#include <optional>     // nothing when the file is not a results file
#include <string>       // the text and errors
#include <string_view>  // the text read

#include "suite/results/records.h"

namespace suite {

// The identifier of the file's form, written into every file.
inline constexpr std::string_view results_format = "cpu-bench-suite results";
// Version 2 added the measurements from outside the programs, the kernel,
// caches and load of the context, and beside each result the keys of
// hyperfine's --export-json (command, mean, stddev, median, min, max, times,
// user, system; in seconds), so scripts written for that read these files.
// Version 3 added each result's comparisons with earlier files ("compare"),
// the median's interval with --precision, and the seed of the shuffled order
// and the pinned CPU in the context.
// Version 4 added each comparison's p-value adjusted by Holm over the
// programs of its baseline ("p_adjusted"), and the verdicts "same" (within
// the margin) and "undecided" in place of "no difference".
// Version 5 holds the warnings as data (each a "kind" with its figures), the
// caches as a list and the load averages as figures, and the machine's state
// ("machine": clocks, boost, SMT, isolated and nohz_full CPUs, virtual
// machine).
// Files of earlier versions still read: what they lack stays empty, and an
// earlier "no difference" reads as "undecided" (no margin was asked of it).
inline constexpr int results_version = 5;

std::string results_to_json(const SuiteResults& results);

// The results in a file that results_to_json wrote (or any JSON of that
// shape); nothing, with `error` set, for anything else.
std::optional<SuiteResults> results_from_json(std::string_view text, std::string& error);

}  // namespace suite
