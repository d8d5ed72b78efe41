/*
 * Reads the machine's files under a chosen root and trims the values in them. Both readers leave
 * the reading to read_text_file, so a file that cannot be read gives nothing, and the texts they
 * return still have their line ends.
 */
#include "suite/results/machine_files.h"

#include <charconv>      // the CPU's number in its folder's name
#include <filesystem>    // the root and the cpuN folders
#include <system_error>  // listing a folder without exceptions

#include "suite/results/context.h"  // read_text_file

namespace suite {

namespace {

const std::string cpu_folder = "/sys/devices/system/cpu";

std::filesystem::path under(const std::string& root, const std::string& path) {
  // Joining an absolute path would discard the root: "/tmp/tree" / "/proc/cpuinfo" is
  // "/proc/cpuinfo". relative_path drops the leading slash first.
  return std::filesystem::path(root) / std::filesystem::path(path).relative_path();
}

// N for a folder named "cpuN"; nothing for any other name ("cpufreq").
std::optional<int> cpu_number(const std::string& name) {
  if (name.size() <= 3 || name.compare(0, 3, "cpu") != 0) return std::nullopt;
  int number = 0;
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(name.data() + 3, end, number);
  // The number must reach the end of the name: "cpu12" gives 12, "cpu1x" nothing.
  if (error != std::errc{} || stop != end || number < 0) return std::nullopt;
  return number;
}

}  // namespace

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::optional<std::string> read_system_file(const std::string& root, const std::string& path) {
  return read_text_file(under(root, path).string());
}

std::map<int, std::string> read_per_cpu_files(const std::string& root, const std::string& leaf) {
  std::map<int, std::string> texts;
  std::error_code error;
  // A failure to open or to advance the listing ends the loop, and what was read so far is
  // returned.
  for (std::filesystem::directory_iterator entry(under(root, cpu_folder), error), end; !error && entry != end;
       entry.increment(error)) {
    const auto cpu = cpu_number(entry->path().filename().string());
    if (!cpu) continue;
    if (auto text = read_text_file((entry->path() / leaf).string())) texts.emplace(*cpu, std::move(*text));
  }
  return texts;
}

}  // namespace suite
