// The three windowed programs on an Xvfb server: where their windows open,
// what a click and the Enter key print, and how the close box ends them.
#include <gtest/gtest.h>

#include <X11/keysym.h>  // XK_Return

#include <ostream>  // PrintTo
#include <regex>
#include <string>
#include <vector>

#include "x_test_support.h"

namespace {

using window::PixelRect;

struct Build {
  const char* name;
  PixelRect client;  // on the screen
  PixelRect button;  // in the client area
  bool counts;       // prints C
};

void PrintTo(const Build& build, std::ostream* out) { *out << build.name; }

std::string program_path(const Build& build) { return std::string(BENCH_BIN_DIR "/") + build.name; }

class WindowedProgram : public ::testing::TestWithParam<Build> {};

TEST_P(WindowedProgram, OpensAtItsStoredPlaceWithStartAndTheCloseBoxEndsItWithStatus0) {
  const Build& build = GetParam();
  test_support::XvfbServer server;
  Display* display = server.display();
  test_support::Child program({program_path(build)}, server.name());
  const Window form = test_support::wait_for_top_level(display, build.name);
  EXPECT_EQ(test_support::screen_rect(display, form), build.client);
  const Window start = test_support::only_child(display, form);
  ASSERT_NE(start, None);
  EXPECT_EQ(test_support::rect_in_parent(display, start), build.button);
  test_support::wait_for_focus(display, start);  // Start has the focus from the start

  test_support::send_close(display, form);
  EXPECT_EQ(program.wait_for_exit(), 0)
      << "still running " << test_support::patience.count() << " s after the close box";
  EXPECT_EQ(program.standard_output(), "");
  EXPECT_EQ(program.standard_error(), "");
}

// Checks one report read back from the window.
void expect_report(const std::vector<std::string>& lines, bool counts, const char* c_line) {
  const std::string number = R"(([ -](\d+(\.\d+)?|\.\d+)))";
  std::smatch start, finish, time;
  ASSERT_EQ(lines.size(), counts ? 6U : 5U);
  ASSERT_TRUE(std::regex_match(lines[0], start, std::regex("start  = " + number))) << lines[0];
  ASSERT_TRUE(std::regex_match(lines[1], finish, std::regex("finish = " + number))) << lines[1];
  ASSERT_TRUE(std::regex_match(lines[2], time, std::regex("Time = " + number))) << lines[2];
  // The time is the difference of the two readings (to the digits shown).
  const double difference = std::stod(finish[1]) - std::stod(start[1]);
  // Each reading is shown to within half its last digit (0.005 s at most),
  // the time to within a millionth: 0.01 plus that is the widest gap.
  EXPECT_NEAR(std::stod(time[1]), difference, 0.0101) << lines[0] << " / " << lines[1];
  EXPECT_EQ(lines[3], "A=  134999999");
  EXPECT_EQ(lines[4], "K=  90000000");
  if (counts) {
    EXPECT_EQ(lines[5], c_line);
  }
}

TEST_P(WindowedProgram, EnterAndAClickOnStartEachPrintAReportBelowTheLast) {
  const Build& build = GetParam();
  test_support::XvfbServer server;
  Display* display = server.display();
  const test_support::TextReader reader(display);
  test_support::Child program({program_path(build)}, server.name());
  const Window form = test_support::wait_for_top_level(display, build.name);
  const Window start = test_support::only_child(display, form);
  const int lines = build.counts ? 6 : 5;
  EXPECT_EQ(reader.read_line(form, 0), "");  // nothing is printed before a click

  test_support::wait_for_focus(display, start);
  test_support::press_key(display, XK_Return);
  expect_report(reader.wait_for_lines(form, 0, lines - 1), build.counts, "C=  15000001");

  test_support::click_at(display, build.client.x + build.button.x + build.button.width / 2,
                         build.client.y + build.button.y + build.button.height / 2);
  expect_report(reader.wait_for_lines(form, lines, 2 * lines - 1), build.counts, "C=  30000001");
  EXPECT_EQ(reader.read_line(form, 2 * lines), "");

  test_support::send_close(display, form);
  EXPECT_EQ(program.wait_for_exit(), 0);
}

// Client areas 150 pixels wide at (4, 23), (164, 23) and (337, 23), 330, 327
// and 328 pixels high; Start 137 x 25 near the bottom of each.
INSTANTIATE_TEST_SUITE_P(Builds, WindowedProgram,
                         ::testing::Values(Build{"Tarvik_1", {4, 23, 150, 330}, {8, 304, 137, 25}, false},
                                           Build{"Tarvik_2", {164, 23, 150, 327}, {8, 296, 137, 25}, true},
                                           Build{"Tarvik_3", {337, 23, 150, 328}, {8, 296, 137, 25}, true}),
                         [](const ::testing::TestParamInfo<Build>& build) {
                           return std::string(build.param.name);
                         });

// The 144th click of Tarvik_2, played by a driver that runs the program's
// course on a form whose C stands where 143 clicks leave it.
TEST(WindowedProgramError, TheCountersOverflowIsReportedInAMessageWindowAndEndsWithStatus1) {
  test_support::XvfbServer server;
  Display* display = server.display();
  const test_support::TextReader reader(display);
  test_support::Child program({BENCH_OVERFLOW_DRIVER}, server.name());
  const Window form = test_support::wait_for_top_level(display, "Tarvik_2");
  const Window start = test_support::only_child(display, form);
  test_support::wait_for_focus(display, start);
  test_support::press_key(display, XK_Return);

  const Window message = test_support::wait_for_top_level(display, "Tarvik_2", form);
  // The message stands 12 pixels (two cells) in from the top and left edges.
  EXPECT_EQ(reader.wait_for_text(message, 12), "  Run-time error: Overflow");
  EXPECT_EQ(reader.read_line(form, 0), "");  // no report for that click
  test_support::wait_for_focus(display, test_support::only_child(display, message));
  test_support::press_key(display, XK_Return);  // OK
  EXPECT_EQ(program.wait_for_exit(), 1);
  EXPECT_EQ(program.standard_error(), "Tarvik_2: Run-time error: Overflow\n");
}

// The same click, and then the form's own close box while the message is
// shown: that close too ends the program with the error's status.
TEST(WindowedProgramError, TheFormsCloseBoxDuringTheMessageEndsTheProgramWithTheErrorsStatus) {
  test_support::XvfbServer server;
  Display* display = server.display();
  const test_support::TextReader reader(display);
  test_support::Child program({BENCH_OVERFLOW_DRIVER}, server.name());
  const Window form = test_support::wait_for_top_level(display, "Tarvik_2");
  test_support::wait_for_focus(display, test_support::only_child(display, form));
  test_support::press_key(display, XK_Return);
  const Window message = test_support::wait_for_top_level(display, "Tarvik_2", form);
  EXPECT_EQ(reader.wait_for_text(message, 12), "  Run-time error: Overflow");

  test_support::send_close(display, form);
  EXPECT_EQ(program.wait_for_exit(), 1);
  EXPECT_EQ(program.standard_error(), "Tarvik_2: Run-time error: Overflow\n");
}

// Under a window manager that puts a frame with a title bar around each
// window, the client areas still stand at their stored places.
TEST(WindowedProgramUnderAWindowManager, EachClientAreaStandsAtItsStoredPlace) {
  if (!test_support::on_path("openbox"))
    GTEST_SKIP() << "openbox is not installed (scripts/setup.sh installs it)";
  test_support::XvfbServer server;
  Display* display = server.display();
  test_support::Child manager({"openbox"}, server.name());
  ASSERT_TRUE(test_support::wait_for_window_manager(display)) << manager.standard_error();
  const Build builds[] = {{"Tarvik_1", {4, 23, 150, 330}, {}, false},
                          {"Tarvik_2", {164, 23, 150, 327}, {}, true},
                          {"Tarvik_3", {337, 23, 150, 328}, {}, true}};
  for (const Build& build : builds) {
    test_support::Child program({program_path(build)}, server.name());
    const Window form = test_support::wait_for_top_level(display, build.name);
    test_support::wait_for_focus(display, test_support::only_child(display, form));
    EXPECT_NE(test_support::parent_of(display, form), DefaultRootWindow(display))
        << build.name << ": the window manager did not put a frame around it";
    EXPECT_EQ(test_support::screen_rect(display, form), build.client) << build.name;
    test_support::send_close(display, form);
    EXPECT_EQ(program.wait_for_exit(), 0) << build.name;
  }
}

}  // namespace
