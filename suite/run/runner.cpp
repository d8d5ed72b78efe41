#include "suite/run/runner.h"

#include <optional>  // a run without an exit status

#include "clocks/clocks.h"  // seconds since midnight, the windowed programs' clock
#include "suite/reports/reports.h"
#include "suite/results/clock_steps.h"
#include "suite/results/statistics.h"
#include "suite/run/checker.h"
#include "suite/run/line_console_driver.h"
#include "suite/run/text_screen_driver.h"
#include "suite/run/window_driver.h"

namespace suite {

namespace {

// One run: what the program's driver observed, judged.
struct Run {
  Reading reading;
  process::Usage usage{};
  std::optional<int> exit_code;  // as ProgramResult::exit_codes holds it
};

std::optional<int> exit_code_of(const ProcessResult& process) {
  switch (process.end) {
    case ProcessResult::End::exited: return process.code;
    case ProcessResult::End::signalled: return 128 + process.code;
    case ProcessResult::End::timed_out:
    case ProcessResult::End::failed_to_start: break;
  }
  return std::nullopt;
}

Run run_once(const ProgramInfo& program, const RunSettings& settings, double& seconds_at_start) {
  const std::string path = settings.programs_folder + "/" + program.name;
  if (!is_executable_file(path)) {
    return {failed("not found: " + path + " (build it, or point --programs at its folder)"), {}, std::nullopt};
  }
  seconds_at_start = clocks::seconds_since_midnight();
  Observation observation;
  switch (program.kind) {
    case ProgramKind::windowed:
      if (settings.display == nullptr) return {failed("no display to run it on"), {}, std::nullopt};
      observation = run_windowed(program, path, settings.time_limit, *settings.display);
      break;
    case ProgramKind::text_screen: observation = run_text_screen(program, path, settings.time_limit); break;
    case ProgramKind::line_console: observation = run_line_console(path, settings.time_limit); break;
  }
  Run run{judge_run(program, observation, settings.time_limit), observation.process.usage,
          exit_code_of(observation.process)};
  if (run.reading.ok) {
    const double step_ms = clock_resolution(program.clock, seconds_at_start).step_ms;
    const std::string impossible =
        impossible_time(program, run.reading.milliseconds, step_ms, run.usage.user_ms + run.usage.system_ms);
    if (!impossible.empty()) run.reading = failed(impossible);
  }
  return run;
}

}  // namespace

ProgramResult run_program(const ProgramInfo& program, const RunSettings& settings,
                          const ProgressReport& progress, int place, int places) {
  ProgramResult result;
  result.program = program;
  double seconds_at_start = 0;
  result.ok = true;
  for (int run = 1; run <= settings.warmup; ++run) {
    if (progress) progress(program, -run, -settings.warmup, place, places);
    const Run warmup = run_once(program, settings, seconds_at_start);
    if (!warmup.reading.ok) {
      result.ok = false;
      result.failure = "warm-up run " + std::to_string(run) + ": " + warmup.reading.failure;
      break;
    }
  }
  for (int run = 1; result.ok && run <= settings.repeat; ++run) {
    if (progress) progress(program, run, settings.repeat, place, places);
    const Run timed = run_once(program, settings, seconds_at_start);
    result.exit_codes.push_back(timed.exit_code);
    if (!timed.reading.ok) {
      result.ok = false;
      result.failure =
          settings.repeat > 1 ? "run " + std::to_string(run) + ": " + timed.reading.failure : timed.reading.failure;
      break;
    }
    result.runs.push_back({timed.reading.printed_time, timed.reading.milliseconds, timed.usage});
  }
  const ClockResolution resolution = clock_resolution(program.clock, seconds_at_start);
  result.resolution = resolution.text;
  result.step_ms = resolution.step_ms;
  if (result.ok) {
    result.summary = summarize(result.times_ms());
  } else {
    result.runs.clear();
  }
  result.warnings = time_warnings(result);
  return result;
}

}  // namespace suite
