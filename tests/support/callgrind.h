// Counting the calls a program really makes, by running it under callgrind.
#pragma once

#include <cstdint>      // call counts
#include <map>          // counts by function
#include <optional>     // "no input at all"
#include <string>       // names
#include <string_view>  // name parts
#include <vector>       // arguments

#include "tests/support/process.h"

namespace test_support {

struct CallCounts {
  // Calls into each function, by the name callgrind gives it (recursion
  // levels such as "fib'2" are separate names).
  std::map<std::string, std::uint64_t> calls_by_function;
  RunResult run;             // the program's own output and status
  std::string valgrind_log;  // valgrind's messages, kept apart from run.err

  // The calls summed over every function whose name contains `name_part`.
  std::uint64_t calls_to(std::string_view name_part) const;
};

// Whether valgrind can be run here; tests GTEST_SKIP without it.
bool callgrind_available();

// Runs `path` under valgrind --tool=callgrind with stdin as in run_program,
// and counts the calls from the profile. A program runs about 50 times slower
// there, hence the longer default timeout.
CallCounts run_under_callgrind(const std::string& path, const std::vector<std::string>& args = {},
                               std::optional<std::string> input = std::string{},
                               RunOptions options = {.timeout = std::chrono::seconds{600}, .env = {}});

// The calls into each function that a callgrind profile records: each
// "calls=N ..." line adds N to the function of the "cfn=" line before it.
// Compressed names ("cfn=(id) name", later "cfn=(id)") are resolved too.
std::map<std::string, std::uint64_t> calls_by_function_from(std::string_view profile);

}  // namespace test_support
