// The part of starting a subject that runs in the forked child, as the
// process harness has it.
#pragma once

#include "process/exec_image.h"  // ExecImage and the child's helpers

namespace test_support {

using process::ExecImage;
using process::ignore_sigpipe;
using process::write_all_in_child;

}  // namespace test_support
