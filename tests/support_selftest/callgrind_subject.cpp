// Calls counted_step exactly as many times as its argument says, so that a
// test can compare callgrind's count with the truth.
#include <cstdio>   // std::printf
#include <cstdlib>  // std::strtol

#include "workloads/real_call.h"  // BENCH_REAL_CALL, opaque_use

// Every call stays a real call, whatever the optimiser sees.
BENCH_REAL_CALL unsigned counted_step(unsigned value) {
  workloads::opaque_use(value);
  return value * 3 + 1;
}

int main(int argc, char** argv) {
  const long steps = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
  unsigned value = 0;
  for (long i = 0; i < steps; ++i) value = counted_step(value);
  std::printf("%u\n", value);
  return 0;
}
