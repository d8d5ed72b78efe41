#include "suite/cli/app.h"

#include <algorithm>  // std::find for --only
#include <memory>     // the display of the windowed programs
#include <random>     // a seed for the shuffled rounds
#include <ostream>    // the report

#include "suite/cli/options.h"
#include "suite/cli/store_commands.h"
#include "suite/cli/terminal.h"
#include "suite/output/csv.h"
#include "suite/output/html.h"
#include "suite/output/json.h"
#include "suite/output/markdown.h"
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
    const bool seen = std::any_of(chosen.begin(), chosen.end(), [&](const ProgramInfo& p) { return p.name == name; });
    if (!seen) chosen.push_back(*find_program(name));
  }
  return chosen;
}

// The progress line: redrawn in place on a terminal, one line per run elsewhere.
class Progress {
 public:
  explicit Progress(std::ostream& err) : err_(err), redraw_(is_terminal(2)) {}
  ~Progress() { finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void show(const ProgramInfo& program, int run, int runs, int place, int places) {
    std::string line = "suite: [" + std::to_string(place) + "/" + std::to_string(places) + "] " + program.name;
    if (runs < 0) {
      line += ", warm-up " + std::to_string(-run) + " of " + std::to_string(-runs);
    } else if (runs > 1) {
      line += ", run " + std::to_string(run) + " of " + std::to_string(runs);
    }
    line += " ...";
    err_ << (redraw_ ? "\r\x1b[K" + line : line + "\n") << std::flush;
    shown_ = true;
  }

  void finish() {
    if (redraw_ && shown_) err_ << "\r\x1b[K" << std::flush;
    shown_ = false;
  }

 private:
  std::ostream& err_;
  bool redraw_;
  bool shown_ = false;
};

// The display for the windowed programs among `programs`; without one, they
// leave the list and are skipped with the reason.
std::unique_ptr<WindowDisplay> display_for(std::vector<ProgramInfo>& programs, std::vector<SkippedProgram>& skipped) {
  const auto windowed = [](const ProgramInfo& p) { return p.kind == ProgramKind::windowed; };
  if (std::none_of(programs.begin(), programs.end(), windowed)) return nullptr;
  std::string reason;
  std::unique_ptr<WindowDisplay> display = WindowDisplay::find(reason);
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
  const std::optional<std::int64_t> id = opened ? opened->save(results, json, command, "run", added, error)
                                                : std::nullopt;
  if (!id) {
    err << "suite: the run was not saved: " << error << "\n";
    return false;
  }
  err << "suite: saved as @" << *id << " in " << path << "\n";
  return true;
}

}  // namespace

int run_suite_command(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                      const MachineReadings& machine) {
  std::string error;
  const std::optional<Options> options = parse_options(arguments, error);
  if (!options) {
    err << "suite: " << error << "\nTry 'suite --help' for the options.\n";
    return exit_usage;
  }
  if (options->help) {
    out << usage_text();
    return exit_ok;
  }
  if (!options->command.empty()) return run_store_command(*options, out, err);

  // The store is checked (made when missing) before any program runs, and
  // written again only once the run is over.
  if (!options->no_store) {
    const std::unique_ptr<store::ResultsStore> checked =
        store::ResultsStore::open(store_path(*options), store::ResultsStore::Access::write, error);
    if (checked == nullptr) {
      err << "suite: " << error << "\n";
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
        err << "suite: --compare: " << file << ": " << error << "\n";
        return exit_usage;
      }
      earlier.push_back(std::move(*stored));
      baselines.push_back(label);
      continue;
    }
    baselines.push_back(file);
    const auto text = read_text_file(file);
    if (!text) {
      err << "suite: --compare: cannot read " << file << "\n";
      return exit_usage;
    }
    std::optional<SuiteResults> read = results_from_json(*text, error);
    if (!read) {
      err << "suite: --compare: " << file << ": " << error << "\n";
      return exit_usage;
    }
    earlier.push_back(std::move(*read));
  }

  RunSettings settings = options->run;
  settings.programs_folder = programs_folder(options->programs_folder);
  if (settings.cpu && !may_run_on(*settings.cpu)) {
    err << "suite: --pin: CPU " << *settings.cpu << " is not one this suite may run on\n";
    return exit_usage;
  }
  // Rounds are shuffled whenever there is more than one; the seed drawn
  // here is shown, so that the order can be repeated.
  if (!settings.seed && (settings.repeat > 1 || settings.precision_percent)) settings.seed = std::random_device{}();

  SuiteResults results;
  results.context = std::move(here);
  results.context.seed = settings.seed;
  results.context.pinned_cpu = settings.cpu;
  results.repeat = settings.repeat;
  results.precision_percent = settings.precision_percent;
  results.max_runs = settings.max_runs;
  std::vector<ProgramInfo> programs = chosen_programs(*options);
  const std::optional<LoadAverage> load_at_start = machine.load_average();
  const std::unique_ptr<WindowDisplay> display = display_for(programs, results.skipped);
  settings.display = display.get();
  {
    Progress progress(err);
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
  const int width = is_terminal(1) ? terminal_columns(1) : 0;
  out << (options->markdown ? markdown_report(results, comparisons) : plain_report(results, comparisons, width))
      << std::flush;

  // The store keeps the very text that --json writes, so that a stored run
  // goes back out byte for byte.
  const std::string json = results_to_json(results);
  bool written = true;
  if (options->json_file) written &= write_output_file(*options->json_file, json, out, err);
  if (options->csv_file) written &= write_output_file(*options->csv_file, csv_text(results), out, err);
  if (options->svg_file) written &= write_output_file(*options->svg_file, svg_chart(results), out, err);
  if (options->html_file) {
    written &= write_output_file(*options->html_file, html_page(results, comparisons, earlier, verdicts_of(results)), out, err);
  }
  if (!options->no_store) written &= save_run(*options, results, json, command_line(arguments), err);
  if (!results.all_ok() || !written) return exit_failed;
  if (options->fail_if_slower) {
    for (const ProgramResult& p : results.programs) {
      for (const ComparisonRecord& c : p.compare) {
        if (slower_beyond(c, *options->fail_if_slower)) return exit_slower;
      }
    }
  }
  return exit_ok;
}

}  // namespace suite
