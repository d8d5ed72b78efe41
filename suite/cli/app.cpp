#include "suite/cli/app.h"

#include <sys/stat.h>  // the --programs folder

#include <algorithm>  // std::find for --only, std::count_if for standard output
#include <cerrno>     // the reason of an output error
#include <chrono>     // the runs' durations, for the time left
#include <cmath>      // std::ceil of the time left
#include <cstring>    // strerror
#include <map>        // each program's runs
#include <memory>     // the display of the windowed programs
#include <ostream>    // the report
#include <random>     // a seed for the shuffled rounds

#include "process/ending_signals.h"
#include "suite/catalog/build_info.h"
#include "suite/cli/failure.h"
#include "suite/cli/options.h"
#include "suite/cli/store_commands.h"
#include "suite/cli/terminal.h"
#include "suite/output/exporters.h"
#include "suite/output/file_output.h"
#include "suite/output/json.h"
#include "suite/output/markdown.h"
#include "suite/output/results_file.h"
#include "suite/output/table.h"
#include "suite/results/comparison.h"
#include "suite/run/program_folder.h"
#include "suite/run/runner.h"
#include "suite/run/window_driver.h"
#include "suite/store/store.h"

namespace suite {

namespace {

// The programs to run, in the order asked for (the suite's order by default).
std::vector<ProgramInfo> chosen_programs(const Options& options) {
  std::vector<ProgramInfo> chosen;
  if (options.only.empty()) {
    return catalogue();
  }
  for (const std::string& name : options.only) {
    const bool seen =
        std::any_of(chosen.begin(), chosen.end(), [&](const ProgramInfo& p) { return p.name == name; });
    if (!seen) chosen.push_back(*find_program(name));
  }
  return chosen;
}

// The progress line: redrawn in place on a terminal, one line per run
// elsewhere. Once a run of every program still to run has been seen, it
// also shows the time left, from each program's runs so far.
class Progress {
 public:
  Progress(std::ostream& err, const std::vector<ProgramInfo>& programs, int runs_each)
      : err_(err), redraw_(is_terminal(2)) {
    for (const ProgramInfo& p : programs) runs_[p.name] = {runs_each, 0, {}};
  }
  ~Progress() { finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void show(const RunStart& start) {
    const ProgramInfo& program = start.program;
    ended_run();
    std::string line = std::string(command_name) + ": [" + std::to_string(start.place) + "/" +
                       std::to_string(start.places) + "] " + program.name;
    if (start.warmup) {
      line += ", warm-up " + std::to_string(start.run) + " of " + std::to_string(start.runs);
    } else if (start.runs > 1) {
      line += ", run " + std::to_string(start.run) + " of " + std::to_string(start.runs);
    }
    current_ = program.name;
    started_ = std::chrono::steady_clock::now();
    if (const auto left = time_left()) line += ", ~" + *left + " left";
    line += " ...";
    err_ << (redraw_ ? "\r\x1b[K" + line : line + "\n") << std::flush;
    // A signal that ends the suite leaves the terminal's line clean.
    if (redraw_ && !shown_) process::on_ending_write(2, "\r\x1b[K");
    shown_ = true;
  }

  // The program has ended, whether or not all its runs were made.
  void done(const ProgramInfo& program) {
    ended_run();
    runs_[program.name].left = 0;
  }

  void finish() {
    ended_run();
    if (redraw_ && shown_) {
      err_ << "\r\x1b[K" << std::flush;
      process::on_ending_write(-1, "");
    }
    shown_ = false;
  }

 private:
  struct Runs {
    int left = 0;  // runs not yet started, warm-up runs included
    int seen = 0;
    std::chrono::steady_clock::duration total{};
  };

  void ended_run() {
    if (current_.empty()) return;
    Runs& runs = runs_[current_];
    ++runs.seen;
    runs.total += std::chrono::steady_clock::now() - started_;
    current_.clear();
  }

  // The current run, counted as started, and then the runs still to come of
  // every program at the mean of its runs seen; nothing while a program
  // still to run has not been seen.
  std::optional<std::string> time_left() {
    Runs& current = runs_[current_];
    if (current.left > 0) --current.left;
    double seconds = 0;
    for (const auto& [name, runs] : runs_) {
      const int to_come = runs.left + (name == current_ ? 1 : 0);
      if (to_come == 0) continue;
      if (runs.seen == 0) return std::nullopt;
      seconds += to_come * std::chrono::duration<double>(runs.total).count() / runs.seen;
    }
    const long long whole = static_cast<long long>(std::ceil(seconds));
    return whole < 120 ? std::to_string(whole) + " s" : std::to_string((whole + 59) / 60) + " min";
  }

  std::ostream& err_;
  bool redraw_;
  bool shown_ = false;
  std::map<std::string, Runs> runs_;
  std::string current_;  // the program of the run under way, if any
  std::chrono::steady_clock::time_point started_;
};

// The display for the windowed programs among `programs`; without one, they
// leave the list and are skipped with the reason.
std::unique_ptr<WindowDisplay> display_for(const std::string& choice, std::vector<ProgramInfo>& programs,
                                           std::vector<SkippedProgram>& skipped,
                                           std::chrono::milliseconds limit) {
  const auto windowed = [](const ProgramInfo& p) { return p.kind == ProgramKind::windowed; };
  if (std::none_of(programs.begin(), programs.end(), windowed)) return nullptr;
  std::string reason = "--display none";
  std::unique_ptr<WindowDisplay> display =
      choice == "none" ? nullptr : WindowDisplay::find(choice, reason, limit);
  if (display != nullptr) return display;
  for (const ProgramInfo& p : programs) {
    if (windowed(p)) skipped.push_back({p.name, reason});
  }
  std::erase_if(programs, windowed);
  return nullptr;
}

// The command line as one text, for the store: each argument quoted when it
// holds a blank or a quote.
std::string command_line(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    const bool plain = !argument.empty() && argument.find_first_of(" \t'\"\\") == std::string::npos;
    std::string quoted = "'";
    for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += (text.empty() ? "" : " ") + (plain ? argument : quoted + "'");
  }
  return text;
}

// Why the --programs folder cannot be used, or empty.
std::string bad_programs_folder(const std::optional<std::string>& folder) {
  if (!folder) return {};
  struct stat info {};
  if (stat(folder->c_str(), &info) != 0) return *folder + ": " + std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return *folder + ": " + std::strerror(ENOTDIR);
  return {};
}

// The run as the options plan it: what to run and how, what to compare
// with, where each output goes and the store to save in, every one of them
// checked before any program runs.
struct Plan {
  Options options;
  std::vector<ProgramInfo> programs;
  RunSettings settings;
  RunContext here;
  std::vector<Baseline> baselines;             // the earlier runs, in the order of --compare
  bool table_to_standard_error = false;        // a file takes standard output
  std::unique_ptr<store::ResultsStore> store;  // the store the run is saved in; none with --no-store
  std::string command_line;                    // as the store keeps it
};

Options parsed_options(const std::vector<std::string>& arguments) {
  std::string error;
  std::optional<Options> options = parse_options(arguments, error);
  if (!options) throw Failure{Failure::Kind::command_line, error};
  return std::move(*options);
}

// --help or --version on `out`.
std::vector<Failure> show_text(const Options& options, std::ostream& out) {
  out << (options.help ? usage_text() : version_text()) << std::flush;
  if (out) return {};
  return {
      {Failure::Kind::not_written,
       std::string("cannot write the ") + (options.help ? "help" : "version") + ": " + std::strerror(errno)}};
}

std::unique_ptr<store::ResultsStore> opened_store(const Options& options,
                                                  store::ResultsStore::Access access) {
  const std::string path = store_path(options);
  if (path.empty()) throw Failure{Failure::Kind::unusable, no_store_words};
  std::string error;
  std::unique_ptr<store::ResultsStore> opened = store::ResultsStore::open(path, access, error);
  if (opened == nullptr) throw Failure{Failure::Kind::unusable, error};
  return opened;
}

// The earlier run that --compare's `name` gives: a stored run or a file.
Baseline baseline_of(const std::string& name, const RunContext& here, const Plan& plan,
                     std::unique_ptr<store::ResultsStore>& reader) {
  std::string error;
  const auto unusable = [&](const std::string& why) {
    return Failure{Failure::Kind::unusable, "--compare: " + why};
  };
  if (names_stored_run(name)) {
    store::ResultsStore* store = plan.store.get();
    if (store == nullptr) {
      if (reader == nullptr) reader = opened_store(plan.options, store::ResultsStore::Access::read);
      store = reader.get();
    }
    Baseline baseline;
    std::optional<SuiteResults> stored = stored_run(*store, name, here, baseline.label, error);
    if (!stored) throw unusable(name + ": " + error);
    baseline.results = std::move(*stored);
    return baseline;
  }
  std::optional<SuiteResults> read = read_results_file(name, error);
  if (!read) throw unusable(name + ": " + error);
  return {name, std::move(*read)};
}

Plan planned_run(Options options, const std::vector<std::string>& arguments, std::ostream& err) {
  Plan plan;
  // Every place the run will write to is checked before any program runs.
  if (const std::string bad = bad_programs_folder(options.programs_folder); !bad.empty())
    throw Failure{Failure::Kind::unusable, "--programs: " + bad};
  for (const Export& output : options.exports) {
    if (output.target == standard_output_name) plan.table_to_standard_error = true;
    if (const std::string reason = unwritable_reason(output.target); !reason.empty())
      throw Failure{Failure::Kind::unusable, "cannot write " + reason};
  }
  // The store is opened (made when missing) before any program runs.
  if (keeps_run(options, err)) plan.store = opened_store(options, store::ResultsStore::Access::write);
  plan.here = collect_context(options.machine);
  std::unique_ptr<store::ResultsStore> reader;  // with --no-store, for the stored runs compared with
  for (const std::string& name : options.compare_files)
    plan.baselines.push_back(baseline_of(name, plan.here, plan, reader));

  plan.settings = options.run;
  plan.settings.programs_folder = programs_folder(options.programs_folder);
  if (plan.settings.cpu && !may_run_on(*plan.settings.cpu)) {
    throw Failure{Failure::Kind::unusable,
                  "--pin: CPU " + std::to_string(*plan.settings.cpu) + " is not one this suite may run on"};
  }
  // Rounds are shuffled whenever there is more than one; the seed drawn
  // here is shown, so that the order can be repeated.
  if (!plan.settings.seed && (plan.settings.repeat > 1 || plan.settings.precision_percent))
    plan.settings.seed = std::random_device{}();
  plan.programs = chosen_programs(options);
  plan.command_line = command_line(arguments);
  plan.options = std::move(options);
  return plan;
}

// The results before any program runs: the context and the settings.
SuiteResults empty_results(const Plan& plan) {
  SuiteResults results;
  results.context = plan.here;
  results.context.seed = plan.settings.seed;
  results.context.pinned_cpu = plan.settings.cpu;
  results.context.added = plan.options.context;
  results.repeat = plan.settings.repeat;
  results.precision_percent = plan.settings.precision_percent;
  results.max_runs = plan.settings.max_runs;
  return results;
}

// Runs the programs, with the progress on `err`, and notes the machine's
// load over the run.
SuiteResults measured(const Plan& plan, std::ostream& err, const MachineReadings& machine) {
  SuiteResults results = empty_results(plan);
  std::vector<ProgramInfo> programs = plan.programs;
  RunSettings settings = plan.settings;
  const std::optional<LoadAverage> load_at_start = machine.load_average();
  const std::unique_ptr<WindowDisplay> display =
      display_for(plan.options.display, programs, results.skipped, settings.time_limit);
  settings.display = display.get();
  {
    Progress progress(err, programs, settings.warmup + settings.repeat);
    results.programs = run_programs(programs, settings, [&](const RunStart& start) { progress.show(start); });
  }
  const std::optional<LoadAverage> load_at_end = machine.load_average();
  results.context.load = load_summary(load_at_start, load_at_end);
  const std::vector<std::string> busy = load_warnings(load_at_start, load_at_end);
  results.context.warnings.insert(results.context.warnings.end(), busy.begin(), busy.end());
  return results;
}

std::vector<Comparison> compared(SuiteResults& results, const std::vector<Baseline>& baselines) {
  std::vector<Comparison> comparisons;
  for (const Baseline& baseline : baselines)
    comparisons.push_back(compare_results(results, baseline.results, baseline.label));
  return comparisons;
}

// The table (plain or Markdown) on standard output, or on standard error
// when a file takes standard output.
std::vector<Failure> reported(const Plan& plan, const ExportInput& input, std::ostream& out,
                              std::ostream& err) {
  std::ostream& table_stream = plan.table_to_standard_error ? err : out;
  // On a terminal the table fits its width; in a file or a pipe it is whole.
  const int table_fd = plan.table_to_standard_error ? 2 : 1;
  const int width = is_terminal(table_fd) ? terminal_columns(table_fd) : 0;
  errno = 0;
  table_stream << (plan.options.markdown ? markdown_report(input.results, input.comparisons)
                                         : plain_report(input.results, input.comparisons, width))
               << std::flush;
  if (table_stream) return {};
  // No write was tried when the stream was known to be bad from the start.
  return {
      {Failure::Kind::not_written, std::string("cannot write the table: ") +
                                       (errno != 0 ? std::strerror(errno) : "standard output is closed")}};
}

std::vector<Failure> exported(const std::vector<Export>& exports, const ExportInput& input,
                              std::ostream& out) {
  std::vector<Failure> failures;
  for (const Export& output : exports) {
    const std::string problem = write_output_file(output.target, exported_text(output.format, input), out);
    if (!problem.empty()) failures.push_back({Failure::Kind::not_written, problem});
  }
  return failures;
}

// A run that the shared store could not take (its server lost during the
// run, or unreachable at the end) is kept in this machine's own store, from
// which push sends it later; the failure says where it is.
Failure kept_locally(const Plan& plan, const SuiteResults& results, const std::string& json,
                     const std::string& why) {
  const std::string lost = "the run was not saved in the shared store: " + why;
  const std::optional<std::string> local = store::default_store_path();
  if (!local) {
    return {Failure::Kind::not_written,
            lost + "; HOME is not set (nor XDG_DATA_HOME), so there is no local store to keep it in"};
  }
  std::string error;
  bool added = false;
  const std::unique_ptr<store::ResultsStore> opened =
      store::ResultsStore::open(*local, store::ResultsStore::Access::write, error);
  const std::optional<std::int64_t> id =
      opened != nullptr ? opened->save(results, json, plan.command_line, "run", added, error) : std::nullopt;
  if (!id) return {Failure::Kind::not_written, lost + "; nor could it be kept in the local store: " + error};
  return {Failure::Kind::not_written, lost + "; it is kept in the local store " + *local + " as @" +
                                          std::to_string(*id) + ", and \"" + command_name +
                                          " push\" sends it to the shared store later"};
}

// Saves the run in the store, with the very text that --json writes, so
// that a stored run goes back out byte for byte.
std::vector<Failure> saved(const Plan& plan, const ExportInput& input, std::ostream& err) {
  if (plan.store == nullptr) return {};
  std::string error;
  bool added = false;
  const std::string json = exported_text(Format::json, input);
  const std::optional<std::int64_t> id =
      plan.store->save(input.results, json, plan.command_line, "run", added, error);
  if (id) {
    err << command_name << ": saved as @" << *id << " in " << plan.store->name() << "\n";
    return {};
  }
  if (plan.store->shared()) return {kept_locally(plan, input.results, json, error)};
  return {{Failure::Kind::not_written, "the run was not saved: " + error}};
}

// What the results say of the run: a program failed, one is slower than
// --fail-if-slower allows, or nothing was measured.
std::vector<Failure> judged(const Options& options, const SuiteResults& results) {
  std::vector<Failure> failures;
  if (!results.all_ok()) failures.push_back({Failure::Kind::program_failed, ""});
  if (options.fail_if_slower) {
    for (const ProgramResult& p : results.programs) {
      for (const ComparisonRecord& c : p.compare) {
        if (slower_beyond(c, *options.fail_if_slower)) failures.push_back({Failure::Kind::slower, ""});
      }
    }
  }
  if (results.programs.empty()) failures.push_back({Failure::Kind::nothing_measured, ""});
  return failures;
}

// A store command's exit status as the failure it stands for; the command
// has shown its messages.
std::vector<Failure> store_command_failures(int status) {
  if (status == exit_ok) return {};
  return {{status == exit_usage ? Failure::Kind::unusable : Failure::Kind::not_written, ""}};
}

// The command as a chain of stages: plan, run, compare, report, export,
// save; a stage that cannot go on throws its Failure, the others' failures
// are gathered.
std::vector<Failure> suite_command(const std::vector<std::string>& arguments, std::ostream& out,
                                   std::ostream& err, const MachineReadings& machine) {
  Options options = parsed_options(arguments);
  if (options.help || options.version) return show_text(options, out);
  if (!options.command.empty()) return store_command_failures(run_store_command(options, out, err));
  const Plan plan = planned_run(std::move(options), arguments, err);
  SuiteResults results = measured(plan, err, machine);
  const std::vector<Comparison> comparisons = compared(results, plan.baselines);
  const ExportInput input{results, plan.baselines, comparisons};
  std::vector<Failure> failures = reported(plan, input, out, err);
  for (std::vector<Failure> more :
       {exported(plan.options.exports, input, out), saved(plan, input, err), judged(plan.options, results)})
    failures.insert(failures.end(), more.begin(), more.end());
  return failures;
}

}  // namespace

int run_suite_command(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                      const MachineReadings& machine) {
  std::vector<Failure> failures;
  try {
    failures = suite_command(arguments, out, err, machine);
  } catch (const Failure& failure) {
    failures = {failure};
  }
  print_failures(err, failures);
  return exit_status_of(failures);
}

}  // namespace suite
