/*
 * Tries each folder of a colon-separated list in order and returns the first match; the
 * one-argument form passes in PATH.
 */
#include "process/find_program.h"

#include <sys/stat.h>  // stat, S_ISREG
#include <unistd.h>    // access

#include <cstdlib>  // getenv

namespace process {

std::optional<std::string> find_program(const std::string& name, const std::string& path) {
  // With <=, an empty entry at the end counts too: "/bin:" has size 5, so start goes 0, 5 (tried
  // as "."), then 6 and stops.
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const std::string folder = end > start ? path.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + name;
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  return find_program(name, path);
}

}  // namespace process
