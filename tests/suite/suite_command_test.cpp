// The suite command as a user meets it, on fixture programs.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <filesystem>  // the export files
#include <fstream>     // reading them

#include "suite/results_json.h"
#include "suite_fixtures.h"

namespace {

using suite_test::FixtureFolder;
using suite_test::run_suite;
using testing::HasSubstr;
using testing::Not;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(SuiteCommand, AllEightWellBehavedProgramsPassAndShowTheirTimes) {
  const FixtureFolder fixtures;
  const auto result = run_suite({"--programs", fixtures.path()});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_THAT(result.out, Not(HasSubstr("FAILED")));
  // The time as printed and in milliseconds, per program.
  for (const char* expected : {"812 msec", "905 msec", "1210 msec", "523", "611 ms", "12.55078 s", "12550.8",
                               "12.57908 s", "12579.1", "1.25500001907349E+0001 sec", "12550.0"}) {
    EXPECT_THAT(result.out, HasSubstr(expected));
  }
  EXPECT_THAT(result.out, HasSubstr("Windowed programs"));
  EXPECT_THAT(result.out, HasSubstr("Tarvik_3"));
  EXPECT_THAT(result.err, HasSubstr("[8/8] loop_dos_clock"));
}

}  // namespace
