#include "suite/cli/options.h"

#include <algorithm>  // std::max for the list's column
#include <charconv>   // std::from_chars for the numbers

#include "suite/catalog/build_info.h"
#include "suite/catalog/catalog.h"

namespace suite {

namespace {

constexpr int most_repeats = 1000;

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

// Checks one name given to --only.
bool check_only_name(const std::string& name, std::string& error) {
  const auto program = find_program(name);
  if (!program) {
    error = "--only: no program is called \"" + name + "\" (see --help for the list)";
    return false;
  }
  return true;
}

}  // namespace

std::optional<Options> parse_options(const std::vector<std::string>& arguments, std::string& error) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const Argument argument = split(arguments[i]);
    const std::string& name = argument.name;
    // The option's value: inline after "=", or the next argument.
    auto value = [&]() -> std::optional<std::string> {
      if (argument.value) return argument.value;
      if (i + 1 < arguments.size()) return arguments[++i];
      error = name + " needs a value";
      return std::nullopt;
    };
    auto file_value = [&](std::optional<std::string>& target) {
      auto text = value();
      if (text && text->empty()) error = name + " needs a file name";
      if (!text || text->empty()) return false;
      target = *text;
      return true;
    };
    const bool takes_no_value = name == "--help" || name == "-h" || name == "--markdown" || name == "--only";
    if (takes_no_value && argument.value) {
      error = name + " takes no value after \"=\"";
      return std::nullopt;
    }
    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--markdown") {
      options.markdown = true;
    } else if (name == "--programs") {
      if (!file_value(options.programs_folder)) return std::nullopt;
    } else if (name == "--json") {
      if (!file_value(options.json_file)) return std::nullopt;
    } else if (name == "--csv") {
      if (!file_value(options.csv_file)) return std::nullopt;
    } else if (name == "--svg") {
      if (!file_value(options.svg_file)) return std::nullopt;
    } else if (name == "--compare") {
      // One file after "=" or as the next argument, then any further
      // arguments up to the next option.
      std::optional<std::string> first;
      if (!file_value(first)) return std::nullopt;
      options.compare_files.push_back(*first);
      while (i + 1 < arguments.size() && !arguments[i + 1].starts_with("-") && !arguments[i + 1].empty()) {
        options.compare_files.push_back(arguments[++i]);
      }
    } else if (name == "--warmup") {
      const auto text = value();
      if (!text) return std::nullopt;
      const auto count = number_from<int>(*text);
      if (!count || *count < 0 || *count > most_repeats) {
        error = "--warmup needs a whole number from 0 to " + std::to_string(most_repeats) + ", not \"" + *text + "\"";
        return std::nullopt;
      }
      options.run.warmup = *count;
    } else if (name == "--repeat") {
      const auto text = value();
      if (!text) return std::nullopt;
      const auto count = number_from<int>(*text);
      if (!count || *count < 1 || *count > most_repeats) {
        error = "--repeat needs a whole number from 1 to " + std::to_string(most_repeats) + ", not \"" + *text + "\"";
        return std::nullopt;
      }
      options.run.repeat = *count;
    } else if (name == "--timeout") {
      const auto text = value();
      if (!text) return std::nullopt;
      const auto seconds = number_from<double>(*text);
      if (!seconds || !(*seconds > 0) || *seconds > 86400) {
        error = "--timeout needs a number of seconds above 0 (at most 86400), not \"" + *text + "\"";
        return std::nullopt;
      }
      options.run.time_limit = std::chrono::milliseconds(static_cast<long long>(*seconds * 1000));
    } else if (name == "--only") {
      while (i + 1 < arguments.size() && !arguments[i + 1].starts_with("-")) {
        if (!check_only_name(arguments[++i], error)) return std::nullopt;
        options.only.push_back(arguments[i]);
      }
      if (options.only.empty()) {
        error = "--only needs at least one program name";
        return std::nullopt;
      }
    } else {
      error = "unknown option \"" + arguments[i] + "\"";
      return std::nullopt;
    }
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
      "Exit status: 0 when every program passed, 1 when one failed, 2 for bad options.\n"
      "\n"
      "Options:\n"
      "  --repeat N        run each program N times (1-1000): median, min, max and MAD\n"
      "  --warmup N        run each program N times untimed first (0-1000, default 0)\n"
      "  --only NAME...    run only these programs\n"
      "  --timeout S       stop a program still running after S seconds (default 120)\n"
      "  --programs DIR    find the programs in DIR (default: the suite's own folder,\n"
      "                    or " + std::string(installed_programs_folder) + " from there when installed)\n"
      "  --json FILE       write the results as JSON\n"
      "  --csv FILE        write the results as CSV\n"
      "  --svg FILE        write a bar chart of the medians as SVG\n"
      "  --markdown        print a Markdown table instead of the plain table\n"
      "  --compare FILE... show each median beside those of earlier --json files, one\n"
      "                    column each, with the ratio of this run to each\n"
      "  -h, --help        show this text\n"
      "\n"
      "Programs:\n";
  for (const ProgramInfo& p : catalogue()) {
    std::string name = p.name;
    name.resize(std::max<std::size_t>(name.size(), 24), ' ');
    text += "  " + name + " " + p.workload + ", " + p.build +
            (p.kind == ProgramKind::windowed ? " (windowed)" : "") + "\n";
  }
  return text;
}

}  // namespace suite
