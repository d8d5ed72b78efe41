// The results store: every suite run kept in one SQLite file (or in a
// shared store on a PostgreSQL server, with the same tables), one row per
// suite run (when, where, with what build and options), one per program
// result, one per run of a program, and the run's results file as
// results_to_json wrote it, so that a stored run goes back out byte for byte.
// The schema carries its version in PRAGMA user_version (on a server, in
// the table store_version) and is brought up from every earlier version
// when the store is opened; a file that is not a
// results store, is damaged, or is of a newer schema is refused and never
// written.
#pragma once

#include <cstdint>   // ids
#include <memory>    // the connection
#include <optional>  // a run that is not there
#include <string>    // paths and texts
#include <utility>   // a program with its median
#include <vector>    // rows

#include "suite/results/records.h"

namespace suite::store {

// The schema this build writes; every earlier one is migrated on opening.
inline constexpr int schema_version = 4;
// PRAGMA application_id of a results store: "CPUB".
inline constexpr std::int32_t store_application_id = 0x43505542;

// $XDG_DATA_HOME/cpu-bench-suite/results.sqlite, with ~/.local/share for an
// unset (or relative) XDG_DATA_HOME; nothing when HOME is not set (or not
// absolute) either, so that no store is made at the root.
std::optional<std::string> default_store_path();

// One stored suite run, as `history` lists it.
struct StoredRun {
  std::int64_t id = 0;
  std::string date, host, cpu, compiler, build_type, commit, source;
  int programs = 0;
  int failures = 0;
};

// One program's stored median, for its history.
struct StoredMedian {
  std::int64_t run_id = 0;
  std::string date;
  std::string machine;  // host (or CPU), CPU and cores
  std::string build;    // compiler, build type and flags
  bool ok = false;
  double median_ms = 0;
  std::vector<double> times_ms;
  std::int64_t seconds = 0;  // when it ran, seconds since 1970
  std::string commit{};      // the suite's commit that ran it
  std::string source{};      // where it came from: "run", "import FILE", "beside @ID"
};

// The latest median of one program on one machine with one compiler.
struct MachineMedian {
  std::string machine;   // host (or CPU), CPU and cores
  std::string compiler;  // compiler and build type
  std::string program;
  double median_ms = 0;
  std::int64_t run_id = 0;
  std::string date{};        // when that run ran, as stored
  std::int64_t seconds = 0;  // the same, in seconds since 1970
};

// One stored suite run's machine and build, with the median of each of its
// programs that passed.
struct RunMedians {
  std::int64_t id = 0;
  std::string date;          // as stored
  std::int64_t seconds = 0;  // the same, in seconds since 1970
  std::string host, cpu;
  long long cores = 0;
  std::string compiler;                                 // compiler and build type
  std::string build;                                    // compiler, build type and flags
  std::vector<std::pair<std::string, double>> medians;  // program, median in ms
};

class StoreBackend;

// A stored run as it was saved: its results file, the command line it ran
// with and where it came from.
struct SavedRun {
  std::string json, options, source;
};

class ResultsStore {
 public:
  enum class Access {
    read,   // an existing store, read only (migrated first when older)
    write,  // created when missing; refused when it cannot be written
  };
  // The store at `path`, a file, or on the PostgreSQL server that a
  // "postgresql://" or "postgres://" address names (its credentials
  // libpq's own, never in the address), checked (a results store of this schema or an
  // earlier one; writable and wholly undamaged when it is to be written);
  // nothing, with `error` saying why, when it is not fit. A store of this
  // schema is read without writing anything, also where it cannot be
  // written. Reading a store that does not exist is no error: the store is
  // empty then (exists() is false).
  static std::unique_ptr<ResultsStore> open(const std::string& path, Access access, std::string& error);
  ~ResultsStore();
  ResultsStore(const ResultsStore&) = delete;
  ResultsStore& operator=(const ResultsStore&) = delete;

  bool exists() const { return db_ != nullptr; }
  // Whether the store is on a server rather than in a file of this machine.
  bool shared() const { return shared_; }
  // The store's path, or its address without any password: what messages
  // name it by.
  const std::string& name() const { return path_; }

  // Saves a run in one transaction: its rows and `json`, the text that
  // results_to_json wrote for it. `options` is the command line it ran
  // with, `source` where it came from ("run", or "import FILE"). A run
  // already stored (the same results, however the file was laid out) is not
  // added again: its id is returned with `added` false. Nothing, with
  // `error`, when it cannot be written; the store is then as it was. The
  // run is on the disk when this returns.
  std::optional<std::int64_t> save(const SuiteResults& results, const std::string& json,
                                   const std::string& options, const std::string& source, bool& added,
                                   std::string& error);

  // Every stored run, newest first.
  std::vector<StoredRun> runs(std::string& error);
  // The results file of a stored run, exactly as it was written.
  std::optional<std::string> results_file(std::int64_t id, std::string& error);
  // A stored run as it was saved, to save it again in another store.
  std::optional<SavedRun> saved_run(std::int64_t id, std::string& error);
  // The newest stored run of the machine `context` names (its host, CPU and
  // cores) by when it ran, none dated after now, that passed every one of
  // `programs`; when none did, the newest of those that passed the most of
  // them. Nothing when the machine has no stored run.
  std::optional<std::int64_t> latest_run_of(const RunContext& context,
                                            const std::vector<std::string>& programs, std::string& error);
  // A program's stored medians, oldest first.
  std::vector<StoredMedian> medians_of(const std::string& program, std::string& error);
  // The latest median of every program on every machine and compiler.
  std::vector<MachineMedian> latest_medians(std::string& error);
  // Every stored run with the medians of its programs that passed, in no
  // particular order.
  std::vector<RunMedians> run_medians(std::string& error);

 private:
  ResultsStore(std::string path, std::unique_ptr<StoreBackend> db, bool shared);
  static std::unique_ptr<ResultsStore> open_shared(const std::string& address, Access access,
                                                   std::string& error);
  std::string path_;
  std::unique_ptr<StoreBackend> db_;
  bool shared_ = false;
};

// Of a program's stored medians (medians_of), those of the sessions of the
// machine and build that `context` names (host, CPU and cores; compiler,
// build type, flags and commit) that ran it without failing, oldest first,
// the latest `most` at most: what its spread between sessions is taken
// from. A session counts once: a build saved beside a run kept here (the
// same build, --against a copy of its folder) is left out.
std::vector<double> session_medians(const std::vector<StoredMedian>& medians, const RunContext& context,
                                    std::size_t most);

// The id of a run named "@12", or nothing.
std::optional<std::int64_t> run_id_from(const std::string& text);

// A machine in words from its host, CPU and cores: "lab-3, Intel(R) ... (8 cores)".
std::string machine_words(const std::string& host, const std::string& cpu, long long cores);

}  // namespace suite::store
