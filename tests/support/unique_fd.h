// A file descriptor that is closed when its owner goes, and a pipe of two, as
// the process harness has them.
#pragma once

#include "process/unique_fd.h"  // UniqueFd, Pipe, make_pipe

namespace test_support {

using process::make_pipe;
using process::Pipe;
using process::UniqueFd;

}  // namespace test_support
