// Fixture programs for the suite command: small shell scripts that print
// exactly what each real program prints (with fixed times), in a folder of
// their own that --programs points at; and a way to run the suite command.
#pragma once

#include <filesystem>  // the fixture folder
#include <string>      // scripts and output
#include <vector>      // arguments

namespace suite_test {

// A temporary folder holding a well-behaved fixture for each of the eight
// programs; replace() swaps one for a misbehaving script.
class FixtureFolder {
 public:
  FixtureFolder();
  ~FixtureFolder();
  FixtureFolder(const FixtureFolder&) = delete;
  FixtureFolder& operator=(const FixtureFolder&) = delete;

  // Writes `body` (shell commands) as the program `name`.
  void replace(const std::string& name, const std::string& body) const;
  std::string path() const { return folder_.string(); }
  std::filesystem::path file(const std::string& name) const { return folder_ / name; }

 private:
  std::filesystem::path folder_;
};

// The fixture body of a program that behaves as the real one does.
std::string good_fixture(const std::string& name);

// A fib_console_stream fixture that prints these times, one per run in turn
// (it counts its runs in a file beside itself), then the last one again.
std::string fib_stream_printing(const std::vector<int>& times_ms);

struct CommandResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// The environment of a command: the test's own; one without DISPLAY, so that
// the suite starts a private Xvfb server; or one with no display and no Xvfb
// to start (DISPLAY unset, and PATH a folder that holds only the tools the
// fixture scripts use).
enum class Display { as_is, private_server, none };

// A temporary folder of this test process that stands for the user's data
// folder, so that the suite's results store never lands in the real one;
// and the environment change that points the suite at it.
const std::string& data_home();
std::string data_home_environment();

// Runs an executable with these arguments, standard input from /dev/null,
// with data_home() as its XDG_DATA_HOME; `changes` are applied to its
// environment after those of `display`.
CommandResult run_command(const std::string& executable, const std::vector<std::string>& arguments,
                          Display display = Display::as_is, const std::vector<std::string>& changes = {});

// Display::none as environment changes for a child ("DISPLAY" removed, PATH
// set), for test helpers that take those.
std::vector<std::string> no_display_environment();

// The built command, build/bin/cpubench.
std::string command_path();

// Runs the built command.
CommandResult run_suite(const std::vector<std::string>& arguments, Display display = Display::as_is,
                        const std::vector<std::string>& changes = {});

// Runs the built command with no display (Display::none), as most tests of
// the command's own behaviour do.
CommandResult run_suite_without_display(const std::vector<std::string>& arguments);

}  // namespace suite_test
