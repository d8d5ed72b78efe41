// Reading a program's report: the lines it wrote (standard output for the
// line-console programs, the finished screen for the text-screen programs)
// are checked against the form of its report and the known results of its
// workload, and its time is taken from them.
#pragma once

#include <string>       // lines and messages
#include <string_view>  // captured bytes
#include <vector>       // the lines

#include "cp866/cp866.h"  // the Russian words
#include "suite/catalog/catalog.h"

namespace suite {

// What one run of a program showed.
struct Reading {
  bool ok = false;
  std::string failure;       // why the run does not count, when !ok
  std::string printed_time;  // the time as the program wrote it, with its unit
  double milliseconds = 0;   // that time in milliseconds
};

// A run that does not count, and why.
Reading failed(std::string why);

// The lines of a line-console program's output, each of which must end with
// CR LF; `problem` says what is wrong when one does not.
std::vector<std::string> console_lines(std::string_view output, std::string& problem);

// Checks the report lines of `program` and reads its time.
Reading read_report(const ProgramInfo& program, const std::vector<std::string>& lines);

// The texts of the reports, as code page 866 bytes where they are Russian.
inline constexpr std::string_view banner = cp866::start_word;  // НАЧАЛО
inline constexpr std::string_view end_word = cp866::end_word;  // КОНЕЦ

}  // namespace suite
