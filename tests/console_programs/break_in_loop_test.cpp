// SIGINT arriving while the loop of a text-screen program runs. The program
// runs under gdb, which stops it at the first call of its pass subroutine,
// inside the loop, and resumes it with SIGINT: the signal lands in the loop
// however fast the machine is. gdb's own output goes to a file, so the
// screen holds only the program's. For MOLDRAK SIGINT ends the program; for
// the other two it is Ctrl-Break, noted and answered after the loop. (gdb
// hands the terminal to the program while it runs and takes it back when it
// stops, settings included, so the settings after the run are gdb's: the
// signal tests at the closing wait check the program's own restoring.)
#include <gtest/gtest.h>

#include <csignal>     // SIGINT
#include <cstdlib>     // getenv of the sanitizer options
#include <filesystem>  // gdb's output file
#include <fstream>     // reading it
#include <optional>    // the status gdb reports, if any
#include <ostream>     // PrintTo
#include <regex>       // the exit code or signal in gdb's output
#include <sstream>     // the output read whole
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/pty_session.h"

namespace {

using namespace std::chrono_literals;

struct BreakCase {
  const char* program;
  const char* pass_routine;              // called on every pass of the loop
  int status;                            // the exit status, or 128 + the signal
  std::vector<std::string> line_starts;  // how each line on the screen begins
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.program; }

class SigintDuringTheLoop : public ::testing::TestWithParam<BreakCase> {};

// What gdb printed for $_exitcode and then $_exitsignal ("$1 = 255",
// "$2 = void"), as the status a shell shows: the exit code, or 128 + the
// signal; nullopt when neither is known.
std::optional<int> status_from_gdb(const std::string& text) {
  std::smatch m;
  if (std::regex_search(text, m, std::regex(R"(\$1 = (\d+))"))) return std::stoi(m[1]);
  if (std::regex_search(text, m, std::regex(R"(\$2 = (\d+))"))) return 128 + std::stoi(m[1]);
  return std::nullopt;
}

TEST_P(SigintDuringTheLoop, EndsTheProgramAsItsCtrlBreakRuleSays) {
  const BreakCase& c = GetParam();
  const std::filesystem::path gdb_log =
      std::filesystem::temp_directory_path() / (std::string("sigint-in-loop-") + c.program + ".log");
  test_support::PtyOptions options;
  options.stdout_path = gdb_log.string();
  // In a sanitizer build the leak checker cannot run under a debugger; the
  // other checks stay as the test's environment sets them.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string no_leak_check = std::string("set environment ASAN_OPTIONS=") +
                                    (sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
  // gdb's messages (stdout and stderr) go to the log; after the signal the
  // program runs to its end, passing on the SIGINT it may raise again.
  test_support::PtySession session("sh",
                                   {"-c",
                                    "exec gdb \"$@\" 2>&1",
                                    "gdb",
                                    "-batch",
                                    "-nx",
                                    "-ex",
                                    no_leak_check,
                                    "-ex",
                                    std::string("break ") + c.pass_routine,
                                    "-ex",
                                    "run",
                                    "-ex",
                                    "delete",
                                    "-ex",
                                    "handle SIGINT nostop noprint pass",
                                    "-ex",
                                    "signal SIGINT",
                                    "-ex",
                                    "print $_exitcode",
                                    "-ex",
                                    "print $_exitsignal",
                                    test_support::program_path(c.program)},
                                   options);
  const auto gdb_status = session.wait_exit(300s);
  std::ifstream file(gdb_log);
  std::stringstream log;
  log << file.rdbuf();
  std::filesystem::remove(gdb_log);
  if (gdb_status == 127) GTEST_SKIP() << "gdb is not installed";
  ASSERT_NE(log.str().find("Breakpoint 1, "), std::string::npos) << log.str();  // stopped in the loop
  EXPECT_EQ(status_from_gdb(log.str()), c.status) << log.str();
  const auto lines = session.screen().lines();
  ASSERT_EQ(lines.size(), c.line_starts.size()) << session.screen().text();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].starts_with(c.line_starts[i])) << lines[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    TextScreenPrograms, SigintDuringTheLoop,
    ::testing::Values(
        BreakCase{
            "MOLDRAK", "workloads::pass_subroutine<workloads::rows::MOLDRAK>", 128 + SIGINT, {"НАЧАЛО"}},
        BreakCase{
            "loop_dos_single", "workloads::pass_subroutine<workloads::rows::loop_dos_single>", 0, {"НАЧАЛО"}},
        BreakCase{"loop_dos_clock",
                  "workloads::pass_function<workloads::rows::loop_dos_clock>",
                  255,
                  {"НАЧАЛО    Time= ", "КОНЕЦ     Time= ", "^C"}}),
    [](const auto& row) { return std::string(row.param.program); });

}  // namespace
