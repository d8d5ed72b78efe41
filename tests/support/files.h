// Whole files read and written by the tests, byte for byte.
#pragma once

#include <filesystem>  // paths
#include <string>      // contents
#include <vector>      // the CPUs

namespace test_support {

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Replaces the file's bytes with `text`, creating it when missing.
void write_file(const std::filesystem::path& path, const std::string& text);

// The CPUs this process may run on, from its affinity mask.
std::vector<int> allowed_cpus();

}  // namespace test_support
