/*
 * Decides whether one observed run counts. judge_process turns each bad ending into a failed
 * reading with a message; after a clean exit it has read_report judge the lines, taken from the
 * process output for line-console programs and from the observation for others. judge_run then
 * puts what the driver noted before or in place of the reason, but only for a failed run.
 */
#include "suite/run/checker.h"

#include <cstdio>   // std::snprintf for the time limit
#include <cstring>  // strsignal: the name of a signal
#include <string>   // messages

#include "suite/reports/visible_text.h"

namespace suite {

namespace {

// The first line of what a program wrote to standard error, for messages.
std::string first_error_line(const std::string& errors) {
  // Without a newline find() gives npos and substr() takes the whole text.
  const std::string line = errors.substr(0, errors.find('\n'));
  return line.empty() ? std::string() : " (standard error: \"" + visible_text(line.substr(0, 200)) + "\")";
}

Reading judge_process(const ProgramInfo& program, const Observation& observation,
                      std::chrono::milliseconds time_limit) {
  const ProcessResult& process = observation.process;
  const std::string errors = first_error_line(process.errors);
  switch (process.end) {
    case ProcessResult::End::failed_to_start:
      return failed("could not start: " + process.start_error);
    case ProcessResult::End::timed_out:
      return failed("still running after " + seconds_text(time_limit) +
                    "; stopped (raise --timeout if the machine is slow)");
    case ProcessResult::End::signalled:
      return failed("crashed: signal " + std::to_string(process.code) + " (" + strsignal(process.code) + ")" +
                    errors);
    case ProcessResult::End::exited:
      // Checked before the status, so a run that wrote too much fails for that whatever its
      // status.
      if (process.dropped > 0) {
        return failed("wrote " + std::to_string(process.dropped) + " bytes more than the " +
                      std::to_string(most_kept_output) + " that any report could need");
      }
      // Status 127 with no output is how a program that cannot be executed ends; one that wrote
      // something and then exits with 127 gets the plain status message below.
      if (process.code == 127 && process.output.empty()) {
        return failed("could not be executed (exit status 127)" + errors);
      }
      if (process.code != 0) {
        return failed("exited with status " + std::to_string(process.code) + errors);
      }
      break;
  }
  if (program.kind != ProgramKind::line_console) return read_report(program, observation.report_lines);
  std::string problem;
  const std::vector<std::string> lines = console_lines(process.output, problem);
  if (!problem.empty()) return failed(problem);
  return read_report(program, lines);
}

}  // namespace

std::string seconds_text(std::chrono::milliseconds limit) {
  char text[32];
  // %g drops trailing zeros and keeps six significant digits: 1234567 ms gives "1234.57 s", well
  // within the buffer.
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(limit.count()) / 1000);
  return text;
}

Reading judge_run(const ProgramInfo& program, const Observation& observation,
                  std::chrono::milliseconds time_limit) {
  Reading reading = judge_process(program, observation, time_limit);
  if (!reading.ok && !observation.trouble.empty()) {
    // After a clean exit the trouble is the whole story; the report that is
    // then missing says nothing more.
    const ProcessResult& process = observation.process;
    const bool clean_exit = process.end == ProcessResult::End::exited && process.code == 0;
    // A crash after a noted trouble reads as the trouble, "; " and "crashed: signal 11 ...".
    reading.failure = clean_exit || observation.outside_trouble
                          ? observation.trouble
                          : observation.trouble + "; " + reading.failure;
  }
  return reading;
}

}  // namespace suite
