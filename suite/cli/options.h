// The command line of the suite.
#pragma once

#include <optional>  // the files that are asked for
#include <string>    // names and paths
#include <vector>    // the arguments and --only

#include "suite/run/runner.h"  // the run settings that the options fill in

namespace suite {

struct Options {
  bool help = false;
  std::optional<std::string> programs_folder;  // default: see programs_folder()
  RunSettings run;  // repeat, warm-up and time limit; the folder and display are found later
  std::vector<std::string> only;  // empty: every program the suite runs
  std::optional<std::string> json_file;
  std::optional<std::string> csv_file;
  std::optional<std::string> svg_file;
  std::vector<std::string> compare_files;  // earlier --json files, in order
  bool markdown = false;
};

// The options, or nothing with `error` saying what is wrong. Option values
// may follow as the next argument or after "=" ("--repeat 5", "--repeat=5").
std::optional<Options> parse_options(const std::vector<std::string>& arguments, std::string& error);

// The text of --help.
std::string usage_text();

}  // namespace suite
