#include "suite/cli/app.h"

#include <sys/stat.h>  // the --programs folder

#include <algorithm>  // std::find for --only
#include <cerrno>     // the reason of an output error
#include <cstring>    // strerror
#include <memory>     // the display of the windowed programs
#include <ostream>    // the report

#include "suite/cli/options.h"
#include "suite/cli/terminal.h"
#include "process/ending_signals.h"
#include "suite/output/csv.h"
#include "suite/output/file_output.h"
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
    std::string line = "suite: [" + std::to_string(place) + "/" + std::to_string(places) + "] " + program.name;
    if (runs < 0) {
      line += ", warm-up " + std::to_string(-run) + " of " + std::to_string(-runs);
    } else if (runs > 1) {
      line += ", run " + std::to_string(run) + " of " + std::to_string(runs);
    }
    line += " ...";
    err_ << (redraw_ ? "\r\x1b[K" + line : line + "\n") << std::flush;
    // A signal that ends the suite leaves the terminal's line clean.
    if (redraw_ && !shown_) process::on_ending_write(2, "\r\x1b[K");
    shown_ = true;
  }

  void finish() {
    if (redraw_ && shown_) {
      err_ << "\r\x1b[K" << std::flush;
      process::on_ending_write(-1, "");
    }
    shown_ = false;
  }

 private:
  std::ostream& err_;
  bool redraw_;
  bool shown_ = false;
};

// The display for the windowed programs among `programs`; without one, they
// leave the list and are skipped with the reason.
std::unique_ptr<WindowDisplay> display_for(std::vector<ProgramInfo>& programs, std::vector<SkippedProgram>& skipped,
                                           std::chrono::milliseconds limit) {
  const auto windowed = [](const ProgramInfo& p) { return p.kind == ProgramKind::windowed; };
  if (std::none_of(programs.begin(), programs.end(), windowed)) return nullptr;
  std::string reason;
  std::unique_ptr<WindowDisplay> display = WindowDisplay::find(reason, limit);
  if (display != nullptr) return display;
  for (const ProgramInfo& p : programs) {
    if (windowed(p)) skipped.push_back({p.name, reason});
  }
  std::erase_if(programs, windowed);
  return nullptr;
}

// The files the options ask for, each with what goes into it.
struct OutputFile {
  std::string path;
  std::string (*text)(const SuiteResults&);
};

std::string json_text(const SuiteResults& results) { return results_to_json(results); }
std::string svg_text(const SuiteResults& results) { return svg_chart(results); }

std::vector<OutputFile> output_files(const Options& options) {
  std::vector<OutputFile> files;
  if (options.json_file) files.push_back({*options.json_file, json_text});
  if (options.csv_file) files.push_back({*options.csv_file, csv_text});
  if (options.svg_file) files.push_back({*options.svg_file, svg_text});
  return files;
}

// Why the --programs folder cannot be used, or empty.
std::string bad_programs_folder(const std::optional<std::string>& folder) {
  if (!folder) return {};
  struct stat info{};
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
    err << "suite: " << error << "\nTry 'suite --help' for the options.\n";
    return exit_usage;
  }
  if (options->help) {
    out << usage_text() << std::flush;
    if (!out) {
      err << "suite: cannot write the help: " << std::strerror(errno) << "\n";
      return exit_failed;
    }
    return exit_ok;
  }
  if (const std::string bad = bad_programs_folder(options->programs_folder); !bad.empty()) {
    err << "suite: --programs: " << bad << "\n";
    return exit_usage;
  }
  const std::vector<OutputFile> files = output_files(*options);
  for (const OutputFile& file : files) {
    if (const std::string reason = unwritable_reason(file.path); !reason.empty()) {
      err << "suite: cannot write " << reason << "\n";
      return exit_usage;
    }
  }
  std::vector<SuiteResults> earlier;
  for (const std::string& file : options->compare_files) {
    errno = 0;
    const auto text = read_text_file(file);
    if (!text) {
      err << "suite: --compare: cannot read " << file << (errno != 0 ? std::string(": ") + std::strerror(errno) : "")
          << "\n";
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

  SuiteResults results;
  results.context = collect_context();
  results.repeat = settings.repeat;
  std::vector<ProgramInfo> programs = chosen_programs(*options);
  const std::optional<LoadAverage> load_at_start = machine.load_average();
  const std::unique_ptr<WindowDisplay> display = display_for(programs, results.skipped, settings.time_limit);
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
  errno = 0;
  out << (options->markdown ? markdown_report(results, comparisons) : plain_report(results, comparisons, width))
      << std::flush;
  bool written = static_cast<bool>(out);
  if (!written) {
    // No write was tried when the stream was known to be bad from the start.
    err << "suite: cannot write the table: " << (errno != 0 ? std::strerror(errno) : "standard output is closed")
        << "\n";
  }

  for (const OutputFile& file : files) {
    if (const std::string reason = write_output_file(file.path, file.text(results)); !reason.empty()) {
      err << "suite: cannot write " << reason << "\n";
      written = false;
    }
  }
  if (!results.all_ok() || !written) return exit_failed;
  if (results.programs.empty()) return exit_nothing_measured;
  return exit_ok;
}

}  // namespace suite
