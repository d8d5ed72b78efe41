// Running a line-console program as its user would: standard input at its
// end, standard output and error captured.
#pragma once

#include <chrono>    // the time limit
#include <optional>  // the CPU to run on
#include <string>    // the path

#include "suite/run/observation.h"

namespace suite {

Observation run_line_console(const std::string& path, std::chrono::milliseconds limit,
                             std::optional<int> cpu);

}  // namespace suite
