// The command line.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <optional>  // the files asked for
#include <sstream>   // the help's lines

#include "suite/cli/options.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// Checks the command-line parser from the outside: lists of arguments go into
// suite::parse_options, and the options it returns, or the error text it leaves, are compared with
// the expected ones. The help is checked in the other direction: help_entries reads the usage text
// back into entries, and these are fed to the parser, so a change to one that the other does not
// follow makes a test fail. The engine test hands parse_command_line its own descriptor lists,
// whose callbacks note what was applied. No state passes from one test to another, so their order
// does not matter.
TEST(Options, ValuesAsNextArgumentOrAfterEquals) {
  std::string error;
  const auto options =
      suite::parse_options({"--repeat", "5", "--json=out.json", "--only", "MOLDRAK", "fib_console_print",
                            "--markdown", "--timeout", "2.5", "--programs", "/x"},
                           error);
  ASSERT_TRUE(options.has_value()) << error;
  EXPECT_EQ(options->run.repeat, 5);
  EXPECT_EQ(options->exports, (std::vector<suite::Export>{{suite::Format::json, "out.json"}}));
  // The names end at the next argument that is an option: two are taken here because --markdown
  // follows them.
  EXPECT_EQ(options->only, (std::vector<std::string>{"MOLDRAK", "fib_console_print"}));
  // The argument after --markdown is another option, so it is not taken as a file name and the
  // plain flag is set.
  EXPECT_TRUE(options->markdown);
  // The argument counts seconds, with fractions allowed, while the field compares as milliseconds:
  // 2.5 becomes 2500.
  EXPECT_EQ(options->run.time_limit, std::chrono::milliseconds(2500));
  EXPECT_EQ(options->programs_folder, "/x");
  // The windowed programs are chosen like the others.
  const auto windowed = suite::parse_options({"--only", "Tarvik_2", "loop_dos_clock"}, error);
  ASSERT_TRUE(windowed.has_value()) << error;
  EXPECT_EQ(windowed->only, (std::vector<std::string>{"Tarvik_2", "loop_dos_clock"}));
}

TEST(Options, TheComparisonAndRoundOptions) {
  std::string error;
  const auto options = suite::parse_options({"--compare", "a.json", "--fail-if-slower", "5", "--seed=7",
                                             "--pin", "3", "--precision", "2.5", "--repeat", "4"},
                                            error);
  ASSERT_TRUE(options.has_value()) << error;
  EXPECT_EQ(options->fail_if_slower, 5.0);
  EXPECT_EQ(options->run.seed, 7U);
  EXPECT_EQ(options->run.cpu, 3);
  EXPECT_EQ(options->run.precision_percent, 2.5);
  EXPECT_EQ(options->run.max_runs, 100);  // the default with --precision
  const auto plain = suite::parse_options({}, error);
  ASSERT_TRUE(plain.has_value());
  // One condition covers all four options: the check fails as soon as one of them converts to
  // true, so none may be set when there are no arguments.
  EXPECT_FALSE(plain->run.seed || plain->run.cpu || plain->run.precision_percent || plain->fail_if_slower);
}

// --only takes names in any case and globs, each resolved to the programs'
// names in the suite's order; --markdown a file or none; --context pairs.
TEST(Options, OnlyMarkdownContextAndDisplay) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> only;
    // True for a bare --markdown and for "-". With a file name it stays false, and the file is
    // expected among the exports instead.
    bool markdown;
    std::optional<std::string> markdown_file;
    // The key ends at the first '=', so "note=a=b" gives the key "note" and the value "a=b". A
    // value may be empty, and a repeated key keeps its last value: k=1 and then k=2 leave one
    // pair, {"k", "2"}.
    std::vector<std::pair<std::string, std::string>> context;
    std::string display;
  };
  // In a glob, '*' stands for a run of characters, '?' for one and "[13]" for one of those listed:
  // "*_?lock" finds loop_dos_clock, with '?' taking the 'c', and "tarvik_[13]" leaves out
  // Tarvik_2. "fib_*" expects the stream program before the print one, which is the suite's order
  // and not the alphabet's.
  const Case cases[] = {
      {{"--only", "moldrak"}, {"MOLDRAK"}, false, {}, {}, "auto"},
      {{"--only", "TARVIK_2", "Loop_DOS_clock"}, {"Tarvik_2", "loop_dos_clock"}, false, {}, {}, "auto"},
      {{"--only", "fib_*"}, {"fib_console_stream", "fib_console_print"}, false, {}, {}, "auto"},
      {{"--only", "tarvik_[13]"}, {"Tarvik_1", "Tarvik_3"}, false, {}, {}, "auto"},
      {{"--only", "*_?lock"}, {"loop_dos_clock"}, false, {}, {}, "auto"},
      {{"--markdown"}, {}, true, {}, {}, "auto"},
      {{"--markdown", "-"}, {}, true, {}, {}, "auto"},
      {{"--markdown", "out.md"}, {}, false, "out.md", {}, "auto"},
      {{"--markdown=out.md", "--display", "none"}, {}, false, "out.md", {}, "none"},
      {{"--context", "host=lab1", "--context=note=a=b", "--context", "empty="},
       {},
       false,
       {},
       {{"host", "lab1"}, {"note", "a=b"}, {"empty", ""}},
       "auto"},
      {{"--context", "k=1", "--context", "k=2"}, {}, false, {}, {{"k", "2"}}, "auto"},
      {{"--display", "private"}, {}, false, {}, {}, "private"},
      {{"--display", ":7"}, {}, false, {}, {}, ":7"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto options = suite::parse_options(c.arguments, error);
    // An ASSERT and not an EXPECT, because the lines below read through the optional, which must
    // hold a value by then.
    ASSERT_TRUE(options.has_value()) << c.arguments.front() << ": " << error;
    EXPECT_EQ(options->only, c.only) << c.arguments.back();
    EXPECT_EQ(options->markdown, c.markdown) << c.arguments.back();
    // The whole export list is compared, so a case without a file also proves that nothing was
    // exported: the expected list has one markdown entry or is empty.
    const std::vector<suite::Export> markdown_file =
        c.markdown_file ? std::vector<suite::Export>{{suite::Format::markdown, *c.markdown_file}}
                        : std::vector<suite::Export>{};
    EXPECT_EQ(options->exports, markdown_file) << c.arguments.back();
    EXPECT_EQ(options->context, c.context) << c.arguments.back();
    EXPECT_EQ(options->display, c.display) << c.arguments.back();
  }
}

TEST(Options, CompareTakesEveryFileUpToTheNextOption) {
  std::string error;
  const auto options = suite::parse_options(
      {"--compare", "a.json", "b.json", "c.json", "--warmup", "2", "--compare=d.json"}, error);
  ASSERT_TRUE(options.has_value()) << error;
  // The later --compare=d.json adds to the list and does not replace it. The first --compare
  // stopped at --warmup, so "2" went to that option and not to the files.
  EXPECT_EQ(options->compare_files, (std::vector<std::string>{"a.json", "b.json", "c.json", "d.json"}));
  EXPECT_EQ(options->run.warmup, 2);
  EXPECT_EQ(suite::parse_options({}, error)->run.warmup, 0);
}

TEST(Options, ACommandTakesItsOwnOptionsAndArgumentsInAnyOrder) {
  struct Case {
    std::vector<std::string> arguments;
    // Empty when the arguments name no command, as in the last case, where --store is given to the
    // suite itself.
    std::string command;
    std::vector<std::string> positional;
    std::optional<std::string> store, json;
  };
  // "12" and "@13" are expected just as they were typed, so the parser leaves their meaning to
  // later code. A lone "-" counts as a positional argument and not as an option.
  const Case cases[] = {
      {{"history"}, "history", {}, std::nullopt, std::nullopt},
      {{"history", "MOLDRAK", "--store", "s.sqlite", "loop_dos_clock"},
       "history",
       {"MOLDRAK", "loop_dos_clock"},
       "s.sqlite",
       std::nullopt},
      {{"export", "12", "@13", "--json=out.json"}, "export", {"12", "@13"}, std::nullopt, "out.json"},
      {{"import", "--store=s", "a.json", "-"}, "import", {"a.json", "-"}, "s", std::nullopt},
      {{"machines", "--store", "s"}, "machines", {}, "s", std::nullopt},
      {{"--store", "s", "--repeat", "2"}, "", {}, "s", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto options = suite::parse_options(c.arguments, error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->command, c.command);
    EXPECT_EQ(options->arguments, c.positional);
    EXPECT_EQ(options->store_file, c.store);
    EXPECT_EQ(options->json_file, c.json);
  }
  std::string error;
  EXPECT_TRUE(suite::parse_options({"export", "--help"}, error)->help);  // no ID needed to ask
}

TEST(Options, BadOptionsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    // A part of the error, found by substring. Some cases give nearly the whole sentence, others
    // just the words that tell this error from its neighbours.
    const char* message;
  };
  // Numbers must be used up whole, so "5x" is refused although it starts with a digit. The bound
  // for --seed is the largest unsigned 32-bit number, and 4294967296 is the first value beyond it.
  // "Tarvik_4" differs by one character from three names, so all three are suggested, while
  // "zzzzzzzz" is near none and gets the pointer to --help. Some refusals depend on two options
  // together, such as --max-runs 5 with --repeat 10.
  const Case cases[] = {
      {{"--repaet", "5"}, "unknown option \"--repaet\""},
      {{"extra"}, "unknown option \"extra\""},
      {{"--repeat"}, "--repeat needs a value"},
      {{"--repeat", "0"}, "from 1 to 1000"},
      {{"--repeat", "5x"}, "from 1 to 1000"},
      {{"--repeat", "-3"}, "from 1 to 1000"},
      {{"--timeout", "0"}, "above 0"},
      {{"--timeout", "nan"}, "above 0"},
      {{"--json"}, "--json needs a value"},
      {{"--csv="}, "--csv needs a file name"},
      {{"--only"}, "--only needs at least one program name"},
      {{"--only", "--markdown"}, "--only needs at least one program name"},
      {{"--only", "moldrk"}, "no program is called \"moldrk\"; did you mean MOLDRAK?"},
      {{"--only", "Tarvik_4"},
       "no program is called \"Tarvik_4\"; did you mean Tarvik_1, Tarvik_2 or Tarvik_3?"},
      {{"--only", "fib_*x"}, "no program matches \"fib_*x\""},
      {{"--only", "zzzzzzzz"}, "no program is called \"zzzzzzzz\" (see --help for the list)"},
      {{"--version=yes"}, "--version takes no value"},
      {{"--markdown="}, "--markdown needs a file name"},
      {{"--context"}, "--context needs a value"},
      {{"--context", "novalue"}, "--context needs KEY=VALUE"},
      {{"--context", "=x"}, "--context needs KEY=VALUE"},
      {{"--context", "a b=x"}, "--context needs KEY=VALUE"},
      {{"--display", "elsewhere"}, "--display needs auto, private, none or a display's name such as :1"},
      // The first bad argument is the one reported.
      {{"--bogus", "--repeat", "0"}, "unknown option \"--bogus\""},
      {{"--repeat", "0", "--bogus"}, "--repeat needs a whole number from 1 to 1000"},
      {{"--only", "fib_*", "--bogus", "--json"}, "unknown option \"--bogus\""},
      {{"--warmup", "x", "--json"}, "--warmup needs a whole number"},
      {{"--warmup", "x"}, "--warmup needs a whole number from 0 to 1000"},
      {{"--warmup", "1001"}, "--warmup needs a whole number from 0 to 1000"},
      {{"--compare"}, "--compare needs a value"},
      {{"--compare="}, "--compare needs a file name"},
      {{"--compare", "a.json", ""}, "--compare needs a file name"},
      {{"--only="}, "--only needs at least one program name"},
      {{"history", "--since", "May"}, "history: --since needs a date such as 2024-05-01"},
      {{"history", "--bogus", "--since", "May"}, "history: unknown option \"--bogus\""},
      {{"--fail-if-slower", "5"}, "--fail-if-slower needs --compare"},
      {{"--compare", "a.json", "--fail-if-slower", "-1"}, "--fail-if-slower needs a percentage from 0"},
      {{"--compare", "a.json", "--fail-if-slower", "five"}, "--fail-if-slower needs a percentage from 0"},
      {{"--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295"},
      {{"--seed", "4294967296"}, "--seed needs a whole number from 0 to 4294967295"},
      {{"--pin", "x"}, "--pin needs a CPU number"},
      {{"--pin", "-2"}, "--pin needs a CPU number"},
      {{"--precision", "0"}, "--precision needs a percentage above 0"},
      {{"--precision", "1001"}, "--precision needs a percentage above 0"},
      {{"--max-runs", "10"}, "--max-runs needs --precision"},
      {{"--precision", "2", "--max-runs", "0"}, "--max-runs needs a whole number from 1 to 1000"},
      {{"--precision", "2", "--repeat", "10", "--max-runs", "5"}, "--max-runs is below --repeat"},
      {{"--store"}, "--store needs a value"},
      {{"--store", "a.sqlite", "--no-store"}, "--store and --no-store exclude each other"},
      {{"--no-store=1"}, "takes no value"},
      {{"export"}, "export needs ID..."},
      {{"import", "--store", "s"}, "import needs FILE..."},
      {{"history", "--bogus"}, "history: unknown option \"--bogus\""},
      {{"history", "--store"}, "history: --store needs a value"},
      {{"machines", "--limit", "3"}, "machines: unknown option \"--limit\""},
      {{"--repeat", "2", "history"}, "the command \"history\" comes first"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(suite::parse_options(c.arguments, error).has_value()) << c.message;
    EXPECT_THAT(error, HasSubstr(c.message));
  }
}

}  // namespace

namespace {

// One entry of the help: the term on the left (names and value) and the
// section it stands in ("Options", "Commands", "Options of history").
struct HelpEntry {
  std::string section;
  std::vector<std::string> names;  // "-h", "--help"; a command's name
  std::string value;               // "N", "[FILE]", "NAME..."; "" for none
};

// The entries of the help, read from its text: a line of an entry starts
// with two blanks and its term, which ends at the next two blanks.
std::vector<HelpEntry> help_entries(const std::string& help) {
  std::vector<HelpEntry> entries;
  std::istringstream lines(help);
  std::string line, section;
  while (std::getline(lines, line)) {
    // A heading starts at the left margin and ends with a colon; "Options of history:" is kept as
    // "Options of history". Headings of other sections are noted too, so that the lines below them
    // can be passed over.
    if (!line.empty() && line.back() == ':' && line.front() != ' ') {
      section = line.substr(0, line.size() - 1);
      continue;
    }
    // A third blank marks the continuation of a description, not a new entry. The size is tested
    // before line[2] is read, so that a short line is not read past its end.
    if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') continue;
    // The prefix test admits both "Options" and "Options of history". Indented lines under other
    // headings would otherwise be taken for entries.
    if (section != "Commands" && section.rfind("Options", 0) != 0) continue;
    // For "  --limit N             at most N" the next two blanks are found at 11, so the term is
    // the 9 characters from 2 on: "--limit N". If the line has no such gap, the search gives npos,
    // and the length is still so large that substr takes the rest of the line.
    const std::string term = line.substr(2, line.find("  ", 2) - 2);
    HelpEntry entry{section, {}, ""};
    std::size_t start = 0;
    // Takes the names that a comma follows and leaves start at the last one. In "-h, --help" the
    // comma is at 2, so "-h" is stored and start becomes 4.
    for (std::size_t comma; (comma = term.find(", ", start)) != std::string::npos; start = comma + 2) {
      entry.names.push_back(term.substr(start, comma - start));
    }
    // The search begins at the last name, because the blanks after the commas before it separate
    // names and not a value. Without a value, blank is npos and the substr below runs to the end
    // of the term.
    const std::size_t blank = term.find(' ', start);
    entry.names.push_back(term.substr(start, blank - start));
    if (blank != std::string::npos) entry.value = term.substr(blank + 1);
    entries.push_back(entry);
  }
  return entries;
}

std::string parse_error(const std::vector<std::string>& arguments) {
  std::string error;
  // The returned options are dropped on purpose: callers judge the error text alone, which starts
  // empty and is expected to stay so on success.
  suite::parse_options(arguments, error);
  return error;
}

// Each option that the help names is known to the parser and takes a value
// as the help shows it: none, one that must come ("N"), or one that may
// ("[FILE]"). Each command it names is known, and needs its arguments when
// the help shows them without brackets.
TEST(Help, EachOptionAndCommandParsesAsTheHelpShowsIt) {
  const std::vector<HelpEntry> entries = help_entries(suite::usage_text());
  std::size_t options = 0, commands = 0;
  for (const HelpEntry& entry : entries) {
    if (entry.section == "Commands") {
      ++commands;
      const std::string& command = entry.names.front();
      // The command is given alone, so a command with required arguments has to complain and the
      // others have to be accepted.
      const std::string error = parse_error({command});
      EXPECT_THAT(error, Not(HasSubstr("unknown"))) << command;
      // A value without a bracket is required: for an entry "export ID..." the error must contain
      // "export needs ID...", so the help and the message have to use the same words.
      if (!entry.value.empty() && entry.value.front() != '[') {
        EXPECT_THAT(error, HasSubstr(command + " needs " + entry.value)) << command;
      } else {
        EXPECT_EQ(error, "") << command;
      }
      continue;
    }
    ++options;
    const std::string prefix = "Options of ";
    std::vector<std::string> before;
    // An option of a command is known just after that command, so its name is cut from the
    // heading: "Options of history" puts "history" in front of each trial.
    if (entry.section.rfind(prefix, 0) == 0) before.push_back(entry.section.substr(prefix.size()));
    // The list is taken by value, so the insertion changes a copy: with({"--limit"}) gives
    // {"history", "--limit"}.
    const auto with = [&](std::vector<std::string> arguments) {
      arguments.insert(arguments.begin(), before.begin(), before.end());
      return arguments;
    };
    for (const std::string& name : entry.names) {
      const std::string alone = parse_error(with({name}));
      EXPECT_THAT(alone, Not(HasSubstr("unknown option"))) << entry.section << ": " << name;
      if (entry.value.empty()) {
        EXPECT_THAT(alone, Not(HasSubstr(name + " needs"))) << entry.section << ": " << name;
        // The "=x" form is tried on long names; a short one such as "-h" is skipped.
        if (name.rfind("--", 0) == 0) {
          EXPECT_THAT(parse_error(with({name + "=x"})), HasSubstr(name + " takes no value"))
              << entry.section << ": " << name;
        }
      } else if (entry.value.front() == '[') {
        // Narrower than the check for a flag: the option may still be refused for another reason,
        // but not for its missing value.
        EXPECT_THAT(alone, Not(HasSubstr(name + " needs a value"))) << entry.section << ": " << name;
      } else {
        // The text stops at "needs a" so that it fits both "needs a value" and the "needs at least
        // one program name" of --only.
        EXPECT_THAT(alone, HasSubstr(name + " needs a")) << entry.section << ": " << name;
      }
    }
  }
  // The reading of the help found its lists at all.
  EXPECT_GT(options, 0U);
  EXPECT_GT(commands, 0U);
}

}  // namespace

namespace {

// A hidden command, for the completion scripts, is known to the parser but
// not shown in the help.
TEST(Options, AHiddenCommandParsesButIsNotInTheHelp) {
  const std::string help = suite::usage_text();
  for (const suite::SubcommandDescriptor& command : suite::subcommand_descriptors()) {
    if (!command.hidden) continue;
    // The line break, two blanks and the blank after the name match the start of an entry, so the
    // same word inside a description does not count.
    EXPECT_THAT(help, testing::Not(HasSubstr("\n  " + command.name + " "))) << command.name;
    std::string error;
    // With --help the command parses without its required arguments, so this works whatever the
    // hidden command needs.
    EXPECT_TRUE(suite::parse_options({command.name, "--help"}, error).has_value()) << error;
  }
}

// The engine on lists of its own: a subcommand with an option and
// positionals, beside an option of the command itself.
struct EngineCase {
  std::vector<std::string> arguments;
  std::string subcommand;          // the subcommand chosen, or "" for none
  std::vector<std::string> names;  // the positionals applied, in order
  std::string error;               // a part of the error, or "" for success
};

TEST(OptionsEngine, SubcommandsComeFromDescriptorsToo) {
  using Takes = suite::OptionDescriptor::Takes;
  // The callbacks below capture this list by reference and append to it, so it shows both what was
  // applied and in which order. It is declared before the descriptors and so outlives them.
  std::vector<std::string> applied;
  const std::vector<suite::OptionDescriptor> options{
      {{"--markdown"},
       Takes::optional_value,
       "[FILE]",
       {"a file or nothing"},
       [&](suite::Options& o, const std::string&, const std::vector<std::string>& values, std::string&) {
         o.markdown = true;
         // An optional value arrives as an empty list or as one string, and the two forms leave
         // different notes: "markdown" or "markdown out.md".
         applied.push_back(values.empty() ? "markdown" : "markdown " + values.front());
         return true;
       }},
  };
  const std::vector<suite::SubcommandDescriptor> subcommands{
      {"history",
       {"show the earlier runs"},
       {{{"--limit"},
         Takes::value,
         "N",
         {"at most N"},
         [&](suite::Options&, const std::string&, const std::vector<std::string>& values,
             std::string& error) {
           // A callback refuses a value by setting the error and returning false; the case
           // "--limit=0" expects that text to reach the caller and no options to be returned.
           if (values.front() == "0") {
             error = "--limit needs at least 1";
             return false;
           }
           applied.push_back("limit " + values.front());
           return true;
         }}},
       {{"PROGRAM",
         true,
         false,
         {"the programs"},
         [&](suite::Options&, const std::vector<std::string>& values, std::string&) {
           applied.insert(applied.end(), values.begin(), values.end());
           return true;
         }}}},
  };
  // An option of the suite may stand before the subcommand, but --limit is unknown until "history"
  // has been read. With "--bogus" ahead of "--limit 0", the unknown option is the one reported,
  // although the callback would refuse the 0 as well.
  const EngineCase cases[] = {
      {{}, "", {}, ""},
      {{"--markdown"}, "", {"markdown"}, ""},
      {{"--markdown", "out.md"}, "", {"markdown out.md"}, ""},
      {{"--markdown=out.md", "history", "x"}, "history", {"markdown out.md", "x"}, ""},
      {{"history"}, "history", {}, ""},
      {{"history", "--limit", "3", "a", "b"}, "history", {"limit 3", "a", "b"}, ""},
      {{"history", "--limit=0"}, "", {}, "--limit needs at least 1"},
      {{"history", "--bogus", "--limit", "0"}, "", {}, "unknown option \"--bogus\""},
      {{"--limit", "3"}, "", {}, "unknown option \"--limit\""},
  };
  // The same lists give the help's entries.
  EXPECT_EQ(suite::subcommands_text(subcommands),
            "\nCommands:\n"
            "  history [PROGRAM...]  show the earlier runs\n"
            "\nOptions of history:\n"
            "  --limit N             at most N\n");
  // The descriptions start at the same column, 24, in both texts: "  --markdown [FILE]" is 19
  // characters long and gets 5 blanks, "  history [PROGRAM...]" is 22 and gets 2.
  EXPECT_EQ(suite::options_text(options), "  --markdown [FILE]     a file or nothing\n");
  // Without subcommands the heading is left out too, so the help shows no empty list.
  EXPECT_EQ(suite::subcommands_text({}), "");
  for (const EngineCase& c : cases) {
    // The callbacks keep appending to the same list, so without this a case would also see the
    // notes of those before it.
    applied.clear();
    std::string error;
    const auto parsed = suite::parse_command_line(c.arguments, options, subcommands, error);
    // The notes are compared on success alone; for a refused line the test does not fix what may
    // have been applied before the error.
    if (c.error.empty()) {
      ASSERT_TRUE(parsed.has_value()) << error;
      EXPECT_EQ(parsed->command, c.subcommand);
      EXPECT_EQ(applied, c.names);
    } else {
      EXPECT_FALSE(parsed.has_value());
      EXPECT_THAT(error, HasSubstr(c.error));
    }
  }
}

}  // namespace
