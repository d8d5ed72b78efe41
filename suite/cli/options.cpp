/*
 * Turns the words of a command line into an Options value and writes the help, manual and version
 * texts. Both draw on two tables of descriptors, one for the run's options and one for the
 * subcommands, so an entry added there is parsed and shown alike. A value passes its descriptor's
 * check first, then its apply function, which writes into Options while the parser is still
 * running. Rules between options wait until the parse is over, because a later word may satisfy
 * them; parse_options then settles "help", the command's place and the limits on runs.
 */
#include "suite/cli/options.h"

#include <algorithm>  // std::find, std::max for the list's column
#include <cctype>     // the letters of a context key
#include <charconv>   // std::from_chars for the numbers
#include <cstdint>    // the seed
#include <cstdio>     // std::sscanf of a date
#include <ctime>      // the local zone's offset of a date
#include <limits>     // the largest seed
#include <set>        // the options given so far

#include <CLI/CLI.hpp>  // the parser

#include "suite/catalog/build_info.h"
#include "suite/catalog/catalog.h"
#include "suite/output/file_output.h"    // the file name of standard output
#include "suite/output/layout.h"         // numbers in the messages
#include "suite/output/results_file.h"   // the calendar's days
#include "suite/reports/visible_text.h"  // an unknown argument shown printable

namespace suite {

namespace {

// The upper bound of --repeat, --warmup and --max-runs alike. Their help texts spell the number
// out ("1-1000", "0-1000"), so a change here has to be made there too.
constexpr int most_repeats = 1000;
// The runs of --precision when --max-runs is not given.
constexpr int default_max_runs = 100;
// The most CPUs an affinity mask of the C library holds (CPU_SETSIZE).
constexpr int most_cpus = 1024;
// The width of an option's term in --help, before its description; at
// least two blanks always part the two.
constexpr std::size_t term_width = 22;

using Takes = OptionDescriptor::Takes;

// Reads the whole of `text` as one number, or gives nothing. The end pointer has to reach the end
// of the text, so "5x" is refused although a 5 was read; an empty text, a leading blank and a
// leading '+' fail in from_chars itself. A number too large for the type is an error too and does
// not wrap around. The result does not depend on the locale: the decimal sign is a point.
template <class Number>
std::optional<Number> number_from(const std::string& text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// What the parser gives an option that may go without values when it has
// none: a NUL, which no argument can hold.
const std::string no_value(1, '\0');

// The check of one kind of value, made once and named by every option that
// takes that kind: `problem` says what is wrong with a value, in the words
// that follow the option's name in the error (" needs a file name"), or
// nothing when it is right. The mark of no value at all is not checked.
CLI::Validator value_check(const std::string& kind, std::function<std::string(const std::string&)> problem) {
  // The parser's convention is that an empty string means the value is right and any other text is
  // the error. The mark of no value passes here, because whether a missing value is allowed is
  // decided by the option's own apply function, as for --only.
  CLI::Validator check([problem = std::move(problem)](
                           std::string& value) { return value == no_value ? std::string() : problem(value); },
                       kind);
  // Tells add_option that this check leaves the value as it is, which makes it attach the check
  // with check() and not with transform().
  check.non_modifying();
  return check;
}

// " needs WHAT, not "VALUE"": the problem of a value not of its kind.
std::string needs_instead(const std::string& what, const std::string& value) {
  return " needs " + what + ", not \"" + value + "\"";
}

// A whole number from `low` to `high`.
CLI::Validator whole_number_check(long long low, long long high) {
  // Made once and used twice: as the kind's name and inside the error. For "--repeat 0" the user
  // reads: --repeat needs a whole number from 1 to 1000, not "0". The lambda below keeps its own
  // copy, since the check outlives this call.
  const std::string what = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  return value_check(what, [low, high, what](const std::string& value) {
    // Read as long long whatever type the option stores, so that one check can serve bounds as far
    // apart as 1000 and the largest 32-bit seed.
    const auto number = number_from<long long>(value);
    return number && *number >= low && *number <= high ? std::string() : needs_instead(what, value);
  });
}

// A percentage above `low` (or from it, when `low` is allowed) up to 1000.
CLI::Validator percent_check(double low, bool low_allowed) {
  const std::string what = std::string("a percentage ") + (low_allowed ? "from " : "above ") +
                           fixed_number(low) + " (at most 1000)";
  return value_check(what, [low, low_allowed, what](const std::string& value) {
    // from_chars also reads "nan" and "inf" as a double. Both are refused below without a test of
    // their own: a comparison with NaN is false, and infinity is not at most 1000.
    const auto percent = number_from<double>(value);
    const bool right = percent && (low_allowed ? *percent >= low : *percent > low) && *percent <= 1000;
    return right ? std::string() : needs_instead(what, value);
  });
}

// Any text but an empty one, such as a file's name: `what` it names.
CLI::Validator named_check(const std::string& what) {
  // The error does not quote the value, since it would be an empty pair of quotes. An empty value
  // comes from an argument that is itself empty or from "--csv=", which with_empty_values_apart
  // splits into the option and an empty text.
  return value_check(
      what, [what](const std::string& value) { return value.empty() ? " needs " + what : std::string(); });
}

// These checks live as long as the program, because the descriptors keep their addresses and not
// copies. repeat_count serves --max-runs as well as --repeat, so 0 runs can be given for neither;
// parse_options relies on that when it reads a max_runs of 0 as "not given".
const CLI::Validator repeat_count = whole_number_check(1, most_repeats);
const CLI::Validator warmup_count = whole_number_check(0, most_repeats);
const CLI::Validator listing_limit = whole_number_check(1, 1'000'000'000);
const CLI::Validator seed_number = whole_number_check(0, std::numeric_limits<std::uint32_t>::max());
const CLI::Validator percent_from_0 = percent_check(0, true);
const CLI::Validator percent_above_0 = percent_check(0, false);
const CLI::Validator file_name = named_check("a file name");
const CLI::Validator folder_name = named_check("a folder");
const CLI::Validator run_machine_name = named_check("a machine's name");
const CLI::Validator machine_number_or_host = named_check("a machine's number or host");

// The upper bound also keeps the later conversion to milliseconds small: 86400 seconds become
// 86,400,000, far within a long long. NaN and infinity fail the comparisons, as in percent_check.
const CLI::Validator seconds_limit = value_check("seconds", [](const std::string& value) {
  const auto seconds = number_from<double>(value);
  return seconds && *seconds > 0 && *seconds <= 86400
             ? std::string()
             : needs_instead("a number of seconds above 0 (at most 86400)", value);
});

// The bound is exclusive, as CPUs are counted from 0: with most_cpus at 1024 the highest number
// taken is 1023. Whether the machine has that CPU is not looked at here.
const CLI::Validator cpu_number = value_check("CPU", [](const std::string& value) {
  const auto cpu = number_from<int>(value);
  return cpu && *cpu >= 0 && *cpu < most_cpus ? std::string() : needs_instead("a CPU number from 0", value);
});

// KEY=VALUE, the key of letters, digits, '_', '-' and '.'.
const CLI::Validator key_and_value = value_check("KEY=VALUE", [](const std::string& value) {
  // The first '=' parts key from value, so "host=a=b" has the key "host" and the value "a=b", and
  // "host=" is right with an empty value. Without any '=' the key becomes the whole text, which
  // may look like a good key; that is why the result below tests for npos separately.
  const auto equals = value.find('=');
  const std::string key = value.substr(0, equals);
  // all_of is true for an empty range, so without the test for an empty key "=x" would pass. The
  // cast to unsigned char is needed because isalnum is undefined for negative values, which a
  // plain char may hold for bytes beyond ASCII.
  const bool key_ok = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
  });
  return equals != std::string::npos && key_ok
             ? std::string()
             : needs_instead("KEY=VALUE, the key of letters, digits, '_', '-' and '.'", value);
});

const CLI::Validator display_choice = value_check("DISPLAY", [](const std::string& value) {
  // Apart from the three words, a colon anywhere is enough for a display's name: ":1" and "host:0"
  // both pass. Whether such a display can be opened is not tried here.
  const bool right =
      value == "auto" || value == "private" || value == "none" || value.find(':') != std::string::npos;
  return right ? std::string() : needs_instead("auto, private, none or a display's name such as :1", value);
});

const CLI::Validator color_choice = value_check("WHEN", [](const std::string& value) {
  const bool right = value == "auto" || value == "always" || value == "never";
  return right ? std::string() : needs_instead("auto, always or never", value);
});

// A switch takes a value only as the parser's own mark of one given
// without "=" ("true").
const CLI::Validator switch_alone = value_check("switch", [](const std::string& value) {
  return value == "true" ? std::string() : " takes no value after \"=\"";
});

// An option's value as given: a file's name, a machine's.
auto text_into(std::optional<std::string> Options::*target) {
  // Makes the apply function of an option that stores one text. It reads values.front() without
  // looking at the size, so it belongs to options with Takes::value, for which the parser demands
  // exactly one value before it calls.
  return
      [target](Options& options, const std::string&, const std::vector<std::string>& values, std::string&) {
        options.*target = values.front();
        return true;
      };
}

// An option's value that names a file of the run's results in `format`.
auto export_into(Format format) {
  // Appends, so several exports of a run stand side by side in the order they were given.
  // parse_options later goes through this list to count the ones that write to standard output.
  return
      [format](Options& options, const std::string&, const std::vector<std::string>& values, std::string&) {
        options.exports.push_back({format, values.front()});
        return true;
      };
}

// A number, checked already, into `target`.
template <class Number, class Target>
auto number_into(Target target) {
  // The value is read a second time here, now in the type of the target, and the result is used
  // without a test. An option that uses this function therefore needs a check, and the values that
  // check lets through must be readable as Number. `target` is called with the Options of the
  // moment and returns a reference into it, which lets one function reach plain fields, optional
  // ones and those inside `run`.
  return
      [target](Options& options, const std::string&, const std::vector<std::string>& values, std::string&) {
        target(options) = *number_from<Number>(values.front());
        return true;
      };
}

// A count of runs.
auto count_into(int RunSettings::*target) {
  return number_into<int>([target](Options& o) -> int& { return o.run.*target; });
}

// A percentage.
auto percent_into(std::optional<double>& (*target)(Options&)) { return number_into<double>(target); }

// Builds a new descriptor on each call, so that every table owns its entry: options are told apart
// by the descriptor's address. After the check come, in this order, repeatable, needs, excludes
// and choices; the empty list here stands for needs, so that "--no-store" lands in excludes.
OptionDescriptor store_option() {
  return {
      {"--store"},
      Takes::value,
      "STORE",
      {"the results store to use: a file, or a shared store", "postgresql://[USER@]HOST[:PORT]/DATABASE (its",
       "password from ~/.pgpass, PGPASSFILE or", "PGPASSWORD); default: $CPUBENCH_STORE, or",
       "$XDG_DATA_HOME/" + std::string(package_name) + "/results.sqlite"},
      text_into(&Options::store_file),
      &file_name,
      false,
      {},
      {"--no-store"}};
}

// --pin CPU, with its lines in --help.
OptionDescriptor pin_option(std::vector<std::string> help) {
  // The run and the "system" command share the name, the check and the field, run.cpu; the help
  // lines alone differ, so the caller brings them.
  return {{"--pin"},
          Takes::value,
          "CPU",
          std::move(help),
          number_into<int>([](Options& o) -> std::optional<int>& { return o.run.cpu; }),
          &cpu_number};
}

// Sets a flag and lets the parse go on, so a wrong argument beside --help is still reported. For a
// subcommand the flag lifts its rules between options and its required arguments, and thus "import
// --help" works without a FILE.
OptionDescriptor help_option() {
  return {{"-h", "--help"},
          Takes::nothing,
          "",
          {"show this text"},
          [](Options& options, const std::string&, const std::vector<std::string>&, std::string&) {
            options.help = true;
            return true;
          }};
}

// A subcommand's positional arguments, kept in order.
PositionalDescriptor positionals(const std::string& name, bool required, std::vector<std::string> help) {
  // Takes many values unless the caller sets `many` to false on the result. They are appended to
  // the one list Options::arguments, so the order is kept even when the parser hands them over in
  // several calls. Positionals of a subcommand are not kept apart there, which suits the tables
  // below, where none has more than one.
  return {name, true, required, std::move(help),
          [](Options& options, const std::vector<std::string>& values, std::string&) {
            options.arguments.insert(options.arguments.end(), values.begin(), values.end());
            return true;
          }};
}

// "; did you mean MOLDRAK?" for a name near some, else where the list is.
std::string near_names_hint(const std::string& name) {
  // The names are collected anew for each call, which happens just for a pattern that matched
  // nothing. With no name near enough, the reader is sent to the list at the end of --help.
  std::vector<std::string> names;
  for (const ProgramInfo& p : catalogue()) names.push_back(p.name);
  const std::string hint = did_you_mean(name, names);
  return hint.empty() ? " (see --help for the list)" : hint;
}

// A whole number, checked already, into `target`.
auto whole_number_into(std::optional<std::size_t> Options::*target) {
  return number_into<std::size_t>([target](Options& o) -> std::optional<std::size_t>& { return o.*target; });
}

// The moment of "2024-05-01", "2024-05-01 10:15" or "2024-05-01T10:15:42"
// in local time, in seconds since 1970; nothing for any other text or a
// day that is not in the calendar.
std::optional<std::int64_t> local_moment(const std::string& text) {
  // The length of the text picks the form: 10 characters for a day, 16 with minutes, 19 with
  // seconds. What is not given stays 0, so a day alone means its midnight.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char separator = 0;
  int used = 0;
  // %n stores how many characters were read, and the number has to match the length. "2024-5-001"
  // also has ten characters and yields three numbers, but reading stops after "00", at 9, and the
  // text is refused.
  const bool day_only = text.size() == 10 &&
                        std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used) == 3 &&
                        used == 10;
  // The order of these tests matters. `used` is compared with 16 before the seconds are read,
  // because that last sscanf writes to the same variable, counting from position 17, where two
  // digits give 2. In the 19-character form the ':' at position 16 is tested by hand, as the first
  // format ends with the minutes.
  const bool with_minutes =
      (text.size() == 16 || text.size() == 19) &&
      std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d%n", &year, &month, &day, &separator, &hour, &minute,
                  &used) == 6 &&
      used == 16 && (separator == ' ' || separator == 'T') &&
      (text.size() == 16 ||
       (text[16] == ':' && std::sscanf(text.c_str() + 17, "%2d%n", &second, &used) == 1 && used == 2));
  if (!day_only && !with_minutes) return std::nullopt;
  const std::optional<std::int64_t> as_utc = utc_seconds_of(year, month, day, hour, minute, second);
  if (!as_utc) return std::nullopt;
  // The local zone's offset at that moment: taken at the time as if it
  // were UTC, then again at the moment found, which differs only where
  // summer time begins or ends between the two.
  const auto offset_at = [](std::int64_t seconds) {
    const std::time_t moment = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&moment, &local);
    return static_cast<std::int64_t>(local.tm_gmtoff);
  };
  // In a zone that goes from +1 to +2 hours at 01:00 UTC, take the text 01:30 of that night. Read
  // as UTC, it lies after the change and gives +2, which leads to 23:30 of the day before; the
  // offset there is +1, and 01:30 minus one hour is 00:30 UTC, the right moment. One lookup alone
  // would have ended an hour early.
  return *as_utc - offset_at(*as_utc - offset_at(*as_utc));
}

// A date in local time, turned into its moment in seconds since 1970.
const CLI::Validator local_date(
    [](std::string& value) {
      // Not made with value_check, because this check replaces the value and has to stay a
      // modifying one. It does not let the mark of no value pass either, so it suits options that
      // must have a value.
      const std::optional<std::int64_t> moment = local_moment(value);
      if (!moment) return needs_instead("a date such as 2024-05-01 or \"2024-05-01 10:15\"", value);
      // From here on the option's value is the moment in digits: "2024-05-01" becomes "1714521600"
      // where local time is UTC. That is the text which number_into reads for --since.
      value = std::to_string(*moment);
      return std::string();
    },
    "DATE");

// A program's name or a glob of names: one that names no program is
// refused, with the names near it.
const CLI::Validator program_pattern = value_check("NAME", [](const std::string& pattern) {
  // Matching is left to programs_matching for names and globs alike; the search for '*', '?' and
  // '[' below just picks the wording of the error. That wording starts with a colon because
  // parse_error_text puts it directly after the option's name: --only: no program is called "x".
  if (!programs_matching(pattern).empty()) return std::string();
  const bool glob = pattern.find_first_of("*?[") != std::string::npos;
  return (glob ? ": no program matches \"" : ": no program is called \"") + pattern + "\"" +
         near_names_hint(pattern);
});

// Meant for JSON and CSV: any other format would be offered as --csv and described as CSV. The
// file goes into the same list as a run's exports, so the rule of one report on standard output
// holds for listings too.
OptionDescriptor listing_export_option(Format format) {
  const std::string what = format == Format::json ? "JSON" : "CSV";
  return {{format == Format::json ? "--json" : "--csv"},
          Takes::value,
          "FILE",
          {"write the listing as " + what + " (\"-\": to standard", "output, in place of the listing)"},
          export_into(format),
          &file_name};
}

}  // namespace

// The table is built at the first call and then stays where it is. That matters beyond speed: the
// set of options given holds the addresses of these entries. Their order is the order of --help,
// and it also decides which broken rule between options is reported first.
const std::vector<OptionDescriptor>& option_descriptors() {
  static const std::vector<OptionDescriptor> descriptors{
      {{"--repeat"},
       Takes::value,
       "N",
       {"run each program N times (1-1000): median, min, max",
        "and MAD; in N rounds, each program once a round,", "in a shuffled order"},
       count_into(&RunSettings::repeat),
       &repeat_count},
      {{"--warmup"},
       Takes::value,
       "N",
       {"run each program N times untimed first (0-1000,", "default 0)"},
       count_into(&RunSettings::warmup),
       &warmup_count},
      {{"--only"},
       Takes::plain_values,
       "NAME...",
       {"run only these programs: names or globs (\"fib_*\"),", "in any case"},
       [](Options& options, const std::string& name, const std::vector<std::string>& patterns,
          std::string& error) {
         // An empty pattern ("--only=") names none: the parser checks no
         // empty value of an option whose values may be left out.
         if (patterns.empty() || std::find(patterns.begin(), patterns.end(), "") != patterns.end()) {
           // A bare --only arrives here as an empty list, since add_option has removed the mark of
           // no value.
           error = name + " needs at least one program name";
           return false;
         }
         // Patterns are turned into names at once, so the rest of the suite sees no globs. The
         // check has already refused a pattern without a program. A name matched by two patterns
         // is added twice, and a second --only adds to the first.
         for (const std::string& pattern : patterns) {
           for (const ProgramInfo& p : programs_matching(pattern)) options.only.push_back(p.name);
         }
         return true;
       },
       &program_pattern},
      {{"--timeout"},
       Takes::value,
       "S",
       {"stop a program still running after S seconds", "(default 120)"},
       [](Options& options, const std::string&, const std::vector<std::string>& values, std::string&) {
         // seconds_limit has accepted the text, so it reads as a number. The cast cuts off what is
         // below a millisecond: "1.5" becomes 1500 ms and "0.0019" becomes 1 ms.
         const double seconds = *number_from<double>(values.front());
         options.run.time_limit = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
         return true;
       },
       &seconds_limit},
      {{"--programs"},
       Takes::value,
       "DIR",
       {"find the programs in DIR (default: the command's own",
        "folder, or " + std::string(installed_programs_path) + " when", "installed)"},
       text_into(&Options::programs_folder),
       &file_name},
      {{"--json"},
       Takes::value,
       "FILE",
       {"write the results as JSON (\"-\": to standard output)"},
       export_into(Format::json),
       &file_name},
      {{"--csv"},
       Takes::value,
       "FILE",
       {"write the results as CSV (\"-\" too)"},
       export_into(Format::csv),
       &file_name},
      {{"--svg"},
       Takes::value,
       "FILE",
       {"write a bar chart of the medians as SVG (\"-\" too)"},
       export_into(Format::svg),
       &file_name},
      {{"--html"},
       Takes::value,
       "FILE",
       {"write a page with the results and every run plotted", "(HTML; \"-\" too)"},
       export_into(Format::html),
       &file_name},
      {{"--markdown"},
       Takes::optional_value,
       "[FILE]",
       {"print a Markdown table instead of the plain table,",
        "or with FILE write it to FILE beside the table"},
       [](Options& options, const std::string& name, const std::vector<std::string>& values,
          std::string& error) {
         // The parser checks no empty value of an option whose value may be
         // left out: "--markdown=" is refused here.
         if (!values.empty() && values.front().empty()) {
           error = name + " needs a file name";
           return false;
         }
         // A bare --markdown and "--markdown -" mean the same: the table itself becomes Markdown.
         // This is kept as a flag and not as an export, which is why parse_options adds the flag
         // to its count of reports on standard output.
         if (values.empty() || values.front() == standard_output_name) {
           options.markdown = true;
         } else {
           options.exports.push_back({Format::markdown, values.front()});
         }
         return true;
       }},
      {{"--compare"},
       Takes::values,
       "FILE...",
       {"show each median beside those of earlier --json",
        "files, one column each, with the ratio of this run",
        "to each, its 95% interval and the verdict of the U",
        "test; @ID names a stored run, last the newest stored", "run of this machine"},
       [](Options& options, const std::string&, const std::vector<std::string>& files, std::string&) {
         // --compare takes any number of files and may come again: "--compare a b --compare c"
         // leaves a, b, c in that order.
         options.compare_files.insert(options.compare_files.end(), files.begin(), files.end());
         return true;
       },
       &file_name},
      {{"--against"},
       Takes::value,
       "DIR",
       {"run the programs of another build's folder DIR in the",
        "same rounds, each round in one shuffled order of both",
        "builds' programs, and compare as --compare does", "(repeatable)"},
       [](Options& options, const std::string&, const std::vector<std::string>& values, std::string&) {
         // One folder at a time, unlike --compare. The `true` at the end of this entry marks it
         // repeatable; without it add_option would refuse a second --against.
         options.against_folders.push_back(values.front());
         return true;
       },
       &folder_name,
       true},
      {{"--fail-if-slower"},
       Takes::value,
       "PCT",
       {"with --compare or --against: exit with status 3 when",
        "a program is slower than a baseline and its ratio's", "95% interval starts above 1 + PCT/100"},
       percent_into([](Options& o) -> std::optional<double>& { return o.fail_if_slower; }),
       &percent_from_0,
       false,
       {"--compare", "--against"}},
      {{"--margin"},
       Takes::value,
       "PCT",
       {"with --compare or --against: a ratio whose 95%", "interval lies within 1 +- PCT/100 is the same",
        "(default 2); a difference from another session", "must lie beyond it when the store holds fewer",
        "than 3 sessions of this build"},
       percent_into([](Options& o) -> std::optional<double>& { return o.margin; }),
       &percent_above_0,
       false,
       {"--compare", "--against"}},
      {{"--seed"},
       Takes::value,
       "S",
       {"the seed (0-4294967295) of the shuffled order of the",
        "rounds; by default one is drawn, and shown to repeat", "the order"},
       number_into<std::uint32_t>([](Options& o) -> std::optional<std::uint32_t>& { return o.run.seed; }),
       &seed_number},
      pin_option({"run every program on CPU alone (its number, from 0)"}),
      {{"--precision"},
       Takes::value,
       "PCT",
       {"run each program until its median's 95% interval is",
        "within +-PCT% of it (at least --repeat runs, at most", "--max-runs); with --compare or --against,",
        "until every program has a verdict other than", "undecided"},
       percent_into([](Options& o) -> std::optional<double>& { return o.run.precision_percent; }),
       &percent_above_0},
      {{"--max-runs"},
       Takes::value,
       "N",
       {"with --precision: stop after N runs (1-1000,", "default 100)"},
       count_into(&RunSettings::max_runs),
       &repeat_count,
       false,
       {"--precision"}},
      store_option(),
      {{"--no-store"},
       Takes::nothing,
       "",
       {"keep nothing of this run in the results store"},
       [](Options& options, const std::string&, const std::vector<std::string>&, std::string&) {
         options.no_store = true;
         return true;
       }},
      {{"--context"},
       Takes::value,
       "KEY=VALUE",
       {"add KEY=VALUE to the run's context, shown with the", "table and kept in every file (repeatable)"},
       [](Options& options, const std::string&, const std::vector<std::string>& values, std::string&) {
         const std::string& given = values.front();
         const auto equals = given.find('=');
         const std::string key = given.substr(0, equals);
         // A key given again replaces the earlier pair and moves to the end: host=a, tag=x, host=b
         // leaves tag=x, host=b. The check guarantees the '=', so `equals` is a real position and
         // equals + 1 is at most the length of the text.
         std::erase_if(options.context, [&](const auto& pair) { return pair.first == key; });
         options.context.emplace_back(key, given.substr(equals + 1));
         return true;
       },
       &key_and_value,
       true},
      {{"--machine"},
       Takes::value,
       "NAME",
       {"keep the run under the machine's name NAME (default:",
        "the node's name in a Slurm job, else the host name)"},
       text_into(&Options::machine),
       &run_machine_name},
      {{"--display"},
       Takes::value,
       "D",
       {"where the windowed programs run: auto (DISPLAY, else",
        "a private Xvfb server; the default), private, none", "(skip them), or a display's name such as :1"},
       [](Options& options, const std::string&, const std::vector<std::string>& values, std::string&) {
         options.display = values.front();
         return true;
       },
       &display_choice,
       false,
       {},
       {},
       {"auto", "private", "none"}},
      {{"--color"},
       Takes::value,
       "WHEN",
       {"show the verdicts and warnings in colour: auto (on a",
        "terminal, unless TERM is dumb or NO_COLOR is set; the", "default), always, or never"},
       [](Options& options, const std::string&, const std::vector<std::string>& values, std::string&) {
         options.color = values.front();
         return true;
       },
       &color_choice,
       false,
       {},
       {},
       {"auto", "always", "never"}},
      {{"-q", "--quiet"},
       Takes::nothing,
       "",
       {"show only the table and errors: no progress line", "and no notes"},
       [](Options& options, const std::string&, const std::vector<std::string>&, std::string&) {
         options.quiet = true;
         return true;
       }},
      {{"-V", "--version"},
       Takes::nothing,
       "",
       {"show the version, the commit and the compiler"},
       [](Options& options, const std::string&, const std::vector<std::string>&, std::string&) {
         options.version = true;
         return true;
       }},
      help_option(),
  };
  return descriptors;
}

// Each entry holds a name, help lines, options, positionals, examples and, last, whether it is
// hidden. Options here are descriptors of their own, even where the run has one of the same name,
// but they may write to the same field, as --margin does. Help lines start in lower case and end
// without a full stop, because subcommand_usage_text adds both while the list of commands shows
// them as they are.
const std::vector<SubcommandDescriptor>& subcommand_descriptors() {
  static const std::vector<SubcommandDescriptor> subcommands{
      {"history",
       {"list the stored runs, newest first, one line each",
        "starting with the run's id; with programs named,", "each one's stored medians by machine and build,",
        "oldest first, with their trend and the change from", "the last"},
       {store_option(),
        {{"--html"},
         Takes::value,
         "FILE",
         {"also write each program's stored medians, by", "machine and build, as trend charts on one page"},
         text_into(&Options::html_file),
         &file_name},
        listing_export_option(Format::json),
        listing_export_option(Format::csv),
        {{"--limit"},
         Takes::value,
         "N",
         {"list only the newest N runs"},
         whole_number_into(&Options::limit),
         &listing_limit},
        {{"--since"},
         Takes::value,
         "DATE",
         {"list only the runs made from DATE on (local time:", "2024-05-01, or 2024-05-01 10:15)"},
         number_into<std::int64_t>([](Options& o) -> std::optional<std::int64_t>& { return o.since; }),
         &local_date},
        help_option()},
       {positionals("PROGRAM", false, {})},
       {{"history", "the stored runs, newest first"},
        {"history --limit 5 --since 2024-05-01", "the newest five runs of May 2024 on"},
        {"history fib_console_stream", "its medians by machine and build, with the trend"},
        {"history --json - | jq '.runs[0]'", "the newest run for a script"},
        {"history --html history.html", "a chart per program over time"}}},
      {"import",
       {"store results files (--json) of other machines or",
        "earlier runs; a file already stored is not added", "again"},
       {store_option(), help_option()},
       {positionals("FILE", true, {})},
       {{"import lab3.json", "another machine's --json file"},
        {"import - < lab3.json", "the same from standard input"}}},
      {"export",
       {"write stored runs (ID or @ID) out as the results", "files that --json wrote for them, to standard",
        "output"},
       {store_option(),
        {{"--json"},
         Takes::value,
         "FILE",
         {"write to FILE instead; with several runs, to", "FILE-ID.json for each"},
         text_into(&Options::json_file),
         &file_name},
        help_option()},
       {positionals("ID", true, {})},
       {{"export 12", "the run @12 on standard output"},
        {"export 12 14 --json run.json", "run-12.json and run-14.json"}}},
      {"machines",
       {"the latest median of each program on each stored", "machine and compiler, side by side; with",
        "--peers, each machine against its peers"},
       {store_option(),
        {{"--baseline"},
         Takes::value,
         "MACHINE",
         {"the machine (its number in the list, or its host)",
          "that the others' ratios are to; default: the first"},
         text_into(&Options::baseline_machine),
         &machine_number_or_host},
        {{"--peers"},
         Takes::nothing,
         "",
         {"each machine against its peers (the other machines",
          "of its CPU model and build): per program, its stored",
          "runs' medians against its peers' pooled (Mann-Whitney",
          "U, Holm-adjusted over every machine and program, a",
          "difference beyond --margin); the machines slower or",
          "faster in any program first, each with the median",
          "over its programs of its time against its peers'",
          "and, in brackets, the medians of the ends of those", "ratios' 95% intervals"},
         [](Options& options, const std::string&, const std::vector<std::string>&, std::string&) {
           // A switch has no value to check, so the check after this function is nullptr. The two
           // lists that follow are needs, left empty, and excludes.
           options.peers = true;
           return true;
         },
         nullptr,
         false,
         {},
         {"--baseline"}},
        {{"--margin"},
         Takes::value,
         "PCT",
         {"with --peers or --html: a machine is slower or", "faster than its peers only beyond 1 +- PCT/100",
          "(default 2)"},
         percent_into([](Options& o) -> std::optional<double>& { return o.margin; }),
         &percent_above_0,
         false,
         {"--peers", "--html"}},
        {{"--html"},
         Takes::value,
         "FILE",
         {"also write a page of the fleet: per program, every",
          "machine's time against its group's (its peers'", "pooled runs) with its 95% interval and verdict"},
         text_into(&Options::html_file),
         &file_name},
        listing_export_option(Format::json),
        listing_export_option(Format::csv),
        help_option()},
       {positionals("PROGRAM", false, {})},
       {{"machines", "every stored machine against the first"},
        {"machines --baseline lab2 'fib_*'", "the Fibonacci programs against lab2"},
        {"machines --csv machines.csv", "the same medians for a spreadsheet"},
        {"machines --peers", "slow and fast nodes among identical ones"},
        {"machines --html fleet.html", "every machine against its group, as charts"}}},
      {"push",
       {"send every run of this machine's own store (where",
        "a run is kept when the shared store cannot take", "it) to the shared store; a run already stored",
        "there is not added again"},
       {store_option(), help_option()},
       {},
       {{"push --store postgresql://db.lab/bench", "the runs kept here, to the lab's shared store"}}},
      {"system",
       {"show the machine's state as it bears on the times",
        "(clocks, governor, boost, SMT, isolated CPUs, a", "virtual machine), each reading that makes times",
        "vary with the command that changes it, as advice;", "it changes nothing"},
       {pin_option({"judge the state for the programs run on CPU alone", "(--pin of a run)"}), help_option()},
       {},
       {{"system", "this machine's state, and what to change"},
        {"system --pin 3", "the same for a run on CPU 3"}}},
      {"help",
       {"show the help of COMMAND, or this text"},
       {help_option()},
       {[] {
         // Called on the spot to adjust one field of an otherwise ordinary positional. With `many`
         // off, add_positional expects a single value and the synopsis shows "[COMMAND]" without
         // dots.
         PositionalDescriptor command = positionals("COMMAND", false, {});
         command.many = false;
         return command;
       }()},
       {{"help history", "the options of history"}}},
      {"completion",
       {"write the completion script of SHELL (bash, zsh or", "fish); \"ids\": the stored runs' ids"},
       {help_option()},
       {[] {
         // The `true` that closes this entry hides the command: it is left out of the list in
         // --help and of the "did you mean" hints. It still parses, and "help completion" works,
         // since find_subcommand does not look at the flag.
         PositionalDescriptor shell = positionals("SHELL", true, {});
         shell.choices = {"bash", "zsh", "fish"};
         return shell;
       }()},
       {},
       true},
  };
  return subcommands;
}

// Finds hidden commands too and compares names exactly, in their case. An empty name finds
// nothing, which help_text uses to fall back to the main help. The pointer leads into the static
// table and stays valid.
const SubcommandDescriptor* find_subcommand(const std::string& name) {
  for (const SubcommandDescriptor& subcommand : subcommand_descriptors()) {
    if (subcommand.name == name) return &subcommand;
  }
  return nullptr;
}

std::string did_you_mean(const std::string& word, const std::vector<std::string>& candidates) {
  const std::vector<std::string> near = words_near(word, candidates);
  if (near.empty()) return {};
  std::string hint = "; did you mean ";
  // At most three names are shown. The last one shown is joined by " or " and those between by
  // commas: one gives "A", two give "A or B", and five near names give "A, B or C".
  for (std::size_t i = 0; i < near.size() && i < 3; ++i) {
    hint += (i == 0 ? "" : i + 1 == std::min<std::size_t>(near.size(), 3) ? " or " : ", ") + near[i];
  }
  return hint + "?";
}

namespace {

// A bad argument that an option or positional refuses in words of its own,
// thrown out of the parser as one of its errors.
class RefusedArgument : public CLI::ParseError {
 public:
  // Derived from the parser's own error so that the single catch in parse_command_line takes it as
  // well. It is neither an ArgumentMismatch nor a ValidationError, so parse_error_text passes the
  // message on unchanged, with just the command's name before it; the message must therefore name
  // its option itself.
  explicit RefusedArgument(std::string message)
      : CLI::ParseError("RefusedArgument", std::move(message), CLI::ExitCodes::ValidationError) {}
};

// Every name of these options.
std::vector<std::string> option_names(const std::vector<OptionDescriptor>& options) {
  std::vector<std::string> names;
  for (const OptionDescriptor& option : options)
    names.insert(names.end(), option.names.begin(), option.names.end());
  return names;
}

// The names of the subcommands that people are shown.
std::vector<std::string> shown_subcommand_names(const std::vector<SubcommandDescriptor>& subcommands) {
  std::vector<std::string> names;
  for (const SubcommandDescriptor& subcommand : subcommands) {
    if (!subcommand.hidden) names.push_back(subcommand.name);
  }
  return names;
}

// The error of an argument that nothing takes, with the options (or, for a
// word given where a command may stand, the commands) near it.
std::string unknown_argument_error(const std::string& unknown, const std::string& command,
                                   const std::vector<OptionDescriptor>& descriptors,
                                   const std::vector<SubcommandDescriptor>& subcommands) {
  const std::string quoted = "\"" + printable_text(unknown) + "\"";
  if (unknown.starts_with("-")) {
    // The hints come from the options that are valid at this place: the subcommand's own once one
    // was given, else the run's.
    const std::vector<OptionDescriptor>* options = &descriptors;
    for (const SubcommandDescriptor& subcommand : subcommands) {
      if (subcommand.name == command) options = &subcommand.options;
    }
    // A short option is only taken for one in the other case ("-v" for
    // "-V"): any other single letter is as near as every short one.
    std::vector<std::string> names = option_names(*options);
    // For "-v", "-V" stays as a candidate and "-q" and "-h" go. For a longer word such as
    // "--repeet" the length is not 2, so all the short names go and the long ones remain.
    std::erase_if(names, [&](const std::string& name) {
      return !name.starts_with("--") &&
             (unknown.size() != 2 || std::tolower(static_cast<unsigned char>(name[1])) !=
                                         std::tolower(static_cast<unsigned char>(unknown[1])));
    });
    return "unknown option " + quoted + did_you_mean(unknown, names);
  }
  // Before any command a stray word is most likely a command with a typing error, but it is called
  // one just when a shown command is near. Otherwise, as for a word inside a subcommand, the
  // message at the end is used.
  if (command.empty()) {
    const std::string hint = did_you_mean(unknown, shown_subcommand_names(subcommands));
    if (!hint.empty()) return "unknown command " + quoted + hint;
  }
  return "unknown option " + quoted;
}

// The parser's name for an option: its names joined by commas.
std::string joined_names(const std::vector<std::string>& names) {
  // "-q" and "--quiet" become "-q,--quiet", the form in which the parser takes several names for
  // one option.
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
  return joined;
}

// The options given so far, to refuse a single value given twice.
using GivenOptions = std::set<const OptionDescriptor*>;

// Registers one descriptor with the parser. The callback keeps references to the descriptor, to
// `options` and to `given_before`, so these have to outlive the parse. The last of the names is
// the one used in messages, so a descriptor lists its short name first.
void add_option(CLI::App& app, const OptionDescriptor& descriptor, Options& options,
                GivenOptions& given_before) {
  const std::string& name = descriptor.names.back();
  const Takes takes = descriptor.takes;
  const bool single = !descriptor.repeatable && takes == Takes::value;
  CLI::Option* option =
      app.add_option(joined_names(descriptor.names), [&, takes, name, single](const CLI::results_t& given) {
        // The insertion comes first in the condition so that it happens for every kind of option:
        // broken_rule later needs the complete set. A failed insertion means the option was seen
        // before, which is an error for single values and fine for lists, switches and repeatable
        // options.
        if (!given_before.insert(&descriptor).second && single)
          throw RefusedArgument(name + " is given more than once; it takes one value");
        std::vector<std::string> values = given;
        // A switch comes back as "true"; an option with no value at all as
        // the mark of none.
        if (takes == Takes::nothing || values == std::vector<std::string>{no_value}) values.clear();
        // The callback could return false instead, but the parser would then report a failed
        // conversion in its own words.
        std::string error;
        if (!descriptor.apply(options, name, values, error)) throw RefusedArgument(error);
        return true;
      });
  // Checked and applied as it comes, so that the first bad argument is the
  // one reported.
  option->trigger_on_parse();
  if (takes == Takes::nothing) option->check(switch_alone);
  if (descriptor.check != nullptr) {
    // check() would make even a converting check leave the value alone. --since would then receive
    // "2024-05-01" and not its seconds, and number_into would find no number in it.
    if (descriptor.check->get_modifying()) {
      option->transform(*descriptor.check);  // a check that also converts the value
    } else {
      option->check(*descriptor.check);
    }
  }
  // How many values the parser collects. An option that may go without any gets the NUL mark as
  // its default text, so that "--markdown" alone can be told from "--markdown=", which brings an
  // empty text. With extra arguments allowed, an option goes on taking the words after it as its
  // values.
  switch (takes) {
    case Takes::nothing:
      option->expected(0);
      break;
    case Takes::value:
      option->expected(1);
      break;
    case Takes::optional_value:
      option->expected(0, 1)->default_str(no_value);
      break;
    case Takes::values:
      option->expected(1, CLI::detail::expected_max_vector_size)->allow_extra_args();
      break;
    case Takes::plain_values:
      option->expected(0, CLI::detail::expected_max_vector_size)->allow_extra_args()->default_str(no_value);
      break;
  }
}

void add_positional(CLI::App& app, const PositionalDescriptor& descriptor, Options& options) {
  // Positionals are not entered in the set of options given, so needs and excludes cannot name
  // them.
  CLI::Option* positional = app.add_option(descriptor.name, [&](const CLI::results_t& given) {
    std::string error;
    if (!descriptor.apply(options, given, error)) throw RefusedArgument(error);
    return true;
  });
  positional->expected(1, descriptor.many ? CLI::detail::expected_max_vector_size : 1)->trigger_on_parse();
  if (descriptor.many) positional->allow_extra_args();
  // A missing one is reported after the parse, in the suite's words.
}

// "--csv=" as "--csv" and an empty value, which the option then refuses:
// the parser would otherwise take the next argument as its value.
std::vector<std::string> with_empty_values_apart(const std::vector<std::string>& arguments,
                                                 const std::vector<OptionDescriptor>& descriptors) {
  std::vector<std::string> out;
  for (const std::string& argument : arguments) {
    // Cuts off the last character to compare the name before a '='. For an empty argument size() -
    // 1 wraps round to npos, and the result is simply empty. Switches are kept whole, since an
    // empty value split from one would become an argument of its own.
    const bool is_switch =
        std::any_of(descriptors.begin(), descriptors.end(), [&](const OptionDescriptor& d) {
          return d.takes == Takes::nothing &&
                 std::find(d.names.begin(), d.names.end(), argument.substr(0, argument.size() - 1)) !=
                     d.names.end();
        });
    // The '=' must be both the first and the last: "--csv=" is split, "--csv=a" is not, and
    // neither is "--context=k=", whose value "k=" is not empty. More than three characters are
    // asked for so that "--=" is left to the parser.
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

// Compares with all the spellings of an option, so a rule may name any of them. The set holds
// options of the run and of the subcommand together.
bool given_by_name(const GivenOptions& given, const std::string& name) {
  return std::any_of(given.begin(), given.end(), [&](const OptionDescriptor* d) {
    return std::find(d->names.begin(), d->names.end(), name) != d->names.end();
  });
}

// The first rule between options that the options given break, in the
// order of the descriptors: an option given without one it needs, or
// beside one it excludes; empty when none is broken.
std::string broken_rule(const std::vector<OptionDescriptor>& descriptors, const GivenOptions& given) {
  // Goes through the table and not through the set, because the set is ordered by address and
  // would give no meaningful first. An exclusion has to be written on one side only: --store lists
  // --no-store, and the pair is found in whichever order they were typed.
  for (const OptionDescriptor& descriptor : descriptors) {
    if (!given.contains(&descriptor)) continue;
    for (const std::string& other : descriptor.excludes) {
      if (given_by_name(given, other))
        return descriptor.names.back() + " and " + other + " exclude each other";
    }
    const auto given_one = [&](const std::string& other) { return given_by_name(given, other); };
    // The list of needs means at least one of them, not all. "--fail-if-slower 5" alone gives
    // "--fail-if-slower needs --compare or --against", and either of the two settles it.
    if (!descriptor.needs.empty() &&
        std::none_of(descriptor.needs.begin(), descriptor.needs.end(), given_one)) {
      std::string needed;
      for (std::size_t i = 0; i < descriptor.needs.size(); ++i)
        needed += (i == 0 ? "" : " or ") + descriptor.needs[i];
      return descriptor.names.back() + " needs " + needed;
    }
  }
  return {};
}

// The suite's own words for an error of the parser, inside a subcommand
// after its name ("history: unknown option ..."). The parser keeps each
// argument that nothing takes aside and goes on, so the first of those, when
// there is one, came before the argument of the error, and is reported.
std::string parse_error_text(const CLI::ParseError& failure, const CLI::App& app, const std::string& command,
                             const std::vector<OptionDescriptor>& descriptors,
                             const std::vector<SubcommandDescriptor>& subcommands) {
  const std::string in = command.empty() ? "" : command + ": ";
  // The argument `true` includes what the subcommand left over, not just the main command.
  const std::vector<std::string> unknown = app.remaining(true);
  if (!unknown.empty())
    return in + unknown_argument_error(unknown.front(), command, descriptors, subcommands);
  // For "--repeat 0" the parser's message is "--repeat: " followed by the check's text, which
  // starts with a blank. Cutting the name and two more characters leaves " needs a whole number
  // ...", ready to follow the name. If no ": " is found, `option` is the whole message and the min
  // below keeps substr from starting beyond the end, which would throw.
  const std::string message = failure.what();
  // "--repeat: ..." from the parser: the option, then its own words.
  const std::string option = message.substr(0, message.find(": "));
  // Too few values: the parser stops at the first option that lacks one.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&failure) != nullptr) return in + option + " needs a value";
  // A value check's words follow the option's name.
  if (dynamic_cast<const CLI::ValidationError*>(&failure) != nullptr)
    return in + option + message.substr(std::min(message.size(), option.size() + 2));
  return in + message;
}

}  // namespace

std::optional<Options> parse_command_line(const std::vector<std::string>& arguments,
                                          const std::vector<OptionDescriptor>& descriptors,
                                          const std::vector<SubcommandDescriptor>& subcommands,
                                          std::string& error) {
  // These two are declared before the parser because its callbacks write into them. On an error
  // they are dropped, so a half-filled Options does not reach the caller.
  Options options;
  GivenOptions given;
  CLI::App app;
  // --help is one of the descriptors, written in the suite's own layout.
  app.set_help_flag();
  app.require_subcommand(0, 1);
  for (const OptionDescriptor& descriptor : descriptors) add_option(app, descriptor, options, given);
  for (const SubcommandDescriptor& subcommand : subcommands) {
    CLI::App* sub = app.add_subcommand(subcommand.name);
    // A subcommand would otherwise bring a help flag of the parser's own, beside the --help in its
    // descriptors.
    sub->set_help_flag();
    // Runs when the command's name is met, before its arguments are read. An error among those
    // arguments therefore already finds the name in options.command and can be shown as "history:
    // ...".
    sub->preparse_callback([&options, &subcommand](std::size_t) { options.command = subcommand.name; });
    for (const OptionDescriptor& descriptor : subcommand.options)
      add_option(*sub, descriptor, options, given);
    for (const PositionalDescriptor& positional : subcommand.positionals)
      add_positional(*sub, positional, options);
  }
  // The parser takes its list of arguments last one first.
  std::vector<std::string> reversed = with_empty_values_apart(arguments, descriptors);
  std::reverse(reversed.begin(), reversed.end());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& failure) {
    error = parse_error_text(failure, app, options.command, descriptors, subcommands);
    return std::nullopt;
  }
  // Waits for the end of the parse because order is free: in "--fail-if-slower 5 --compare a.json"
  // the option that is needed comes second. When no rule is broken, this also leaves `error`
  // empty.
  if (error = broken_rule(descriptors, given); !error.empty()) return std::nullopt;
  for (const SubcommandDescriptor& subcommand : subcommands) {
    if (subcommand.name != options.command || options.help) continue;
    // The rules between a subcommand's own options, as between the main
    // command's.
    if (error = broken_rule(subcommand.options, given); !error.empty()) return std::nullopt;
    for (const PositionalDescriptor& positional : subcommand.positionals) {
      // Looks at the common list of arguments, which is enough while a subcommand has one
      // positional. "import" alone gives "import needs FILE...".
      if (positional.required && options.arguments.empty()) {
        error = subcommand.name + " needs " + positional.name + (positional.many ? "..." : "");
        return std::nullopt;
      }
    }
  }
  return options;
}

std::optional<Options> parse_options(const std::vector<std::string>& arguments, std::string& error) {
  // The second half of the parse: what depends on the real tables or on several options at once.
  // parse_command_line takes its tables as parameters and knows nothing of the meaning of "help".
  std::optional<Options> options =
      parse_command_line(arguments, option_descriptors(), subcommand_descriptors(), error);
  if (!options) return std::nullopt;
  // "help COMMAND" is "COMMAND --help"; "help" alone the main --help.
  if (options->command == "help") {
    if (options->arguments.size() > 1) {
      error = "help takes one command, not " + std::to_string(options->arguments.size());
      return std::nullopt;
    }
    // Rewrites the options to what "COMMAND --help" would have given, so that help_text needs no
    // case for "help". The name is looked up before anything is shown, and hidden commands are
    // accepted. The list is cleared because it held the command's name, not an argument for it.
    options->help = true;
    options->command = options->arguments.empty() ? "" : options->arguments.front();
    if (!options->command.empty() && find_subcommand(options->command) == nullptr) {
      error = "help: no command is called \"" + printable_text(options->command) + "\"" +
              did_you_mean(options->command, shown_subcommand_names(subcommand_descriptors()));
      return std::nullopt;
    }
    options->arguments.clear();
    return options;
  }
  // A subcommand comes first; the run's options do not reach it.
  if (!options->command.empty() && arguments.front() != options->command) {
    error = "the command \"" + options->command + "\" comes first, before any option";
    return std::nullopt;
  }
  // At most one output on standard output; the table then goes to
  // standard error.
  const auto to_standard_output =
      std::count_if(options->exports.begin(), options->exports.end(),
                    [](const Export& e) { return e.target == standard_output_name; });
  if (to_standard_output + (options->markdown ? 1 : 0) > 1) {
    error = "only one of the reports can go to standard output (\"-\")";
    return std::nullopt;
  }
  // 0 stands for "not given", which a user cannot type, as the check starts at 1. The default is
  // filled in before the comparison below and takes part in it: "--precision 1 --repeat 200" has
  // 100 against 200 and is refused until --max-runs is raised.
  if (options->run.precision_percent && options->run.max_runs == 0) options->run.max_runs = default_max_runs;
  if (options->run.precision_percent && options->run.max_runs < options->run.repeat) {
    error = "--max-runs is below --repeat";
    return std::nullopt;
  }
  return options;
}

namespace {

// The entries of a section: "  term  description", the term padded.
std::string entries_text(const std::vector<std::pair<std::string, std::string>>& entries,
                         std::size_t width = term_width) {
  std::string text;
  for (const auto& [term, description] : entries) {
    std::string padded_term = term;
    // Pads to the width, but keeps at least two blanks after a longer term, whose description then
    // starts further right. With a width of 5, "0" is followed by four blanks. An empty term
    // becomes blanks alone, which makes its line a continuation of the entry above, as the exit
    // statuses use it.
    padded_term.resize(std::max(term.size() + 2, width), ' ');
    text += "  " + padded_term + description + "\n";
  }
  return text;
}

// "history [PROGRAM...]": the command with its positionals, and with
// `options_mark` ("[options]") before them.
std::string synopsis_of(const SubcommandDescriptor& subcommand, const std::string& options_mark = "") {
  // Optional arguments stand in brackets and the dots of a repeated one inside them: "history
  // [PROGRAM...]", but "import FILE...".
  std::string term = subcommand.name + (options_mark.empty() ? "" : " " + options_mark);
  for (const PositionalDescriptor& positional : subcommand.positionals) {
    const std::string name = positional.name + (positional.many ? "..." : "");
    term += " " + (positional.required ? name : "[" + name + "]");
  }
  return term;
}

}  // namespace

std::string options_text(const std::vector<OptionDescriptor>& options) {
  std::string text;
  for (const OptionDescriptor& option : options) {
    std::string term;
    for (const std::string& name : option.names) term += (term.empty() ? "" : ", ") + name;
    if (!option.value_name.empty()) term += " " + option.value_name;
    // "--fail-if-slower PCT" has 20 characters and with its two blanks just fills the column of
    // 22. A longer term would push its first line to the right, while the lines after it stay at
    // column 24, counting the indent of two.
    term.resize(std::max(term.size() + 2, term_width), ' ');
    for (std::size_t line = 0; line < option.help.size(); ++line) {
      text += "  " + (line == 0 ? term : std::string(term_width, ' ')) + option.help[line] + "\n";
    }
  }
  return text;
}

std::string subcommands_text(const std::vector<SubcommandDescriptor>& subcommands) {
  // Without commands there is no heading either, so the text before it can be used as it is.
  if (subcommands.empty()) return {};
  std::string text = "\nCommands:\n";
  for (const SubcommandDescriptor& subcommand : subcommands) {
    if (subcommand.hidden) continue;
    std::string term = synopsis_of(subcommand);
    term.resize(std::max(term.size() + 2, term_width), ' ');
    for (std::size_t line = 0; line < subcommand.help.size(); ++line) {
      text += "  " + (line == 0 ? term : std::string(term_width, ' ')) + subcommand.help[line] + "\n";
    }
  }
  // A second pass, so that the list of commands stays in one piece and the options follow in
  // sections named after their command. Each section starts with a blank line of its own.
  for (const SubcommandDescriptor& subcommand : subcommands) {
    if (!subcommand.options.empty() && !subcommand.hidden)
      text += "\nOptions of " + subcommand.name + ":\n" + options_text(subcommand.options);
  }
  return text;
}

std::string usage_text() {
  const std::string me = command_name;
  // The layout is read again by man_page, so it carries meaning. A line at the margin that ends in
  // ':' starts a section there, which a line of the description must therefore not do, and a blank
  // line ends a paragraph.
  std::string text = "Usage: " + me +
                     " [options]\n"
                     "       " +
                     me +
                     " COMMAND [options] [ARGUMENTS]\n"
                     "\n"
                     "Runs the benchmark programs one after another, checks each one's report\n"
                     "against its workload's known results, and prints their times. The windowed\n"
                     "programs run on the display that DISPLAY names, or else on a private Xvfb\n"
                     "server that the suite starts and stops (see --display); the suite clicks\n"
                     "Start and reads the report off the window. Without either they are skipped,\n"
                     "which is no failure. Beside each printed time the suite shows the CPU time\n"
                     "(user + system) that the kernel counted for the run; the JSON and CSV files\n"
                     "also carry the wall time and the peak memory. On a terminal the table fits\n"
                     "its width and height. A file name \"-\" writes to standard output, and the\n"
                     "table then goes to standard error.\n"
                     "\n"
                     "Every run is saved in the results store, $XDG_DATA_HOME/" +
                     std::string(package_name) +
                     "/\n"
                     "results.sqlite (~/.local/share/... when XDG_DATA_HOME is unset), unless\n"
                     "--no-store; the commands below read it. CPUBENCH_STORE names another\n"
                     "store, such as a shared one on a PostgreSQL server (postgresql://...).\n"
                     "\n"
                     "With --compare or --against each program's runs are tested against the\n"
                     "baseline's (Mann-Whitney U, two-sided, Holm-adjusted over the programs,\n"
                     "5% family-wise): faster, slower, same (the whole 95% interval within\n"
                     "--margin), undecided (more runs would tell), or too few runs (3 a side can\n"
                     "never show a difference, 4 a side can). Against an earlier session the\n"
                     "interval is widened by the program's spread between the stored sessions of\n"
                     "this machine and build (3 or more), or else a difference must clear the\n"
                     "margin. Where both builds are at hand, --against runs them in the same\n"
                     "rounds and gives the surest verdicts.\n"
                     "\n"
                     "Options:\n";
  text += options_text(option_descriptors());
  text += subcommands_text(subcommand_descriptors());
  // The narrow column of 5 suits terms of one digit. Entries with an empty term carry on the
  // description of the status above them.
  text +=
      "\nExit status:\n" + entries_text(
                               {
                                   {"0", "every program asked for ran and passed"},
                                   {"1", "a program failed, or an output or the store could not be written"},
                                   {"2", "bad use, found before any program runs: options, an earlier file,"},
                                   {"", "the programs' folder, an output path, the store; or a"},
                                   {"", "--compare that compares no program"},
                                   {"3", "--fail-if-slower: slower than a run compared with"},
                                   {"4", "nothing measured: every program asked for was skipped"},
                               },
                               5);
  text += "\nPrograms:\n";
  for (const ProgramInfo& p : catalogue()) {
    std::string name = p.name;
    // The name is filled to 24 characters and one more blank follows, so a name of up to 23 still
    // has two blanks after it, and a longer one is not cut.
    name.resize(std::max<std::size_t>(name.size(), 24), ' ');
    text += "  " + name + " " + p.workload + ", " + p.build +
            (p.kind == ProgramKind::windowed ? " (windowed)" : "") + "\n";
  }
  return text;
}

std::string help_text(const Options& options) {
  // Shows the main help for an empty command. parse_options has already turned "help COMMAND" into
  // that command's name and refused one that does not exist.
  const SubcommandDescriptor* subcommand = find_subcommand(options.command);
  return subcommand == nullptr ? usage_text() : subcommand_usage_text(*subcommand);
}

std::string subcommand_usage_text(const SubcommandDescriptor& subcommand) {
  const std::string me = command_name;
  std::string text =
      "Usage: " + me + " " + synopsis_of(subcommand, subcommand.options.empty() ? "" : "[options]") + "\n\n";
  for (std::size_t line = 0; line < subcommand.help.size(); ++line) {
    std::string words = subcommand.help[line];
    // The first letter is raised here and the full stop is added on the last line, which turns the
    // lines of the command list into a sentence. front() of an empty string is undefined, hence
    // the test.
    if (line == 0 && !words.empty())
      words.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(words.front())));
    text += words + (line + 1 == subcommand.help.size() ? ".\n" : "\n");
  }
  if (!subcommand.options.empty()) text += "\nOptions:\n" + options_text(subcommand.options);
  if (!subcommand.examples.empty()) {
    std::vector<std::pair<std::string, std::string>> examples;
    // The table's examples leave out the command's own name, and it is put before each here. Most
    // of these lines are wider than the column and are then parted from their description by two
    // blanks.
    for (const auto& [line, what] : subcommand.examples) examples.emplace_back(me + " " + line, what);
    text += "\nExamples:\n" + entries_text(examples);
  }
  return text;
}

std::string manual_text() {
  const std::string me = command_name;
  // The variable's name is written out and not looked up, so the manual does not depend on the
  // environment in which it is made.
  const std::string store = std::string("$XDG_DATA_HOME/") + package_name + "/results.sqlite";
  // Adds to the whole of --help the sections that only the manual has, in the same layout:
  // headings at the margin and indented entries. What changes in --help thus changes here without
  // further work.
  return usage_text() + "\nEnvironment:\n" +
         entries_text({
             {"DISPLAY", "the X display the windowed programs run on (--display auto)"},
             {"COLUMNS", "the table's width when the terminal does not tell it"},
             {"NO_COLOR", "set and not empty: no colour with --color auto"},
             {"TERM", "dumb: no colour with --color auto, and the progress line one line per run"},
             {"XDG_DATA_HOME", "where the results store is kept (default ~/.local/share)"},
         }) +
         "\nFiles:\n" +
         entries_text({
             {store, "the results store"},
             {std::string(installed_programs_path), "the programs, from the command's own folder"},
         }) +
         "\nExamples:\n" +
         entries_text({
             {me, "run every program once and print the table"},
             {me + " --repeat 5 --json today.json", "five runs each, the results kept"},
             {me + " --repeat 5 --compare today.json", "the same against the runs kept"},
             {me + " --repeat 10 --compare last --fail-if-slower 5", "a gate against the last stored run"},
             {me + " --repeat 10 --against ../clang/bin", "this build and another, in the same rounds"},
             {me + " history fib_console_stream", "a program's stored medians and their trend"},
             {me + " --repeat 10 --html report.html", "a page with every run plotted"},
             {me + " --only 'fib_*' moldrak", "some programs, by glob and by name"},
             {me + " --markdown results.md --context host=lab1", "Markdown with a note"},
             {me + " --json - | jq .results", "the JSON on standard output"},
         }) +
         "\nSee also:\nXvfb(1), time(1), perf(1)\n";
}

std::string version_text() {
  // An empty text of build flags is shown as "none", so that the line does not end in nothing.
  return std::string(command_name) + " (" + package_name + ") " + package_version + "\n" +
         "commit: " + build_commit + "\n" + "compiler: " + build_compiler + ", " + build_type +
         " flags: " + (*build_flags != '\0' ? build_flags : "none") + "\n";
}

}  // namespace suite
