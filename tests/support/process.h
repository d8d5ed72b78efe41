// Running a program as a test subject: its standard streams redirected to
// pipes, its own session with no controlling terminal, and a timeout.
#pragma once

#include <chrono>       // timeouts
#include <optional>     // "no input at all"
#include <string>       // captured bytes
#include <string_view>  // names and byte views
#include <vector>       // arguments and environment

#include "process/wait_status.h"  // how the program ended

namespace test_support {

// Where the program `name` is: program_directory() + "/" + name.
std::string program_path(std::string_view name);

// The programs' folder: BENCH_PROGRAM_DIR when it is set (the programs of
// another build, a cross build for instance), else this build's.
std::string program_directory();

// The command that runs `path` with `args`: a program of the programs' folder
// is run through the words of BENCH_PROGRAM_EMULATOR when that is set (e.g.
// "qemu-aarch64 -L /usr/aarch64-linux-gnu"), so that the redirected-stream
// tests can run programs built for another processor.
std::vector<std::string> emulated_command(const std::string& path, const std::vector<std::string>& args);

struct RunOptions {
  // After this long the child's process group is killed and the run marked
  // as timed out.
  std::chrono::milliseconds timeout{std::chrono::seconds{120}};
  // Added to the test's own environment: "NAME=value" adds or overrides
  // NAME; a plain "NAME" with no '=' removes it.
  std::vector<std::string> env{};
  // Standard input stays open after `input` is written, until the program
  // has ended, so that the program never sees the end of its input.
  bool keep_input_open = false;
};

struct RunResult {
  std::string out, err;    // every byte written to stdout and stderr
  process::Exit exit{};    // its exit status, or the signal that ended it
  bool timed_out = false;  // killed because the timeout passed
};

// Runs `path` (searched in PATH when it has no '/') with `args`. Standard
// input is a pipe fed with `input` and then closed, or /dev/null when
// `input` is std::nullopt. The child runs in a session of its own, so it has
// no controlling terminal and /dev/tty cannot be opened. The run ends when
// both outputs have closed and the program has exited; a descendant left
// holding the outputs open keeps it going until the timeout. A program that
// cannot be started exits with status 127 and says why on stderr.
RunResult run_program(const std::string& path, const std::vector<std::string>& args = {},
                      std::optional<std::string> input = std::string{}, RunOptions options = {});

// Sixteen bytes a line as offset, hex and printable ASCII, for failure
// messages that compare bytes.
std::string hex_dump(std::string_view bytes);

// The test's environment with `extra` applied as in RunOptions::env.
std::vector<std::string> merged_environment(const std::vector<std::string>& extra);

}  // namespace test_support
