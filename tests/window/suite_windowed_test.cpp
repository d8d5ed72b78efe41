// The suite command on the windowed programs: on a display of the test's own
// it starts each one, clicks Start, reads the report off the window, checks
// it and closes the window; a window that draws a wrong report, shows the
// run-time error or draws nothing is a failed run; with no display at all
// the windowed programs are skipped.
#include <X11/Xatom.h>    // XA_CARDINAL, the type of a window's process id
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>
#include <unistd.h>  // getpid: temporary files of this run alone, the foreign window's process

#include <cstdlib>     // setenv of DISPLAY for the suite
#include <filesystem>  // the fixture folders

#include "suite/output/json.h"
#include "suite/results/context.h"
#include "tests/suite/suite_fixtures.h"
#include "tests/support/temp_path.h"
#include "x_test_support.h"

namespace {

using suite_test::Display;
using testing::HasSubstr;
using testing::Not;

// A folder of its own holding `program` as a link to `executable`.
class ProgramFolder {
 public:
  ProgramFolder(const std::string& program, const std::string& executable) {
    std::string pattern = (std::filesystem::temp_directory_path() / "suite-window-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    std::filesystem::create_symlink(executable, folder_ / program);
  }
  ~ProgramFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;
  std::string path() const { return folder_.string(); }

 private:
  std::filesystem::path folder_;
};

// The suite with DISPLAY naming the test's own server, as a user's display.
suite_test::CommandResult run_suite_on(const test_support::XvfbServer& server,
                                       const std::vector<std::string>& arguments) {
  setenv("DISPLAY", server.name().c_str(), 1);
  auto result = suite_test::run_suite(arguments, Display::as_is);
  unsetenv("DISPLAY");
  return result;
}

TEST(SuiteWindowed, TheThreeProgramsRunOnTheDisplayWithTheirValuesCheckedAndJoinTheExports) {
  const test_support::XvfbServer server;
  const std::string json = test_support::unique_temp_path("suite-windowed", ".json");
  const std::string csv = test_support::unique_temp_path("suite-windowed", ".csv");
  const auto result = run_suite_on(
      server, {"--only", "Tarvik_1", "Tarvik_2", "Tarvik_3", "--repeat", "2", "--json", json, "--csv", csv});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_THAT(result.out, Not(HasSubstr("FAILED")));
  EXPECT_THAT(result.out, Not(HasSubstr("Skipped")));
  EXPECT_THAT(result.err, HasSubstr("run 6 of 6, Tarvik_"));
  std::string error;
  const auto results = suite::results_from_json(suite::read_text_file(json).value_or(""), error);
  ASSERT_TRUE(results.has_value()) << error;
  ASSERT_EQ(results->programs.size(), 3U);
  for (const auto& p : results->programs) {
    EXPECT_TRUE(p.ok) << p.program.name << ": " << p.failure;
    ASSERT_EQ(p.printed().size(), 2U) << p.program.name;
    EXPECT_THAT(p.printed()[0], testing::EndsWith(" s")) << p.program.name;
    EXPECT_GT(p.summary.median, 0) << p.program.name;
    EXPECT_EQ(p.program.work, 15'000'001) << p.program.name;  // each run is a first click
    EXPECT_THAT(p.resolution, testing::StartsWith("single 1/")) << p.program.name;
  }
  EXPECT_THAT(suite::read_text_file(csv).value_or(""), HasSubstr("Tarvik_2,loop,"));

  // A later run compared with that one: each windowed median gets its ratio.
  const auto again = run_suite_on(server, {"--only", "Tarvik_1", "--compare", json, "--markdown"});
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_THAT(again.out, testing::ContainsRegex("Tarvik_1.* [0-9]+\\.[0-9]{3}x "));
  std::remove(json.c_str());
  std::remove(csv.c_str());
}

TEST(SuiteWindowed, UnderAWindowManagerTheWindowsAreFoundInTheirFramesAndClicked) {
  if (!test_support::on_path("openbox"))
    GTEST_SKIP() << "openbox is not installed (scripts/setup.sh installs it)";
  const test_support::XvfbServer server;
  test_support::Child manager({"openbox"}, server.name());
  ASSERT_TRUE(test_support::wait_for_window_manager(server.display())) << manager.standard_error();
  const auto result = run_suite_on(server, {"--only", "Tarvik_1", "Tarvik_2", "Tarvik_3"});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_THAT(result.out, Not(HasSubstr("FAILED")));
}

TEST(SuiteWindowed, AWindowThatDrawsAWrongReportOrNothingOrTheRunTimeErrorFails) {
  struct Case {
    const char* program;
    const char* executable;
    const char* failure;
  };
  const Case cases[] = {
      {"Tarvik_1", BENCH_WRONG_K_FIXTURE,
       "Tarvik_1: line 5 (the K line): expected \"K=  90000000\", got \"K=  89999994\""},
      {"Tarvik_1", BENCH_SILENT_FIXTURE,
       "Tarvik_1: no report was drawn on the window after the click of Start; still running after 3 s"},
      {"Tarvik_3", "/bin/true", "Tarvik_3: exited before opening a window\n"},
      {"Tarvik_3", "/bin/false", "Tarvik_3: exited before opening a window; exited with status 1\n"},
      {"Tarvik_2", BENCH_OVERFLOW_DRIVER,
       "Tarvik_2: showed the run-time error \"Run-time error: Overflow\"; exited with status 1 "
       "(standard error: \"Tarvik_2: Run-time error: Overflow\")"},
  };
  const test_support::XvfbServer server;
  for (const Case& c : cases) {
    const ProgramFolder folder(c.program, c.executable);
    const auto result =
        run_suite_on(server, {"--programs", folder.path(), "--timeout", "3", "--only", c.program});
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr("FAILED"));
    EXPECT_THAT(result.out, HasSubstr(c.failure));
  }
}

// A window with a program's caption, made by this test's process as a
// second suite's program would make it on the same display.
class ForeignWindow {
 public:
  ForeignWindow(::Display* display, const std::string& caption) : display_(display) {
    const int screen = DefaultScreen(display);
    window_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 300, 400, 0,
                                  BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window_, caption.c_str());
    const long pid = getpid();
    XChangeProperty(display, window_, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(display, window_);
    XSync(display, False);
  }
  ~ForeignWindow() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }
  ForeignWindow(const ForeignWindow&) = delete;
  ForeignWindow& operator=(const ForeignWindow&) = delete;

 private:
  ::Display* display_;
  Window window_;
};

// Another process's window with the program's caption is never taken for
// the program's: one there before the start is left alone, and one that
// appears during the run (which may take the click or cover the program's
// window) stops the run, which names it and does not blame the program.
TEST(SuiteWindowed, AnotherProcesssWindowWithTheProgramsCaptionIsToldApartAndNamed) {
  const test_support::XvfbServer server;
  {
    const ForeignWindow before(server.display(), "Tarvik_1");
    const auto result = run_suite_on(server, {"--only", "Tarvik_1", "--no-store"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_THAT(result.out, Not(HasSubstr("FAILED")));
  }
  // A program that never draws its report keeps the run going until the
  // other window has come.
  const ProgramFolder folder("Tarvik_1", BENCH_SILENT_FIXTURE);
  test_support::Child suite_run({suite_test::command_path(), "--programs", folder.path(), "--only",
                                 "Tarvik_1", "--timeout", "120", "--no-store"},
                                server.name());
  test_support::wait_for_top_level(server.display(), "Tarvik_1");
  const ForeignWindow during(server.display(), "Tarvik_1");
  EXPECT_EQ(suite_run.wait_for_exit(), 1) << suite_run.standard_error();
  const std::string out = suite_run.standard_output();
  EXPECT_THAT(out,
              HasSubstr("  Tarvik_1: another program's window \"Tarvik_1\" (process " +
                        std::to_string(getpid()) + ") appeared on the display \"" + server.name() +
                        "\" during the run, so the run was stopped unmeasured; run one suite at a time on a "
                        "display\n"));
  EXPECT_THAT(out, Not(HasSubstr("run-time error")));
}

// Two suites at once on one display: the first runs a program that never
// draws its report, so its run is still going when the second suite's
// Tarvik_1 opens. The second passes beside the first one's window; the
// first names the second one's window instead of blaming its program.
TEST(SuiteWindowed, TwoSuitesOnOneDisplayEachTellTheirOwnProgramsWindow) {
  const test_support::XvfbServer server;
  const ProgramFolder folder("Tarvik_1", BENCH_SILENT_FIXTURE);
  test_support::Child first({suite_test::command_path(), "--programs", folder.path(), "--only", "Tarvik_1",
                             "--timeout", "120", "--no-store"},
                            server.name());
  test_support::wait_for_top_level(server.display(), "Tarvik_1");
  const auto second = run_suite_on(server, {"--only", "Tarvik_1", "--no-store"});
  EXPECT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_THAT(second.out, Not(HasSubstr("FAILED")));
  EXPECT_EQ(first.wait_for_exit(), 1) << first.standard_error();
  EXPECT_THAT(first.standard_output(),
              testing::ContainsRegex("  Tarvik_1: another program's window \"Tarvik_1\" \\(process [0-9]+\\) "
                                     "appeared on the display \"" +
                                     server.name() + "\" during the run"));
  EXPECT_THAT(first.standard_output(), Not(HasSubstr("run-time error")));
}

// --display names the display to run on, with DISPLAY unset; "none" skips
// the windowed programs even where a display is at hand.
TEST(SuiteWindowed, DisplayOptionChoosesWhereTheyRun) {
  const test_support::XvfbServer server;
  const ProgramFolder folder("Tarvik_1", BENCH_WRONG_K_FIXTURE);
  const std::vector<std::string> only{"--programs", folder.path(), "--timeout", "3", "--only", "Tarvik_1"};
  struct Case {
    std::string display;
    int status;
    std::string shown;
  };
  const Case cases[] = {
      {server.name(), 1, "Tarvik_1: line 5 (the K line)"},
      {"none", 4, "  Tarvik_1: --display none\n"},
      {":987654", 4, "  Tarvik_1: cannot open the X display \":987654\" that --display names\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = only;
    arguments.insert(arguments.end(), {"--display", c.display});
    const auto result = c.display == "none" ? run_suite_on(server, arguments)
                                            : suite_test::run_suite(arguments, Display::none);
    EXPECT_EQ(result.status, c.status) << c.display << "\n" << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr(c.shown)) << c.display;
  }
  // "private" wants Xvfb; without it on PATH, the programs are skipped and
  // the reason says that it was asked for.
  std::vector<std::string> arguments = only;
  arguments.insert(arguments.end(), {"--display", "private"});
  const auto result = suite_test::run_suite(arguments, Display::none);
  EXPECT_EQ(result.status, 4) << result.out << result.err;
  EXPECT_THAT(result.out, HasSubstr("  Tarvik_1: no display: --display private, and Xvfb is not on PATH"));
}

// Nothing measured is no success for a script that checks the status: 4.
TEST(SuiteWindowed, WithoutADisplayOrXvfbTheThreeAreSkippedAndTheSuiteExitsWith4) {
  const auto result = suite_test::run_suite({"--only", "Tarvik_1", "Tarvik_2", "Tarvik_3"}, Display::none);
  EXPECT_EQ(result.status, 4) << result.out << result.err;
  for (const char* name : {"Tarvik_1", "Tarvik_2", "Tarvik_3"}) {
    EXPECT_THAT(result.out, HasSubstr(std::string("  ") + name +
                                      ": no display: DISPLAY is not set and Xvfb is not on PATH"));
  }
  EXPECT_THAT(result.out, HasSubstr("Skipped (not a failure):"));
  EXPECT_THAT(result.out, Not(HasSubstr("FAILED")));

  const auto help = suite_test::run_suite({"--help"}, Display::none);
  EXPECT_THAT(help.out,
              HasSubstr("programs run on the display that DISPLAY names, or else on a private Xvfb"));
  EXPECT_THAT(help.out, HasSubstr("int32/int32, counting, top (windowed)"));
}

}  // namespace
