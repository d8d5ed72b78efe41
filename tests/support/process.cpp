/*
 * Starts programs for the tests and gathers what they wrote and how they ended. run_program gets
 * its command line from emulated_command, splits it into the file to execute and its arguments,
 * and hands both with the changed environment to the process harness, whose raw wait status it
 * decodes into a RunResult. program_path and emulated_command both ask program_directory, so a
 * path made by the first is recognised by the second.
 */
#include "tests/support/process.h"

#include <cstdio>   // std::snprintf
#include <cstdlib>  // std::getenv: where the programs are, and how to run them
#include <sstream>  // the emulator's words
#include <utility>  // std::move

#include "process/process.h"      // the harness that starts the program
#include "process/wait_status.h"  // the one decoding of a wait status

namespace test_support {

std::string program_directory() {
  const char* other = std::getenv("BENCH_PROGRAM_DIR");
  // An empty variable counts as unset; taken as it is, it would turn every program's path into
  // "/name".
  return other != nullptr && *other != '\0' ? std::string{other} : std::string{BENCH_BIN_DIR};
}

std::string program_path(std::string_view name) { return program_directory() + "/" + std::string{name}; }

std::vector<std::string> emulated_command(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> command;
  const char* emulator = std::getenv("BENCH_PROGRAM_EMULATOR");
  // The added slash keeps out folders that merely begin alike: with programs in /b/bin, /b/bin2/x
  // runs without the emulator.
  if (emulator != nullptr && path.rfind(program_directory() + "/", 0) == 0) {
    std::istringstream words(emulator);
    for (std::string word; words >> word;) command.push_back(word);
  }
  command.push_back(path);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
  return process::environment_with(extra);
}

RunResult run_program(const std::string& path, const std::vector<std::string>& args,
                      std::optional<std::string> input, RunOptions options) {
  process::ignore_sigpipe();
  std::vector<std::string> command = emulated_command(path, args);
  // Under an emulator the file to execute is the emulator's first word, and the program's own path
  // is one of the arguments.
  const std::string file = command.front();
  command.erase(command.begin());
  const process::ExecImage image(file, command, merged_environment(options.env));
  process::PipedOptions piped;
  piped.input = std::move(input);
  piped.keep_input_open = options.keep_input_open;
  piped.limit = options.timeout;
  const process::PipedRun run = process::run_piped(image, piped);
  RunResult result;
  result.out = run.out;
  result.err = run.err;
  result.timed_out = run.ending.timed_out;
  result.exit = process::decode_wait_status(run.ending.wait_status);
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
        // Through a signed char, 0xff would be widened to a negative int and printed as ffffffff.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        std::snprintf(field, sizeof field, " %02x", byte);
        dump += field;
        ascii += (byte >= 0x20 && byte < 0x7f) ? static_cast<char>(byte) : '.';
      } else {
        // Three blanks stand for each absent byte, so the text column lines up: 18 bytes give a
        // second line with two bytes and fourteen gaps.
        dump += "   ";
      }
    }
    dump += "  |" + ascii + "|\n";
  }
  return dump;
}

}  // namespace test_support
