#include "suite_fixtures.h"

#include <stdlib.h>  // mkdtemp, setenv

#include <fstream>  // writing scripts, reading output
#include <map>      // the fixtures by name

#include "process/find_program.h"  // the tools on PATH
#include "process/process.h"       // the harness that starts the command
#include "process/wait_status.h"   // the command's exit status

namespace suite_test {

namespace {

// Each line-console fixture drains its input as the real program does; each
// text-screen fixture writes to its terminal, asks the cursor position as the
// real ones do, and reads the typed line with echo off.
const std::map<std::string, std::string>& fixtures() {
  // \215\200\227\200\213\216 is the banner and \212\216\215\205\226 the end word,
  // both in code page 866.
  static const std::map<std::string, std::string> bodies{
      {"loop_console_plain",
       "printf '\\215\\200\\227\\200\\213\\216\\r\\n\\212\\216\\215\\205\\226 -    Time =  812 msec\\r\\n"
       "A= 134999999\\r\\nK= 90000000\\r\\n'\ncat >/dev/null\n"},
      {"loop_console_counted",
       "printf '\\215\\200\\227\\200\\213\\216\\r\\n\\212\\216\\215\\205\\226 -    Time =  905 msec\\r\\n"
       "A= 134999999\\r\\nK= 90000000\\r\\nC= 15000001\\r\\n'\ncat >/dev/null\n"},
      {"loop_console_whole_pass",
       "printf '\\215\\200\\227\\200\\213\\216\\r\\n\\212\\216\\215\\205\\226 -    Time =  1210 msec\\r\\n"
       "A= 134999999\\r\\nK= 90000000\\r\\nC= 15000001\\r\\n'\ncat >/dev/null\n"},
      {"fib_console_stream", "printf '102334155\\r\\n523\\r\\n'\n"},
      {"fib_console_print", "printf ' 102334155\\r\\n 611 ms\\r\\n'\n"},
      {"MOLDRAK",
       "exec </dev/tty >/dev/tty\nstty -echo\nprintf '\\033[6n'\n"
       "printf '\\215\\200\\227\\200\\213\\216\\r\\n\\212\\216\\215\\205\\226 -  12.55078\\r\\n? '\n"
       "read reply\nstty echo\n"},
      {"loop_dos_single",
       "exec </dev/tty >/dev/tty\nstty -echo\nprintf '\\033[6n'\n"
       "printf '\\215\\200\\227\\200\\213\\216\\r\\n\\212\\216\\215\\205\\226 -  12.57908\\r\\n? '\n"
       "read reply\nstty echo\n"},
      {"loop_dos_clock",
       "exec </dev/tty >/dev/tty\nstty -echo\nprintf '\\033[6n\\033[H\\033[2J'\n"
       "printf '\\215\\200\\227\\200\\213\\216    Time= 10 hour 15 minute 30.25 second\\r\\n'\n"
       "printf '\\212\\216\\215\\205\\226     Time= 10 hour 15 minute 42.80 second\\r\\n\\r\\n\\r\\n'\n"
       "printf 'T=  1.25500001907349E+0001 sec\\r\\n\\r\\na=  1.35000000000000E+0008   k= "
       "90000000\\r\\n\\r\\n'\n"
       "printf 'Press Enter'\nread reply\nprintf '\\r\\n'\nstty echo\n"},
  };
  return bodies;
}

// A folder with links to the tools that the fixture scripts call, found on
// the test's PATH, and nothing else; made once per test process.
const std::string& tools_folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "suite-tools-XXXXXX").string();
    const std::filesystem::path made = mkdtemp(pattern.data());
    for (const char* tool : {"sh", "cat", "sleep", "stty"}) {
      const std::optional<std::string> found = process::find_program(tool);
      std::error_code ignored;
      if (found) std::filesystem::create_symlink(*found, made / tool, ignored);
    }
    return made.string();
  }();
  return folder;
}

}  // namespace

std::string good_fixture(const std::string& name) { return fixtures().at(name); }

std::string fib_stream_printing(const std::vector<int>& times_ms) {
  std::string body =
      "n=$(cat \"$0.runs\" 2>/dev/null || echo 0)\nn=$((n + 1))\necho $n >\"$0.runs\"\ncase $n in\n";
  for (std::size_t i = 0; i < times_ms.size(); ++i) {
    body += "  " + std::to_string(i + 1) + ") t=" + std::to_string(times_ms[i]) + " ;;\n";
  }
  body += "  *) t=" + std::to_string(times_ms.empty() ? 0 : times_ms.back()) + " ;;\nesac\n";
  return body + "printf '102334155\\r\\n%s\\r\\n' \"$t\"\n";
}

FixtureFolder::FixtureFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "suite-fixtures-XXXXXX").string();
  folder_ = mkdtemp(pattern.data());
  for (const auto& [name, body] : fixtures()) replace(name, body);
}

FixtureFolder::~FixtureFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void FixtureFolder::replace(const std::string& name, const std::string& body) const {
  const auto path = folder_ / name;
  {
    std::ofstream script(path, std::ios::binary | std::ios::trunc);
    script << "#!/bin/sh\n" << body;
  }
  std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec);
}

const std::string& data_home() {
  // Made on first use, removed with everything in it when the test ends.
  struct Folder {
    std::string path;
    Folder() {
      std::string pattern = (std::filesystem::temp_directory_path() / "suite-data-XXXXXX").string();
      path = mkdtemp(pattern.data());
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

std::string data_home_environment() { return "XDG_DATA_HOME=" + data_home(); }

// The test process itself points there too, for the suite command run in
// process and every child that inherits the environment as it is.
const bool data_home_set = setenv("XDG_DATA_HOME", data_home().c_str(), 1) == 0;

std::vector<std::string> no_display_environment() { return {"DISPLAY", "PATH=" + tools_folder()}; }

CommandResult run_command(const std::string& executable, const std::vector<std::string>& arguments,
                          Display display, const std::vector<std::string>& more_changes) {
  std::vector<std::string> changes;
  if (display == Display::private_server) changes = {"DISPLAY"};
  if (display == Display::none) changes = no_display_environment();
  changes.push_back(data_home_environment());
  changes.insert(changes.end(), more_changes.begin(), more_changes.end());
  const process::ExecImage image(executable, arguments, process::environment_with(changes),
                                 process::ExecFailure::quiet);
  // The command runs in the test's session, as from the test's shell, with
  // no time limit of its own: the test's limit stops a command that hangs.
  process::PipedOptions options;
  options.own_session = false;
  options.limit = std::chrono::hours{24};
  const process::PipedRun run = process::run_piped(image, options);
  CommandResult result;
  result.status = process::decode_wait_status(run.ending.wait_status).shell_status();
  result.out = run.out;
  result.err = run.err;
  return result;
}

std::string command_path() { return std::string(BENCH_BIN_DIR) + "/" + BENCH_COMMAND_NAME; }

CommandResult run_suite(const std::vector<std::string>& arguments, Display display,
                        const std::vector<std::string>& changes) {
  return run_command(command_path(), arguments, display, changes);
}

CommandResult run_suite_without_display(const std::vector<std::string>& arguments) {
  return run_suite(arguments, Display::none);
}

}  // namespace suite_test
