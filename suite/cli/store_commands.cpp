#include "suite/cli/store_commands.h"

#include <algorithm>   // std::find_if over the series
#include <filesystem>  // the names of exported files
#include <fstream>     // the exported files
#include <ostream>     // the texts

#include "suite/catalog/build_info.h"  // the command's name in its messages
#include "suite/catalog/catalog.h"
#include "suite/cli/app.h"              // the exit statuses
#include "suite/cli/terminal.h"         // the width of the listings
#include "suite/output/file_output.h"   // files written whole or not at all
#include "suite/output/history_page.h"  // the trend charts of history --html
#include "suite/output/json.h"
#include "suite/store/store.h"
#include "suite/store/views.h"

namespace suite {

namespace {

using store::ResultsStore;

std::unique_ptr<ResultsStore> open_store(const Options& options, ResultsStore::Access access,
                                         std::ostream& err) {
  std::string error;
  std::unique_ptr<ResultsStore> opened = ResultsStore::open(store_path(options), access, error);
  if (opened == nullptr) err << command_name << ": " << error << "\n";
  return opened;
}

// The programs named, or every program of the suite; false when one is not
// a program of the suite.
bool programs_named(const Options& options, std::vector<std::string>& names, std::ostream& err) {
  for (const std::string& name : options.arguments) {
    if (!find_program(name)) {
      err << command_name << ": " << options.command << ": no program is called \"" << name
          << "\" (see --help for the list)\n";
      return false;
    }
    names.push_back(name);
  }
  if (names.empty()) {
    for (const ProgramInfo& p : catalogue()) names.push_back(p.name);
  }
  return true;
}

// On a terminal the listings fit its width; in a file or a pipe they are whole.
std::size_t listing_width() { return is_terminal(1) ? static_cast<std::size_t>(terminal_columns(1)) : 0; }

// The machine that --baseline names: its number in the list (2 or [2]), or
// its host; the first when none is named.
std::optional<std::size_t> baseline_named(const Options& options, const std::vector<std::string>& machines,
                                          std::ostream& err) {
  if (!options.baseline_machine) return 0;
  std::string given = *options.baseline_machine;
  if (given.size() > 2 && given.front() == '[' && given.back() == ']')
    given = given.substr(1, given.size() - 2);
  if (!given.empty() &&
      std::all_of(given.begin(), given.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const std::size_t number = given.size() < 6 ? std::stoul(given) : 0;
    if (number >= 1 && number <= machines.size()) return number - 1;
  }
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < machines.size(); ++i) {
    if (machines[i].starts_with(*options.baseline_machine + ",")) found.push_back(i);
  }
  if (found.size() == 1) return found.front();
  err << command_name << ": machines: --baseline \"" << *options.baseline_machine << "\" "
      << (found.empty() ? "names no stored machine" : "names several machines")
      << "; give its number in the list:\n";
  for (std::size_t i = 0; i < machines.size(); ++i) err << "  [" << i + 1 << "] " << machines[i] << "\n";
  return std::nullopt;
}

// A program's trend: one series per machine and build, its medians oldest
// first (the store gives them so); a failed run has no median to show.
ProgramTrend trend_of(const std::string& program, const std::vector<store::StoredMedian>& medians) {
  ProgramTrend trend{program, {}};
  for (const store::StoredMedian& m : medians) {
    if (!m.ok) continue;
    auto series = std::find_if(trend.series.begin(), trend.series.end(), [&](const TrendSeries& s) {
      return s.machine == m.machine && s.build == m.build;
    });
    if (series == trend.series.end())
      series = trend.series.insert(trend.series.end(), {m.machine, m.build, {}});
    series->points.push_back({m.run_id, m.date, m.seconds, m.commit, m.times_ms, m.median_ms});
  }
  return trend;
}

int history(const Options& options, std::ostream& out, std::ostream& err) {
  std::vector<std::string> names;
  if (!options.arguments.empty() && !programs_named(options, names, err)) return exit_usage;
  const auto opened = open_store(options, ResultsStore::Access::read, err);
  if (opened == nullptr) return exit_usage;
  std::string error;
  if (names.empty()) {
    const std::vector<store::StoredRun> runs = opened->runs(error);
    if (!error.empty()) {
      err << command_name << ": " << error << "\n";
      return exit_usage;
    }
    if (runs.empty()) err << command_name << ": no runs stored in " << store_path(options) << "\n";
    out << store::runs_text(runs, listing_width());
    if (!options.html_file) return exit_ok;
    // The page holds every program's trend.
    std::vector<ProgramTrend> trends;
    for (const ProgramInfo& p : catalogue()) {
      const std::vector<store::StoredMedian> medians = opened->medians_of(p.name, error);
      if (!error.empty()) {
        err << command_name << ": " << error << "\n";
        return exit_usage;
      }
      ProgramTrend trend = trend_of(p.name, medians);
      if (!trend.series.empty()) trends.push_back(std::move(trend));
    }
    return write_output_file(*options.html_file, history_page(trends), out, err) ? exit_ok : exit_failed;
  }
  std::vector<ProgramTrend> trends;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::vector<store::StoredMedian> medians = opened->medians_of(names[i], error);
    if (!error.empty()) {
      err << command_name << ": " << error << "\n";
      return exit_usage;
    }
    out << (i > 0 ? "\n" : "")
        << store::program_history_text(names[i], medians, store::runs_apart_verdict, 40, listing_width());
    if (options.html_file) trends.push_back(trend_of(names[i], medians));
  }
  if (options.html_file && !write_output_file(*options.html_file, history_page(trends), out, err))
    return exit_failed;
  return exit_ok;
}

int import(const Options& options, std::ostream& out, std::ostream& err) {
  // Every file is read and checked before anything is stored.
  std::vector<SuiteResults> read;
  for (const std::string& file : options.arguments) {
    const auto text = read_text_file(file);
    std::string error;
    std::optional<SuiteResults> results = text ? results_from_json(*text, error) : std::nullopt;
    if (!text) error = "cannot read it";
    if (!results) {
      err << command_name << ": import: " << file << ": " << error << "\n";
      return exit_usage;
    }
    read.push_back(std::move(*results));
  }
  const auto opened = open_store(options, ResultsStore::Access::write, err);
  if (opened == nullptr) return exit_usage;
  for (std::size_t i = 0; i < read.size(); ++i) {
    const std::string& file = options.arguments[i];
    bool added = false;
    std::string error;
    const auto id = opened->save(read[i], results_to_json(read[i]), "", "import " + file, added, error);
    if (!id) {
      err << command_name << ": import: " << file << ": " << error << "\n";
      return exit_failed;
    }
    out << file << ": " << (added ? "stored as @" : "already stored as @") << *id << "\n";
  }
  return exit_ok;
}

std::optional<std::int64_t> id_from(const std::string& text) {
  return store::run_id_from(text.starts_with("@") ? text : "@" + text);
}

int export_runs(const Options& options, std::ostream& out, std::ostream& err) {
  std::vector<std::int64_t> ids;
  for (const std::string& text : options.arguments) {
    const auto id = id_from(text);
    if (!id) {
      err << command_name << ": export: \"" << text << "\" is not a stored run's id (12 or @12)\n";
      return exit_usage;
    }
    ids.push_back(*id);
  }
  const auto opened = open_store(options, ResultsStore::Access::read, err);
  if (opened == nullptr) return exit_usage;
  std::vector<std::string> files;
  for (const std::int64_t id : ids) {
    std::string error;
    const auto file = opened->results_file(id, error);
    if (!file) {
      err << command_name << ": export: " << error << "\n";
      return exit_usage;
    }
    files.push_back(*file);
  }
  bool written = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string path = options.json_file.value_or("-");
    if (files.size() > 1 && path != "-") {
      const std::filesystem::path named(path);
      path = (named.parent_path() /
              (named.stem().string() + "-" + std::to_string(ids[i]) + named.extension().string()))
                 .string();
    }
    written &= write_output_file(path, files[i], out, err);
  }
  return written ? exit_ok : exit_failed;
}

int machines(const Options& options, std::ostream& out, std::ostream& err) {
  std::vector<std::string> names;
  if (!programs_named(options, names, err)) return exit_usage;
  const auto opened = open_store(options, ResultsStore::Access::read, err);
  if (opened == nullptr) return exit_usage;
  std::string error;
  const std::vector<store::MachineMedian> medians = opened->latest_medians(error);
  if (!error.empty()) {
    err << command_name << ": " << error << "\n";
    return exit_usage;
  }
  const std::optional<std::size_t> baseline = baseline_named(options, store::machines_of(medians), err);
  if (!baseline) return exit_usage;
  out << store::machines_text(medians, names, listing_width(), *baseline);
  return exit_ok;
}

}  // namespace

std::string store_path(const Options& options) {
  return options.store_file.value_or(store::default_store_path());
}

bool names_stored_run(const std::string& name) {
  return name == "last" || store::run_id_from(name).has_value();
}

std::optional<SuiteResults> stored_run(const Options& options, const std::string& name,
                                       const RunContext& here, std::string& label, std::string& error) {
  std::unique_ptr<ResultsStore> opened =
      ResultsStore::open(store_path(options), ResultsStore::Access::read, error);
  if (opened == nullptr) return std::nullopt;
  std::optional<std::int64_t> id =
      name == "last" ? opened->latest_run_of(here, error) : store::run_id_from(name);
  if (!id) return std::nullopt;
  const std::optional<std::string> file = opened->results_file(*id, error);
  if (!file) return std::nullopt;
  label = "@" + std::to_string(*id);
  std::optional<SuiteResults> results = results_from_json(*file, error);
  if (!results) error = label + ": " + error;
  return results;
}

int run_store_command(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.command == "history") return history(options, out, err);
  if (options.command == "import") return import(options, out, err);
  if (options.command == "export") return export_runs(options, out, err);
  return machines(options, out, err);
}

bool write_output_file(const std::string& path, const std::string& text, std::ostream& out,
                       std::ostream& err) {
  if (path == standard_output_path) {
    out << text << std::flush;
    if (!out) err << command_name << ": cannot write to standard output\n";
    return static_cast<bool>(out);
  }
  // Into a new file beside the old one, renamed onto it only once whole.
  if (const std::string reason = write_output_file(path, text); !reason.empty()) {
    err << command_name << ": cannot write " << reason << "\n";
    return false;
  }
  return true;
}

}  // namespace suite
