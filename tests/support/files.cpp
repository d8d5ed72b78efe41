/*
 * Reads and writes whole files in binary mode, so that no bytes are translated, and lists the CPUs
 * that the calling process may run on.
 */
#include "tests/support/files.h"

#include <sched.h>  // sched_getaffinity

#include <fstream>  // the files
#include <sstream>  // their whole contents

namespace test_support {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<int> allowed_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  // Pid 0 means the caller; on failure the list is empty, not an error.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(static_cast<std::size_t>(cpu), &set)) cpus.push_back(cpu);
  }
  return cpus;
}

}  // namespace test_support
