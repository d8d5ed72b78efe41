// The command line of the suite: one list of option descriptors, from which
// the arguments are parsed and --help (and so the man page) is written.
#pragma once

#include <functional>  // what an option does with its values
#include <optional>    // the files that are asked for
#include <string>      // names and paths
#include <vector>      // the arguments and --only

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
  std::optional<std::string> html_file;
  std::vector<std::string> compare_files;  // earlier --json files or stored runs (@ID, last), in order
  bool markdown = false;
  // With --compare: exit with exit_slower when a program is slower than an
  // earlier run by more than this many percent (the ratio's lower bound).
  std::optional<double> fail_if_slower;
  std::optional<std::string> store_file;  // default: the store in the user's data folder
  bool no_store = false;
  std::string command;                 // the subcommand, or "" for the run of the programs
  std::vector<std::string> arguments;  // the subcommand's positional arguments
};

// One option of the command line.
struct OptionDescriptor {
  // What follows the option's name.
  enum class Takes {
    nothing,       // a switch: "--markdown"
    value,         // one value, after "=" or as the next argument: "--repeat 5", "--repeat=5"
    values,        // one value as above, then every argument up to the next option: "--compare a b"
    plain_values,  // every argument up to the next option, and no "=": "--only a b"
  };
  std::vector<std::string> names;  // "-h", "--help"
  Takes takes = Takes::nothing;
  std::string value_name;          // "N", "FILE...", shown in --help
  std::vector<std::string> help;   // the lines of its description in --help
  // Applies the values given to the options; false with `error` set when
  // they are wrong. `name` is the name the option was given by.
  std::function<bool(Options&, const std::string& name, const std::vector<std::string>& values, std::string& error)>
      apply;
};

// Every option, in the order --help lists them.
const std::vector<OptionDescriptor>& option_descriptors();

// A subcommand ("suite history ..."): its name, its positional arguments as
// --help shows them, what it does, and the options it takes.
struct SubcommandDescriptor {
  std::string name;                  // "history"
  std::string arguments;             // "[PROGRAM...]"
  std::vector<std::string> help;     // the lines of its description in --help
  std::vector<OptionDescriptor> options;
  std::size_t least_arguments = 0;   // how many positional arguments it needs
};

// Every subcommand, in the order --help lists them.
const std::vector<SubcommandDescriptor>& subcommand_descriptors();

// The options, or nothing with `error` saying what is wrong. Option values
// may follow as the next argument or after "=" ("--repeat 5", "--repeat=5").
// A first argument that names a subcommand starts that subcommand, whose
// own options and positional arguments follow.
std::optional<Options> parse_options(const std::vector<std::string>& arguments, std::string& error);

// The text of --help.
std::string usage_text();

}  // namespace suite
