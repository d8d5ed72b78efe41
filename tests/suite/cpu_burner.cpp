// A stand-in for fib_console_stream whose cost is known: it spins until the
// kernel has counted 200 ms of its CPU time, then sleeps 300 ms, then prints
// the program's two report lines (with a time of 200 ms).
#include <sys/resource.h>  // getrusage
#include <unistd.h>        // write, usleep

namespace {

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main() {
  volatile unsigned long spins = 0;
  while (cpu_seconds() < 0.200) {
    for (int i = 0; i < 10000; ++i) spins = spins + 1;
  }
  usleep(300000);
  const char report[] = "102334155\r\n200\r\n";
  return write(STDOUT_FILENO, report, sizeof report - 1) == sizeof report - 1 ? 0 : 1;
}
