// Calls counted_step exactly as many times as its argument says, so that a
// test can compare callgrind's count with the truth.
#include <cstdio>   // std::printf
#include <cstdlib>  // std::strtol

// noipa: every call stays a real call, whatever the optimiser sees.
__attribute__((noipa)) unsigned counted_step(unsigned value) { return value * 3 + 1; }

int main(int argc, char** argv) {
  const long steps = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
  unsigned value = 0;
  for (long i = 0; i < steps; ++i) value = counted_step(value);
  std::printf("%u\n", value);
  return 0;
}
