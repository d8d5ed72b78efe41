// The text of the `system` command: the machine's state, one reading a
// line, and under each reading that makes a benchmark's times vary, why it
// does and the command that changes it. The commands are advice for the
// user to run: they need root and change the machine for everyone on it;
// the text itself changes nothing.
#pragma once

#include <cstddef>   // the width
#include <optional>  // the pinned CPU
#include <string>    // the text

#include "suite/results/machine_state.h"

namespace suite {

// The text for this state; `pinned_cpu` is the CPU the programs are to run
// on (--pin), if any. Its lines are broken at blanks into lines of `width`
// characters (0: not broken); the commands are never broken.
std::string system_text(const MachineState& state, std::optional<int> pinned_cpu, std::size_t width);

}  // namespace suite
