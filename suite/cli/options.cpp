#include "suite/cli/options.h"

#include <algorithm>  // std::find, std::max for the list's column
#include <charconv>   // std::from_chars for the numbers

#include "suite/catalog/build_info.h"
#include "suite/catalog/catalog.h"

namespace suite {

namespace {

constexpr int most_repeats = 1000;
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

}  // namespace

const std::vector<OptionDescriptor>& option_descriptors() {
  static const std::vector<OptionDescriptor> descriptors{
      {{"--repeat"}, Takes::value, "N", {"run each program N times (1-1000): median, min, max and MAD"},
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
      {{"--json"}, Takes::value, "FILE", {"write the results as JSON (\"-\": to standard output)"}, file_into(&Options::json_file)},
      {{"--csv"}, Takes::value, "FILE", {"write the results as CSV (\"-\": to standard output)"}, file_into(&Options::csv_file)},
      {{"--svg"}, Takes::value, "FILE", {"write a bar chart of the medians as SVG"}, file_into(&Options::svg_file)},
      {{"--markdown"}, Takes::nothing, "", {"print a Markdown table instead of the plain table"},
       [](Options& options, const std::string&, const std::vector<std::string>&, std::string&) {
         options.markdown = true;
         return true;
       }},
      {{"--compare"}, Takes::values, "FILE...",
       {"show each median beside those of earlier --json files, one",
        "column each, with the ratio of this run to each"},
       [](Options& options, const std::string& name, const std::vector<std::string>& files, std::string& error) {
         if (files.front().empty()) {
           error = name + " needs a file name";
           return false;
         }
         options.compare_files.insert(options.compare_files.end(), files.begin(), files.end());
         return true;
       }},
      {{"-h", "--help"}, Takes::nothing, "", {"show this text"},
       [](Options& options, const std::string&, const std::vector<std::string>&, std::string&) {
         options.help = true;
         return true;
       }},
  };
  return descriptors;
}

std::optional<Options> parse_options(const std::vector<std::string>& arguments, std::string& error) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const Argument argument = split(arguments[i]);
    const std::string& name = argument.name;
    const auto& descriptors = option_descriptors();
    const auto descriptor = std::find_if(descriptors.begin(), descriptors.end(), [&](const OptionDescriptor& d) {
      return std::find(d.names.begin(), d.names.end(), name) != d.names.end();
    });
    if (descriptor == descriptors.end()) {
      error = "unknown option \"" + arguments[i] + "\"";
      return std::nullopt;
    }
    const Takes takes = descriptor->takes;
    if ((takes == Takes::nothing || takes == Takes::plain_values) && argument.value) {
      error = name + " takes no value after \"=\"";
      return std::nullopt;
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
        return std::nullopt;
      }
    }
    if (takes == Takes::values || takes == Takes::plain_values) {
      // Then every argument up to the next option.
      while (i + 1 < arguments.size() && !arguments[i + 1].starts_with("-") &&
             (takes == Takes::plain_values || !arguments[i + 1].empty()) && (values.empty() || !values[0].empty())) {
        values.push_back(arguments[++i]);
      }
    }
    if (!descriptor->apply(options, name, values, error)) return std::nullopt;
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
      "\n"
      "Exit status: 0 when every program asked for ran and passed; 1 when one failed\n"
      "or an output (the table, a file) could not be written; 2 for bad use: bad\n"
      "options, an unreadable or invalid --compare file, a bad --programs folder, or\n"
      "an output file that cannot be written, found before any program runs; 4 when\n"
      "nothing was measured (every program asked for was skipped). When several\n"
      "apply, the first of 2, 1, 4 is given.\n"
      "\n"
      "Options:\n";
  for (const OptionDescriptor& option : option_descriptors()) {
    std::string term;
    for (const std::string& name : option.names) term += (term.empty() ? "" : ", ") + name;
    if (!option.value_name.empty()) term += " " + option.value_name;
    term.resize(std::max(term.size() + 1, term_width), ' ');
    for (std::size_t line = 0; line < option.help.size(); ++line) {
      text += "  " + (line == 0 ? term : std::string(term_width, ' ')) + option.help[line] + "\n";
    }
  }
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
