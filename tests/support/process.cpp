#include "tests/support/process.h"

#include <sys/wait.h>  // the status macros

#include <cstdio>   // std::snprintf
#include <utility>  // std::move

#include "process/process.h"  // the harness that starts the program

namespace test_support {

std::string program_path(std::string_view name) {
  return std::string{BENCH_BIN_DIR} + "/" + std::string{name};
}

std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
  return process::environment_with(extra);
}

RunResult run_program(const std::string& path, const std::vector<std::string>& args,
                      std::optional<std::string> input, RunOptions options) {
  process::ignore_sigpipe();
  const process::ExecImage image(path, args, merged_environment(options.env));
  process::PipedOptions piped;
  piped.input = std::move(input);
  piped.keep_input_open = options.keep_input_open;
  piped.limit = options.timeout;
  const process::PipedRun run = process::run_piped(image, piped);
  RunResult result;
  result.out = run.out;
  result.err = run.err;
  result.timed_out = run.ending.timed_out;
  const int status = run.ending.wait_status;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
  return result;
}

std::string hex_dump(std::string_view bytes) {
  std::string dump;
  for (std::size_t line = 0; line < bytes.size(); line += 16) {
    char field[24];
    std::snprintf(field, sizeof field, "%08zx ", line);
    dump += field;
    std::string ascii;
    for (std::size_t i = line; i < line + 16; ++i) {
      if (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        std::snprintf(field, sizeof field, " %02x", byte);
        dump += field;
        ascii += (byte >= 0x20 && byte < 0x7f) ? static_cast<char>(byte) : '.';
      } else {
        dump += "   ";
      }
    }
    dump += "  |" + ascii + "|\n";
  }
  return dump;
}

}  // namespace test_support
