// Where the suite looks for its programs, on a scripted file system.
#include <gtest/gtest.h>

#include <set>     // the program files that exist
#include <string>  // paths

#include "suite/run/program_folder.h"

namespace {

// The order of choice is the asked folder, then the suite's own folder, then the relative one
// joined to it. An asked folder is returned even when it holds no program, as /x does here, and
// the own folder is also the answer when neither place has one.
TEST(ProgramFolder, AskedThenBesideTheSuiteThenTheInstalledFolder) {
  struct Case {
    const char* what;
    std::optional<std::string> asked;
    std::string own;
    // Paths are compared as exact strings, so a lookup must use the joined path with its dots
    // resolved: /opt/p/bin with ../libexec/cpu-bench-suite has to become
    // /opt/p/libexec/cpu-bench-suite, and an own folder of "." must leave no "./" in front.
    std::set<std::string> programs;  // the executable files there are
    std::string expected;
  };
  const std::string relative = "../libexec/cpu-bench-suite";
  const Case cases[] = {
      {"the build tree", std::nullopt, "/src/build/bin", {"/src/build/bin/MOLDRAK"}, "/src/build/bin"},
      {"an installation",
       std::nullopt,
       "/opt/p/bin",
       {"/opt/p/libexec/cpu-bench-suite/fib_console_stream"},
       "/opt/p/libexec/cpu-bench-suite"},
      {"beside the suite comes first",
       std::nullopt,
       "/opt/p/bin",
       {"/opt/p/bin/Tarvik_1", "/opt/p/libexec/cpu-bench-suite/Tarvik_1"},
       "/opt/p/bin"},
      {"--programs wins", std::string("/x"), "/opt/p/bin", {"/opt/p/bin/MOLDRAK"}, "/x"},
      {"no programs anywhere: the own folder names the missing ones",
       std::nullopt,
       "/opt/p/bin",
       {"/opt/p/bin/cpubench", "/opt/p/libexec/other/MOLDRAK"},
       "/opt/p/bin"},
      {"an unknown own folder",
       std::nullopt,
       ".",
       {"../libexec/cpu-bench-suite/MOLDRAK"},
       "../libexec/cpu-bench-suite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto is_program = [&](const std::string& path) { return c.programs.contains(path); };
    EXPECT_EQ(suite::find_programs_folder(c.asked, c.own, relative, is_program), c.expected);
  }
}

}  // namespace
