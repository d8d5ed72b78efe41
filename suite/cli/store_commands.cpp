#include "suite/cli/store_commands.h"

#include <algorithm>   // std::find_if over the series
#include <cctype>      // std::tolower of "last"
#include <cmath>       // std::isnan of a ratio that cannot be taken
#include <cstdlib>     // std::getenv of CPUBENCH_STORE
#include <filesystem>  // the names of exported files
#include <fstream>     // the exported files
#include <map>         // the runs by machine and program
#include <ostream>     // the texts

#include "cp866/cp866.h"               // whether the locale shows UTF-8
#include "suite/catalog/build_info.h"  // the command's name in its messages
#include "suite/catalog/catalog.h"
#include "suite/cli/app.h"              // the exit statuses
#include "suite/cli/completion.h"       // the shells' completion scripts
#include "suite/cli/terminal.h"         // the width of the listings
#include "suite/output/file_output.h"   // files written whole or not at all
#include "suite/output/fleet_page.h"    // the page of machines --html
#include "suite/output/history_page.h"  // the trend charts of history --html
#include "suite/output/json.h"
#include "suite/output/listing_file.h"     // history and machines --json and --csv
#include "suite/output/results_file.h"     // the one reader of results files
#include "suite/reports/visible_text.h"    // outside text made printable
#include "suite/results/peers.h"           // machines --peers
#include "suite/store/postgres_address.h"  // push's shared store
#include "suite/store/store.h"
#include "suite/store/views.h"

namespace suite {

namespace {

using store::ResultsStore;

// Writes a file the command makes (or standard output for "-"); false,
// with the reason on `err`, when it cannot be written.
bool wrote(const std::string& path, const std::string& text, std::ostream& out, std::ostream& err) {
  const std::string problem = write_output_file(path, text, out);
  if (!problem.empty()) err << command_name << ": " << problem << "\n";
  return problem.empty();
}

std::unique_ptr<ResultsStore> open_store(const Options& options, ResultsStore::Access access,
                                         std::ostream& err) {
  const std::string path = store_path(options);
  if (path.empty()) {
    err << command_name << ": " << no_store_words << "\n";
    return nullptr;
  }
  std::string error;
  std::unique_ptr<ResultsStore> opened = ResultsStore::open(path, access, error);
  if (opened == nullptr) err << command_name << ": " << error << "\n";
  return opened;
}

// Writes a listing to standard output; false, with the reason, when it
// cannot be written (a full disk, a closed standard output).
bool listed(const std::string& text, std::ostream& out, std::ostream& err) {
  return wrote(standard_output_name, text, out, err);
}

// The programs named, in any case or by glob as --only takes them, or every
// program of the suite; false when one names no program of the suite.
bool programs_named(const Options& options, std::vector<std::string>& names, std::ostream& err) {
  for (const std::string& name : options.arguments) {
    const std::vector<ProgramInfo> matching = programs_matching(name);
    if (matching.empty()) {
      err << command_name << ": " << options.command << ": no program is called \"" << printable_text(name)
          << "\" (see --help for the list)\n";
      return false;
    }
    for (const ProgramInfo& p : matching) {
      if (std::find(names.begin(), names.end(), p.name) == names.end()) names.push_back(p.name);
    }
  }
  if (names.empty()) {
    for (const ProgramInfo& p : catalogue()) names.push_back(p.name);
  }
  return true;
}

// Whether the files a command is to write can all be written, checked
// before it writes any; false, with the reason on `err`, when not.
bool outputs_usable(const std::vector<OutputFile>& outputs, const Options& options, std::ostream& err) {
  const std::string bad = bad_outputs(outputs, store_path(options));
  if (!bad.empty()) err << command_name << ": " << options.command << ": " << bad << "\n";
  return bad.empty();
}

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
    // The page is read in a terminal too (less, cat): no escape of a
    // stored text may reach it.
    const std::string machine = printable_text(m.machine);
    const std::string build = printable_text(m.build);
    auto series = std::find_if(trend.series.begin(), trend.series.end(), [&](const TrendSeries& s) {
      return s.machine == machine && s.build == build;
    });
    if (series == trend.series.end()) series = trend.series.insert(trend.series.end(), {machine, build, {}});
    series->points.push_back(
        {m.run_id, printable_text(m.date), m.seconds, printable_text(m.commit), m.times_ms, m.median_ms});
  }
  return trend;
}

// Whether a file of the listing (--json -, --csv -) takes standard output,
// in place of the listing.
bool listing_file_to_standard_output(const Options& options) {
  return std::any_of(options.exports.begin(), options.exports.end(),
                     [](const Export& e) { return e.target == standard_output_name; });
}

// The listing on standard output, unless a file of it takes that; then
// each file of it that the options ask for.
bool listed_with_files(const std::string& text, const Listing& listing, const Options& options,
                       std::ostream& text_out, std::ostream& out, std::ostream& err) {
  if (!listing_file_to_standard_output(options) && !listed(text, text_out, err)) return false;
  bool written = true;
  for (const Export& file : options.exports)
    written &= wrote(file.target, listing_text(file.format, listing), out, err);
  return written;
}

// The entries (runs or medians, newest first) that history's --since and
// --limit keep: those from that moment on, at most that many.
template <class Entry>
std::vector<Entry> kept_by_history_options(std::vector<Entry> newest_first, const Options& options,
                                           std::int64_t (*seconds_of)(const Entry&)) {
  if (options.since)
    std::erase_if(newest_first, [&](const Entry& e) { return seconds_of(e) < *options.since; });
  if (options.limit && newest_first.size() > *options.limit) newest_first.resize(*options.limit);
  return newest_first;
}

std::int64_t run_seconds(const store::StoredRun& run) { return seconds_since_1970(run.date).value_or(0); }
std::int64_t median_seconds(const store::StoredMedian& median) { return median.seconds; }

Listing runs_listing(const std::vector<store::StoredRun>& runs) {
  Listing listing{
      "runs",
      {"id", "date", "host", "cpu", "compiler", "build_type", "commit", "source", "programs", "failures"},
      {}};
  for (const store::StoredRun& r : runs) {
    listing.rows.push_back({r.id, printable_text(r.date), printable_text(r.host), printable_text(r.cpu),
                            printable_text(r.compiler), printable_text(r.build_type),
                            printable_text(r.commit), printable_text(r.source), std::int64_t{r.programs},
                            std::int64_t{r.failures}});
  }
  return listing;
}

void add_medians(Listing& listing, const std::string& program,
                 const std::vector<store::StoredMedian>& medians) {
  for (const store::StoredMedian& m : medians) {
    listing.rows.push_back({program, m.run_id, printable_text(m.date), printable_text(m.machine),
                            printable_text(m.build), m.ok, m.ok ? ListingCell{m.median_ms} : ListingCell{},
                            printable_text(m.commit)});
  }
}

int history(const Options& options, std::ostream& out, std::ostream& err) {
  std::vector<std::string> names;
  if (!options.arguments.empty() && !programs_named(options, names, err)) return exit_usage;
  if (options.html_file && !outputs_usable({{"--html", *options.html_file}}, options, err)) return exit_usage;
  // With the page on standard output, the listing goes to standard error,
  // as the main command's table does.
  const bool page_to_standard_output = options.html_file == standard_output_name;
  std::ostream& listing_stream = page_to_standard_output ? err : out;
  const std::size_t width = text_width(page_to_standard_output ? 2 : 1);
  const auto opened = open_store(options, ResultsStore::Access::read, err);
  if (opened == nullptr) return exit_usage;
  std::string error;
  if (names.empty()) {
    const std::vector<store::StoredRun> runs =
        kept_by_history_options(opened->runs(error), options, run_seconds);
    if (!error.empty()) {
      err << command_name << ": " << error << "\n";
      return exit_usage;
    }
    if (runs.empty())
      err << command_name << ": no runs stored in " << opened->name()
          << (options.since ? " from --since on" : "") << "\n";
    if (!listed_with_files(store::runs_text(runs, width), runs_listing(runs), options, listing_stream, out,
                           err))
      return exit_failed;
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
    return wrote(*options.html_file, history_page(trends), out, err) ? exit_ok : exit_failed;
  }
  std::vector<ProgramTrend> trends;
  std::string text;
  Listing listing{
      "medians", {"program", "run_id", "date", "machine", "build", "ok", "median_ms", "commit"}, {}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The store gives them oldest first; the options keep the newest.
    std::vector<store::StoredMedian> newest_first = opened->medians_of(names[i], error);
    if (!error.empty()) {
      err << command_name << ": " << error << "\n";
      return exit_usage;
    }
    std::reverse(newest_first.begin(), newest_first.end());
    std::vector<store::StoredMedian> medians = kept_by_history_options(newest_first, options, median_seconds);
    std::reverse(medians.begin(), medians.end());
    add_medians(listing, names[i], medians);
    text += (i > 0 ? "\n" : "") + store::program_history_text(names[i], medians, store::runs_apart_verdict,
                                                              40, width, cp866::locale_uses_utf8());
    if (options.html_file) trends.push_back(trend_of(names[i], medians));
  }
  if (!listed_with_files(text, listing, options, listing_stream, out, err)) return exit_failed;
  if (options.html_file && !wrote(*options.html_file, history_page(trends), out, err)) return exit_failed;
  return exit_ok;
}

int import(const Options& options, std::ostream& out, std::ostream& err) {
  // Every file is read and checked before anything is stored; each is kept
  // as it was read, so that export gives it back byte for byte.
  std::vector<std::pair<std::string, SuiteResults>> read;
  for (const std::string& file : options.arguments) {
    std::string error;
    std::optional<std::string> text = read_bounded_file(file, error);
    std::optional<SuiteResults> results = text ? checked_results(*text, error) : std::nullopt;
    if (!results) {
      err << command_name << ": import: " << printable_text(file) << ": " << error << "\n";
      return exit_usage;
    }
    read.emplace_back(std::move(*text), std::move(*results));
  }
  const auto opened = open_store(options, ResultsStore::Access::write, err);
  if (opened == nullptr) return exit_usage;
  std::string text;
  for (std::size_t i = 0; i < read.size(); ++i) {
    const std::string& file = options.arguments[i];
    bool added = false;
    std::string error;
    const auto id = opened->save(read[i].second, read[i].first, "", "import " + file, added, error);
    if (!id) {
      err << command_name << ": import: " << printable_text(file) << ": " << error << "\n";
      return exit_failed;
    }
    text += printable_text(file) + ": " + (added ? "stored as @" : "already stored as @") +
            std::to_string(*id) + "\n";
  }
  return listed(text, out, err) ? exit_ok : exit_failed;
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
  // One file per run when several are exported, each named with its id.
  std::vector<OutputFile> outputs;
  for (const std::int64_t id : ids) {
    std::string path = options.json_file.value_or(standard_output_name);
    if (ids.size() > 1 && path != standard_output_name) {
      const std::filesystem::path named(path);
      path = (named.parent_path() /
              (named.stem().string() + "-" + std::to_string(id) + named.extension().string()))
                 .string();
    }
    outputs.push_back({"--json", path});
  }
  if (!outputs_usable(outputs, options, err)) return exit_usage;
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
  for (std::size_t i = 0; i < files.size(); ++i) written &= wrote(outputs[i].path, files[i], out, err);
  return written ? exit_ok : exit_failed;
}

// The medians of every stored run of `programs`, by machine and program;
// a machine's group is its CPU model and build, in words.
std::vector<MachineRuns> machine_runs(const std::vector<store::RunMedians>& stored,
                                      const std::vector<std::string>& programs) {
  // The machines by group and name, each with its medians by the program's
  // place in `programs`.
  std::map<std::pair<std::string, std::string>, std::vector<std::vector<double>>> machines;
  for (const store::RunMedians& run : stored) {
    const std::string group = printable_text(store::machine_words("", run.cpu, run.cores) + ", " + run.build);
    auto& medians = machines[{group, run.host.empty() ? "-" : printable_text(run.host)}];
    medians.resize(programs.size());
    for (const auto& [program, median_ms] : run.medians) {
      const auto found = std::find(programs.begin(), programs.end(), program);
      if (found != programs.end())
        medians[static_cast<std::size_t>(found - programs.begin())].push_back(median_ms);
    }
  }
  std::vector<MachineRuns> listed;
  for (auto& [key, medians] : machines) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      if (!medians[p].empty()) listed.push_back({key.second, key.first, programs[p], std::move(medians[p])});
    }
  }
  return listed;
}

Listing peers_listing(const std::vector<PeerComparison>& comparisons) {
  Listing listing{"peers",
                  {"machine", "group", "program", "runs", "peers", "peer_runs", "ratio", "low", "high",
                   "p_value", "p_adjusted", "verdict"},
                  {}};
  const auto figure = [](double value) { return std::isnan(value) ? ListingCell{} : ListingCell{value}; };
  for (const PeerComparison& c : comparisons) {
    listing.rows.push_back({c.machine, c.group, c.program, static_cast<std::int64_t>(c.runs),
                            static_cast<std::int64_t>(c.peers), static_cast<std::int64_t>(c.peer_runs),
                            figure(c.interval.estimate), figure(c.interval.low), figure(c.interval.high),
                            figure(c.p_value), figure(c.p_adjusted), c.verdict});
  }
  return listing;
}

// machines --peers and --html: each machine against its peers, as a
// listing, and on the page when one is asked for.
int machines_among_peers(const Options& options, ResultsStore& opened, const std::vector<std::string>& names,
                         std::ostream& out, std::ostream& err) {
  const bool page_to_standard_output = options.html_file == standard_output_name;
  std::ostream& listing_stream = page_to_standard_output ? err : out;
  std::string error;
  const std::vector<MachineRuns> runs = machine_runs(opened.run_medians(error), names);
  if (!error.empty()) {
    err << command_name << ": " << error << "\n";
    return exit_usage;
  }
  const std::vector<PeerComparison> comparisons =
      peer_comparisons(runs, options.margin.value_or(default_margin_percent));
  if (options.peers) {
    const std::string text =
        store::peers_text(runs, peer_summaries(comparisons), text_width(page_to_standard_output ? 2 : 1));
    if (!listed_with_files(text, peers_listing(comparisons), options, listing_stream, out, err))
      return exit_failed;
  }
  return !options.html_file || wrote(*options.html_file, fleet_page(comparisons), out, err) ? exit_ok
                                                                                            : exit_failed;
}

int machines(const Options& options, std::ostream& out, std::ostream& err) {
  std::vector<std::string> names;
  if (!programs_named(options, names, err)) return exit_usage;
  if (options.html_file && !outputs_usable({{"--html", *options.html_file}}, options, err)) return exit_usage;
  const auto opened = open_store(options, ResultsStore::Access::read, err);
  if (opened == nullptr) return exit_usage;
  if (options.peers) return machines_among_peers(options, *opened, names, out, err);
  std::string error;
  const std::vector<store::MachineMedian> medians = opened->latest_medians(error);
  if (!error.empty()) {
    err << command_name << ": " << error << "\n";
    return exit_usage;
  }
  const std::optional<std::size_t> baseline = baseline_named(options, store::machines_of(medians), err);
  if (!baseline) return exit_usage;
  Listing listing{"medians", {"machine", "compiler", "program", "median_ms", "run_id", "date"}, {}};
  for (const store::MachineMedian& m : medians) {
    if (std::find(names.begin(), names.end(), m.program) == names.end()) continue;
    listing.rows.push_back({printable_text(m.machine), printable_text(m.compiler), m.program, m.median_ms,
                            m.run_id, printable_text(m.date)});
  }
  const bool page_to_standard_output = options.html_file == standard_output_name;
  if (!listed_with_files(
          store::machines_text(medians, names, text_width(page_to_standard_output ? 2 : 1), *baseline),
          listing, options, page_to_standard_output ? err : out, out, err))
    return exit_failed;
  return options.html_file ? machines_among_peers(options, *opened, names, out, err) : exit_ok;
}

// "completion SHELL": the shell's script; "completion ids": the stored runs'
// ids, newest first, one a line, for the scripts to offer to export.
int completion(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string& what = options.arguments.front();
  if (what == "ids") {
    const auto opened = open_store(options, ResultsStore::Access::read, err);
    if (opened == nullptr) return exit_usage;
    std::string error;
    std::string text;
    for (const store::StoredRun& run : opened->runs(error)) text += std::to_string(run.id) + "\n";
    if (!error.empty()) {
      err << command_name << ": " << error << "\n";
      return exit_usage;
    }
    return listed(text, out, err) ? exit_ok : exit_failed;
  }
  const std::optional<std::string> script = completion_script(what);
  if (!script || options.arguments.size() > 1) {
    err << command_name << ": completion: "
        << (script ? "takes one shell" : "no completion for \"" + printable_text(what) + "\"") << "; give "
        << completion_shells << "\n";
    return exit_usage;
  }
  return listed(*script, out, err) ? exit_ok : exit_failed;
}

// Sends every run of this machine's own store to the shared store that
// --store or CPUBENCH_STORE names, oldest first; a run already there is not
// added again, so that push may be repeated.
int push(const Options& options, std::ostream& out, std::ostream& err) {
  const std::string target = store_path(options);
  if (!store::is_postgres_address(target)) {
    err << command_name
        << ": push: sends this machine's runs to a shared store; name it with --store postgresql://... or "
           "CPUBENCH_STORE\n";
    return exit_usage;
  }
  const std::optional<std::string> local = store::default_store_path();
  if (!local) {
    err << command_name
        << ": push: HOME is not set (nor XDG_DATA_HOME), so there is no local store to send\n";
    return exit_usage;
  }
  std::string error;
  const std::unique_ptr<ResultsStore> from = ResultsStore::open(*local, ResultsStore::Access::read, error);
  if (from == nullptr) {
    err << command_name << ": push: " << error << "\n";
    return exit_usage;
  }
  const auto to = open_store(options, ResultsStore::Access::write, err);
  if (to == nullptr) return exit_usage;
  const std::vector<store::StoredRun> runs = from->runs(error);
  if (!error.empty()) {
    err << command_name << ": push: " << error << "\n";
    return exit_usage;
  }
  std::string text;
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    const std::string label = "@" + std::to_string(run->id);
    const std::optional<store::SavedRun> saved = from->saved_run(run->id, error);
    const std::optional<SuiteResults> results = saved ? checked_results(saved->json, error) : std::nullopt;
    if (!results) {
      err << command_name << ": push: " << label << " of " << *local << ": " << error << "\n";
      return exit_failed;
    }
    bool added = false;
    const auto id = to->save(*results, saved->json, saved->options, saved->source, added, error);
    if (!id) {
      err << command_name << ": push: " << label << ": " << error << "\n";
      return exit_failed;
    }
    text += label + ": " + (added ? "stored as @" : "already stored as @") + std::to_string(*id) + " in " +
            to->name() + "\n";
  }
  if (runs.empty()) err << command_name << ": push: no runs stored in " << *local << "\n";
  return listed(text, out, err) ? exit_ok : exit_failed;
}

}  // namespace

std::string store_path(const Options& options) {
  if (options.store_file) return *options.store_file;
  // A job script or CI names the store once for every command.
  if (const char* named = std::getenv("CPUBENCH_STORE"); named != nullptr && named[0] != '\0') return named;
  return store::default_store_path().value_or("");
}

bool keeps_run(const Options& options, std::ostream& err) {
  if (options.no_store) return false;
  if (!store_path(options).empty()) return true;
  if (!options.quiet)
    err << command_name
        << ": HOME is not set (nor XDG_DATA_HOME), so there is no results store: the run is not saved, as "
           "with "
           "--no-store (--store FILE names one)\n";
  return false;
}

namespace {

// "last" in any case, as the program names are taken.
bool names_last(const std::string& name) {
  return name.size() == 4 && std::equal(name.begin(), name.end(), "last", [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

}  // namespace

bool names_stored_run(const std::string& name) {
  return names_last(name) || store::run_id_from(name).has_value();
}

std::optional<SuiteResults> stored_run(ResultsStore& opened, const std::string& name, const RunContext& here,
                                       const std::vector<std::string>& programs, std::string& label,
                                       std::string& error) {
  std::optional<std::int64_t> id =
      names_last(name) ? opened.latest_run_of(here, programs, error) : store::run_id_from(name);
  if (!id) return std::nullopt;
  const std::optional<std::string> file = opened.results_file(*id, error);
  if (!file) return std::nullopt;
  label = "@" + std::to_string(*id);
  std::optional<SuiteResults> results = results_from_json(*file, error);
  if (!results) error = label + ": " + error;
  return results;
}

int run_store_command(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.command == "completion") return completion(options, out, err);
  if (options.command == "history") return history(options, out, err);
  if (options.command == "import") return import(options, out, err);
  if (options.command == "export") return export_runs(options, out, err);
  if (options.command == "push") return push(options, out, err);
  return machines(options, out, err);
}

}  // namespace suite
