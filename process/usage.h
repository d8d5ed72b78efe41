// What the kernel counted for one finished process: plain figures, which
// the suite's results keep and read back without starting anything.
#pragma once

namespace process {

// What the kernel counted for one finished process.
// Times are in milliseconds, as the suite shows and keeps them.
struct Usage {
  // From just before the start to the reaping of its exit, on the monotonic
  // clock.
  double wall_ms = 0;
  // From wait4: the CPU time of the process and of the children it waited
  // for, and its largest resident set in KiB.
  double user_ms = 0;
  double system_ms = 0;
  long peak_rss_kib = 0;
};

}  // namespace process
