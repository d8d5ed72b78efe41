// The command line of the suite: one list of option descriptors (and one of
// subcommands, each with options and positionals of its own), from which the
// arguments are parsed (by CLI11) and --help (and so the man page) is written.
#pragma once

#include <cstdint>     // the moment of --since
#include <functional>  // what an option does with its values
#include <optional>    // the files that are asked for
#include <string>      // names and paths
#include <utility>     // the context's pairs
#include <vector>      // the arguments and --only

#include "suite/output/exporters.h"  // the files of the results that the options ask for
#include "suite/run/runner.h"        // the run settings that the options fill in

namespace CLI {
class Validator;  // the check of an option's value, made in options.cpp
}  // namespace CLI

namespace suite {

struct Options {
  bool help = false;  // --help, of the command or of a subcommand; also "help [COMMAND]"
  bool version = false;
  bool quiet = false;                          // the table and errors only: no progress line, no notes
  std::string command;                         // the subcommand, or "" for the run of the programs
  std::vector<std::string> arguments;          // the subcommand's positional arguments
  std::optional<std::string> programs_folder;  // default: see programs_folder()
  RunSettings run;                // repeat, warm-up and time limit; the folder and display are found later
  std::vector<std::string> only;  // empty: every program the suite runs
  std::vector<Export> exports;    // the run's files of results, in the order given
  std::optional<std::string> html_file;    // history and machines --html
  std::optional<std::string> json_file;    // export --json
  std::vector<std::string> compare_files;  // earlier --json files or stored runs (@ID, last), in order
  // Programs folders of other builds, run in the same rounds and compared
  // with, in order (--against).
  std::vector<std::string> against_folders;
  // With --compare or --against: exit with exit_slower when a program is
  // slower than a baseline by more than this many percent (the ratio's
  // lower bound).
  std::optional<double> fail_if_slower;
  // With --compare: the equivalence margin in percent; default_margin_percent
  // when not given.
  std::optional<double> margin;
  std::optional<std::string> store_file;  // default: the store in the user's data folder
  bool no_store = false;
  std::optional<std::string> baseline_machine;               // machines --baseline: its number or host
  bool peers = false;                                        // machines --peers: each against its peers
  std::optional<std::size_t> limit;                          // history --limit: the newest N runs
  std::optional<std::int64_t> since;                         // history --since: seconds since 1970
  bool markdown = false;                                     // Markdown instead of the plain table
  std::vector<std::pair<std::string, std::string>> context;  // --context KEY=VALUE, in order
  std::optional<std::string> machine;  // --machine NAME: the name the run's machine is kept under
  std::string display = "auto";        // auto, private, none or a display's name
  std::string color = "auto";          // auto, always or never: the table's colours
};

// One option of the command line.
struct OptionDescriptor {
  // What follows the option's name.
  enum class Takes {
    nothing,         // a switch: "--markdown"
    value,           // one value, after "=" or as the next argument: "--repeat 5", "--repeat=5"
    values,          // one value as above, then every argument up to the next option: "--compare a b"
    plain_values,    // every argument up to the next option, and no "=": "--only a b"
    optional_value,  // a value after "=" or as the next argument, or none: "--markdown [FILE]"
  };
  std::vector<std::string> names;  // "-h", "--help"
  Takes takes = Takes::nothing;
  std::string value_name;         // "N", "FILE...", shown in --help
  std::vector<std::string> help;  // the lines of its description in --help
  // Applies the values given to the options, each one checked already by
  // `check`; false with `error` set when they are wrong. `name` is the name
  // the option was given by.
  std::function<bool(Options&, const std::string& name, const std::vector<std::string>& values,
                     std::string& error)>
      apply;
  // The parser's check of each value, one for each kind of value (a count
  // of runs, a percentage, a file's name, ...), which may also convert it
  // ("2024-05-01" to its moment); none: any value.
  const CLI::Validator* check = nullptr;
  // Whether an option of one value may be given more than once; one given
  // twice is refused rather than one of its values silently dropped.
  bool repeatable = false;
  // The rules between options: the options this one means nothing without
  // (any one of them will do), and those it cannot be given with, by name.
  std::vector<std::string> needs{};
  std::vector<std::string> excludes{};
  // The words its value may be, offered by the shells' completion (the
  // value may still be another where the help says so).
  std::vector<std::string> choices{};
};

// A positional argument of a subcommand: "history [PROGRAM]".
struct PositionalDescriptor {
  std::string name;   // "PROGRAM", shown in --help
  bool many = false;  // takes every remaining argument
  bool required = false;
  std::vector<std::string> help;
  std::function<bool(Options&, const std::vector<std::string>& values, std::string& error)> apply;
  std::vector<std::string> choices{};  // as an option's, for the completion
};

// A subcommand: "cpubench history ...", with options of its own.
struct SubcommandDescriptor {
  std::string name;
  std::vector<std::string> help;
  std::vector<OptionDescriptor> options;
  std::vector<PositionalDescriptor> positionals;
  // Command lines shown in its own help, each with what it does.
  std::vector<std::pair<std::string, std::string>> examples{};
  // Left out of --help and the man page: a command for the shells'
  // completion scripts, not for people.
  bool hidden = false;
};

// Every option, in the order --help lists them.
const std::vector<OptionDescriptor>& option_descriptors();

// Every subcommand, in the order --help lists them.
const std::vector<SubcommandDescriptor>& subcommand_descriptors();

// The subcommand of that name, if there is one.
const SubcommandDescriptor* find_subcommand(const std::string& name);

// The options, or nothing with `error` saying what is wrong about the first
// bad argument. Option values may follow as the next argument or after "="
// ("--repeat 5", "--repeat=5").
std::optional<Options> parse_options(const std::vector<std::string>& arguments, std::string& error);

// The same on lists of one's own: each descriptor becomes one option (or
// subcommand, or positional) of the parser, and applies its values in the
// order of the arguments.
std::optional<Options> parse_command_line(const std::vector<std::string>& arguments,
                                          const std::vector<OptionDescriptor>& options,
                                          const std::vector<SubcommandDescriptor>& subcommands,
                                          std::string& error);

// The text of --help.
std::string usage_text();

// The text of "COMMAND --help" and "help COMMAND": its synopsis, what it
// does, its options and examples.
std::string subcommand_usage_text(const SubcommandDescriptor& subcommand);

// The help that the options ask for: the subcommand's, or usage_text().
std::string help_text(const Options& options);

// "; did you mean --repeat?" for the words of `candidates` near `word`, or
// empty when none is near.
std::string did_you_mean(const std::string& word, const std::vector<std::string>& candidates);

// The parts of it that the lists make: the entries of options, and the
// subcommands with their positionals ("history [PROGRAM...]"), then each
// one's options under a heading of its own; nothing without subcommands.
std::string options_text(const std::vector<OptionDescriptor>& options);
std::string subcommands_text(const std::vector<SubcommandDescriptor>& subcommands);

// The text of --help and what the manual page adds to it: the environment,
// the files, examples and related commands.
std::string manual_text();

// The text of --version: the version, the commit and the compiler.
std::string version_text();

}  // namespace suite
