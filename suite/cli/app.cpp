#include "suite/cli/app.h"

#include <algorithm>  // std::find for --only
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

// The progress line: redrawn in place on a terminal, one line per run elsewhere.
class Progress {
 public:
  explicit Progress(std::ostream& err) : err_(err), redraw_(is_terminal(2)) {}
  ~Progress() { finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void show(const ProgramInfo& program, int run, int runs, int place, int places) {
    std::string line = std::string(command_name) + ": [" + std::to_string(place) + "/" + std::to_string(places) + "] " + program.name;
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

bool write_file(const std::string& path, const std::string& text, std::ostream& err) {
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
    return exit_bad_usage;
  }
  if (options->help) {
    out << usage_text();
    return exit_all_passed;
  }
  std::vector<SuiteResults> earlier;
  for (const std::string& file : options->compare_files) {
    const auto text = read_text_file(file);
    if (!text) {
      err << command_name << ": --compare: cannot read " << file << "\n";
      return exit_bad_usage;
    }
    std::optional<SuiteResults> read = results_from_json(*text, error);
    if (!read) {
      err << command_name << ": --compare: " << file << ": " << error << "\n";
      return exit_bad_usage;
    }
    earlier.push_back(std::move(*read));
  }

  RunSettings settings = options->run;
  settings.programs_folder = programs_folder(options->programs_folder);

  SuiteResults results;
  results.context = collect_context();
  results.repeat = settings.repeat;
  std::vector<ProgramInfo> programs = chosen_programs(*options);
  const std::optional<LoadAverage> load_at_start = machine.load_average();
  const std::unique_ptr<WindowDisplay> display = display_for(programs, results.skipped);
  settings.display = display.get();
  {
    Progress progress(err);
    const auto report = [&](const ProgramInfo& p, int run, int runs, int place, int places) {
      progress.show(p, run, runs, place, places);
    };
    for (std::size_t i = 0; i < programs.size(); ++i) {
      results.programs.push_back(
          run_program(programs[i], settings, report, static_cast<int>(i + 1), static_cast<int>(programs.size())));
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
  const int width = is_terminal(1) ? terminal_columns(1) : 0;
  out << (options->markdown ? markdown_report(results, comparisons) : plain_report(results, comparisons, width))
      << std::flush;

  bool written = true;
  if (options->json_file) written &= write_file(*options->json_file, results_to_json(results), err);
  if (options->csv_file) written &= write_file(*options->csv_file, csv_text(results), err);
  if (options->svg_file) written &= write_file(*options->svg_file, svg_chart(results), err);
  return results.all_ok() && written ? exit_all_passed : exit_some_failed;
}

}  // namespace suite
