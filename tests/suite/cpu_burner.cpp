// A stand-in for fib_console_stream whose cost is known: it spins until the
// kernel has counted 200 ms of its CPU time, then sleeps 300 ms, then prints
// the program's two report lines (with a time of 200 ms). CPU_BURNER_MS and
// CPU_BURNER_PRINTS set other figures for the CPU time and the printed time.
#include <sys/resource.h>  // getrusage
#include <unistd.h>        // write, usleep

#include <cstdlib>  // std::getenv, std::atof
#include <string>   // the report

namespace {

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string setting(const char* name, const char* otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : otherwise;
}

}  // namespace

int main() {
  const double burn_seconds = std::atof(setting("CPU_BURNER_MS", "200").c_str()) / 1000;
  volatile unsigned long spins = 0;
  while (cpu_seconds() < burn_seconds) {
    for (int i = 0; i < 10000; ++i) spins = spins + 1;
  }
  usleep(300000);
  const std::string report = "102334155\r\n" + setting("CPU_BURNER_PRINTS", "200") + "\r\n";
  return write(STDOUT_FILENO, report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 1;
}
