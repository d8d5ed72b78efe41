#include "suite/cli/options.h"

#include <algorithm>  // std::find, std::max for the list's column
#include <charconv>   // std::from_chars for the numbers
#include <cstdint>    // the seed

#include "suite/catalog/build_info.h"
#include "suite/catalog/catalog.h"

namespace suite {

namespace {

constexpr int most_repeats = 1000;
// The runs of --precision when --max-runs is not given.
constexpr int default_max_runs = 100;
// The most CPUs an affinity mask of the C library holds (CPU_SETSIZE).
constexpr int most_cpus = 1024;
// The width of an option's term in --help, before its description.
constexpr std::size_t term_width = 18;

using Takes = OptionDescriptor::Takes;

// An argument split into its option name and, after "=", an inline value.
struct Argument {
  std::string name;
  std::optional<std::string> value;
};

Argument split(const std::string& text) {
  const auto equals = text.find('=');
  if (!text.starts_with("--") || equals == std::string::npos) return {text, std::nullopt};
  return {text.substr(0, equals), text.substr(equals + 1)};
}

std::string fixed_number(double value) {
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.ends_with('.')) text.pop_back();
  return text;
}

template <class Number>
std::optional<Number> number_from(const std::string& text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// An option's value that names a file.
auto file_into(std::optional<std::string> Options::*target) {
  return [target](Options& options, const std::string& name, const std::vector<std::string>& values,
                  std::string& error) {
    if (values.front().empty()) {
      error = name + " needs a file name";
      return false;
    }
    options.*target = values.front();
    return true;
  };
}

// A count of runs from `low` to most_repeats.
auto count_into(int RunSettings::*target, int low) {
  return [target, low](Options& options, const std::string& name, const std::vector<std::string>& values,
                       std::string& error) {
    const auto count = number_from<int>(values.front());
    if (!count || *count < low || *count > most_repeats) {
      error = name + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(most_repeats) +
              ", not \"" + values.front() + "\"";
      return false;
    }
    options.run.*target = *count;
    return true;
  };
}

// A percentage above `low` (or from it, when `low` is allowed) up to 1000.
auto percent_into(std::optional<double>& (*target)(Options&), double low, bool low_allowed) {
  return [target, low, low_allowed](Options& options, const std::string& name, const std::vector<std::string>& values,
                                    std::string& error) {
    const auto percent = number_from<double>(values.front());
    if (!percent || !(low_allowed ? *percent >= low : *percent > low) || *percent > 1000) {
      error = name + " needs a percentage " + (low_allowed ? "from " : "above ") + fixed_number(low) +
              " (at most 1000), not \"" + values.front() + "\"";
      return false;
    }
    target(options) = *percent;
    return true;
  };
}

OptionDescriptor store_option() {
  return {{"--store"}, Takes::value, "FILE",
          {"the results store to use instead of",
           "$XDG_DATA_HOME/cpu-bench-suite/results.sqlite"},
          file_into(&Options::store_file)};
}

OptionDescriptor help_option() {
  return {{"-h", "--help"}, Takes::nothing, "", {"show this text"},
          [](Options& options, const std::string&, const std::vector<std::string>&, std::string&) {
            options.help = true;
            return true;
          }};
}

// Parses `arguments` from `first` on by `descriptors`; arguments that are not
// options are positional when `positional` is set.
bool parse_with(const std::vector<OptionDescriptor>& descriptors, const std::vector<std::string>& arguments,
                std::size_t first, bool positional, Options& options, std::string& error) {
  for (std::size_t i = first; i < arguments.size(); ++i) {
    if (positional && (!arguments[i].starts_with("-") || arguments[i] == "-")) {
      options.arguments.push_back(arguments[i]);
      continue;
    }
    const Argument argument = split(arguments[i]);
    const std::string& name = argument.name;
    const auto descriptor = std::find_if(descriptors.begin(), descriptors.end(), [&](const OptionDescriptor& d) {
      return std::find(d.names.begin(), d.names.end(), name) != d.names.end();
    });
    if (descriptor == descriptors.end()) {
      error = "unknown option \"" + arguments[i] + "\"";
      return false;
    }
    const Takes takes = descriptor->takes;
    if ((takes == Takes::nothing || takes == Takes::plain_values) && argument.value) {
      error = name + " takes no value after \"=\"";
      return false;
    }
    std::vector<std::string> values;
    if (takes == Takes::value || takes == Takes::values) {
      // The value: inline after "=", or the next argument, whatever it is.
      if (argument.value) {
        values.push_back(*argument.value);
      } else if (i + 1 < arguments.size()) {
        values.push_back(arguments[++i]);
      } else {
        error = name + " needs a value";
        return false;
      }
    }
    if (takes == Takes::values || takes == Takes::plain_values) {
      // Then every argument up to the next option.
      while (i + 1 < arguments.size() && !arguments[i + 1].starts_with("-") &&
             (takes == Takes::plain_values || !arguments[i + 1].empty()) && (values.empty() || !values[0].empty())) {
        values.push_back(arguments[++i]);
      }
    }
    if (!descriptor->apply(options, name, values, error)) return false;
  }
  return true;
}

// The lines of --help for one entry: its term, then its description from
// `width` on.
std::string entry_lines(const std::string& indent, std::string term, const std::vector<std::string>& help,
                        std::size_t width) {
  term.resize(std::max(term.size() + 2, width), ' ');
  std::string text;
  for (std::size_t line = 0; line < help.size(); ++line) {
    text += indent + (line == 0 ? term : std::string(term.size(), ' ')) + help[line] + "\n";
  }
  return text;
}

std::string option_term(const OptionDescriptor& option) {
  std::string term;
  for (const std::string& name : option.names) term += (term.empty() ? "" : ", ") + name;
  if (!option.value_name.empty()) term += " " + option.value_name;
  return term;
}

}  // namespace

const std::vector<OptionDescriptor>& option_descriptors() {
  static const std::vector<OptionDescriptor> descriptors{
      {{"--repeat"}, Takes::value, "N", {"run each program N times (1-1000): median, min, max and MAD;",
        "in N rounds, each program once a round, in a shuffled order"},
       count_into(&RunSettings::repeat, 1)},
      {{"--warmup"}, Takes::value, "N", {"run each program N times untimed first (0-1000, default 0)"},
       count_into(&RunSettings::warmup, 0)},
      {{"--only"}, Takes::plain_values, "NAME...", {"run only these programs"},
       [](Options& options, const std::string&, const std::vector<std::string>& names, std::string& error) {
         for (const std::string& name : names) {
           if (!find_program(name)) {
             error = "--only: no program is called \"" + name + "\" (see --help for the list)";
             return false;
           }
           options.only.push_back(name);
         }
         if (options.only.empty()) {
           error = "--only needs at least one program name";
           return false;
         }
         return true;
       }},
      {{"--timeout"}, Takes::value, "S", {"stop a program still running after S seconds (default 120)"},
       [](Options& options, const std::string&, const std::vector<std::string>& values, std::string& error) {
         const auto seconds = number_from<double>(values.front());
         if (!seconds || !(*seconds > 0) || *seconds > 86400) {
           error = "--timeout needs a number of seconds above 0 (at most 86400), not \"" + values.front() + "\"";
           return false;
         }
         options.run.time_limit = std::chrono::milliseconds(static_cast<long long>(*seconds * 1000));
         return true;
       }},
      {{"--programs"}, Takes::value, "DIR",
       {"find the programs in DIR (default: the suite's own folder,",
        "or " + std::string(installed_programs_folder) + " from there when installed)"},
       file_into(&Options::programs_folder)},
      {{"--json"}, Takes::value, "FILE", {"write the results as JSON"}, file_into(&Options::json_file)},
      {{"--csv"}, Takes::value, "FILE", {"write the results as CSV"}, file_into(&Options::csv_file)},
      {{"--svg"}, Takes::value, "FILE", {"write a bar chart of the medians as SVG"}, file_into(&Options::svg_file)},
      {{"--html"}, Takes::value, "FILE",
       {"write a page with the results and every run plotted (HTML)"},
       file_into(&Options::html_file)},
      {{"--markdown"}, Takes::nothing, "", {"print a Markdown table instead of the plain table"},
       [](Options& options, const std::string&, const std::vector<std::string>&, std::string&) {
         options.markdown = true;
         return true;
       }},
      {{"--compare"}, Takes::values, "FILE...",
       {"show each median beside those of earlier --json files, one",
        "column each, with the ratio of this run to each, its 95%",
        "interval and the verdict of the U test; @ID names a stored",
        "run, last the newest stored run of this machine"},
       [](Options& options, const std::string& name, const std::vector<std::string>& files, std::string& error) {
         if (files.front().empty()) {
           error = name + " needs a file name";
           return false;
         }
         options.compare_files.insert(options.compare_files.end(), files.begin(), files.end());
         return true;
       }},
      {{"--fail-if-slower"}, Takes::value, "PCT",
       {"with --compare: exit with status 3 when a program is",
        "slower than an earlier run and its ratio's 95% interval",
        "starts above 1 + PCT/100"},
       percent_into([](Options& o) -> std::optional<double>& { return o.fail_if_slower; }, 0, true)},
      {{"--seed"}, Takes::value, "S",
       {"the seed (0-4294967295) of the shuffled order of the rounds;",
        "by default one is drawn, and shown to repeat the order"},
       [](Options& options, const std::string& name, const std::vector<std::string>& values, std::string& error) {
         const auto seed = number_from<std::uint32_t>(values.front());
         if (!seed) {
           error = name + " needs a whole number from 0 to 4294967295, not \"" + values.front() + "\"";
           return false;
         }
         options.run.seed = *seed;
         return true;
       }},
      {{"--pin"}, Takes::value, "CPU", {"run every program on CPU alone (its number, from 0)"},
       [](Options& options, const std::string& name, const std::vector<std::string>& values, std::string& error) {
         const auto cpu = number_from<int>(values.front());
         if (!cpu || *cpu < 0 || *cpu >= most_cpus) {
           error = name + " needs a CPU number from 0, not \"" + values.front() + "\"";
           return false;
         }
         options.run.cpu = *cpu;
         return true;
       }},
      {{"--precision"}, Takes::value, "PCT",
       {"run each program until its median's 95% interval is within",
        "+-PCT% of it (at least --repeat runs, at most --max-runs)"},
       percent_into([](Options& o) -> std::optional<double>& { return o.run.precision_percent; }, 0, false)},
      {{"--max-runs"}, Takes::value, "N", {"with --precision: stop after N runs (1-1000, default 100)"},
       count_into(&RunSettings::max_runs, 1)},
      store_option(),
      {{"--no-store"}, Takes::nothing, "", {"keep nothing of this run in the results store"},
       [](Options& options, const std::string&, const std::vector<std::string>&, std::string&) {
         options.no_store = true;
         return true;
       }},
      help_option(),
  };
  return descriptors;
}

const std::vector<SubcommandDescriptor>& subcommand_descriptors() {
  static const std::vector<SubcommandDescriptor> descriptors{
      {"history", "[PROGRAM...]",
       {"list the stored runs, newest first, one line each",
        "starting with the run's id; with programs named, each",
        "one's stored medians by machine and build, oldest",
        "first, with their trend and the change from the last"},
       {store_option(), help_option(),
        {{"--html"}, Takes::value, "FILE",
         {"also write each program's stored medians, by machine and",
          "build, as trend charts on one page"},
         file_into(&Options::html_file)}}},
      {"import", "FILE...",
       {"store results files (--json) of other machines or",
        "earlier runs; a file already stored is not added again"},
       {store_option(), help_option()},
       1},
      {"export", "ID...",
       {"write stored runs (ID or @ID) out as the results",
        "files that --json wrote for them, to standard output"},
       {store_option(),
        {{"--json"}, Takes::value, "FILE",
         {"write to FILE instead; with several runs, to",
          "FILE-ID.json for each"},
         file_into(&Options::json_file)},
        help_option()},
       1},
      {"machines", "[PROGRAM...]",
       {"the latest median of each program on each stored",
        "machine and compiler, side by side"},
       {store_option(), help_option()}},
  };
  return descriptors;
}

std::optional<Options> parse_options(const std::vector<std::string>& arguments, std::string& error) {
  Options options;
  const auto& subcommands = subcommand_descriptors();
  const auto subcommand =
      arguments.empty() ? subcommands.end()
                        : std::find_if(subcommands.begin(), subcommands.end(),
                                       [&](const SubcommandDescriptor& d) { return d.name == arguments.front(); });
  if (subcommand == subcommands.end()) {
    if (!parse_with(option_descriptors(), arguments, 0, false, options, error)) return std::nullopt;
  } else {
    options.command = subcommand->name;
    if (!parse_with(subcommand->options, arguments, 1, true, options, error)) {
      error = options.command + ": " + error;
      return std::nullopt;
    }
    if (!options.help && options.arguments.size() < subcommand->least_arguments) {
      error = options.command + " needs " + subcommand->arguments;
      return std::nullopt;
    }
  }
  if (options.store_file && options.no_store) {
    error = "--store and --no-store exclude each other";
    return std::nullopt;
  }
  // Options that only mean something beside another.
  if (options.fail_if_slower && options.compare_files.empty()) {
    error = "--fail-if-slower needs --compare";
    return std::nullopt;
  }
  if (options.run.max_runs > 0 && !options.run.precision_percent) {
    error = "--max-runs needs --precision";
    return std::nullopt;
  }
  if (options.run.precision_percent && options.run.max_runs == 0) options.run.max_runs = default_max_runs;
  if (options.run.precision_percent && options.run.max_runs < options.run.repeat) {
    error = "--max-runs is below --repeat";
    return std::nullopt;
  }
  return options;
}

std::string usage_text() {
  std::string text =
      "Usage: suite [options]\n"
      "\n"
      "Runs the benchmark programs one after another, checks each one's report\n"
      "against its workload's known results, and prints their times. The windowed\n"
      "programs run on the display that DISPLAY names, or else on a private Xvfb\n"
      "server that the suite starts and stops; the suite clicks Start and reads the\n"
      "report off the window. Without either they are skipped, which is no failure.\n"
      "Beside each printed time the suite shows the CPU time (user + system) that the\n"
      "kernel counted for the run; the JSON and CSV files also carry the wall time\n"
      "and the peak memory. On a terminal the table fits its width.\n"
      "Every run is saved in the results store, $XDG_DATA_HOME/cpu-bench-suite/\n"
      "results.sqlite (~/.local/share/cpu-bench-suite/results.sqlite when\n"
      "XDG_DATA_HOME is unset), unless --no-store; the commands below read it.\n"
      "Exit status: 0 when every program ran and passed; 1 when one failed, or an\n"
      "output or the store could not be written; 2 for bad use (options, a\n"
      "--compare file that cannot be read, a bad --programs folder, an unusable\n"
      "store); 3 when --fail-if-slower finds a program slower than an earlier\n"
      "run. Of several, the first of 2, 1, 3.\n"
      "With --compare each program's runs are tested against the earlier ones\n"
      "(Mann-Whitney U, two-sided, 5%): faster, slower, no difference, or too few\n"
      "runs (3 a side can never show a difference, 4 a side can).\n"
      "\n"
      "Options:\n";
  for (const OptionDescriptor& option : option_descriptors()) {
    std::string term = option_term(option);
    term.resize(std::max(term.size() + 1, term_width), ' ');
    for (std::size_t line = 0; line < option.help.size(); ++line) {
      text += "  " + (line == 0 ? term : std::string(term_width, ' ')) + option.help[line] + "\n";
    }
  }
  text += "\nCommands:\n";
  std::size_t command_width = 0;
  for (const SubcommandDescriptor& command : subcommand_descriptors()) {
    command_width = std::max(command_width, command.name.size() + 1 + command.arguments.size() + 2);
  }
  for (const SubcommandDescriptor& command : subcommand_descriptors()) {
    text += entry_lines("  ", command.name + " " + command.arguments, command.help, command_width);
    // Their own options beyond the store and --help, each an entry of its own.
    for (const OptionDescriptor& option : command.options) {
      if (option.names.front() == "-h" || option.names.front() == "--store") continue;
      text += entry_lines("  ", command.name + " " + option_term(option), option.help, command_width);
    }
  }
  text += "Every command takes --store FILE, as a run of the programs does.\n";
  text += "\nPrograms:\n";
  for (const ProgramInfo& p : catalogue()) {
    std::string name = p.name;
    name.resize(std::max<std::size_t>(name.size(), 24), ' ');
    text += "  " + name + " " + p.workload + ", " + p.build +
            (p.kind == ProgramKind::windowed ? " (windowed)" : "") + "\n";
  }
  return text;
}

}  // namespace suite
