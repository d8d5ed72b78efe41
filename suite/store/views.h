// The store's contents in words: the list of stored runs, a program's
// medians with their trend, and the machines side by side.
#pragma once

#include <cstddef>  // widths
#include <string>   // the texts
#include <vector>   // rows

#include "suite/store/store.h"

namespace suite::store {

// One line per run, newest first, each starting with the run's id:
// "@12  2024-05-01 10:15:42 +0200  lab-3  CPU  GNU 12.2.0 RelWithDebInfo  abc1234  11 programs, 1 failed".
std::string runs_text(const std::vector<StoredRun>& runs);

// A sparkline of the values, one block character each, lowest to highest in
// eight steps; all the middle step when they are equal.
std::string sparkline(const std::vector<double>& values);

// A program's medians grouped by machine and build, oldest first, each with
// the change from the previous median of the same group; `most_in_trend`
// medians at most in each group's sparkline.
std::string program_history_text(const std::string& program, const std::vector<StoredMedian>& medians,
                                 std::size_t most_in_trend = 40);

// The latest median of each of `programs` on each machine and compiler, a
// column per machine under a numbered legend, in blocks of columns that fit
// `width` (0: one block).
std::string machines_text(const std::vector<MachineMedian>& medians, const std::vector<std::string>& programs,
                          std::size_t width);

}  // namespace suite::store
