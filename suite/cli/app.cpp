#include "suite/cli/app.h"

#include <sys/stat.h>  // the --programs folder

#include <algorithm>  // std::find for --only, std::count_if for standard output
#include <cerrno>     // the reason of an output error
#include <chrono>     // the runs' durations, for the time left
#include <cmath>      // std::ceil of the time left
#include <cstring>    // strerror, the command name's length
#include <ctime>      // now, against an earlier run's date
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
#include "suite/output/layout.h"  // the gate's figures
#include "suite/output/markdown.h"
#include "suite/output/results_file.h"
#include "suite/output/system_text.h"
#include "suite/output/table.h"
#include "suite/reports/visible_text.h"  // outside text as shown: an earlier run's date, another build's failure
#include "suite/results/comparison.h"
#include "suite/run/program_folder.h"
#include "suite/run/runner.h"
#include "suite/run/window_driver.h"
#include "suite/store/store.h"

namespace suite {

namespace {

// The width of the system command's lines where no terminal tells one.
constexpr std::size_t default_system_width = 80;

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

// The progress line: redrawn in place on a terminal that can, one line per run
// elsewhere. It counts the runs of the whole suite ("run 23 of 110"), so
// that it counts up in shuffled rounds too; with --precision the count is
// of the most runs there may be. Once a run of every program still to run
// has been seen, it also shows the time left, from each program's runs so
// far.
class Progress {
 public:
  Progress(std::ostream& err, const std::vector<ProgramInfo>& programs, int runs_each, bool at_most)
      : err_(err), redraw_(redraws_lines(2)), at_most_(at_most) {
    for (const ProgramInfo& p : programs) runs_[p.name] = {runs_each, 0, {}};
  }
  ~Progress() { finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void show(const RunStart& start) {
    const ProgramInfo& program = start.program;
    ended_run();
    current_ = program.name;
    started_ = std::chrono::steady_clock::now();
    const std::optional<std::string> left = time_left();
    // The runs so far, this one included, and those still to come.
    int started = 0;
    int all = 0;
    for (const auto& [name, runs] : runs_) {
      started += runs.seen + (name == current_ ? 1 : 0);
      all += runs.seen + (name == current_ ? 1 : 0) + runs.left;
    }
    std::string line = std::string(command_name) + ": run " + std::to_string(started) + " of " +
                       (at_most_ ? "at most " : "") + std::to_string(all) + ", " + program.name;
    if (!start.side.empty()) line += " (against " + start.side + ")";
    if (start.warmup) line += ", warm-up";
    if (left) line += ", ~" + *left + " left";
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
  bool at_most_;  // the count of all runs is the most there may be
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

// Why an --against folder cannot be used, or empty: it must be a folder that
// holds at least one of the programs to run.
std::string bad_against_folder(const std::string& folder, const std::vector<ProgramInfo>& programs) {
  if (const std::string bad = bad_programs_folder(folder); !bad.empty()) return bad;
  const bool holds_one = std::any_of(programs.begin(), programs.end(), [&](const ProgramInfo& p) {
    return is_executable_file(folder + "/" + p.name);
  });
  if (holds_one) return {};
  return folder + ": holds none of the programs to run (point --against at another build's programs " +
         "folder, such as its bin/)";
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
  SessionSpreads session_spreads;              // of this machine and build, for the earlier runs
  std::vector<std::string> against;            // the other builds' folders, in the order of --against
  bool table_to_standard_error = false;        // a file takes standard output
  std::unique_ptr<store::ResultsStore> store;  // the store the run is saved in; none with --no-store
  std::string command_line;                    // as the store keeps it
};

// The files the run writes, each with the option that names it.
std::vector<OutputFile> output_files(const std::vector<Export>& exports) {
  std::vector<OutputFile> files;
  for (const Export& output : exports) {
    for (const Exporter& exporter : exporters()) {
      if (exporter.format == output.format) files.push_back({std::string(exporter.option), output.target});
    }
  }
  return files;
}

Options parsed_options(const std::vector<std::string>& arguments) {
  std::string error;
  std::optional<Options> options = parse_options(arguments, error);
  if (!options) throw Failure{Failure::Kind::command_line, error};
  return std::move(*options);
}

// --help or --version on `out`.
std::vector<Failure> show_text(const Options& options, std::ostream& out) {
  out << (options.help ? help_text(options) : version_text()) << std::flush;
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
    std::vector<std::string> chosen;
    for (const ProgramInfo& p : plan.programs) chosen.push_back(p.name);
    std::optional<SuiteResults> stored = stored_run(*store, name, here, chosen, baseline.label, error);
    if (!stored) throw unusable(name + ": " + error);
    baseline.results = std::move(*stored);
    return baseline;
  }
  std::optional<SuiteResults> read = read_results_file(name, error);
  if (!read) throw unusable(name + ": " + error);
  return {name, std::move(*read)};
}

// The latest sessions a program's spread between sessions is taken from:
// enough for the estimate, and recent enough to be of the machine as it
// is now.
constexpr std::size_t most_sessions_for_spread = 20;

// Each of `programs`' spread between the stored sessions of this machine
// and build (`here`), where the store holds enough of them: from `store`,
// the one the run is saved in, else from `reader`, else from the store
// opened for reading now. None from a store that cannot be read: the
// comparison then asks a difference to clear the margin.
SessionSpreads spreads_between_sessions(store::ResultsStore* store,
                                        std::unique_ptr<store::ResultsStore>& reader, const Options& options,
                                        const RunContext& here, const std::vector<ProgramInfo>& programs) {
  std::string error;
  if (store == nullptr && reader == nullptr && !store_path(options).empty())
    reader = store::ResultsStore::open(store_path(options), store::ResultsStore::Access::read, error);
  if (store == nullptr) store = reader.get();
  SessionSpreads spreads;
  if (store == nullptr) return spreads;
  for (const ProgramInfo& program : programs) {
    const std::vector<double> medians =
        store::session_medians(store->medians_of(program.name, error), here, most_sessions_for_spread);
    if (const std::optional<SessionSpread> spread = session_spread(medians)) spreads[program.name] = *spread;
  }
  return spreads;
}

// How far ahead of this machine's clock an earlier run's date may be: the
// clock of the machine it ran on may have been off by that much.
constexpr std::int64_t most_seconds_ahead = 24 * 60 * 60;

// Why comparing with `baseline` would compare none of `programs`, or empty:
// it is dated later than now, so it is no earlier run, or it holds no
// measured run of any of them (they are not in it, or were skipped or
// failed there).
std::string compares_nothing(const Baseline& baseline, const std::vector<ProgramInfo>& programs) {
  const std::string& date = baseline.results.context.date;
  const std::optional<std::int64_t> when = seconds_since_1970(date);
  if (when && *when > static_cast<std::int64_t>(std::time(nullptr)) + most_seconds_ahead) {
    return "--compare " + baseline.label + ": it is dated " + printable_text(date) +
           ", later than now, so it is no earlier run";
  }
  for (const ProgramResult& then : baseline.results.programs) {
    const auto chosen = [&](const ProgramInfo& p) { return p.name == then.program.name; };
    if (then.ok && !then.runs.empty() && std::any_of(programs.begin(), programs.end(), chosen)) return {};
  }
  return "--compare " + baseline.label +
         ": it holds no measured run of the programs chosen now, so nothing would be compared";
}

// --pin's CPU is refused, naming those it may use, when the suite may not
// run on it.
void refuse_unusable_cpu(int cpu) {
  if (may_run_on(cpu)) return;
  throw Failure{Failure::Kind::unusable, "--pin: CPU " + std::to_string(cpu) +
                                             " is not one this suite may run on; it may use CPUs " +
                                             usable_cpus_text()};
}

// The system command: this machine's state with the advice on it, broken
// into lines of the terminal's width, or of 80 columns in a file or a pipe.
// It only reads the state.
std::vector<Failure> system_shown(const Options& options, std::ostream& out) {
  if (options.run.cpu) refuse_unusable_cpu(*options.run.cpu);
  const int columns = is_terminal(1) ? terminal_columns(1) : 0;
  const std::size_t width = columns > 0 ? static_cast<std::size_t>(columns) : default_system_width;
  out << system_text(read_machine_state("/"), options.run.cpu, width) << std::flush;
  if (out) return {};
  return {{Failure::Kind::not_written, std::string("cannot write the state: ") + std::strerror(errno)}};
}

Plan planned_run(Options options, const std::vector<std::string>& arguments, std::ostream& err) {
  Plan plan;
  // Every place the run will write to is checked before any program runs.
  if (const std::string bad = bad_programs_folder(options.programs_folder); !bad.empty())
    throw Failure{Failure::Kind::unusable, "--programs: " + bad};
  // The store is checked even with --no-store: a file written over it
  // would lose the runs it holds all the same.
  if (const std::string bad = bad_outputs(output_files(options.exports), store_path(options)); !bad.empty())
    throw Failure{Failure::Kind::unusable, bad};
  plan.programs = chosen_programs(options);
  for (const std::string& folder : options.against_folders) {
    if (const std::string bad = bad_against_folder(folder, plan.programs); !bad.empty())
      throw Failure{Failure::Kind::unusable, "--against: " + bad};
    if (std::find(plan.against.begin(), plan.against.end(), folder) != plan.against.end())
      throw Failure{Failure::Kind::unusable, "--against: " + folder + " is given twice"};
    plan.against.push_back(folder);
  }
  for (const Export& output : options.exports) {
    if (output.target == standard_output_name) plan.table_to_standard_error = true;
  }
  // The store is opened (made when missing) before any program runs.
  if (keeps_run(options, err)) plan.store = opened_store(options, store::ResultsStore::Access::write);
  plan.settings = options.run;
  plan.settings.programs_folder = programs_folder(options.programs_folder);
  plan.here = collect_context(plan.settings.programs_folder, options.machine, plan.settings.cpu);
  std::unique_ptr<store::ResultsStore> reader;  // with --no-store, for the stored runs compared with
  for (const std::string& name : options.compare_files)
    plan.baselines.push_back(baseline_of(name, plan.here, plan, reader));
  if (!plan.baselines.empty())
    plan.session_spreads =
        spreads_between_sessions(plan.store.get(), reader, options, plan.here, plan.programs);

  if (options.programs_folder && !holds_any_of(plan.settings.programs_folder, catalogue())) {
    throw Failure{Failure::Kind::unusable,
                  "--programs: " + *options.programs_folder + " holds none of the programs (" +
                      catalogue().front().name +
                      ", ...); point it at the folder they were built or installed in"};
  }
  if (plan.settings.cpu) refuse_unusable_cpu(*plan.settings.cpu);
  // Rounds are shuffled whenever there is more than one, or more than one
  // build runs in them; the seed drawn here is shown, so that the order can
  // be repeated.
  if (!plan.settings.seed &&
      (plan.settings.repeat > 1 || plan.settings.precision_percent || !plan.against.empty()))
    plan.settings.seed = std::random_device{}();
  for (const Baseline& baseline : plan.baselines) {
    if (const std::string nothing = compares_nothing(baseline, plan.programs); !nothing.empty())
      throw Failure{Failure::Kind::compared_nothing, nothing};
  }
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

// What the run measured: this build's results, and those of each --against
// build as the baseline named by its folder.
struct Measured {
  SuiteResults results;
  std::vector<Baseline> against;  // in the order of --against
};

// With --precision and a comparison, the goal of the rounds: which programs
// are still "undecided" against some baseline, from every build's results
// so far (this build's first, then each --against build's), compared as the
// finished run will be.
std::vector<bool> still_undecided(const Plan& plan, const std::vector<std::vector<ProgramResult>>& so_far) {
  SuiteResults current;
  current.programs = so_far.front();
  std::vector<Baseline> baselines = plan.baselines;
  for (std::size_t b = 0; b < plan.against.size(); ++b) {
    Baseline side{plan.against[b], {}, true};
    side.results.programs = so_far[b + 1];
    baselines.push_back(std::move(side));
  }
  compare_results(current, baselines, plan.options.margin.value_or(default_margin_percent),
                  plan.session_spreads);
  std::vector<bool> undecided;
  for (const ProgramResult& p : current.programs) {
    undecided.push_back(std::any_of(p.compare.begin(), p.compare.end(),
                                    [](const ComparisonRecord& c) { return c.verdict == "undecided"; }));
  }
  return undecided;
}

// With --precision and a comparison, a warning on each program that the
// runs left undecided against a baseline.
void note_undecided(SuiteResults& results, const std::vector<Baseline>& baselines) {
  if (!results.precision_percent) return;
  for (ProgramResult& p : results.programs) {
    for (const ComparisonRecord& c : p.compare) {
      if (c.verdict != "undecided") continue;
      p.warnings.push_back(
          {"still_undecided",
           p.program.name,
           {{"runs", static_cast<double>(p.runs.size())}, {"against", baselines[c.against].label}}});
    }
  }
}

// Runs the programs of every build, with the progress on `err`, and notes
// the machine's load over the run.
Measured measured(const Plan& plan, std::ostream& err, const MachineReadings& machine) {
  Measured done{empty_results(plan), {}};
  SuiteResults& results = done.results;
  std::vector<ProgramInfo> programs = plan.programs;
  RunSettings settings = plan.settings;
  const std::optional<LoadAverage> load_at_start = machine.load_average();
  const std::unique_ptr<WindowDisplay> display =
      display_for(plan.options.display, programs, results.skipped, settings.time_limit);
  settings.display = display.get();
  if (settings.precision_percent && (!plan.baselines.empty() || !plan.against.empty()))
    settings.undecided = [&](const std::vector<std::vector<ProgramResult>>& so_far) {
      return still_undecided(plan, so_far);
    };
  std::vector<std::vector<ProgramResult>> builds;
  {
    const bool until_precise = settings.precision_percent.has_value();
    const int builds_count = 1 + static_cast<int>(plan.against.size());
    Progress progress(
        err, programs,
        (settings.warmup + (until_precise ? std::max(settings.max_runs, settings.repeat) : settings.repeat)) *
            builds_count,
        until_precise);
    builds = run_builds(programs, plan.against, settings, [&](const RunStart& start) {
      if (!plan.options.quiet) progress.show(start);
    });
  }
  const std::optional<LoadAverage> load_at_end = machine.load_average();
  results.context.load_at_start = load_at_start;
  results.context.load_at_end = load_at_end;
  const std::vector<Warning> busy = load_warnings(load_at_start, load_at_end);
  results.context.warnings.insert(results.context.warnings.end(), busy.begin(), busy.end());
  results.programs = std::move(builds.front());
  for (std::size_t b = 0; b < plan.against.size(); ++b) {
    // The other build ran on the same machine in the same minutes: its
    // context is this one's, with its own build's description.
    SuiteResults side = results;
    describe_programs(side.context, plan.against[b]);
    side.programs = std::move(builds[b + 1]);
    done.against.push_back({plan.against[b], std::move(side), true});
  }
  return done;
}

// The table (plain or Markdown) on standard output, or on standard error
// when a file takes standard output.
std::vector<Failure> reported(const Plan& plan, const ExportInput& input, std::ostream& out,
                              std::ostream& err) {
  std::ostream& table_stream = plan.table_to_standard_error ? err : out;
  // On a terminal the table fits its width; in a file or a pipe it is whole.
  const int table_fd = plan.table_to_standard_error ? 2 : 1;
  const int width = is_terminal(table_fd) ? terminal_columns(table_fd) : 0;
  const bool colour = shows_colour(plan.options.color, table_fd);
  errno = 0;  // after the terminal's checks, so that it tells only of the write
  table_stream << (plan.options.markdown ? markdown_report(input) : plain_report(input, width, colour))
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

// A line of the run's own on standard error after the table ("cpubench:
// saved as @12 in FILE"): on a terminal broken into lines of its width as
// the table's long lines are, the lines after the first under the message.
void say_after_table(std::ostream& err, const std::string& message) {
  const std::size_t under = std::strlen(command_name) + 2;
  err << wrapped(std::string(command_name) + ": " + message, text_width(2), under, under);
}

// Saves the run in the store, with the very text that --json writes, so
// that a stored run goes back out byte for byte; then each --against build's
// runs as a run of their own, its source naming the run they were measured
// beside.
std::vector<Failure> saved(const Plan& plan, const ExportInput& input, const std::vector<Baseline>& against,
                           std::ostream& err) {
  if (plan.store == nullptr) return {};
  std::string error;
  bool added = false;
  const std::string json = exported_text(Format::json, input);
  const std::optional<std::int64_t> id =
      plan.store->save(input.results, json, plan.command_line, "run", added, error);
  if (!id) {
    if (plan.store->shared()) return {kept_locally(plan, input.results, json, error)};
    return {{Failure::Kind::not_written, "the run was not saved: " + error}};
  }
  if (!plan.options.quiet)
    say_after_table(err, "saved as @" + std::to_string(*id) + " in " + plan.store->name());
  std::vector<Failure> failures;
  const std::vector<Baseline> none;
  for (const Baseline& side : against) {
    const ExportInput alone{side.results, none, input.margin_percent};
    const std::optional<std::int64_t> side_id =
        plan.store->save(side.results, exported_text(Format::json, alone), plan.command_line,
                         "beside @" + std::to_string(*id), added, error);
    if (!side_id) {
      failures.push_back(
          {Failure::Kind::not_written, "the runs of " + side.label + " were not saved: " + error});
      continue;
    }
    if (!plan.options.quiet) say_after_table(err, side.label + " saved as @" + std::to_string(*side_id));
  }
  return failures;
}

// What the results say of the run: a program failed, of this build (the
// table shows it) or of an --against build (named here, as no table shows
// it), one is slower than --fail-if-slower allows (each named, with its
// ratio and interval), a baseline was compared in no program (so that the
// gate would pass on nothing), or nothing was measured. `baselines` are the
// --compare runs, then the --against builds.
std::vector<Failure> judged(const Options& options, const SuiteResults& results,
                            const std::vector<Baseline>& baselines, const std::vector<Baseline>& against) {
  std::vector<Failure> failures;
  if (!results.all_ok()) failures.push_back({Failure::Kind::program_failed, ""});
  for (const Baseline& side : against) {
    for (const ProgramResult& p : side.results.programs) {
      if (!p.ok)
        failures.push_back({Failure::Kind::program_failed,
                            side.label + ": " + p.program.name + " failed: " + printable_text(p.failure)});
    }
  }
  const bool measured_any = std::any_of(results.programs.begin(), results.programs.end(),
                                        [](const ProgramResult& p) { return p.ok; });
  const std::size_t compared_files = baselines.size() - against.size();
  for (std::size_t place = 0; measured_any && place < baselines.size(); ++place) {
    const bool compared_any =
        std::any_of(results.programs.begin(), results.programs.end(), [&](const ProgramResult& p) {
          return std::any_of(p.compare.begin(), p.compare.end(),
                             [&](const ComparisonRecord& c) { return c.against == place; });
        });
    if (!compared_any) {
      failures.push_back({Failure::Kind::compared_nothing,
                          std::string(place < compared_files ? "--compare " : "--against ") +
                              printable_text(baselines[place].label) +
                              ": no program measured now was measured in it, so nothing was compared"});
    }
  }
  if (options.fail_if_slower) {
    for (const ProgramResult& p : results.programs) {
      for (const ComparisonRecord& c : p.compare) {
        if (!slower_beyond(c, *options.fail_if_slower)) continue;
        failures.push_back({Failure::Kind::slower, "--fail-if-slower " +
                                                       fixed_number(*options.fail_if_slower) + ": " +
                                                       p.program.name + " is slower against " + c.baseline +
                                                       ": ratio " + fixed(c.ratio, 3) + ", 95% interval " +
                                                       fixed(c.ci_low, 3) + "-" + fixed(c.ci_high, 3)});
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
  if (options.command == "system") return system_shown(options, out);
  if (!options.command.empty()) return store_command_failures(run_store_command(options, out, err));
  const Plan plan = planned_run(std::move(options), arguments, err);
  Measured run = measured(plan, err, machine);
  SuiteResults& results = run.results;
  std::vector<Baseline> baselines = plan.baselines;
  baselines.insert(baselines.end(), run.against.begin(), run.against.end());
  const double margin = plan.options.margin.value_or(default_margin_percent);
  compare_results(results, baselines, margin, plan.session_spreads);
  note_undecided(results, baselines);
  const ExportInput input{results, baselines, margin};
  std::vector<Failure> failures = reported(plan, input, out, err);
  for (std::vector<Failure> more :
       {exported(plan.options.exports, input, out), saved(plan, input, run.against, err),
        judged(plan.options, results, baselines, run.against)})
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
