#include "suite/cli/app.h"

#include <sys/stat.h>  // the --programs folder

#include <algorithm>  // std::find for --only, std::count_if for standard output
#include <cerrno>     // the reason of an output error
#include <chrono>     // the runs' durations, for the time left
#include <cmath>      // std::ceil of the time left
#include <cstring>    // strerror
#include <iterator>   // std::begin of the output files
#include <map>        // each program's runs
#include <memory>     // the display of the windowed programs
#include <ostream>    // the report
#include <random>     // a seed for the shuffled rounds

#include "process/ending_signals.h"
#include "suite/catalog/build_info.h"
#include "suite/cli/options.h"
#include "suite/cli/store_commands.h"
#include "suite/cli/terminal.h"
#include "suite/output/csv.h"
#include "suite/output/file_output.h"
#include "suite/output/html.h"
#include "suite/output/json.h"
#include "suite/output/markdown.h"
#include "suite/output/results_file.h"
#include "suite/output/svg.h"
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

  void show(const ProgramInfo& program, int run, int runs, int place, int places) {
    ended_run();
    std::string line = std::string(command_name) + ": [" + std::to_string(place) + "/" +
                       std::to_string(places) + "] " + program.name;
    if (runs < 0) {
      line += ", warm-up " + std::to_string(-run) + " of " + std::to_string(-runs);
    } else if (runs > 1) {
      line += ", run " + std::to_string(run) + " of " + std::to_string(runs);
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

// Saves the run in the store; false, with the reason on `err`, when it
// cannot (the table is out by then).
bool save_run(const Options& options, const SuiteResults& results, const std::string& json,
              const std::string& command, std::ostream& err) {
  const std::string path = store_path(options);
  std::string error;
  std::unique_ptr<store::ResultsStore> opened =
      store::ResultsStore::open(path, store::ResultsStore::Access::write, error);
  bool added = false;
  const std::optional<std::int64_t> id =
      opened ? opened->save(results, json, command, "run", added, error) : std::nullopt;
  if (!id) {
    err << command_name << ": the run was not saved: " << error << "\n";
    return false;
  }
  err << command_name << ": saved as @" << *id << " in " << path << "\n";
  return true;
}

// The files the options ask for, other than standard output.
std::vector<std::string> output_paths(const Options& options) {
  std::vector<std::string> paths;
  for (const std::optional<std::string>* file : {&options.json_file, &options.csv_file, &options.svg_file,
                                                 &options.markdown_file, &options.html_file}) {
    if (file->has_value() && **file != standard_output_path) paths.push_back(**file);
  }
  return paths;
}

// Why the --programs folder cannot be used, or empty.
std::string bad_programs_folder(const std::optional<std::string>& folder) {
  if (!folder) return {};
  struct stat info {};
  if (stat(folder->c_str(), &info) != 0) return *folder + ": " + std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return *folder + ": " + std::strerror(ENOTDIR);
  return {};
}

}  // namespace

int run_suite_command(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                      const MachineReadings& machine) {
  std::string error;
  const std::optional<Options> options = parse_options(arguments, error);
  if (!options) {
    err << command_name << ": " << error << "\nTry '" << command_name << " --help' for the options.\n";
    return exit_usage;
  }
  if (options->help || options->version) {
    out << (options->help ? usage_text() : version_text()) << std::flush;
    if (!out) {
      err << command_name << ": cannot write the " << (options->help ? "help" : "version") << ": "
          << std::strerror(errno) << "\n";
      return exit_failed;
    }
    return exit_ok;
  }
  // At most one output on standard output; when a file takes it, the table
  // goes to standard error.
  const std::optional<std::string>* const files[] = {&options->json_file, &options->csv_file,
                                                     &options->svg_file, &options->markdown_file,
                                                     &options->html_file};
  const auto to_standard_output = std::count_if(std::begin(files), std::end(files), [](const auto* file) {
    return file->has_value() && **file == standard_output_name;
  });
  if (to_standard_output + (options->markdown ? 1 : 0) > 1) {
    err << command_name << ": only one of the reports can go to standard output (\"-\")\n"
        << "Try '" << command_name << " --help' for the options.\n";
    return exit_usage;
  }
  std::ostream& table_stream = to_standard_output > 0 ? err : out;

  if (!options->command.empty()) return run_store_command(*options, out, err);

  // Every place the run will write to is checked before any program runs.
  if (const std::string bad = bad_programs_folder(options->programs_folder); !bad.empty()) {
    err << command_name << ": --programs: " << bad << "\n";
    return exit_usage;
  }
  for (const std::string& path : output_paths(*options)) {
    if (const std::string reason = unwritable_reason(path); !reason.empty()) {
      err << command_name << ": cannot write " << reason << "\n";
      return exit_usage;
    }
  }
  // The store is checked (made when missing) before any program runs, and
  // written again only once the run is over.
  const bool keep_run = keeps_run(*options, err);
  if (keep_run) {
    const std::unique_ptr<store::ResultsStore> checked =
        store::ResultsStore::open(store_path(*options), store::ResultsStore::Access::write, error);
    if (checked == nullptr) {
      err << command_name << ": " << error << "\n";
      return exit_usage;
    }
  }
  RunContext here = collect_context();
  std::vector<SuiteResults> earlier;
  std::vector<std::string> baselines;  // the earlier runs as the table names them
  for (const std::string& file : options->compare_files) {
    if (names_stored_run(file)) {
      std::string label;
      std::optional<SuiteResults> stored = stored_run(*options, file, here, label, error);
      if (!stored) {
        err << command_name << ": --compare: " << file << ": " << error << "\n";
        return exit_usage;
      }
      earlier.push_back(std::move(*stored));
      baselines.push_back(label);
      continue;
    }
    baselines.push_back(file);
    std::optional<SuiteResults> read = read_results_file(file, error);
    if (!read) {
      err << command_name << ": --compare: " << file << ": " << error << "\n";
      return exit_usage;
    }
    earlier.push_back(std::move(*read));
  }

  RunSettings settings = options->run;
  settings.programs_folder = programs_folder(options->programs_folder);
  if (settings.cpu && !may_run_on(*settings.cpu)) {
    err << command_name << ": --pin: CPU " << *settings.cpu << " is not one this suite may run on\n";
    return exit_usage;
  }
  // Rounds are shuffled whenever there is more than one; the seed drawn
  // here is shown, so that the order can be repeated.
  if (!settings.seed && (settings.repeat > 1 || settings.precision_percent))
    settings.seed = std::random_device{}();

  SuiteResults results;
  results.context = std::move(here);
  results.context.seed = settings.seed;
  results.context.pinned_cpu = settings.cpu;
  results.context.added = options->context;
  results.repeat = settings.repeat;
  results.precision_percent = settings.precision_percent;
  results.max_runs = settings.max_runs;
  std::vector<ProgramInfo> programs = chosen_programs(*options);
  const std::optional<LoadAverage> load_at_start = machine.load_average();
  const std::unique_ptr<WindowDisplay> display =
      display_for(options->display, programs, results.skipped, settings.time_limit);
  settings.display = display.get();
  {
    Progress progress(err, programs, settings.warmup + settings.repeat);
    const auto report = [&](const ProgramInfo& p, int run, int runs, int place, int places) {
      progress.show(p, run, runs, place, places);
    };
    results.programs = run_programs(programs, settings, report);
  }

  const std::optional<LoadAverage> load_at_end = machine.load_average();
  results.context.load = load_summary(load_at_start, load_at_end);
  const std::vector<std::string> busy = load_warnings(load_at_start, load_at_end);
  results.context.warnings.insert(results.context.warnings.end(), busy.begin(), busy.end());

  std::vector<Comparison> comparisons;
  for (std::size_t i = 0; i < earlier.size(); ++i) {
    comparisons.push_back(compare_results(results, earlier[i], baselines[i]));
  }
  // On a terminal the table fits its width; in a file or a pipe it is whole.
  const int table_fd = to_standard_output > 0 ? 2 : 1;
  const int width = is_terminal(table_fd) ? terminal_columns(table_fd) : 0;
  errno = 0;
  table_stream << (options->markdown ? markdown_report(results, comparisons)
                                     : plain_report(results, comparisons, width))
               << std::flush;
  bool written = static_cast<bool>(table_stream);
  if (!written) {
    // No write was tried when the stream was known to be bad from the start.
    err << command_name
        << ": cannot write the table: " << (errno != 0 ? std::strerror(errno) : "standard output is closed")
        << "\n";
  }

  // The store keeps the very text that --json writes, so that a stored run
  // goes back out byte for byte.
  const std::string json = results_to_json(results);
  if (options->json_file) written &= write_output_file(*options->json_file, json, out, err);
  if (options->csv_file) written &= write_output_file(*options->csv_file, csv_text(results), out, err);
  if (options->svg_file) written &= write_output_file(*options->svg_file, svg_chart(results), out, err);
  if (options->markdown_file) {
    written &= write_output_file(*options->markdown_file, markdown_report(results, comparisons), out, err);
  }
  if (options->html_file) {
    written &= write_output_file(*options->html_file,
                                 html_page(results, comparisons, earlier, verdicts_of(results)), out, err);
  }
  if (keep_run) written &= save_run(*options, results, json, command_line(arguments), err);
  if (!results.all_ok() || !written) return exit_failed;
  if (options->fail_if_slower) {
    for (const ProgramResult& p : results.programs) {
      for (const ComparisonRecord& c : p.compare) {
        if (slower_beyond(c, *options->fail_if_slower)) return exit_slower;
      }
    }
  }
  if (results.programs.empty()) return exit_nothing_measured;
  return exit_ok;
}

}  // namespace suite
