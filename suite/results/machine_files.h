// The files of /sys and /proc that the machine's state is read from, under a
// root folder: "/" on the machine itself, a small tree of fixture files in
// the tests. Only reads; what the texts mean is for machine_state.h.
#pragma once

#include <map>       // texts by CPU number
#include <optional>  // a file that is missing
#include <string>    // paths and texts

namespace suite {

// The contents of `path` (absolute, as on the machine) under `root`, if it
// can be read.
std::optional<std::string> read_system_file(const std::string& root, const std::string& path);

// The text without the blanks and line ends around it: the value that a
// /sys or /proc file or a "key: value" line holds.
std::string trimmed(const std::string& text);

// The contents of `leaf` in every /sys/devices/system/cpu/cpuN folder under
// `root` that has it ("cpufreq/scaling_governor"), by the CPU's number N.
std::map<int, std::string> read_per_cpu_files(const std::string& root, const std::string& leaf);

}  // namespace suite
