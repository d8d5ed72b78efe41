#include "suite/run/runner.h"

#include <algorithm>  // std::none_of, std::sort, std::max
#include <optional>   // a run without an exit status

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
    case ProcessResult::End::exited:
      return process.code;
    case ProcessResult::End::signalled:
      return 128 + process.code;
    case ProcessResult::End::timed_out:
    case ProcessResult::End::failed_to_start:
      break;
  }
  return std::nullopt;
}

Run run_once(const ProgramInfo& program, const std::string& folder, const RunSettings& settings,
             std::optional<double>& seconds_at_start) {
  const std::string path = folder + "/" + program.name;
  if (!is_executable_file(path)) {
    return {
        failed("not found: " + path + " (build it, or point --programs at its folder)"), {}, std::nullopt};
  }
  seconds_at_start = clocks::seconds_since_midnight();
  Observation observation;
  switch (program.kind) {
    case ProgramKind::windowed:
      if (settings.display == nullptr) return {failed("no display to run it on"), {}, std::nullopt};
      observation = run_windowed(program, path, settings.time_limit, *settings.display, settings.cpu);
      break;
    case ProgramKind::text_screen:
      observation = run_text_screen(program, path, settings.time_limit, settings.cpu);
      break;
    case ProgramKind::line_console:
      observation = run_line_console(path, settings.time_limit, settings.cpu);
      break;
  }
  Run run{judge_run(program, observation, settings.time_limit), observation.process.usage,
          exit_code_of(observation.process)};
  if (run.reading.ok) {
    const double step_ms = clock_resolution(program.clock, *seconds_at_start).step_ms;
    const std::string impossible =
        impossible_time(program, run.reading.milliseconds, step_ms, run.usage.user_ms + run.usage.system_ms);
    if (!impossible.empty()) run.reading = failed(impossible);
  }
  return run;
}

}  // namespace

std::vector<std::size_t> shuffled_order(std::size_t count, std::mt19937& random) {
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  for (std::size_t i = count; i > 1; --i) {
    // A draw from 0 .. i-1 without the bias of a plain modulo.
    const std::uint32_t bound = static_cast<std::uint32_t>(i);
    const std::uint32_t limit = static_cast<std::uint32_t>(-bound) % bound;  // 2^32 mod bound
    std::uint32_t draw = random();
    while (draw < limit) draw = random();
    std::swap(order[i - 1], order[draw % bound]);
  }
  return order;
}

namespace {

// One program's state through the rounds.
struct Standing {
  ProgramResult result;
  std::string folder;                      // of its build
  std::string side;                        // as RunStart names it
  std::optional<double> seconds_at_start;  // when its last run started; none while none has
  bool started = false;                    // its warm-up runs are behind it
};

// Whether the program's median is known as closely as asked.
bool precise_enough(const ProgramResult& result, double percent) {
  const std::optional<double> interval = median_interval_percent(result.times_ms());
  return interval && *interval <= percent;
}

// The warm-up runs (the first time) and one timed run of a program.
void run_turn(Standing& p, const RunSettings& settings, const ProgressReport& progress, int place, int places,
              int runs) {
  const ProgramInfo& program = p.result.program;
  if (!p.started) {
    p.started = true;
    for (int run = 1; run <= settings.warmup; ++run) {
      if (progress) progress({program, run, settings.warmup, true, place, places, p.side});
      const Run warmup = run_once(program, p.folder, settings, p.seconds_at_start);
      if (!warmup.reading.ok) {
        p.result.ok = false;
        p.result.failure = "warm-up run " + std::to_string(run) + ": " + warmup.reading.failure;
        return;
      }
    }
  }
  const int run = static_cast<int>(p.result.runs.size()) + 1;
  if (progress) progress({program, run, runs, false, place, places, p.side});
  const Run timed = run_once(program, p.folder, settings, p.seconds_at_start);
  p.result.exit_codes.push_back(timed.exit_code);
  if (!timed.reading.ok) {
    p.result.ok = false;
    p.result.failure =
        runs > 1 ? "run " + std::to_string(run) + ": " + timed.reading.failure : timed.reading.failure;
    return;
  }
  p.result.runs.push_back({timed.reading.printed_time, timed.reading.milliseconds, timed.usage});
}

void finish(Standing& p, const RunSettings& settings) {
  ProgramResult& result = p.result;
  // A program that never started (not found) has no clock to tell a step of.
  if (p.seconds_at_start) {
    const ClockResolution resolution = clock_resolution(result.program.clock, *p.seconds_at_start);
    result.resolution = resolution.text;
    result.step_ms = resolution.step_ms;
  }
  if (result.ok) {
    result.summary = summarize(result.times_ms());
    if (settings.precision_percent)
      result.median_interval_percent = median_interval_percent(result.times_ms());
  } else {
    result.runs.clear();
  }
  result.warnings = time_warnings(result);
  // With a comparison the goal is the verdict, and the comparison tells
  // when it was not reached.
  if (result.ok && settings.precision_percent && !settings.undecided &&
      !precise_enough(result, *settings.precision_percent)) {
    Warning short_of{"stopped_short",
                     result.program.name,
                     {{"runs", static_cast<double>(result.runs.size())},
                      {"precision_percent", *settings.precision_percent}}};
    if (result.median_interval_percent)
      short_of.figures.push_back({"interval_percent", *result.median_interval_percent});
    result.warnings.push_back(std::move(short_of));
  }
}

}  // namespace

std::vector<ProgramResult> run_programs(const std::vector<ProgramInfo>& programs, const RunSettings& settings,
                                        const ProgressReport& progress) {
  return std::move(run_builds(programs, {}, settings, progress).front());
}

std::vector<std::vector<ProgramResult>> run_builds(const std::vector<ProgramInfo>& programs,
                                                   const std::vector<std::string>& other_folders,
                                                   const RunSettings& settings,
                                                   const ProgressReport& progress) {
  // One standing per program of each build, this build's first: with one
  // build the order of a seed is the one it always gave.
  const std::size_t builds = 1 + other_folders.size();
  std::vector<Standing> states(programs.size() * builds);
  for (std::size_t b = 0; b < builds; ++b) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      Standing& p = states[b * programs.size() + i];
      p.result.program = programs[i];
      p.result.ok = true;
      p.folder = b == 0 ? settings.programs_folder : other_folders[b - 1];
      if (b > 0) p.side = other_folders[b - 1];
    }
  }
  std::mt19937 random(settings.seed.value_or(0));
  const int places = static_cast<int>(programs.size());
  const int most =
      settings.precision_percent ? std::max(settings.max_runs, settings.repeat) : settings.repeat;
  for (int round = 1; round <= most; ++round) {
    // With a comparison as the goal, which programs are still undecided
    // after the rounds so far, as the finished results would be compared.
    std::vector<bool> undecided;
    if (round > settings.repeat && settings.undecided) {
      std::vector<std::vector<ProgramResult>> so_far(builds);
      for (std::size_t k = 0; k < states.size(); ++k) {
        Standing copy = states[k];
        finish(copy, settings);
        so_far[k / programs.size()].push_back(std::move(copy.result));
      }
      undecided = settings.undecided(so_far);
    }
    // A program takes its turn while it has not failed, in the rounds asked
    // for, and after them while its median is not yet known closely enough
    // (or its verdict is undecided).
    const auto wanted = [&](std::size_t k) {
      const Standing& p = states[k];
      if (!p.result.ok) return false;
      if (round <= settings.repeat) return true;
      if (settings.undecided) {
        const std::size_t place = k % programs.size();
        return place < undecided.size() && undecided[place];
      }
      return !precise_enough(p.result, settings.precision_percent.value_or(0));
    };
    std::vector<bool> takes_turn(states.size());
    for (std::size_t k = 0; k < states.size(); ++k) takes_turn[k] = wanted(k);
    if (std::none_of(takes_turn.begin(), takes_turn.end(), [](bool t) { return t; })) break;
    std::vector<std::size_t> order = shuffled_order(states.size(), random);
    if (!settings.seed) std::sort(order.begin(), order.end());
    for (const std::size_t k : order) {
      const int place = static_cast<int>(k % programs.size() + 1);
      if (takes_turn[k]) run_turn(states[k], settings, progress, place, places, most);
    }
  }
  std::vector<std::vector<ProgramResult>> results(builds);
  for (std::size_t k = 0; k < states.size(); ++k) {
    finish(states[k], settings);
    results[k / programs.size()].push_back(std::move(states[k].result));
  }
  return results;
}

}  // namespace suite
