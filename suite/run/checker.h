// Judging one run from what its driver observed: the way the program ended
// first (a crash, a hang or another exit status fails the run whatever it
// printed), then its report.
#pragma once

#include <chrono>  // the time limit, for the message of a hang

#include "suite/catalog/catalog.h"
#include "suite/reports/reports.h"
#include "suite/run/observation.h"

namespace suite {

Reading judge_run(const ProgramInfo& program, const Observation& observation, std::chrono::milliseconds time_limit);

}  // namespace suite
