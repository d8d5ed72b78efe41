// The suite command under faults and hostile input, as a user meets it: bad
// output paths, full disks, closed standard streams, signals, programs that
// leave children behind or print impossible times or floods of bytes,
// hostile results files, and displays that cannot be used.
#include <fcntl.h>        // the silent display's lock file
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>
#include <sys/socket.h>  // the silent display's socket
#include <sys/un.h>      // its address
#include <sys/wait.h>    // the suite's ending
#include <unistd.h>      // kill

#include <chrono>      // patience for a process to go
#include <csignal>     // the ending signals
#include <cstddef>     // offsetof: the length of an abstract socket address
#include <cstdlib>     // std::getenv of PATH
#include <cstring>     // strsignal
#include <filesystem>  // the fixture files
#include <fstream>     // reading and writing them
#include <functional>  // the changes of a results file
#include <optional>    // Xvfb, if installed
#include <sstream>     // reading a file whole
#include <thread>      // pauses between looks

#include <nlohmann/json.hpp>

#include "process/find_program.h"
#include "process/process.h"
#include "process/wait_status.h"
#include "suite_fixtures.h"
#include "tests/support/files.h"

namespace {

using test_support::read_file;
using test_support::write_file;

using suite_test::CommandResult;
using suite_test::Display;
using suite_test::FixtureFolder;
using testing::HasSubstr;
using testing::Not;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// The fixture folders hold no windowed programs, so the suite runs here with
// no display and no Xvfb unless a test gives it one.
CommandResult run_suite(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& changes = {}) {
  return suite_test::run_suite(arguments, Display::none, changes);
}

// The suite run by sh with `redirections` applied to it ("<&-").
CommandResult run_suite_redirected(const std::string& redirections,
                                   const std::vector<std::string>& arguments) {
  std::vector<std::string> args{"-c", "exec \"$0\" \"$@\" " + redirections, suite_test::command_path()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  return suite_test::run_command("/bin/sh", args, Display::none);
}

// The pids written one a line into a file.
std::vector<pid_t> pids_in(const std::filesystem::path& path) {
  std::vector<pid_t> pids;
  std::ifstream file(path);
  for (long pid = 0; file >> pid;) pids.push_back(static_cast<pid_t>(pid));
  return pids;
}

// Whether the process has gone (a zombie waiting for its parent counts).
bool gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto paren = line.rfind(')');
  return paren != std::string::npos && line.size() > paren + 2 && line[paren + 2] == 'Z';
}

// Waits up to `patience` for the process to go: a killed process needs a
// moment for the kernel to tear it down.
bool goes_within(pid_t pid, std::chrono::seconds patience) {
  const auto give_up = std::chrono::steady_clock::now() + patience;
  while (!gone(pid)) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Waits up to a minute for `path` to hold `lines` lines: the sign that a
// fixture has got that far.
bool file_gets_lines(const std::filesystem::path& path, std::size_t lines) {
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (pids_in(path).size() < lines) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A fib_console_stream fixture that notes each start in "<itself>.ran".
std::string noting_fib_stream() {
  return "echo $$ >>\"$0.ran\"\n" + suite_test::good_fixture("fib_console_stream");
}

// A results file of one good fib_console_stream run, as JSON to edit.
Json earlier_results(const FixtureFolder& fixtures) {
  const std::string path = fixtures.path() + "/earlier.json";
  const CommandResult made =
      run_suite({"--programs", fixtures.path(), "--only", "fib_console_stream", "--json", path});
  EXPECT_EQ(made.status, 0) << made.out << made.err;
  return Json::parse(read_file(path));
}

std::optional<std::string> real_xvfb() { return process::find_program("Xvfb"); }

// A display of the test's own that takes connections (the kernel queues
// them) and never answers: a Unix socket where X clients look for display
// N, the number also held with the lock file that X servers use.
class SilentDisplay {
 public:
  SilentDisplay() {
    std::filesystem::create_directories("/tmp/.X11-unix");
    for (int n = 300 + getpid() % 500; socket_ < 0 && n < 1000; ++n) {
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      const int lock_fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (lock_fd < 0) continue;
      const std::string pid = std::to_string(getpid()) + "\n";
      EXPECT_EQ(write(lock_fd, pid.data(), pid.size()), static_cast<ssize_t>(pid.size()));
      close(lock_fd);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
      path.copy(address.sun_path, sizeof address.sun_path - 1);
      // Clients on Linux try the same name in the abstract namespace first,
      // where a server that picks a free number looks too: the display
      // listens there as well.
      sockaddr_un abstract = address;
      abstract.sun_path[0] = '\0';
      path.copy(abstract.sun_path + 1, sizeof abstract.sun_path - 2);
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      const int abstract_fd = socket(AF_UNIX, SOCK_STREAM, 0);
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
      if (bind(abstract_fd, reinterpret_cast<const sockaddr*>(&abstract), length) == 0 &&
          listen(abstract_fd, 16) == 0 &&
          bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(fd, 16) == 0) {
        socket_ = fd;
        abstract_socket_ = abstract_fd;
        number_ = n;
      } else {
        close(fd);
        close(abstract_fd);
        unlink(lock.c_str());
      }
    }
  }
  ~SilentDisplay() {
    if (socket_ < 0) return;
    close(socket_);
    close(abstract_socket_);
    unlink(("/tmp/.X11-unix/X" + std::to_string(number_)).c_str());
    unlink(("/tmp/.X" + std::to_string(number_) + "-lock").c_str());
  }
  SilentDisplay(const SilentDisplay&) = delete;
  SilentDisplay& operator=(const SilentDisplay&) = delete;
  bool ready() const { return socket_ >= 0; }
  std::string name() const { return ":" + std::to_string(number_); }

 private:
  int socket_ = -1;
  int abstract_socket_ = -1;
  int number_ = -1;
};

// ---------------------------------------------------------------------------
// Output files and the table.

TEST(SuiteOutputs, AnUnwritableOutputIsRefusedWithTheSystemsReasonBeforeAnyProgramRuns) {
  struct Case {
    const char* option;
    std::string path;
    const char* reason;
  };
  const FixtureFolder fixtures;
  fixtures.replace("fib_console_stream", noting_fib_stream());
  const Case cases[] = {
      {"--json", "/nonexistent/dir/x.json", "/nonexistent/dir/x.json: No such file or directory"},
      {"--csv", "/proc/x.csv", "/proc/x.csv: No such file or directory"},
      {"--svg", "/dev/full", "/dev/full: not a regular file"},
      {"--json", fixtures.path(), ": Is a directory"},
      {"--csv", fixtures.path() + "/", ": Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.path);
    const CommandResult result =
        run_suite({"--programs", fixtures.path(), "--only", "fib_console_stream", c.option, c.path});
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    EXPECT_THAT(result.err, HasSubstr("cpubench: cannot write "));
    EXPECT_THAT(result.err, HasSubstr(c.reason));
    EXPECT_EQ(result.out, "");
    // The suite has ended: had it run the program, the note would be there.
    EXPECT_FALSE(std::filesystem::exists(fixtures.file("fib_console_stream.ran")));
  }
}

TEST(SuiteOutputs, AFileThatCannotBeWrittenWholeLeavesTheEarlierOneAsItWas) {
  const FixtureFolder fixtures;
  const std::string baseline = fixtures.path() + "/old.json";
  const std::string before = earlier_results(fixtures).dump(2);
  write_file(baseline, before);
  // A file size limit of 1 KiB stands for a full disk: the JSON is larger.
  // SIGXFSZ ignored makes the write fail with EFBIG rather than kill the suite.
  const CommandResult result = suite_test::run_command(
      "/bin/sh",
      {"-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"", suite_test::command_path(), "--programs",
       fixtures.path(), "--only", "fib_console_stream", "--json", baseline, "--no-store"},
      Display::none);
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_THAT(result.err, HasSubstr("cpubench: cannot write " + baseline + ": File too large"));
  EXPECT_EQ(read_file(baseline), before);
  // No half-written file is left beside it either.
  for (const auto& entry : std::filesystem::directory_iterator(fixtures.path())) {
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("suite-output")));
  }
}

TEST(SuiteOutputs, AFileReplacesTheEarlierOneWholeAndDashIsStandardOutput) {
  const FixtureFolder fixtures;
  const std::string path = fixtures.path() + "/results.json";
  write_file(path, "an earlier file, longer than nothing");
  const CommandResult to_file =
      run_suite({"--programs", fixtures.path(), "--only", "fib_console_stream", "--json", path});
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(Json::parse(read_file(path))["results"][0]["program"], "fib_console_stream");

  const CommandResult to_output =
      run_suite({"--programs", fixtures.path(), "--only", "fib_console_stream", "--csv", "-"});
  ASSERT_EQ(to_output.status, 0) << to_output.err;
  EXPECT_THAT(to_output.out, HasSubstr("program,workload,build,"));
  EXPECT_THAT(to_output.out, HasSubstr("\nfib_console_stream,fibonacci(40),"));
  EXPECT_FALSE(std::filesystem::exists("-"));
}

// The standard streams the suite is started with: closed ones are made
// valid (so a program is never handed a descriptor of the suite's), and the
// table that cannot be written is an error.
TEST(SuiteOutputs, ClosedOrFullStandardStreams) {
  struct Case {
    const char* redirections;
    int status;
    const char* error;
  };
  const Case cases[] = {
      {"<&-", 0, ""},
      {"2>&-", 0, ""},
      {"<&- 2>&-", 0, ""},
      {">&-", 1, "cpubench: cannot write the table: standard output is closed"},
      {">/dev/full", 1, "cpubench: cannot write the table: No space left on device"},
  };
  const FixtureFolder fixtures;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirections);
    // The text-screen programs first, where a descriptor taken for standard
    // input would be handed on.
    const CommandResult result = run_suite_redirected(
        c.redirections, {"--programs", fixtures.path(), "--timeout", "60", "--only", "MOLDRAK",
                         "loop_dos_single", "loop_dos_clock", "loop_console_plain"});
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    EXPECT_THAT(result.err, HasSubstr(c.error));
    EXPECT_THAT(result.out + result.err, Not(HasSubstr("still running")));
  }
}

// ---------------------------------------------------------------------------
// Exit statuses.

TEST(SuiteStatuses, BadUseFailureAndNothingMeasuredEachHaveTheirOwn) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string error;
  };
  const FixtureFolder fixtures;
  fixtures.replace("loop_console_plain", "exit 3\n");
  const std::string file = fixtures.file("fib_console_stream").string();
  const Case cases[] = {
      {{"--programs", "/nonexistent/programs"},
       2,
       "cpubench: --programs: /nonexistent/programs: No such file or directory"},
      {{"--programs", file}, 2, "cpubench: --programs: " + std::string(file) + ": Not a directory"},
      {{"--programs", fixtures.path(), "--only", "Tarvik_1", "Tarvik_2"}, 4, ""},
      {{"--programs", fixtures.path(), "--only", "Tarvik_1", "fib_console_stream"}, 0, ""},
      // A failure outweighs the skips; bad use outweighs both.
      {{"--programs", fixtures.path(), "--only", "Tarvik_1", "loop_console_plain"}, 1, ""},
      {{"--programs", fixtures.path(), "--only", "Tarvik_1", "loop_console_plain", "--json",
        "/nonexistent/x"},
       2,
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const CommandResult result = run_suite(c.arguments);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    EXPECT_THAT(result.err, HasSubstr(c.error));
  }
}

TEST(SuiteStatuses, HelpNamesEveryStatus) {
  const CommandResult result = run_suite({"--help"});
  ASSERT_EQ(result.status, 0);
  for (const char* status : {"\n  0    every program asked for ran and passed\n", "\n  1    a program failed",
                             "\n  2    bad use", "\n  3    --fail-if-slower", "\n  4    nothing measured"}) {
    EXPECT_THAT(result.out, HasSubstr(status));
  }
}

// ---------------------------------------------------------------------------
// Signals and the programs' ends.

TEST(SuiteSignals, EndTheRunningProgramsGroupAndThePrivateServerFirstThenTheSuiteBySameSignal) {
  struct Case {
    int signal;
    const char* program;
  };
  const Case cases[] = {
      {SIGTERM, "MOLDRAK"},  {SIGHUP, "MOLDRAK"},  {SIGINT, "MOLDRAK"},
      {SIGTERM, "Tarvik_1"}, {SIGHUP, "Tarvik_1"}, {SIGINT, "Tarvik_1"},
  };
  const std::optional<std::string> xvfb = real_xvfb();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " during " + c.program);
    const bool windowed = std::string(c.program) == "Tarvik_1";
    if (windowed && !xvfb) {
      ADD_FAILURE() << "Xvfb is not installed (scripts/setup.sh installs it)";
      continue;
    }
    const FixtureFolder fixtures;
    // The program and a child of its own note their pids and wait.
    fixtures.replace(c.program, std::string(windowed ? "" : "exec </dev/tty >/dev/tty\n") +
                                    "echo $$ >>\"$0.pids\"\nsleep 600 &\necho $! >>\"$0.pids\"\nwait\n");
    // The private server notes its pid and becomes the real one.
    fixtures.replace("Xvfb", "echo $$ >\"$0.pid\"\nexec " + xvfb.value_or("Xvfb") + " \"$@\"\n");
    const process::ExecImage image(
        suite_test::command_path(), {"--programs", fixtures.path(), "--only", c.program, "--timeout", "600"},
        process::environment_with({"DISPLAY", "PATH=" + fixtures.path() + ":" + std::getenv("PATH")}),
        process::ExecFailure::quiet);
    process::DetachedOptions options;
    options.out.path = fixtures.path() + "/suite.out";
    options.err.path = fixtures.path() + "/suite.err";
    const process::DetachedChild suite = process::start_detached(image, options);
    const std::filesystem::path pids = fixtures.file(std::string(c.program) + ".pids");
    const bool started = file_gets_lines(pids, 2);
    kill(suite.pid, c.signal);
    const std::optional<int> status = process::wait_until_ended(suite.pid, process::Clock::now() + 60s);
    if (!status) process::kill_and_reap(suite.pid);
    ASSERT_TRUE(started) << read_file(fixtures.path() + "/suite.err");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(process::decode_wait_status(*status), process::signalled(c.signal));
    std::vector<pid_t> started_here = pids_in(pids);
    if (windowed) {
      const std::vector<pid_t> server = pids_in(fixtures.file("Xvfb.pid"));
      EXPECT_EQ(server.size(), 1U);
      started_here.insert(started_here.end(), server.begin(), server.end());
    }
    for (const pid_t pid : started_here) {
      EXPECT_TRUE(goes_within(pid, 30s)) << "pid " << pid;
      if (!gone(pid)) kill(pid, SIGKILL);  // left by a suite that failed here
    }
  }
}

TEST(SuiteProgramEnds, AProgramsRunEndsAtItsExitAndWhatItLeftBehindIsKilled) {
  struct Case {
    const char* program;
    std::string body;
  };
  // Each leaves a child that holds its output (the pipe, or the terminal)
  // for five minutes, and notes the child's pid.
  const std::string leave_child = "sleep 300 &\necho $! >>\"$0.children\"\n";
  const Case cases[] = {
      {"fib_console_stream", leave_child + suite_test::good_fixture("fib_console_stream")},
      {"loop_console_plain", leave_child + suite_test::good_fixture("loop_console_plain")},
      {"MOLDRAK", "exec </dev/tty >/dev/tty\n" + leave_child + suite_test::good_fixture("MOLDRAK")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const FixtureFolder fixtures;
    fixtures.replace(c.program, c.body);
    // Were the run to wait for the child, it would fail at the limit.
    const CommandResult result =
        run_suite({"--programs", fixtures.path(), "--only", c.program, "--repeat", "2", "--timeout", "120"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const std::vector<pid_t> children = pids_in(fixtures.file(std::string(c.program) + ".children"));
    EXPECT_EQ(children.size(), 2U);
    for (const pid_t pid : children) {
      EXPECT_TRUE(goes_within(pid, 30s)) << "pid " << pid;
      if (!gone(pid)) kill(pid, SIGKILL);  // left by a suite that failed here
    }
  }
}

// ---------------------------------------------------------------------------
// What programs print.

TEST(SuitePrintedTimes, ATimeThatCannotBeTrueFails) {
  struct Case {
    std::string body;  // empty: the CPU burner
    std::vector<std::string> environment;
    const char* reason;
  };
  const Case cases[] = {
      // 204,668,309 calls in 1 ms (plus the clock's 1 ms step) is 0.01 ns a call.
      {"printf '102334155\\r\\n1\\r\\n'\n", {}, "the time 1 ms cannot be true: 204668309 calls in it"},
      {"printf '102334155\\r\\n0\\r\\n'\n", {}, "the time 0 ms cannot be true: 204668309 calls in it"},
      // 20 ms is 0.1 ns a call, which passes; 800 ms of CPU time does not fit.
      {"", {"CPU_BURNER_MS=800", "CPU_BURNER_PRINTS=20"}, "the time 20 ms cannot be true: the run used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const FixtureFolder fixtures;
    if (c.body.empty()) {
      std::filesystem::remove(fixtures.file("fib_console_stream"));
      std::filesystem::create_symlink(CPU_BURNER, fixtures.file("fib_console_stream"));
    } else {
      fixtures.replace("fib_console_stream", c.body);
    }
    const std::string json = fixtures.path() + "/results.json";
    const CommandResult result = run_suite(
        {"--programs", fixtures.path(), "--only", "fib_console_stream", "--json", json}, c.environment);
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr("fib_console_stream: " + std::string(c.reason)));
    EXPECT_FALSE(Json::parse(read_file(json))["results"][0]["ok"].get<bool>());
  }
}

TEST(SuiteOutsideText, AProgramsBytesAreShownPrintableAndBounded) {
  struct Case {
    std::string body;
    const char* shown;
  };
  const Case cases[] = {
      // 20 MB on one line.
      {"head -c 20000000 /dev/zero | tr '\\0' 7\nprintf '\\r\\n523\\r\\n'\n",
       "bytes more than the 1048576 that any report could need"},
      // A line that would set the terminal's title and clear its screen.
      {"printf '\\033]0;owned\\007\\033[2J\\r\\n523\\r\\n'\n", "\\x1B]0;owned\\x07\\x1B[2J"},
      // A long wrong line, cut short in the message.
      {"head -c 500000 /dev/zero | tr '\\0' 7\nprintf '\\r\\n523\\r\\n'\n", "77777... (499800 more bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const FixtureFolder fixtures;
    fixtures.replace("fib_console_stream", c.body);
    const std::string json = fixtures.path() + "/results.json";
    // The whole PATH, for head and tr.
    const CommandResult result = suite_test::run_suite(
        {"--programs", fixtures.path(), "--only", "fib_console_stream", "--json", json}, Display::as_is);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_THAT(result.out, HasSubstr(c.shown));
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
    EXPECT_LT(result.out.size(), 20000U);
    EXPECT_LT(read_file(json).size(), 20000U);
  }
}

// ---------------------------------------------------------------------------
// Results files: what scripts read, and what --compare refuses.

TEST(SuiteResultsFile, EveryRunsExitCodeIsListedAndAFailedProgramsFiguresAreNull) {
  struct Case {
    std::string body;
    Json exit_codes;
  };
  const Case cases[] = {
      {suite_test::good_fixture("fib_console_stream"), Json::array({0, 0})},
      {"printf '102334155\\r\\n523\\r\\n'\nexit 3\n", Json::array({3})},
      {"kill -SEGV $$\n", Json::array({139})},
      {"exec sleep 600\n", Json::array({nullptr})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exit_codes.dump());
    const FixtureFolder fixtures;
    fixtures.replace("fib_console_stream", c.body);
    const std::string json = fixtures.path() + "/results.json";
    run_suite({"--programs", fixtures.path(), "--only", "fib_console_stream", "--repeat", "2", "--timeout",
               "2", "--json", json});
    const Json entry = Json::parse(read_file(json))["results"][0];
    EXPECT_EQ(entry["exit_codes"], c.exit_codes);
    if (entry["ok"].get<bool>()) {
      EXPECT_EQ(entry["median_ms"], 523);
      continue;
    }
    for (const char* figure : {"mean", "median", "min", "max", "median_ms", "min_ms", "max_ms", "mad_ms",
                               "ns_per_unit", "cpu_median_ms"}) {
      EXPECT_TRUE(entry[figure].is_null()) << figure << ": " << entry[figure];
    }
  }
}

TEST(SuiteResultsFile, CompareRefusesANewerVersionADuplicateEntryAndAnImpossibleNumber) {
  struct Case {
    const char* change;
    std::function<void(Json&)> apply;
    const char* error;
  };
  const Case cases[] = {
      {"version 99", [](Json& j) { j["version"] = 99; },
       "results file of version 99, newer than this suite reads (versions 1 to 5)"},
      {"a second entry", [](Json& j) { j["results"].push_back(j["results"][0]); },
       "results[1]: a second entry for \"fib_console_stream\""},
      {"median 1e308", [](Json& j) { j["results"][0]["median_ms"] = 1e308; },
       "results[0]: \"median_ms\" holds a time beyond 1e10 ms"},
      {"a run of 1e308", [](Json& j) { j["results"][0]["times_ms"] = Json::array({1e308}); },
       "results[0]: \"times_ms\" holds a time beyond 1e10 ms"},
  };
  const FixtureFolder fixtures;
  const Json earlier = earlier_results(fixtures);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    Json changed = earlier;
    c.apply(changed);
    const std::string path = fixtures.path() + "/changed.json";
    write_file(path, changed.dump(2));
    const CommandResult result =
        run_suite({"--programs", fixtures.path(), "--only", "fib_console_stream", "--compare", path});
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    EXPECT_THAT(result.err, HasSubstr("cpubench: --compare: " + path + ": " + c.error));
  }
}

TEST(SuiteResultsFile, AComparedFilesTextsAreShownPrintableAndBounded) {
  const FixtureFolder fixtures;
  Json earlier = earlier_results(fixtures);
  earlier["context"]["cpu"] = "\x1b]0;owned\x07\x1b[2J\xc2\x9b" + std::string(10'000'000, 'x');
  earlier["context"]["commit"] = "caf\xc3\xa9";
  const std::string path = fixtures.path() + "/hostile.json";
  write_file(path, earlier.dump());
  for (const bool markdown : {false, true}) {
    SCOPED_TRACE(markdown ? "markdown" : "table");
    std::vector<std::string> arguments{"--programs",         fixtures.path(), "--only",
                                       "fib_console_stream", "--compare",     path};
    if (markdown) arguments.push_back("--markdown");
    const CommandResult result = run_suite(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("\\x1B]0;owned\\x07\\x1B[2J\\xC2\\x9Bxxx"));
    EXPECT_THAT(result.out, HasSubstr("more bytes)"));
    EXPECT_THAT(result.out, HasSubstr("commit caf\xc3\xa9,"));  // printable UTF-8 stays
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
    EXPECT_LT(result.out.size(), 20000U);
  }
}

// Markup in a compared file, in its name or in a program's output is shown
// as text in the Markdown, as the page and the chart show it: a renderer of
// the Markdown never runs or loads it.
TEST(SuiteResultsFile, MarkupFromOutsideIsShownAsTextInTheMarkdown) {
  const FixtureFolder fixtures;
  Json earlier = earlier_results(fixtures);
  earlier["context"]["cpu"] = "<script>alert(1)</script>";
  earlier["context"]["commit"] = "<img src=x onerror=alert(2)>";
  const std::string path = fixtures.path() + "/<b onclick=alert(3)>earlier.json";
  write_file(path, earlier.dump());
  // A failing program whose standard error holds markup too.
  fixtures.replace("fib_console_print", "echo '<iframe src=x>' >&2\nexit 3\n");
  const std::string markdown = fixtures.path() + "/out.md";
  const CommandResult result = run_suite({"--programs", fixtures.path(), "--only", "fib_console_stream",
                                          "fib_console_print", "--compare", path, "--markdown", markdown});
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  const std::string text = read_file(markdown);
  for (const char* shown : {"&lt;script&gt;alert(1)&lt;/script&gt;", "&lt;img src=x onerror=alert(2)&gt;",
                            "&lt;b onclick=alert(3)&gt;earlier.json", "&lt;iframe src=x&gt;"}) {
    EXPECT_THAT(text, HasSubstr(shown));
  }
  EXPECT_EQ(text.find('<'), std::string::npos) << text;
  EXPECT_THAT(text, HasSubstr("| `fib_console_stream` |"));
}

// ---------------------------------------------------------------------------
// Displays that cannot be used: each costs no more than --timeout, and says why.

TEST(SuiteDisplays, AServerThatHangsFailsOrCannotClickSkipsTheWindowedProgramsWithTheReason) {
  const std::optional<std::string> xvfb = real_xvfb();
  ASSERT_TRUE(xvfb.has_value()) << "Xvfb is not installed (scripts/setup.sh installs it)";
  struct Case {
    std::string server;  // the Xvfb script
    int status;
    const char* reason;
  };
  const Case cases[] = {
      {"exec sleep 600\n", 4,
       "Tarvik_1: no display: DISPLAY is not set and Xvfb did not accept connections within 2 s (--timeout)"},
      {"echo 'Fatal server error: no screens found' >&2\nexit 1\n", 4,
       "Tarvik_1: no display: DISPLAY is not set and could not start Xvfb; it said: \"Fatal server error: no "
       "screens found\""},
      {"exec " + *xvfb + " \"$@\" -extension XTEST\n", 4,
       "Tarvik_1: the private Xvfb has no XTEST extension, so Start cannot be clicked"},
      // The real program on a screen too small for its window.
      {"exec " + *xvfb + " -displayfd 1 -screen 0 320x200x24 -nolisten tcp\n", 1,
       "lies outside the 320 x 200 screen, so it cannot be clicked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const FixtureFolder fixtures;
    fixtures.replace("Xvfb", c.server);
    const std::string path = "PATH=" + fixtures.path() + ":" + std::getenv("PATH");
    const CommandResult result =
        suite_test::run_suite({"--only", "Tarvik_1", "--timeout", "2"}, Display::private_server, {path});
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr(c.reason));
    EXPECT_THAT(result.out, Not(HasSubstr("raise --timeout")));
  }
}

// A display that takes the connection and never answers it costs no more
// than --timeout, whether --display or DISPLAY names it.
TEST(SuiteDisplays, ADisplayThatNeverAnswersSkipsTheWindowedProgramsAtTheTimeLimit) {
  const SilentDisplay silent;
  ASSERT_TRUE(silent.ready());
  const std::string shown = "Tarvik_1: the X display \"" + silent.name() + "\" that ";
  const CommandResult named = suite_test::run_suite(
      {"--only", "Tarvik_1", "--timeout", "2", "--display", silent.name()}, Display::private_server);
  EXPECT_EQ(named.status, 4) << named.out << named.err;
  EXPECT_THAT(named.out, HasSubstr(shown + "--display names did not answer within 2 s (--timeout)"));
  const CommandResult from_environment = suite_test::run_suite({"--only", "Tarvik_1", "--timeout", "2"},
                                                               Display::as_is, {"DISPLAY=" + silent.name()});
  EXPECT_EQ(from_environment.status, 4) << from_environment.out << from_environment.err;
  EXPECT_THAT(from_environment.out, HasSubstr(shown + "DISPLAY names did not answer within 2 s (--timeout)"));
}

// A server that answers and then stops (here the private Xvfb, stopped by
// the program as it starts): the wait for its reply ends at --timeout, that
// run fails with the reason, the later windowed run is not started, and the
// stopped server is still ended.
TEST(SuiteDisplays, ADisplayThatStopsAnsweringFailsTheRunAtTheTimeLimitAndRunsNoMore) {
  const std::optional<std::string> xvfb = real_xvfb();
  ASSERT_TRUE(xvfb.has_value()) << "Xvfb is not installed (scripts/setup.sh installs it)";
  const FixtureFolder fixtures;
  const std::string server_pid = fixtures.file("Xvfb.pid").string();
  fixtures.replace("Xvfb", "echo $$ >" + server_pid + "\nexec " + *xvfb + " \"$@\"\n");
  const std::string stopping = "echo >\"$0.ran\"\nkill -STOP $(cat " + server_pid + ")\nexec sleep 600\n";
  fixtures.replace("Tarvik_1", stopping);
  fixtures.replace("Tarvik_2", stopping);
  const std::string path = "PATH=" + fixtures.path() + ":" + std::getenv("PATH");
  const CommandResult result = suite_test::run_suite({"--programs", fixtures.path(), "--only", "Tarvik_1",
                                                      "Tarvik_2", "--timeout", "2", "--display", "private"},
                                                     Display::private_server, {path});
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_THAT(result.out, testing::ContainsRegex("Tarvik_1: the X display \":[0-9]+\" stopped answering: no "
                                                 "reply within 2 s \\(--timeout\\)\n"));
  EXPECT_THAT(result.out, testing::ContainsRegex("Tarvik_2: could not start: the X display \":[0-9]+\" "
                                                 "stopped answering"));
  EXPECT_TRUE(std::filesystem::exists(fixtures.file("Tarvik_1.ran")));
  EXPECT_FALSE(std::filesystem::exists(fixtures.file("Tarvik_2.ran")));
  const std::vector<pid_t> server = pids_in(server_pid);
  ASSERT_EQ(server.size(), 1U);
  EXPECT_TRUE(goes_within(server[0], 10s));
}

}  // namespace
