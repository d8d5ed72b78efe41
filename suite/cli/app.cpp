#include "suite/cli/app.h"

#include <algorithm>  // std::find for --only, std::count_if for standard output
#include <chrono>     // the runs' durations, for the time left
#include <cmath>      // std::ceil of the time left
#include <iterator>   // std::begin of the output files
#include <map>        // each program's runs
#include <fstream>    // the export files
#include <memory>     // the display of the windowed programs
#include <ostream>    // the report

#include "suite/catalog/build_info.h"
#include "suite/cli/options.h"
#include "suite/cli/terminal.h"
#include "suite/output/csv.h"
#include "suite/output/json.h"
#include "suite/output/markdown.h"
#include "suite/output/svg.h"
#include "suite/output/table.h"
#include "suite/results/comparison.h"
#include "suite/run/program_folder.h"
#include "suite/run/runner.h"
#include "suite/run/window_driver.h"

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
    std::string line = std::string(command_name) + ": [" + std::to_string(place) + "/" + std::to_string(places) +
                       "] " + program.name;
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
    shown_ = true;
  }

  // The program has ended, whether or not all its runs were made.
  void done(const ProgramInfo& program) {
    ended_run();
    runs_[program.name].left = 0;
  }

  void finish() {
    ended_run();
    if (redraw_ && shown_) err_ << "\r\x1b[K" << std::flush;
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
                                           std::vector<SkippedProgram>& skipped) {
  const auto windowed = [](const ProgramInfo& p) { return p.kind == ProgramKind::windowed; };
  if (std::none_of(programs.begin(), programs.end(), windowed)) return nullptr;
  std::string reason = "--display none";
  std::unique_ptr<WindowDisplay> display = choice == "none" ? nullptr : WindowDisplay::find(choice, reason);
  if (display != nullptr) return display;
  for (const ProgramInfo& p : programs) {
    if (windowed(p)) skipped.push_back({p.name, reason});
  }
  std::erase_if(programs, windowed);
  return nullptr;
}

// Writes an output file; "-" is standard output.
bool write_file(const std::string& path, const std::string& text, std::ostream& out, std::ostream& err) {
  if (path == standard_output_name) {
    out << text << std::flush;
    if (!out) {
      err << command_name << ": cannot write to standard output\n";
      return false;
    }
    return true;
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    err << command_name << ": cannot write " << path << "\n";
    return false;
  }
  return true;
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
    out << (options->help ? usage_text() : version_text());
    return exit_ok;
  }
  // At most one output on standard output; when a file takes it, the table
  // goes to standard error.
  const std::optional<std::string>* const files[] = {&options->json_file, &options->csv_file, &options->svg_file,
                                                      &options->markdown_file};
  const auto to_standard_output = std::count_if(std::begin(files), std::end(files), [](const auto* file) {
    return file->has_value() && **file == standard_output_name;
  });
  if (to_standard_output + (options->markdown ? 1 : 0) > 1) {
    err << command_name << ": only one of the reports can go to standard output (\"-\")\n"
        << "Try '" << command_name << " --help' for the options.\n";
    return exit_usage;
  }
  std::ostream& table_stream = to_standard_output > 0 ? err : out;
  std::vector<SuiteResults> earlier;
  for (const std::string& file : options->compare_files) {
    const auto text = read_text_file(file);
    if (!text) {
      err << command_name << ": --compare: cannot read " << file << "\n";
      return exit_usage;
    }
    std::optional<SuiteResults> read = results_from_json(*text, error);
    if (!read) {
      err << command_name << ": --compare: " << file << ": " << error << "\n";
      return exit_usage;
    }
    earlier.push_back(std::move(*read));
  }

  RunSettings settings = options->run;
  settings.programs_folder = programs_folder(options->programs_folder);

  SuiteResults results;
  results.context = collect_context();
  results.context.added = options->context;
  results.repeat = settings.repeat;
  std::vector<ProgramInfo> programs = chosen_programs(*options);
  const std::optional<LoadAverage> load_at_start = machine.load_average();
  const std::unique_ptr<WindowDisplay> display = display_for(options->display, programs, results.skipped);
  settings.display = display.get();
  {
    Progress progress(err, programs, settings.warmup + settings.repeat);
    const auto report = [&](const ProgramInfo& p, int run, int runs, int place, int places) {
      progress.show(p, run, runs, place, places);
    };
    for (std::size_t i = 0; i < programs.size(); ++i) {
      results.programs.push_back(
          run_program(programs[i], settings, report, static_cast<int>(i + 1), static_cast<int>(programs.size())));
      progress.done(programs[i]);
    }
  }

  const std::optional<LoadAverage> load_at_end = machine.load_average();
  results.context.load = load_summary(load_at_start, load_at_end);
  const std::vector<std::string> busy = load_warnings(load_at_start, load_at_end);
  results.context.warnings.insert(results.context.warnings.end(), busy.begin(), busy.end());

  std::vector<Comparison> comparisons;
  for (std::size_t i = 0; i < earlier.size(); ++i) {
    comparisons.push_back(compare_results(results, earlier[i], options->compare_files[i]));
  }
  // On a terminal the table fits its width; in a file or a pipe it is whole.
  const int table_fd = to_standard_output > 0 ? 2 : 1;
  const int width = is_terminal(table_fd) ? terminal_columns(table_fd) : 0;
  table_stream << (options->markdown ? markdown_report(results, comparisons)
                                     : plain_report(results, comparisons, width))
               << std::flush;

  bool written = true;
  if (options->json_file) written &= write_file(*options->json_file, results_to_json(results), out, err);
  if (options->csv_file) written &= write_file(*options->csv_file, csv_text(results), out, err);
  if (options->svg_file) written &= write_file(*options->svg_file, svg_chart(results), out, err);
  if (options->markdown_file) {
    written &= write_file(*options->markdown_file, markdown_report(results, comparisons), out, err);
  }
  return results.all_ok() && written ? exit_ok : exit_failed;
}

}  // namespace suite
