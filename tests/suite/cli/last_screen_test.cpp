// What a user sees at the end of a run on a terminal: the last screen holds
// the table's header, every program's row with its time, CPU time and, when
// comparing, the ratio and the verdict, and the verdicts counted; no line
// wraps. And the verdicts in colour where colour is wanted, never where it
// is not. Fixture programs with fixed time lists, so that every verdict is
// known beforehand.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <chrono>      // the terminal's time limit
#include <filesystem>  // the other build's folder, the run counts
#include <regex>       // the cells of a row
#include <sstream>     // the lines of the output

#include "suite/catalog/catalog.h"
#include "suite_fixtures.h"
#include "tests/support/pty_session.h"

namespace {

using suite_test::FixtureFolder;
using testing::HasSubstr;
using testing::Not;

// Ten runs of fib_console_stream around 100 ms, now and earlier.
const std::vector<int> times{100, 104, 97, 110, 102, 99, 106, 101, 108, 95};

std::vector<int> scaled(const std::vector<int>& list, double factor) {
  std::vector<int> out;
  for (const int t : list) out.push_back(static_cast<int>(t * factor + 0.5));
  return out;
}

// A fib_console_print fixture that prints these times in turn, as the real
// one prints them (" 611 ms").
std::string fib_print_printing(const std::vector<int>& list) {
  std::string body = suite_test::fib_stream_printing(list);
  const std::string bare = "printf '102334155\\r\\n%s\\r\\n'";
  return body.replace(body.find(bare), bare.size(), "printf ' 102334155\\r\\n %s ms\\r\\n'");
}

// A fixture folder whose two fibonacci programs print time lists: after
// slow_and_fast(), fib_console_stream is 1.5 times as slow as before and
// fib_console_print 1.5 times as fast; each starts its list again.
class TimedFixtures {
 public:
  TimedFixtures() { write(1.0, 1.0); }
  void slow_and_fast() const { write(1.5, 1 / 1.5); }
  // Ten runs of every program as they print first, written to a results
  // file: its path, or empty when the run failed.
  std::string earlier_run() const {
    const std::string earlier = path() + "/earlier.json";
    const auto run = suite_test::run_suite({"--programs", path(), "--repeat", "10", "--json", earlier},
                                           suite_test::Display::none);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.status == 0 ? earlier : std::string();
  }
  std::string path() const { return folder_.path(); }
  const FixtureFolder& folder() const { return folder_; }

 private:
  void write(double stream, double print) const {
    for (const char* name : {"fib_console_stream", "fib_console_print"}) {
      std::error_code ignored;
      std::filesystem::remove(folder_.file(std::string(name) + ".runs"), ignored);
    }
    folder_.replace("fib_console_stream", suite_test::fib_stream_printing(scaled(times, stream)));
    folder_.replace("fib_console_print", fib_print_printing(scaled(times, print)));
  }
  FixtureFolder folder_;
};

// The terminal a run is seen in.
test_support::PtyOptions terminal(int rows, int cols, const std::vector<std::string>& env = {}) {
  test_support::PtyOptions options;
  options.rows = rows;
  options.cols = cols;
  options.env = suite_test::no_display_environment();
  options.env.push_back(suite_test::data_home_environment());
  options.env.insert(options.env.end(), env.begin(), env.end());
  return options;
}

// The text with every escape sequence (CSI: ESC [ ... final byte) taken out.
std::string without_escapes(const std::string& text) {
  static const std::regex csi("\x1b\\[[0-9;?]*[@-~]");
  return std::regex_replace(text, csi, "");
}

// The characters of a line as a terminal counts them (UTF-8).
std::size_t characters(const std::string& line) {
  std::size_t n = 0;
  for (const char c : line) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// The lines of what the terminal was sent as they stay on it: the progress
// line redraws itself with CR and erase-line, so only the text after its
// last erase stays; without colour.
std::vector<std::string> visible_lines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) {
    if (line.ends_with('\r')) line.pop_back();
    const auto erase = line.rfind("\x1b[K");
    if (erase != std::string::npos) line.erase(0, erase + 3);
    lines.push_back(without_escapes(line));
  }
  return lines;
}

// A table line's cells: the texts between runs of two or more blanks.
std::vector<std::string> cells_of(const std::string& line) {
  static const std::regex gap("  +");
  std::vector<std::string> cells;
  for (std::sregex_token_iterator i(line.begin(), line.end(), gap, -1), end; i != end; ++i) {
    if (!i->str().empty()) cells.push_back(i->str());
  }
  return cells;
}

struct LastScreenCase {
  const char* name;
  std::vector<std::string> arguments;  // after --programs
  int cols;
  bool comparing;
};

TEST(LastScreen, HoldsTheHeaderEveryRowAndTheVerdictsCounted) {
  const TimedFixtures fixtures;
  const std::string earlier = fixtures.earlier_run();
  ASSERT_FALSE(earlier.empty());
  const std::string other = fixtures.path() + "-other";
  std::filesystem::copy(fixtures.path(), other);
  const LastScreenCase cases[] = {
      {"a default run", {}, 80, false},
      {"--repeat 10", {"--repeat", "10"}, 80, false},
      {"--compare", {"--repeat", "10", "--compare", earlier}, 80, true},
      {"--against", {"--repeat", "10", "--against", other}, 80, true},
      {"--compare at 120 columns", {"--repeat", "10", "--compare", earlier}, 120, true},
      {"--compare at 200 columns", {"--repeat", "10", "--compare", earlier}, 200, true},
      {"a default run at 200 columns", {}, 200, false},
  };
  for (const LastScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures.slow_and_fast();
    // Each case keeps its run in a store of its own, so that the cases
    // before it are no history of earlier sessions to widen its intervals.
    const std::string store = fixtures.path() + "-store-" + std::to_string(&c - cases) + ".sqlite";
    std::vector<std::string> arguments{"--programs", fixtures.path(), "--store", store};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    test_support::PtySession session(suite_test::command_path(), arguments, terminal(24, c.cols));
    ASSERT_EQ(session.wait_exit(std::chrono::seconds(120)), 0) << session.output();
    for (const std::string& line : visible_lines(session.output()))
      EXPECT_LE(characters(line), static_cast<std::size_t>(c.cols)) << "wraps: \"" << line << "\"";

    std::vector<std::string> screen;
    for (int row = 0; row < 24; ++row) screen.push_back(session.screen().line(row));
    const std::string shown = session.screen().text();
    const auto header = std::find_if(screen.begin(), screen.end(),
                                     [](const std::string& l) { return l.starts_with("program "); });
    ASSERT_NE(header, screen.end()) << "no header on the last screen:\n" << shown;
    ASSERT_NE(header + 1, screen.end());
    EXPECT_TRUE(header[1].starts_with("---")) << shown;
    const std::vector<std::string> headings = cells_of(*header);
    const auto place = [&](const std::string& heading) {
      return std::find(headings.begin(), headings.end(), heading) - headings.begin();
    };
    const auto cpu = place("CPU ms");
    const auto median = place(c.arguments.empty() ? "ms" : "median ms");
    ASSERT_LT(cpu, static_cast<long>(headings.size())) << *header;
    ASSERT_LT(median, static_cast<long>(headings.size())) << *header;
    const std::regex figure("[0-9]+\\.[0-9]");
    for (const suite::ProgramInfo& p : suite::catalogue()) {
      if (p.kind == suite::ProgramKind::windowed) continue;
      const auto row = std::find_if(header, screen.end(),
                                    [&](const std::string& l) { return l.starts_with(p.name + " "); });
      ASSERT_NE(row, screen.end()) << "no row for " << p.name << " on the last screen:\n" << shown;
      const std::vector<std::string> cells = cells_of(*row);
      ASSERT_EQ(cells.size(), headings.size()) << *row;
      EXPECT_TRUE(std::regex_match(cells[cpu], figure)) << *row;
      EXPECT_TRUE(std::regex_match(cells[median], figure)) << *row;
      if (!c.comparing) continue;
      EXPECT_TRUE(std::regex_match(cells[place("vs [1]")], std::regex("[0-9.]+x"))) << *row;
      const std::string verdict = p.name == "fib_console_stream"  ? "slower"
                                  : p.name == "fib_console_print" ? "faster"
                                                                  : "same";
      EXPECT_THAT(*row, HasSubstr(verdict)) << *row;
    }
    if (c.comparing) {
      const auto summary =
          std::find_if(header, screen.end(), [](const std::string& l) { return l.starts_with("against "); });
      ASSERT_NE(summary, screen.end()) << "no verdicts counted on the last screen:\n" << shown;
      EXPECT_THAT(*summary, HasSubstr("1 faster, 1 slower, 6 same")) << shown;
    }
    std::filesystem::remove(store);
  }
  std::filesystem::remove_all(other);
}

// The store's line after the table names the store whole: a long path is
// broken into lines of the terminal's width, as the other long lines are;
// so is the line of another build's runs, saved beside this build's.
TEST(LastScreen, TheSavedLinesOfALongPathFitTheTerminal) {
  const FixtureFolder fixtures;
  const std::string store = fixtures.path() + "-" + std::string(90, 's') + ".sqlite";
  const std::string other = fixtures.path() + "-" + std::string(80, 'o');
  std::filesystem::copy(fixtures.path(), other);
  test_support::PtySession session(suite_test::command_path(),
                                   {"--programs", fixtures.path(), "--store", store, "--against", other},
                                   terminal(24, 80));
  ASSERT_EQ(session.wait_exit(std::chrono::seconds(120)), 0) << session.output();
  const std::vector<std::string> lines = visible_lines(session.output());
  for (const std::string& line : lines) EXPECT_LE(characters(line), 80U) << "wraps: \"" << line << "\"";
  const auto saved = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.starts_with("cpubench: saved as @"); });
  ASSERT_NE(saved, lines.end()) << session.output();
  // Read back as one text, each line without its indent: every path whole.
  std::string joined;
  for (auto line = saved; line != lines.end(); ++line)
    joined += line->substr(std::min(line->find_first_not_of(' '), line->size()));
  EXPECT_THAT(joined, HasSubstr(store));
  ASSERT_THAT(joined, HasSubstr(other));
  EXPECT_NE(joined.find("saved as @", joined.find(other)), std::string::npos) << joined;
  std::filesystem::remove(store);
  std::filesystem::remove_all(other);
}

// Where the verdicts are shown in colour: on a terminal unless told not to
// (--color never, NO_COLOR set to anything, TERM dumb), in a file or a pipe
// only with --color always, which also beats NO_COLOR.
struct ColourCase {
  const char* name;
  bool on_terminal;
  std::vector<std::string> options;
  std::vector<std::string> env;
  bool coloured;
};

TEST(Colour, TheVerdictsAreInColourOnlyWhereColourIsWanted) {
  const TimedFixtures fixtures;
  const std::string earlier = fixtures.earlier_run();
  ASSERT_FALSE(earlier.empty());
  const std::string red = "\x1b[31m";
  const std::string green = "\x1b[32m";
  const std::string reset = "\x1b[0m";
  const ColourCase cases[] = {
      {"auto on a terminal", true, {}, {"TERM=xterm", "NO_COLOR"}, true},
      {"--color auto on a terminal", true, {"--color", "auto"}, {"TERM=xterm", "NO_COLOR"}, true},
      {"auto on a dumb terminal", true, {}, {"TERM=dumb", "NO_COLOR"}, false},
      {"auto on a terminal, TERM unset", true, {}, {"TERM", "NO_COLOR"}, false},
      {"--color never on a terminal", true, {"--color=never"}, {"TERM=xterm", "NO_COLOR"}, false},
      {"NO_COLOR with auto", true, {}, {"TERM=xterm", "NO_COLOR=1"}, false},
      {"an empty NO_COLOR", true, {}, {"TERM=xterm", "NO_COLOR="}, true},
      {"NO_COLOR with --color always", true, {"--color", "always"}, {"TERM=xterm", "NO_COLOR=1"}, true},
      {"auto on a pipe", false, {}, {"TERM=xterm", "NO_COLOR"}, false},
      {"--color always on a pipe", false, {"--color", "always"}, {"TERM=xterm", "NO_COLOR"}, true},
      {"--color always with NO_COLOR on a pipe", false, {"--color", "always"}, {"NO_COLOR=yes"}, true},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures.slow_and_fast();
    std::vector<std::string> arguments{"--programs", fixtures.path(), "--repeat",  "10",
                                       "--compare",  earlier,         "--no-store"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    std::string output;
    if (c.on_terminal) {
      test_support::PtySession session(suite_test::command_path(), arguments, terminal(24, 80, c.env));
      ASSERT_EQ(session.wait_exit(std::chrono::seconds(120)), 0) << session.output();
      output = session.output();
      // The table was shown, whether in colour or not; its words stay.
      ASSERT_THAT(session.screen().text(), HasSubstr("against ")) << output;
      EXPECT_THAT(session.screen().text(), HasSubstr("slower"));
      EXPECT_THAT(session.screen().text(), HasSubstr("faster"));
    } else {
      std::vector<std::string> env = suite_test::no_display_environment();
      env.insert(env.end(), c.env.begin(), c.env.end());
      const suite_test::CommandResult run =
          suite_test::run_command(suite_test::command_path(), arguments, suite_test::Display::as_is, env);
      ASSERT_EQ(run.status, 0) << run.err;
      ASSERT_THAT(run.out, HasSubstr("against ")) << run.out;
      output = run.out;
    }
    // Colour takes no place in the layout: seen without its escapes, as a
    // terminal shows it, the column after the verdicts (the bar in the
    // whole table) or the verdicts themselves (the last column at 80
    // columns) start where their heading does.
    const std::vector<std::string> lines = visible_lines(output);
    const auto header = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.starts_with("program "); });
    ASSERT_NE(header, lines.end()) << output;
    for (auto row = header + 2; row != lines.end() && !row->empty(); ++row) {
      if (c.on_terminal) {
        EXPECT_EQ(row->rfind("  ") + 2, header->rfind("[1]")) << *row;
      } else {
        EXPECT_EQ(row->find('#'), header->find("bar")) << *row;
      }
    }
    if (c.coloured) {
      EXPECT_THAT(output, HasSubstr(red + "slower" + reset));
      EXPECT_THAT(output, HasSubstr(green + "faster" + reset));
      EXPECT_THAT(output, Not(HasSubstr("\x1b[31msame")));
      // The verdicts counted under the table are marked as the table's are.
      EXPECT_THAT(output, HasSubstr(green + "1 faster" + reset + ", " + red + "1 slower" + reset));
    } else {
      EXPECT_THAT(output, Not(HasSubstr("\x1b[3"))) << output;
    }
  }
}

// The notes are marked as the verdicts are: the warnings' heading in
// yellow, a failed program and the failures' heading in red; without
// colour the same words, unmarked.
TEST(Colour, WarningsAndFailuresAreMarkedTheirWordsStaying) {
  const FixtureFolder fixtures;
  // An outlier run among equal ones gives a warning; the other program fails.
  fixtures.replace("fib_console_stream", suite_test::fib_stream_printing({100, 100, 100, 100, 300}));
  fixtures.replace("fib_console_print", "exit 3\n");
  for (const char* when : {"always", "never"}) {
    SCOPED_TRACE(when);
    std::filesystem::remove(fixtures.file("fib_console_stream.runs"));
    const suite_test::CommandResult run =
        suite_test::run_suite({"--programs", fixtures.path(), "--only", "fib_console_stream",
                               "fib_console_print", "--repeat", "5", "--no-store", "--color", when},
                              suite_test::Display::none);
    ASSERT_EQ(run.status, 1) << run.err;
    ASSERT_THAT(run.out, HasSubstr("outlier run")) << run.out;
    ASSERT_THAT(run.out, HasSubstr("FAILED")) << run.out;
    const bool coloured = std::string(when) == "always";
    EXPECT_EQ(run.out.find("\n\x1b[33mWarnings:\x1b[0m\n") != std::string::npos, coloured) << run.out;
    EXPECT_EQ(run.out.find("\n\x1b[31mFailed:\x1b[0m\n") != std::string::npos, coloured) << run.out;
    EXPECT_EQ(run.out.find("\x1b[31mFAILED\x1b[0m") != std::string::npos, coloured) << run.out;
    EXPECT_EQ(run.out.find('\x1b') == std::string::npos, !coloured) << run.out;
  }
}

}  // namespace
