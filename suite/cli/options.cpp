#include "suite/cli/options.h"

#include <algorithm>  // std::find, std::max for the list's column
#include <charconv>   // std::from_chars for the numbers

#include <CLI/CLI.hpp>  // the parser

#include "suite/catalog/build_info.h"
#include "suite/catalog/catalog.h"

namespace suite {

namespace {

constexpr int most_repeats = 1000;
// The width of an option's term in --help, before its description.
constexpr std::size_t term_width = 18;

using Takes = OptionDescriptor::Takes;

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
      {{"--json"}, Takes::value, "FILE", {"write the results as JSON"}, file_into(&Options::json_file)},
      {{"--csv"}, Takes::value, "FILE", {"write the results as CSV"}, file_into(&Options::csv_file)},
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

const std::vector<SubcommandDescriptor>& subcommand_descriptors() {
  static const std::vector<SubcommandDescriptor> subcommands{};
  return subcommands;
}

namespace {

// A bad argument, thrown out of the parser by the option that found it.
struct BadUse {
  std::string message;
};

// The parser's name for an option: its names joined by commas.
std::string joined_names(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
  return joined;
}

// Unknown arguments are kept aside while parsing goes on; the option after
// one reports it, so the error is always the first bad argument's.
void refuse_unknown(const CLI::App& app) {
  const std::vector<std::string> unknown = app.remaining(true);
  if (!unknown.empty()) throw BadUse{"unknown option \"" + unknown.front() + "\""};
}

void add_option(CLI::App& app, const CLI::App& root, const OptionDescriptor& descriptor, Options& options) {
  const std::string& name = descriptor.names.back();
  const Takes takes = descriptor.takes;
  CLI::Option* option = app.add_option(joined_names(descriptor.names), [&, takes, name](const CLI::results_t& given) {
    refuse_unknown(root);
    std::vector<std::string> values = given;
    if (takes == Takes::nothing) {
      // A switch comes back as "true"; any other value was given after "=".
      if (values != std::vector<std::string>{"true"}) throw BadUse{name + " takes no value after \"=\""};
      values.clear();
    } else if ((takes == Takes::plain_values || takes == Takes::optional_value) && values.size() == 1 &&
               values.front().empty()) {
      values.clear();  // given with no value at all
    }
    std::string error;
    if (!descriptor.apply(options, name, values, error)) throw BadUse{error};
    return true;
  });
  option->trigger_on_parse();
  switch (takes) {
    case Takes::nothing: option->expected(0); break;
    case Takes::value: option->expected(1); break;
    case Takes::optional_value: option->expected(0, 1); break;
    case Takes::values:
      option->expected(1, CLI::detail::expected_max_vector_size)->allow_extra_args();
      break;
    case Takes::plain_values:
      option->expected(0, CLI::detail::expected_max_vector_size)->allow_extra_args();
      break;
  }
}

void add_positional(CLI::App& app, const CLI::App& root, const PositionalDescriptor& descriptor, Options& options) {
  CLI::Option* positional = app.add_option(descriptor.name, [&](const CLI::results_t& given) {
    refuse_unknown(root);
    std::string error;
    if (!descriptor.apply(options, given, error)) throw BadUse{error};
    return true;
  });
  positional->expected(1, descriptor.many ? CLI::detail::expected_max_vector_size : 1)->trigger_on_parse();
  if (descriptor.many) positional->allow_extra_args();
  if (descriptor.required) positional->required();
}

// "--csv=" as "--csv" and an empty value, which the option then refuses:
// the parser would otherwise take the next argument as its value.
std::vector<std::string> with_empty_values_apart(const std::vector<std::string>& arguments,
                                                 const std::vector<OptionDescriptor>& descriptors) {
  std::vector<std::string> out;
  for (const std::string& argument : arguments) {
    const bool is_switch = std::any_of(descriptors.begin(), descriptors.end(), [&](const OptionDescriptor& d) {
      return d.takes == Takes::nothing && std::find(d.names.begin(), d.names.end(), argument.substr(0, argument.size() - 1)) != d.names.end();
    });
    if (argument.starts_with("--") && argument.size() > 3 && argument.ends_with('=') &&
        argument.find('=') == argument.size() - 1 && !is_switch) {
      out.push_back(argument.substr(0, argument.size() - 1));
      out.emplace_back();
    } else {
      out.push_back(argument);
    }
  }
  return out;
}

// The option that a message of the parser begins with ("--repeat: ...").
std::string option_named_in(const std::string& message) {
  const auto colon = message.find(':');
  return colon == std::string::npos ? message : message.substr(0, colon);
}

}  // namespace

std::optional<Options> parse_command_line(const std::vector<std::string>& arguments,
                                          const std::vector<OptionDescriptor>& descriptors,
                                          const std::vector<SubcommandDescriptor>& subcommands, std::string& error) {
  Options options;
  CLI::App app;
  // --help is one of the descriptors, written in the suite's own layout.
  app.set_help_flag();
  app.allow_extras();
  app.require_subcommand(0, 1);
  for (const OptionDescriptor& descriptor : descriptors) add_option(app, app, descriptor, options);
  for (const SubcommandDescriptor& subcommand : subcommands) {
    CLI::App* sub = app.add_subcommand(subcommand.name);
    sub->set_help_flag();
    sub->allow_extras();
    sub->preparse_callback([&options, &subcommand](std::size_t) { options.subcommand = subcommand.name; });
    for (const OptionDescriptor& descriptor : subcommand.options) add_option(*sub, app, descriptor, options);
    for (const PositionalDescriptor& positional : subcommand.positionals) add_positional(*sub, app, positional, options);
  }
  std::vector<std::string> reversed = with_empty_values_apart(arguments, descriptors);
  std::reverse(reversed.begin(), reversed.end());
  try {
    app.parse(reversed);
    refuse_unknown(app);
  } catch (const BadUse& bad) {
    error = bad.message;
    return std::nullopt;
  } catch (const CLI::ArgumentMismatch& mismatch) {
    // Too few values: the parser stops at the first option that lacks one.
    try {
      refuse_unknown(app);
    } catch (const BadUse& bad) {
      error = bad.message;
      return std::nullopt;
    }
    error = option_named_in(mismatch.what()) + " needs a value";
    return std::nullopt;
  } catch (const CLI::ParseError& other) {
    error = other.what();
    return std::nullopt;
  }
  return options;
}

std::optional<Options> parse_options(const std::vector<std::string>& arguments, std::string& error) {
  return parse_command_line(arguments, option_descriptors(), subcommand_descriptors(), error);
}

std::string usage_text() {
  std::string text = "Usage: " + std::string(command_name) +
                     " [options]\n"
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
