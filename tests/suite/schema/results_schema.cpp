/*
 * Runs Python as a child process and turns its exit status and output into an answer for the
 * tests. Both public functions go through one helper, and an empty result from either means that
 * nothing is wrong.
 */
#include "tests/suite/schema/results_schema.h"

#include <chrono>  // the checker's time limit

#include "process/process.h"      // running the checker
#include "process/wait_status.h"  // its exit status

namespace suite_test {

namespace {

struct Checked {
  int status = 0;
  std::string out;
};

// Joins standard output and standard error, output first, so a Python traceback reaches the caller
// as well.
Checked run_python(const std::vector<std::string>& arguments) {
  const process::ExecImage image(RESULTS_SCHEMA_PYTHON, arguments, process::environment_with({}),
                                 process::ExecFailure::quiet);
  process::PipedOptions options;
  options.own_session = false;
  options.limit = std::chrono::minutes{5};
  const process::PipedRun run = process::run_piped(image, options);
  return {process::decode_wait_status(run.ending.wait_status).shell_status(), run.out + run.err};
}

}  // namespace

std::optional<std::string> schema_checker_missing() {
  const Checked found = run_python({"-c", "import jsonschema"});
  // Tested before the general failure, since 127, the shell's status for a command not found, is
  // non-zero too.
  if (found.status == 127) return "python3 is not installed";
  if (found.status != 0) return "python3-jsonschema is not installed";
  return std::nullopt;
}

std::string schema_problems(const std::string& file) {
  const Checked checked = run_python({RESULTS_SCHEMA_CHECK, RESULTS_SCHEMA_FOLDER, file});
  if (checked.status == 0) return {};
  // A checker that fails without a word must still give some text, because an empty string would
  // read as a conforming file.
  return checked.out.empty() ? "the checker ended with status " + std::to_string(checked.status)
                             : checked.out;
}

}  // namespace suite_test
