// The manual page: how a help text becomes man(7) source, and the built page
// as man shows it, against the suite's own --help.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <fstream>  // the built page
#include <sstream>  // the lines of the help
#include <string>   // texts
#include <utility>  // the entries as pairs
#include <vector>   // the entries

#include "suite/cli/man_page.h"
#include "suite/cli/options.h"
#include "suite_fixtures.h"

namespace {

using suite_test::run_command;
using suite_test::run_suite;
using testing::HasSubstr;

const suite::ManPageHeader header{"suite", "run the programs", "pkg 1.0", "2026-01-02"};

TEST(ManPage, TurnsTheHelpLayoutIntoSectionsAndEntries) {
  const std::string help =
      "Usage: suite [options]\n"
      "\n"
      "Runs the programs.\n"
      "Exit status: 0 or 1.\n"
      "\n"
      "Options:\n"
      "  --repeat N        run each N times\n"
      "  --programs DIR    find them in DIR, or\n"
      "                    in ../libexec from there\n"
      "  -h, --help        show this text\n"
      "  --bare\n"
      "\n"
      "Programs:\n"
      "  fib_console_stream  fibonacci(40), n by value\n";
  EXPECT_EQ(suite::man_page(help, header),
            ".TH SUITE 1 \"2026-01-02\" \"pkg 1.0\" \"User Commands\"\n"
            ".ad l\n"
            ".nh\n"
            ".SH NAME\n"
            "suite \\- run the programs\n"
            ".SH SYNOPSIS\n"
            ".B suite\n"
            "[options]\n"
            ".SH DESCRIPTION\n"
            "Runs the programs.\n"
            "Exit status: 0 or 1.\n"
            ".SH OPTIONS\n"
            ".TP\n\\fB\\-\\-repeat\\fR \\fIN\\fR\nrun each N times\n"
            ".TP\n\\fB\\-\\-programs\\fR \\fIDIR\\fR\nfind them in DIR, or\nin ../libexec from there\n"
            ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nshow this text\n"
            ".TP\n\\fB\\-\\-bare\\fR\n"
            ".SH PROGRAMS\n"
            ".TP\n\\fBfib_console_stream\\fR\nfibonacci(40), n by value\n");
}

TEST(ManPage, TextThatRoffWouldReadAsControlsStaysText) {
  struct Case {
    const char* help;
    const char* expected;
  };
  const Case cases[] = {
      // A line that starts with a request character would be a request.
      {".so /etc/passwd\n", "\\&.so /etc/passwd\n"},
      {"'br\n", "\\&'br\n"},
      {"  --x  .5 of a run\n", ".TP\n\\fB\\-\\-x\\fR\n\\&.5 of a run\n"},
      // A backslash would start an escape.
      {"a \\fB b\n", "a \\efB b\n"},
      // A second paragraph at the margin after entries.
      {"  --x  y\n\nAfter.\n", ".TP\n\\fB\\-\\-x\\fR\ny\n.PP\nAfter.\n"},
      // A path that the help's width broke after a '/' runs on without a
      // blank, in a paragraph and in an entry; not into another paragraph.
      {"in $HOME/.local/\nresults.db (see\n", "in $HOME/.local/\\c\nresults.db (see\n"},
      {"  --x  in /tmp/\n       a.db\n", ".TP\n\\fB\\-\\-x\\fR\nin /tmp/\\c\na.db\n"},
      {"  --x  y\n       in /tmp/\n       a.db\n", ".TP\n\\fB\\-\\-x\\fR\ny\nin /tmp/\\c\na.db\n"},
      {"under /\n\nNext.\n", "under /\n.PP\nNext.\n"},
      {"under /\n  --x  y\n", "under /\n.TP\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.help);
    EXPECT_THAT(suite::man_page(c.help, header), HasSubstr(std::string(".SH DESCRIPTION\n") + c.expected));
  }
}

// Words separated by single blanks, as a filled text shows them.
std::string words(const std::string& text) {
  std::istringstream in(text);
  std::string word;
  std::string out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

// Each entry of the help's sections ("  --term  description" with deeper
// indented lines continuing it) as "term description".
std::vector<std::string> help_entries(const std::string& help) {
  std::vector<std::string> entries;
  std::istringstream in(help);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("   ") && !entries.empty()) {
      entries.back() += " " + line;
    } else if (line.starts_with("  ")) {
      entries.push_back(line);
    }
  }
  for (std::string& entry : entries) entry = words(entry);
  return entries;
}

TEST(ManPage, TheBuiltPageShowsEveryOptionAndProgramOfHelp) {
  const auto help = run_suite({"--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  // As man shows it, plain text on a page wide enough that no line breaks.
  const auto shown = run_command("/usr/bin/groff",
                                 {"-man", "-Tascii", "-P", "-cbou", "-rLL=300n", "-rHY=0", BENCH_MAN_PAGE});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const std::string page = words(shown.out);

  const std::vector<std::string> entries = help_entries(help.out);
  ASSERT_GT(entries.size(), 20U) << help.out;
  for (const std::string& entry : entries) EXPECT_THAT(page, HasSubstr(entry));
  for (const char* heading :
       {"NAME cpubench - ", "SYNOPSIS cpubench [options]", "DESCRIPTION Runs the benchmark",
        "OPTIONS --repeat N", "EXIT STATUS 0 every program", "PROGRAMS loop_console_plain",
        "ENVIRONMENT DISPLAY ", "COLUMNS ", "XDG_DATA_HOME ",
        "FILES $XDG_DATA_HOME/cpu-bench-suite/results.sqlite ", "EXAMPLES cpubench ", "SEE ALSO "}) {
    EXPECT_THAT(page, HasSubstr(heading));
  }
  // The description: the lines between the usage line and the first heading.
  const auto start = help.out.find("\n\n");
  const auto end = help.out.find("\nOptions:");
  ASSERT_NE(end, std::string::npos);
  // A path that the help's width broke after a '/' is one word on the page.
  std::string description = help.out.substr(start, end - start);
  for (auto at = description.find("/\n"); at != std::string::npos; at = description.find("/\n", at)) {
    description.erase(at + 1, 1);
  }
  EXPECT_THAT(page, HasSubstr(words(description)));
}

// Each option's entry in the page's source: its names in bold and its value
// in italics, and nothing of its description, however long its term is.
TEST(ManPage, EveryOptionsTermHoldsOnlyItsNamesAndValue) {
  std::ifstream file(BENCH_MAN_PAGE, std::ios::binary);
  std::stringstream source;
  source << file.rdbuf();
  const auto roff = [](const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
  };
  for (const suite::OptionDescriptor& option : suite::option_descriptors()) {
    std::string term;
    // Built with append: GCC 12 warns falsely of an overflow in operator+
    // chains of strings under link-time optimisation.
    for (const std::string& name : option.names) {
      term.append(term.empty() ? "" : ", ").append("\\fB").append(roff(name)).append("\\fR");
    }
    if (!option.value_name.empty()) term.append(" \\fI").append(roff(option.value_name)).append("\\fR");
    EXPECT_THAT(source.str(), HasSubstr(".TP\n" + term + "\n")) << option.names.back();
  }
}

}  // namespace
