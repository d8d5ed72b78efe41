/*
 * Runs one program as often as asked and turns each run into a pass or a failure with its
 * measurements. run_program calls run_once for each run; that starts the program in the way its
 * kind needs and, for console and text-screen programs, hands the ended process to judge_run.
 * There the way the process ended is judged before its report is read. The first failed run stops
 * the loop and empties the measurements, so a result holds figures for all its timed runs or for
 * none.
 */
#include "suite/runner.h"

#include <cstdio>   // std::snprintf for the time limit
#include <cstring>  // strsignal: the name of a signal

#include "clocks/clocks.h"  // seconds since midnight, the windowed programs' clock
#include "suite/screen.h"
#include "suite/window_runs.h"

namespace suite {

namespace {

// The first line of what a program wrote to standard error, for messages.
std::string first_error_line(const std::string& errors) {
  // Without a newline the whole text is taken, and a text that begins with one counts as no
  // message. The cut at 200 bytes comes before the escaping, so the message can be longer: a
  // control byte takes four characters.
  const std::string line = errors.substr(0, errors.find('\n'));
  return line.empty() ? std::string() : " (standard error: \"" + visible_text(line.substr(0, 200)) + "\")";
}

// "120 s", "0.5 s"
std::string seconds_text(std::chrono::milliseconds limit) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(limit.count()) / 1000);
  return text;
}

// Forwards the terminal's output to the screen model.
class PeerAdapter : public TerminalPeer {
 public:
  explicit PeerAdapter(ScreenPeer& peer) : peer_(peer) {}
  std::string on_output(std::string_view bytes) override { return peer_.on_output(bytes); }

 private:
  // Not owned: the ScreenPeer must outlive the adapter, so run_once declares the screen first.
  ScreenPeer& peer_;
};

Reading run_once(const ProgramInfo& program, const RunSettings& settings, double& seconds_at_start) {
  const std::string path = settings.programs_folder + "/" + program.name;
  if (!is_executable_file(path)) {
    return Reading{false, "not found: " + path + " (build it, or point --programs at its folder)", {}, 0};
  }
  // Set just before the start, for run_program to pass to clock_resolution; a missing file leaves
  // the caller's value as it was.
  seconds_at_start = clocks::seconds_since_midnight();
  if (program.kind == ProgramKind::windowed) {
    if (settings.display == nullptr) return Reading{false, "no display to run it on", {}, 0};
    return run_windowed(program, path, settings.time_limit, *settings.display);
  }
  if (program.kind == ProgramKind::text_screen) {
    // Each run gets a new screen, so the prompt is answered again and no text of an earlier run is
    // judged. The model and the terminal must have the same size, or lines would wrap and scroll
    // differently.
    ScreenPeer screen(screen_rows, screen_cols, program.prompt);
    PeerAdapter peer(screen);
    const ProcessResult process = run_in_terminal(path, settings.time_limit, peer, screen_rows, screen_cols);
    return judge_run(program, process, screen.screen().lines(), settings.time_limit);
  }
  const ProcessResult process = run_piped(path, settings.time_limit);
  return judge_run(program, process, {}, settings.time_limit);
}

}  // namespace

namespace {

Reading judge_process(const ProgramInfo& program, const ProcessResult& process,
                      const std::vector<std::string>& screen_lines, std::chrono::milliseconds time_limit) {
  const std::string errors = first_error_line(process.errors);
  switch (process.end) {
    case ProcessResult::End::failed_to_start: return Reading{false, "could not start: " + process.start_error, {}, 0};
    case ProcessResult::End::timed_out:
      return Reading{false,
                     "still running after " + seconds_text(time_limit) +
                         "; stopped (raise --timeout if the machine is slow)",
                     {},
                     0};
    case ProcessResult::End::signalled:
      return Reading{false,
                     "crashed: signal " + std::to_string(process.code) + " (" + strsignal(process.code) + ")" + errors,
                     {},
                     0};
    case ProcessResult::End::exited:
      // Shells use status 127 for a command they could not run. Empty output tells that case from
      // a program that printed something and then ended with 127, so the test must stand before
      // the general non-zero one.
      if (process.code == 127 && process.output.empty()) {
        return Reading{false, "could not be executed (exit status 127)" + errors, {}, 0};
      }
      if (process.code != 0) {
        return Reading{false, "exited with status " + std::to_string(process.code) + errors, {}, 0};
      }
      break;
  }
  if (program.kind != ProgramKind::line_console) return read_report(program, screen_lines);
  std::string problem;
  const std::vector<std::string> lines = console_lines(process.output, problem);
  if (!problem.empty()) return Reading{false, problem, {}, 0};
  return read_report(program, lines);
}

}  // namespace

Reading judge_run(const ProgramInfo& program, const ProcessResult& process,
                  const std::vector<std::string>& screen_lines, std::chrono::milliseconds time_limit) {
  Reading reading = judge_process(program, process, screen_lines, time_limit);
  reading.usage = process.usage;
  return reading;
}

ProgramResult run_program(const ProgramInfo& program, const RunSettings& settings,
                          const ProgressReport& progress, int place, int places) {
  ProgramResult result;
  result.program = program.name;
  result.workload = program.workload;
  result.build = program.build;
  result.work = program.work;
  result.work_unit = program.work_unit;
  double seconds_at_start = 0;
  result.ok = true;
  for (int run = 1; run <= settings.warmup; ++run) {
    if (progress) progress(program, -run, -settings.warmup, place, places);
    const Reading reading = run_once(program, settings, seconds_at_start);
    if (!reading.ok) {
      result.ok = false;
      result.failure = "warm-up run " + std::to_string(run) + ": " + reading.failure;
      break;
    }
  }
  // A failed warm-up has cleared result.ok, so no timed run starts. With `repeat` at 0 nothing is
  // added and the summary is all zero.
  for (int run = 1; result.ok && run <= settings.repeat; ++run) {
    if (progress) progress(program, run, settings.repeat, place, places);
    const Reading reading = run_once(program, settings, seconds_at_start);
    if (!reading.ok) {
      result.ok = false;
      result.failure = settings.repeat > 1 ? "run " + std::to_string(run) + ": " + reading.failure : reading.failure;
      break;
    }
    // The vectors grow together: index i in each belongs to timed run i + 1. Seconds become
    // milliseconds here, so 0.25 s is stored as 250.
    result.printed.push_back(reading.printed_time);
    result.times_ms.push_back(reading.milliseconds);
    result.wall_ms.push_back(reading.usage.wall_seconds * 1000);
    result.user_ms.push_back(reading.usage.user_seconds * 1000);
    result.system_ms.push_back(reading.usage.system_seconds * 1000);
    result.peak_rss_kib.push_back(static_cast<double>(reading.usage.peak_rss_kib));
  }
  // Uses the start time of the last run whose program file was found, or 0 if there was none.
  const ClockResolution resolution = clock_resolution(program.clock, seconds_at_start);
  result.resolution = resolution.text;
  result.step_ms = resolution.step_ms;
  if (result.ok) {
    result.summary = summarize(result.times_ms);
  } else {
    // Runs that passed before the failure are dropped too: when run 3 of 5 fails, the two times
    // already stored go.
    result.printed.clear();
    result.times_ms.clear();
    result.wall_ms.clear();
    result.user_ms.clear();
    result.system_ms.clear();
    result.peak_rss_kib.clear();
  }
  result.warnings = time_warnings(result);
  return result;
}

}  // namespace suite
