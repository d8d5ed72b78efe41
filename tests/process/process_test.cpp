// Running subjects with redirected streams: input, output, status, timeout.
#include <gtest/gtest.h>
#include <sched.h>   // sched_getaffinity: the CPUs to pin to
#include <unistd.h>  // getpid, read

#include <csignal>       // SIGKILL, SIGTERM, kill
#include <cstdio>        // std::remove
#include <cstdlib>       // setenv
#include <fstream>       // the output files of a detached program
#include <sstream>       // their text
#include <string>        // large inputs
#include <system_error>  // an output file that cannot be made
#include <vector>        // the allowed CPUs

#include "process/find_program.h"
#include "process/process.h"
#include "process/wait_status.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using test_support::allowed_cpus;

using namespace std::chrono_literals;
using test_support::hex_dump;
using test_support::run_program;
using test_support::RunOptions;

// The shell gets to printf only after cat has seen the end of its input, so the run finishes only
// if the runner closes the child's input once everything is written. The "\r\n" has to come back
// byte for byte, and "oops" must not leak into the output text.
TEST(RunProgram, FeedsInputAndCapturesTheStreamsApart) {
  const auto r = run_program("/bin/sh", {"-c", "cat; printf oops >&2; exit 3"}, "line one\r\n");
  EXPECT_EQ(r.out, "line one\r\n");
  EXPECT_EQ(r.err, "oops");
  EXPECT_EQ(r.exit, process::exited(3));
  EXPECT_FALSE(r.timed_out);
}

TEST(RunProgram, NoInputMeansDevNull) {
  // The && chain turns a wrong standard input into empty output and a failing status. On
  // /dev/null, cat meets the end of file at once, so "done" is all that is printed. An absent
  // input (std::nullopt) is thus a different request from an empty string.
  const auto r = run_program(
      "/bin/sh", {"-c", "[ \"$(readlink /proc/self/fd/0)\" = /dev/null ] && cat && echo done"}, std::nullopt);
  EXPECT_EQ(r.out, "done\n");
  EXPECT_EQ(r.exit, process::exited(0));
}

TEST(RunProgram, MovesMegabytesBothWaysWithoutDeadlock) {
  // 1 << 20 is 1,048,576 bytes, well over the usual 64 KiB of a Linux pipe. tee copies it to both
  // streams, so a runner that wrote all the input before reading, or drained one stream before the
  // other, would block against a child that is itself blocked on a full pipe.
  const std::string input(1 << 20, 'x');
  const auto r = run_program("/bin/sh", {"-c", "tee /dev/stderr"}, input);
  EXPECT_EQ(r.out.size(), input.size());
  EXPECT_EQ(r.err.size(), input.size());
  EXPECT_EQ(r.exit, process::exited(0));
}

TEST(RunProgram, AChildThatStopsReadingDoesNotKillTheTest) {
  // head leaves after three bytes while most of the megabyte is still unwritten. The next write
  // meets a pipe with no reader, which raises SIGPIPE, and its default action would end the test
  // process itself.
  const auto r = run_program("/bin/sh", {"-c", "head -c 3"}, std::string(1 << 20, 'y'));
  EXPECT_EQ(r.out, "yyy");
  EXPECT_EQ(r.exit, process::exited(0));
}

TEST(RunProgram, TheChildGetsTheDefaultSigpipe) {
  // With SIGPIPE inherited as ignored, yes would complain of a broken pipe.
  const auto r = run_program("/bin/sh", {"-c", "yes | head -n 1"});
  EXPECT_EQ(r.out, "y\n");
  EXPECT_EQ(r.err, "");
}

TEST(RunProgram, KillsTheProcessGroupAtTheTimeout) {
  // The limit of 300ms is far below the 10 seconds of sleep, so only the timeout can end this run.
  // The shell may run sleep as its own child, and killing the shell alone would then leave sleep
  // holding the output pipes open.
  const auto r = run_program("/bin/sh", {"-c", "sleep 10"}, std::string{}, RunOptions{.timeout = 300ms});
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.exit, process::signalled(SIGKILL));
}

TEST(RunProgram, ReportsTheSignalThatEndedTheChild) {
  // $$ is the shell's own process id, so the shell itself dies of the signal. The flag timed_out
  // must stay false, as it is what tells such an end from a kill at the timeout.
  const auto r = run_program("/bin/sh", {"-c", "kill -TERM $$"});
  EXPECT_EQ(r.exit, process::signalled(SIGTERM));
  EXPECT_FALSE(r.timed_out);
}

TEST(RunProgram, AddsOverridesAndRemovesEnvironmentVariables) {
  // The variable has to exist in this process first, or its absence in the child would prove
  // nothing.
  setenv("BENCH_DOOMED", "1", 1);
  // An entry is split at its first '=', so "BENCH_NEW=a=b" gives the value "a=b", and an entry
  // with no '=' removes the variable. The form ${BENCH_DOOMED-unset}, without a colon, prints
  // "unset" only for a variable that does not exist; one merely set to empty would print nothing.
  const auto r =
      run_program("/bin/sh", {"-c", "printf '%s|%s|%s' \"$BENCH_NEW\" \"$HOME\" \"${BENCH_DOOMED-unset}\""},
                  std::string{}, RunOptions{.env = {"BENCH_NEW=a=b", "HOME=/nowhere", "BENCH_DOOMED"}});
  EXPECT_EQ(r.out, "a=b|/nowhere|unset");
}

TEST(RunProgram, TheChildHasNoControllingTerminal) {
  // Opening /dev/tty fails for a process with no controlling terminal. The parentheses matter: a
  // failed redirection on exec ends a non-interactive shell, and the subshell confines that so the
  // echo after || still runs.
  const auto r = run_program("/bin/sh", {"-c", "(exec 3</dev/tty) 2>/dev/null && echo tty || echo none"});
  EXPECT_EQ(r.out, "none\n");
}

TEST(RunProgram, AProgramThatCannotStartExitsWith127) {
  // A failed start is reported as a result, not as an exception: status 127, as shells use for a
  // command not found, with the program's path in the error text.
  const auto r = run_program("/nonexistent/program");
  EXPECT_EQ(r.exit, process::exited(127));
  EXPECT_NE(r.err.find("/nonexistent/program"), std::string::npos);
}

TEST(ProgramPath, IsInTheBinaryDirectory) {
  EXPECT_EQ(test_support::program_path("subject"), std::string{BENCH_BIN_DIR} + "/subject");
}

TEST(HexDump, ShowsOffsetHexAndPrintableBytes) {
  // A full row of 16 bytes takes 16 * 3 - 1 = 47 columns. Nine bytes take 26, so 21 blanks keep
  // the text column aligned; the single byte in the second row below takes 2 and needs 45.
  EXPECT_EQ(hex_dump("Hello\r\n\x8d\x80"),
            "00000000  48 65 6c 6c 6f 0d 0a 8d 80" + std::string(21, ' ') + "  |Hello....|\n");
  EXPECT_EQ(hex_dump(std::string(17, 'a')),
            "00000000  61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61  |aaaaaaaaaaaaaaaa|\n"
            "00000010  61" +
                std::string(45, ' ') + "  |a|\n");
  EXPECT_EQ(hex_dump(""), "");
}

}  // namespace

// The one decoding of wait statuses, and the one PATH search.
TEST(WaitStatus, ExitCodesAndSignalsInOneConvention) {
  const auto exit3 = test_support::run_program("/bin/sh", {"-c", "exit 3"}, std::nullopt);
  EXPECT_EQ(exit3.exit, process::exited(3));
  // Linux keeps the exit code in the second byte of a wait status and the ending signal in the low
  // seven bits. So 3 << 8 means an exit with 3, while the bare number SIGKILL below means death by
  // signal 9, which a shell reports as 128 + 9 = 137.
  const process::Exit exited = process::decode_wait_status(3 << 8);
  EXPECT_TRUE(exited.exited_with(3));
  EXPECT_EQ(exited.shell_status(), 3);
  EXPECT_EQ(process::describe(exited), "exited with status 3");
  const process::Exit killed = process::decode_wait_status(SIGKILL);
  EXPECT_EQ(killed.kind, process::Exit::Kind::signalled);
  EXPECT_EQ(killed.shell_status(), 128 + SIGKILL);
  // rfind with position 0 can match only at the start, so this checks a prefix and lets more text
  // follow.
  EXPECT_EQ(process::describe(killed).rfind("ended by signal 9", 0), 0u);
}

TEST(FindProgram, TakesTheFirstExecutableFileOnThePath) {
  // Neither the missing folder nor the empty entry stops the search, and /bin wins over /usr/bin
  // because it comes first.
  EXPECT_EQ(process::find_program("sh", "/nonexistent::/bin:/usr/bin"),
            std::optional<std::string>("/bin/sh"));
  // A folder of that name or a file without the execute bit is passed over.
  EXPECT_EQ(process::find_program("tmp", "/"), std::nullopt);
  EXPECT_EQ(process::find_program("passwd", "/etc:/usr/bin"), std::optional<std::string>("/usr/bin/passwd"));
  EXPECT_EQ(process::find_program("no-such-program-here", "/bin:/usr/bin"), std::nullopt);
}

// Programs started on their own: standard input /dev/null, no controlling
// terminal, each output into a file, onto a descriptor or to /dev/null.
namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string read_to_end(int fd) {
  std::string text;
  char buffer[256];
  // read gives 0 once every write end is closed, and a negative value on failure; both end the
  // loop and keep the text gathered so far.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

}  // namespace

TEST(StartDetached, PutsEachOutputWhereTheOptionsSay) {
  const std::string stem = ::testing::TempDir() + "detached_" + std::to_string(getpid());
  const std::string out_path = stem + ".out", err_path = stem + ".err";
  // Exits 0 only when its input is /dev/null and it has no terminal.
  const process::ExecImage image(
      "/bin/sh",
      {"-c",
       "printf out; printf err >&2; [ \"$(readlink /proc/self/fd/0)\" = /dev/null ] || exit 9; "
       "(exec 3</dev/tty) 2>/dev/null && exit 8; exit 0"},
      process::environment_with({}));
  enum class To { file, pipe, dev_null };
  struct Case {
    const char* name;
    To out, err;
  };
  const Case cases[] = {{"both into files", To::file, To::file},
                        {"output onto a pipe, errors into a file", To::pipe, To::file},
                        {"output into a file, errors onto a pipe", To::file, To::pipe},
                        {"both to /dev/null", To::dev_null, To::dev_null}};
  for (const Case& c : cases) {
    // The old text is longer than the new on purpose: without truncation the file would read
    // "outer and longer text". Where a case sends the stream elsewhere, the old text must survive.
    // Each temporary stream closes at the end of its statement, so the text is in the file before
    // the program starts.
    std::ofstream(out_path) << "older and longer text";  // truncated by the start
    std::ofstream(err_path) << "older and longer text";
    process::Pipe pipe = process::make_pipe();
    // For To::dev_null neither member is set, so untouched options stand for /dev/null.
    const auto place = [&](To to, const std::string& path, process::OutputTo& output) {
      if (to == To::file) output.path = path;
      if (to == To::pipe) output.fd = pipe.write_end.get();
    };
    process::DetachedOptions options;
    place(c.out, out_path, options.out);
    place(c.err, err_path, options.err);
    const process::DetachedChild child = process::start_detached(image, options);
    // The test's own write end must go before the read below; while it stays open the pipe never
    // reaches its end and read_to_end would block for ever.
    pipe.write_end.reset();
    const std::string piped = read_to_end(pipe.read_end.get());  // until the program has gone
    const std::optional<int> status = process::wait_until_ended(child.pid, child.started + 60s);
    ASSERT_TRUE(status.has_value()) << c.name;
    EXPECT_EQ(process::decode_wait_status(*status), process::exited(0)) << c.name;
    // Gives the text only if that stream went to the place asked about. No case sends both streams
    // to the pipe, so the joined expectation does not depend on which was written first.
    const auto expected = [](To to, const char* text, To where) {
      return to == where ? std::string(text) : "";
    };
    EXPECT_EQ(piped, expected(c.out, "out", To::pipe) + expected(c.err, "err", To::pipe)) << c.name;
    EXPECT_EQ(file_text(out_path), c.out == To::file ? "out" : "older and longer text") << c.name;
    EXPECT_EQ(file_text(err_path), c.err == To::file ? "err" : "older and longer text") << c.name;
  }
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());

  process::DetachedOptions unwritable;
  unwritable.out.path = "/nonexistent/folder/out";
  EXPECT_THROW(process::start_detached(image, unwritable), std::system_error);
}

TEST(WaitUntilEnded, GivesTheStatusOnceTheProgramHasEndedAndNothingWhileItRuns) {
  const auto now = [] { return process::Clock::now(); };
  const process::ExecImage exits_3("/bin/sh", {"-c", "exit 3"}, process::environment_with({}));
  const process::DetachedChild ends = process::start_detached(exits_3, {});
  const std::optional<int> ended = process::wait_until_ended(ends.pid, now() + 60s);
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(process::decode_wait_status(*ended), process::exited(3));

  // A program that never ends by itself: at a deadline already past it is
  // still running, and it is reaped once a signal has ended it.
  const process::ExecImage sleeps("sleep", {"infinity"}, process::environment_with({}));
  const process::DetachedChild runs = process::start_detached(sleeps, {});
  // Getting nothing here also means the program was not reaped, so its process id still belongs to
  // it and the kill below cannot hit another process.
  EXPECT_EQ(process::wait_until_ended(runs.pid, now()), std::nullopt);
  kill(runs.pid, SIGTERM);
  const std::optional<int> killed = process::wait_until_ended(runs.pid, now() + 60s);
  ASSERT_TRUE(killed.has_value());
  EXPECT_EQ(process::decode_wait_status(*killed), process::signalled(SIGTERM));
}

namespace {

TEST(ExecImage, APinnedProgramRunsOnItsOneCpuFromItsStart) {
  const std::vector<int> cpus = allowed_cpus();
  ASSERT_FALSE(cpus.empty());
  // The program reads its own affinity as its first act.
  const char* const shows =
      "while read k v; do [ \"$k\" = Cpus_allowed_list: ] && printf %s \"$v\"; done </proc/$$/status; exit 0";
  // The first and last allowed CPUs differ unless there is only one, so a pin that did nothing
  // would show up as a longer list or another number.
  for (const int cpu : {cpus.front(), cpus.back()}) {
    process::ExecImage image("/bin/sh", {"-c", shows}, process::environment_with({}));
    image.pin_to_cpu(cpu);
    const process::PipedRun run = process::run_piped(image, {});
    EXPECT_EQ(run.out, std::to_string(cpu));
    EXPECT_EQ(process::decode_wait_status(run.ending.wait_status), process::exited(0));
  }
  // A CPU it may not have: the child says so and ends as one that cannot start.
  process::ExecImage image("/bin/sh", {"-c", "exit 0"}, process::environment_with({}));
  // The highest index a cpu_set_t can hold, which few machines have. The check below skips the
  // expectations where it is allowed after all; it looks only at the last entry, so it relies on
  // the list being in ascending order.
  image.pin_to_cpu(CPU_SETSIZE - 1);
  const process::PipedRun refused = process::run_piped(image, {});
  if (cpus.back() != CPU_SETSIZE - 1) {
    EXPECT_EQ(process::decode_wait_status(refused.ending.wait_status), process::exited(127));
    EXPECT_EQ(refused.err, "cannot pin /bin/sh to its CPU\n");
  }
  // Unpinned, the child keeps the CPUs of its parent.
  std::ifstream status("/proc/self/status");
  std::string own;
  for (std::string line; std::getline(status, line);) {
    // 18 is the length of "Cpus_allowed_list:", so the search starts just behind the colon and
    // skips the tab: a line ending in "\t0-7" gives "0-7". The shell's read drops the same blanks,
    // which makes the two texts comparable.
    if (line.starts_with("Cpus_allowed_list:")) own = line.substr(line.find_first_not_of(" \t", 18));
  }
  const process::ExecImage unpinned("/bin/sh", {"-c", shows}, process::environment_with({}));
  EXPECT_EQ(process::run_piped(unpinned, {}).out, own);
}

}  // namespace
