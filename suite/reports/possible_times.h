// Whether a printed time can be true of a run: the bounds that no processor
// and no clock can pass, used both when a run is judged and when a results
// file is read back.
#pragma once

#include <string>  // the reason of an impossible time

#include "suite/catalog/catalog.h"

namespace suite {

// The bounds of a time that can be true. No processor runs above 10 GHz, and
// a pass of a loop or a call takes at least one cycle: so at least 0.1 ns,
// and a time below half that, with the clock's whole step added to the
// printed time, cannot be. The printed time covers the bulk of the program's
// work, and CPU time does not grow when the machine is loaded (the wall
// clock does): a printed time under a quarter of the CPU time that the
// kernel counted, beyond a quarter of a second for starting and drawing,
// cannot be either.
inline constexpr double least_ns_per_unit = 0.05;
inline constexpr double least_share_of_cpu = 0.25;
inline constexpr double cpu_ms_outside_the_timing = 250;

// Why a run that printed `printed_ms` on a clock of `step_ms` steps and used
// `cpu_ms` of CPU time cannot have taken that long; empty when it can.
std::string impossible_time(const ProgramInfo& program, double printed_ms, double step_ms, double cpu_ms);

}  // namespace suite
