// The description of a build's programs: the one this build writes beside
// its programs, and what the reader makes of a folder's description, of a
// damaged one and of none.
#include <gtest/gtest.h>

#include <filesystem>  // the folders read
#include <fstream>     // writing descriptions
#include <string>      // texts

#include "suite/catalog/build_info.h"
#include "tests/support/temp_path.h"

namespace {

namespace fs = std::filesystem;

// A new, empty folder of the test's own, removed at the end.
struct TempFolder {
  fs::path path;
  TempFolder() : path(test_support::unique_temp_path("build_description")) {
    fs::remove(path);
    fs::create_directory(path);
  }
  ~TempFolder() { fs::remove_all(path); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

void expect_description(const suite::BuildDescription& d, const suite::BuildDescription& expected) {
  EXPECT_EQ(d.compiler, expected.compiler);
  EXPECT_EQ(d.flags, expected.flags);
  EXPECT_EQ(d.build_type, expected.build_type);
  EXPECT_EQ(d.commit, expected.commit);
  EXPECT_EQ(d.hardened, expected.hardened);
}

TEST(BuildDescription, ThisBuildDescribesItsProgramsBesideThem) {
  // The programs and the suite of one build share compiler, flags, type and
  // commit; the normal build is not hardened.
  const suite::BuildDescription d = suite::read_build_description(BENCH_BIN_DIR);
  expect_description(
      d, {suite::build_compiler, suite::build_flags, suite::build_type, suite::build_commit, "no"});
  EXPECT_TRUE(fs::exists(fs::path(BENCH_BIN_DIR) / "loop_console_plain"));
}

TEST(BuildDescription, TheTextsFieldsAndWhatIsUnknown) {
  struct Case {
    const char* what;
    std::string text;
    suite::BuildDescription expected;
  };
  const Case cases[] = {
      {"every field",
       "compiler: Clang 14.0.6\nflags: -O3 -DNDEBUG\nbuild type: Release\nhardened: yes\ncommit: "
       "504f9da59619\n",
       {"Clang 14.0.6", "-O3 -DNDEBUG", "Release", "504f9da59619", "yes"}},
      {"no flags, and a line without its space",
       "flags: \ncommit:abc\n",
       {"unknown", "", "unknown", "abc", "unknown"}},
      {"carriage returns, no last newline, the first of a repeated key",
       "compiler: GNU 12.2.0\r\ncompiler: other\r\nbuild type: Debug",
       {"GNU 12.2.0", "unknown", "Debug", "unknown", "unknown"}},
      {"other keys, other lines, a colon in a value",
       "# built here\nlinker: ld\nnot a field\n\nflags: -Wl,-z,relro -DX=a:b\n",
       {"unknown", "-Wl,-z,relro -DX=a:b", "unknown", "unknown", "unknown"}},
      {"empty", "", {}},
      {"not text", std::string("\0\xff\x01 compiler", 12), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_description(suite::parse_build_description(c.text), c.expected);
  }
}

TEST(BuildDescription, AFolderWithoutOneIsUnknownNeverTheSuitesOwnBuild) {
  TempFolder folder;
  expect_description(suite::read_build_description(folder.path), {});
  expect_description(suite::read_build_description(folder.path / "missing"), {});
  // A folder in the description's place is none.
  fs::create_directory(folder.path / suite::build_description_file);
  expect_description(suite::read_build_description(folder.path), {});
}

TEST(BuildDescription, AFolderWithOneGivesIt) {
  TempFolder folder;
  std::ofstream(folder.path / suite::build_description_file)
      << "compiler: Clang 14.0.6\nflags: -O2\nbuild type: RelWithDebInfo\nhardened: no\ncommit: 1234abcd\n";
  expect_description(suite::read_build_description(folder.path),
                     {"Clang 14.0.6", "-O2", "RelWithDebInfo", "1234abcd", "no"});
}

}  // namespace
