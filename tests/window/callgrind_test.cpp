// Each windowed program under callgrind, clicked twice through the keyboard:
// the first click calls the pass subroutine 15,000,001 times, the second
// 15,000,000 times. Callgrind writes one profile per click (dumped as the
// Start handler returns).
#include <gtest/gtest.h>

#include <X11/keysym.h>  // XK_Return

#include <cstdint>
#include <cstdlib>     // mkdtemp
#include <filesystem>  // the profiles' folder
#include <fstream>
#include <string>

#include "tests/support/process.h"  // program_path: this build's programs, or another build's
#include "x_test_support.h"

namespace {

struct Build {
  const char* name;
  int report_lines;
  bool counts;  // whether the pass subroutine's count is also C's
};

void PrintTo(const Build& build, std::ostream* out) { *out << build.name; }

// The calls of every routine whose name contains `routine`, summed over
// their call sites, in one profile.
std::int64_t calls_of(const std::string& profile, const std::string& routine) {
  std::ifstream in(profile);
  std::int64_t calls = 0;
  bool counting = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("cfn=", 0) == 0) {
      counting = line.find(routine) != std::string::npos;
    } else if (counting && line.rfind("calls=", 0) == 0) {
      calls += std::stoll(line.substr(6));
      counting = false;
    }
  }
  return calls;
}

class WindowedProgramUnderCallgrind : public ::testing::TestWithParam<Build> {};

TEST_P(WindowedProgramUnderCallgrind, TheFirstClickRuns15000001PassesAndTheSecond15000000) {
  const Build& build = GetParam();
  std::string folder = (std::filesystem::temp_directory_path() / "bench_callgrind_XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  test_support::XvfbServer server;
  Display* display = server.display();
  const test_support::TextReader reader(display);
  test_support::Child program(
      {"valgrind", "--tool=callgrind", "--compress-strings=no", "--dump-after=*Command1_Click*",
       "--callgrind-out-file=" + folder + "/profile.%p", test_support::program_path(build.name)},
      server.name());
  const Window form = test_support::wait_for_top_level(display, build.name);
  test_support::wait_for_focus(display, test_support::only_child(display, form));
  constexpr std::chrono::seconds slow{600};  // callgrind runs some fifty times slower
  for (int click = 1; click <= 2; ++click) {
    test_support::press_key(display, XK_Return);
    const int last = click * build.report_lines - 1;
    ASSERT_FALSE(reader.wait_for_text(form, last * reader.line_height(), slow).empty());
  }
  test_support::send_close(display, form);
  ASSERT_EQ(program.wait_for_exit(slow), 0) << program.standard_error();

  const std::string base = folder + "/profile." + std::to_string(program.pid());
  EXPECT_EQ(calls_of(base + ".1", "::pass_subroutine()"), 15'000'001);
  EXPECT_EQ(calls_of(base + ".2", "::pass_subroutine()"), 15'000'000);
  if (build.counts) {
    EXPECT_EQ(calls_of(base + ".1", "::count_subroutine()"), 15'000'001);
    EXPECT_EQ(calls_of(base + ".2", "::count_subroutine()"), 15'000'000);
  }
  std::filesystem::remove_all(folder);
}

// Tarvik_2's pass subroutine calls the counting subroutine on every pass;
// Tarvik_3's pass subroutine is the counting itself.
INSTANTIATE_TEST_SUITE_P(Builds, WindowedProgramUnderCallgrind,
                         ::testing::Values(Build{"Tarvik_1", 5, false}, Build{"Tarvik_2", 6, true},
                                           Build{"Tarvik_3", 6, false}),
                         [](const ::testing::TestParamInfo<Build>& build) {
                           return std::string(build.param.name);
                         });

}  // namespace
