// Judging one run from what its driver observed: the way the program ended
// first (a crash, a hang or another exit status fails the run whatever it
// printed), then its report.
#pragma once

#include <chrono>  // the time limit, for the message of a hang
#include <string>  // messages

#include "suite/catalog/catalog.h"
#include "suite/reports/possible_times.h"  // the times a run can print
#include "suite/reports/reports.h"
#include "suite/run/observation.h"

namespace suite {

Reading judge_run(const ProgramInfo& program, const Observation& observation,
                  std::chrono::milliseconds time_limit);

// A time limit as the messages show it: "120 s", "0.5 s".
std::string seconds_text(std::chrono::milliseconds limit);

}  // namespace suite
