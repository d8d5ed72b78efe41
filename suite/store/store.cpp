#include "suite/store/store.h"

#include <fcntl.h>     // open of the store's header
#include <sqlite3.h>   // the result codes that tell damage from a full disk
#include <sys/stat.h>  // stat: a regular file, its write bits
#include <unistd.h>    // access, pread of the store's header

#include <cerrno>         // ENOSPC
#include <cstdio>         // snprintf of the digests
#include <cstdlib>        // std::getenv
#include <cstring>        // strerror
#include <ctime>          // now, for "last"
#include <filesystem>     // the store's folder
#include <map>            // machines by key
#include <set>            // the runs a program's medians came from
#include <unordered_map>  // runs by id

#include "suite/output/json.h"          // a run's content in the one form the suite writes
#include "suite/output/results_file.h"  // the moment of a date
#include "suite/output/warning_text.h"  // the caches and the load in words
#include "suite/store/backend.h"
#include "suite/store/database.h"
#include "suite/store/postgres.h"
#include "suite/store/postgres_address.h"

namespace suite::store {

namespace {

// The schema in SQLite's words, run on PostgreSQL too in its own
// (postgres_dialect). The first schema: runs, program results and program runs, with the
// results file of each run.
constexpr const char* schema_1 = R"sql(
CREATE TABLE suite_runs (
  id INTEGER PRIMARY KEY,
  date TEXT NOT NULL,
  cpu TEXT NOT NULL,
  cores INTEGER NOT NULL,
  kernel TEXT NOT NULL,
  caches TEXT NOT NULL,
  governor TEXT NOT NULL,
  load TEXT NOT NULL,
  compiler TEXT NOT NULL,
  flags TEXT NOT NULL,
  build_type TEXT NOT NULL,
  commit_id TEXT NOT NULL,
  repeat INTEGER NOT NULL,
  results_json TEXT NOT NULL
);
CREATE TABLE program_results (
  id INTEGER PRIMARY KEY,
  run_id INTEGER NOT NULL REFERENCES suite_runs(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  program TEXT NOT NULL,
  workload TEXT NOT NULL,
  build TEXT NOT NULL,
  ok INTEGER NOT NULL,
  failure TEXT NOT NULL,
  median_ms REAL NOT NULL,
  min_ms REAL NOT NULL,
  max_ms REAL NOT NULL,
  mad_ms REAL NOT NULL,
  resolution TEXT NOT NULL,
  step_ms REAL NOT NULL
);
CREATE TABLE program_runs (
  result_id INTEGER NOT NULL REFERENCES program_results(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  printed TEXT NOT NULL,
  ms REAL NOT NULL,
  wall_ms REAL,
  user_ms REAL,
  system_ms REAL,
  peak_rss_kib REAL
);
CREATE INDEX program_results_by_run ON program_results(run_id);
CREATE INDEX program_results_by_program ON program_results(program, run_id);
CREATE INDEX program_runs_by_result ON program_runs(result_id);
)sql";

// Version 2: the host, the run's moment as a number (so that runs of
// different time zones sort), the options and the source of each run, a
// digest that keeps a results file from being stored twice, and the skipped
// programs.
constexpr const char* schema_2_changes = R"sql(
ALTER TABLE suite_runs ADD COLUMN host TEXT NOT NULL DEFAULT '';
ALTER TABLE suite_runs ADD COLUMN ran_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE suite_runs ADD COLUMN options TEXT NOT NULL DEFAULT '';
ALTER TABLE suite_runs ADD COLUMN source TEXT NOT NULL DEFAULT 'run';
ALTER TABLE suite_runs ADD COLUMN digest TEXT;
CREATE TABLE skipped_programs (
  run_id INTEGER NOT NULL REFERENCES suite_runs(id) ON DELETE CASCADE,
  program TEXT NOT NULL,
  reason TEXT NOT NULL
);
CREATE INDEX suite_runs_by_time ON suite_runs(ran_at, id);
CREATE INDEX suite_runs_by_machine ON suite_runs(host, cpu, cores, ran_at);
)sql";
// Made after the digests of the runs already stored are filled in.
constexpr const char* schema_2_digest_index =
    "CREATE UNIQUE INDEX suite_runs_by_digest ON suite_runs(digest)";

// Version 3: the Slurm job step of each run (cluster, partition, job, step
// and node), NULL for a run outside a job; the runs of one job found by it.
constexpr const char* schema_3_slurm_changes = R"sql(
ALTER TABLE suite_runs ADD COLUMN slurm_cluster TEXT;
ALTER TABLE suite_runs ADD COLUMN slurm_partition TEXT;
ALTER TABLE suite_runs ADD COLUMN slurm_job TEXT;
ALTER TABLE suite_runs ADD COLUMN slurm_step TEXT;
ALTER TABLE suite_runs ADD COLUMN slurm_node TEXT;
CREATE INDEX suite_runs_by_slurm_job ON suite_runs(slurm_job);
)sql";

// Version 4: the machine's state while the run ran, each reading null where
// the system did not show it (and for the runs stored before): the lowest
// and highest current clock and the highest maximum clock of the CPUs, boost
// and whether in a virtual machine (1 or 0), SMT ("on", "off", "forced_off",
// "not_supported"), the isolated and nohz_full CPUs as kernel CPU lists.
constexpr const char* schema_4_changes = R"sql(
ALTER TABLE suite_runs ADD COLUMN clock_low_mhz REAL;
ALTER TABLE suite_runs ADD COLUMN clock_high_mhz REAL;
ALTER TABLE suite_runs ADD COLUMN max_clock_mhz REAL;
ALTER TABLE suite_runs ADD COLUMN boost INTEGER;
ALTER TABLE suite_runs ADD COLUMN smt TEXT;
ALTER TABLE suite_runs ADD COLUMN isolated_cpus TEXT;
ALTER TABLE suite_runs ADD COLUMN nohz_full_cpus TEXT;
ALTER TABLE suite_runs ADD COLUMN virtual_machine INTEGER;
ALTER TABLE suite_runs ADD COLUMN hypervisor TEXT;
)sql";

// Where a store on a server keeps its schema's version.
constexpr const char* version_table = "CREATE TABLE store_version (version INTEGER NOT NULL)";

constexpr int busy_timeout_ms = 15000;

// A transaction that writes, rolled back unless committed.
class Writing {
 public:
  explicit Writing(StoreBackend& db) : db_(db) { db_.begin_writing(); }
  ~Writing() {
    if (open_) db_.roll_back();
  }
  Writing(const Writing&) = delete;
  Writing& operator=(const Writing&) = delete;
  void commit() {
    open_ = false;
    db_.commit();
  }

 private:
  StoreBackend& db_;
  bool open_ = true;
};

// The date "2024-05-01 10:15:42 +0200" as seconds since 1970; 0 when it
// does not read.
std::int64_t seconds_of(const std::string& date) { return seconds_since_1970(date).value_or(0); }

// FNV-1a, 64 bits, in hex: which results file a run is.
std::string digest_of(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ULL;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(hex) + "-" + std::to_string(text.size());
}

// Whether the results file `stored` holds the run written as `content`.
// A reading of the machine's state as a column's value: null when the
// system did not show it.
SqlValue machine_column(const std::optional<ClockRange>& range, double ClockRange::*end) {
  return range ? SqlValue{(*range).*end} : SqlValue{};
}
SqlValue machine_column(const std::optional<bool>& reading) {
  return reading ? SqlValue{std::int64_t{*reading ? 1 : 0}} : SqlValue{};
}
SqlValue machine_column(const std::optional<std::vector<int>>& cpus) {
  return cpus ? SqlValue{cpu_list_text(*cpus)} : SqlValue{};
}
bool same_content(const std::string& stored, const std::string& content) {
  if (stored == content) return true;
  std::string error;
  const std::optional<SuiteResults> read = results_from_json(stored, error);
  return read && results_to_json(*read) == content;
}

bool is_writable(const std::string& path) {
  struct stat info {};
  // A file marked read-only is not written, even by a user whom the system
  // would let.
  return ::access(path.c_str(), W_OK) == 0 && stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) != 0;
}

// A file that is not a store this suite can use; the message names it.
struct Unusable : DatabaseError {
  using DatabaseError::DatabaseError;
};

// Why the store at `path` cannot be used, from SQLite's error. Only a file
// that SQLite finds is no database, or damaged, is called so: a full disk,
// a log that cannot be made beside the store or a file that may not be read
// is said as it is.
std::string store_problem(const std::string& path, const DatabaseError& e) {
  if (e.code == SQLITE_NOTADB) return path + " is not a results store, or is damaged (" + e.what() + ")";
  if (e.code == SQLITE_CORRUPT) return path + " is damaged (" + e.what() + ")";
  if (e.code == SQLITE_FULL || e.system_error == ENOSPC) {
    return "cannot open the results store " + path + ": the disk is full";
  }
  std::string reason = e.what();
  if (e.system_error != 0) reason += " (" + std::string(std::strerror(e.system_error)) + ")";
  return "cannot open the results store " + path + ": " + reason;
}

// What the file at `path` holds, read without writing anything.
struct Found {
  int version = 0;  // 0: an empty database
  bool ours = false;
};

Found inspect(Database& db, const std::string& path) {
  Found found;
  std::int64_t application = 0;
  std::int64_t tables = 0;
  try {
    // One statement, so one snapshot: read apart, another suite making the
    // store could commit in between, and a half-read new store would look
    // like someone else's.
    Statement read = db.prepare(
        "SELECT (SELECT application_id FROM pragma_application_id), "
        "(SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_schema)");
    if (read.step()) {
      application = read.integer(0);
      found.version = static_cast<int>(read.integer(1));
      tables = read.integer(2);
    }
  } catch (const DatabaseError& e) {
    throw Unusable(store_problem(path, e));
  }
  if (application == 0 && found.version == 0 && tables == 0) return found;
  if (application != store_application_id || found.version < 1) {
    throw Unusable(path + " is not a results store of this suite");
  }
  if (found.version > schema_version) {
    throw Unusable(path + " was written by a newer suite (store version " + std::to_string(found.version) +
                   "; this suite reads up to " + std::to_string(schema_version) + ")");
  }
  found.ours = true;
  return found;
}

// The whole file checked, every index against its table too: a store whose
// index lost a row passes the quicker check, and writing into it loses more.
void check_whole(Database& db, const std::string& path) {
  std::string verdict;
  try {
    Statement check = db.prepare("PRAGMA integrity_check(1)");
    verdict = check.step() ? check.text(0) : "";
  } catch (const DatabaseError& e) {
    if (e.code != SQLITE_CORRUPT && e.code != SQLITE_NOTADB) throw Unusable(store_problem(path, e));
    verdict = e.what();
  }
  if (verdict != "ok") throw Unusable(path + " is damaged (" + verdict + ")");
}

void migrate_1_to_2(StoreBackend& db) {
  db.execute(schema_2_changes);
  const SqlRows runs = db.query("SELECT id, date, results_json FROM suite_runs");
  for (std::size_t r = 0; r < runs.size(); ++r) {
    db.query("UPDATE suite_runs SET ran_at = ?, digest = ? WHERE id = ?",
             {seconds_of(runs.text(r, 1)), digest_of(runs.text(r, 2)), runs.integer(r, 0)});
  }
  db.execute(schema_2_digest_index);
}

// Keeps the Slurm job step of the stored run `run_id` in its columns.
void save_slurm_place(StoreBackend& db, std::int64_t run_id, const ClusterPlace& place) {
  db.query(
      "UPDATE suite_runs SET slurm_cluster = ?, slurm_partition = ?, slurm_job = ?, slurm_step = ?, "
      "slurm_node = ? WHERE id = ?",
      {place.cluster, place.partition, place.job, place.step, place.node, run_id});
}

// The job steps of the runs already stored, from their results files.
void migrate_2_to_3(StoreBackend& db) {
  db.execute(schema_3_slurm_changes);
  const SqlRows runs = db.query("SELECT id, results_json FROM suite_runs WHERE results_json LIKE ?",
                                {std::string("%\"slurm\"%")});
  for (std::size_t r = 0; r < runs.size(); ++r) {
    std::string ignored;
    const auto results = results_from_json(runs.text(r, 1), ignored);
    if (results && results->context.slurm) save_slurm_place(db, runs.integer(r, 0), *results->context.slurm);
  }
}

// Makes the tables from `version` (0: none) up to schema_version, in the
// caller's transaction: the same steps on either database.
void migrate(StoreBackend& db, int version) {
  if (version == 0) {
    db.execute(schema_1);
    version = 1;
  }
  if (version == 1) migrate_1_to_2(db);
  if (version <= 2) migrate_2_to_3(db);
  if (version <= 3) db.execute(schema_4_changes);
}

// Brings the store from `version` (0: empty) to schema_version, in one
// transaction with the check, so that two suites opening a new store at
// once make its schema once.
void bring_up(SqliteBackend& db, const std::string& path) {
  Writing writing(db);
  const int version = inspect(db.database(), path).version;
  if (version == schema_version) return;  // nothing written: the transaction ends unchanged
  migrate(db, version);
  if (version == 0) db.execute("PRAGMA application_id = " + std::to_string(store_application_id));
  db.execute("PRAGMA user_version = " + std::to_string(schema_version));
  writing.commit();
}

// The schema's version of a store on a server: 0 when it has no tables yet.
int server_version(StoreBackend& db) {
  if (db.query("SELECT to_regclass('store_version') IS NULL").text(0, 0) == "t") return 0;
  const SqlRows found = db.query("SELECT max(version) FROM store_version");
  return found.size() == 1 ? static_cast<int>(found.integer(0, 0)) : 0;
}

// Brings a store on a server up to schema_version under the migrations'
// session lock and in one transaction, so that many machines that start at
// once make or migrate the schema once; the others find it made.
void bring_up_on_server(PostgresBackend& db) {
  const PostgresSessionLock lock(db.database(), migration_lock_key);
  Writing writing(db);
  const int version = server_version(db);
  if (version >= schema_version) return;
  migrate(db, version);
  if (version == 0) db.execute(version_table);
  db.query("DELETE FROM store_version");
  db.query("INSERT INTO store_version (version) VALUES (?)", {std::int64_t{schema_version}});
  writing.commit();
}

// Whether the store's role may write in its tables; the server's reason
// when not. Only asked, in a transaction that ends without writing.
std::string cannot_write_on_server(PostgresBackend& db) {
  std::string reason;
  db.execute("BEGIN");
  try {
    db.execute(
        "LOCK TABLE suite_runs, program_results, program_runs, skipped_programs IN ROW EXCLUSIVE MODE");
  } catch (const DatabaseError& e) {
    reason = e.what();
  }
  db.roll_back();
  return reason;
}

// Whether the file at `path` still begins as a results store does: the
// database's header with the store's application id (at byte 68, big
// endian). A connection held open since the store was checked would
// otherwise write over a file that something else has put in its place.
// The header is read through a descriptor of the store kept open for the
// rest of the process, and the file at `path` must still be that one:
// closing any descriptor of a file drops every lock that the process holds
// on it, SQLite's own included, and another suite closing the store would
// then take itself for its last user and remove the log that this
// connection is writing its run into.
bool still_a_store(const std::string& path) {
  static std::map<std::string, int> kept;  // never closed
  auto held = kept.find(path);
  if (held == kept.end()) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    held = kept.emplace(path, fd).first;
  }
  struct stat at_path {};
  struct stat kept_file {};
  if (::stat(path.c_str(), &at_path) != 0 || ::fstat(held->second, &kept_file) != 0 ||
      at_path.st_dev != kept_file.st_dev || at_path.st_ino != kept_file.st_ino)
    return false;
  char header[72] = {};
  if (::pread(held->second, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return false;
  const std::string magic("SQLite format 3", 16);
  std::uint32_t application = 0;
  for (int i = 68; i < 72; ++i) application = application << 8 | static_cast<unsigned char>(header[i]);
  return std::string(header, 16) == magic && application == static_cast<std::uint32_t>(store_application_id);
}

// The store at `whole_path` (absolute), to be read only. Where it and its
// folder may be written, the connection may write too, though nothing is
// written: only such a connection removes the log files when it closes.
// Otherwise it is opened for reading only; and where the folder cannot take
// the log's index beside a store that has no log (a read-only mount, a
// folder of another user), SQLite cannot open it so, and the file is then
// read as one that nothing changes.
std::unique_ptr<Database> open_to_read(const std::string& whole_path, const std::string& path) {
  const bool writable =
      is_writable(whole_path) && is_writable(std::filesystem::path(whole_path).parent_path());
  auto db = std::make_unique<Database>(whole_path,
                                       writable ? Database::Mode::read_write : Database::Mode::read_only);
  db->busy_timeout(busy_timeout_ms);
  try {
    db->integer("SELECT count(*) FROM sqlite_schema");
    return db;
  } catch (const DatabaseError& e) {
    std::error_code failed;
    const auto log_size = std::filesystem::file_size(whole_path + "-wal", failed);
    const bool log_left = !failed && log_size > 0;
    if (e.code != SQLITE_CANTOPEN && e.code != SQLITE_READONLY) throw Unusable(store_problem(path, e));
    if (log_left) {
      throw Unusable("cannot read the results store " + path + ": its log " + path +
                     "-wal holds saved runs, and its folder cannot be written to read them");
    }
  }
  db = std::make_unique<Database>(whole_path, Database::Mode::immutable);
  return db;
}

}  // namespace

std::optional<std::string> default_store_path() {
  std::filesystem::path base;
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (data != nullptr && data[0] == '/') {
    base = data;
  } else if (home != nullptr && home[0] == '/') {
    base = std::filesystem::path(home) / ".local/share";
  } else {
    return std::nullopt;
  }
  return (base / "cpu-bench-suite" / "results.sqlite").string();
}

std::vector<double> session_medians(const std::vector<StoredMedian>& medians, const RunContext& context,
                                    std::size_t most) {
  const std::string machine = machine_words(context.host, context.cpu, context.cores);
  const std::string build = context.compiler + " " + context.build_type + " " + context.flags;
  std::vector<double> kept;
  std::set<std::string> kept_runs;  // "@ID" of each kept median's run
  for (const StoredMedian& m : medians) {
    if (!m.ok || m.machine != machine || m.build != build || m.commit != context.commit) continue;
    const std::string beside = "beside ";
    if (m.source.starts_with(beside) && kept_runs.contains(m.source.substr(beside.size()))) continue;
    kept_runs.insert("@" + std::to_string(m.run_id));
    kept.push_back(m.median_ms);
  }
  if (kept.size() > most) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(most));
  return kept;
}

std::string machine_words(const std::string& host, const std::string& cpu, long long cores) {
  return (host.empty() ? "" : host + ", ") + cpu + " (" + std::to_string(cores) + " cores)";
}

std::optional<std::int64_t> run_id_from(const std::string& text) {
  if (text.size() < 2 || text[0] != '@' || text.size() > 19) return std::nullopt;
  std::int64_t id = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    id = id * 10 + (text[i] - '0');
  }
  return id > 0 ? std::optional(id) : std::nullopt;
}

ResultsStore::ResultsStore(std::string path, std::unique_ptr<StoreBackend> db, bool shared)
    : path_(std::move(path)), db_(std::move(db)), shared_(shared) {}

ResultsStore::~ResultsStore() = default;

std::unique_ptr<ResultsStore> ResultsStore::open_shared(const std::string& address, Access access,
                                                        std::string& error) {
  const std::string shown = address_without_password(address);
  try {
    auto db = std::make_unique<PostgresBackend>(std::make_unique<PostgresDatabase>(address));
    int version = server_version(*db);
    if (version > schema_version) {
      error = "the shared store " + shown + " was written by a newer suite (store version " +
              std::to_string(version) + "; this suite reads up to " + std::to_string(schema_version) + ")";
      return nullptr;
    }
    // A store with no tables yet is empty to a reader, who makes nothing.
    if (version == 0 && access == Access::read)
      return std::unique_ptr<ResultsStore>(new ResultsStore(shown, nullptr, true));
    if (version < schema_version) bring_up_on_server(*db);
    if (access == Access::write) {
      if (const std::string reason = cannot_write_on_server(*db); !reason.empty()) {
        error = "the shared store " + shown + " cannot be written by this role: " + reason;
        return nullptr;
      }
    }
    return std::unique_ptr<ResultsStore>(new ResultsStore(shown, std::move(db), true));
  } catch (const PostgresError& e) {
    error = e.what();
  } catch (const DatabaseError& e) {
    error = "cannot open the shared store " + shown + ": " + e.what();
  }
  return nullptr;
}

std::unique_ptr<ResultsStore> ResultsStore::open(const std::string& path, Access access, std::string& error) {
  error.clear();
  if (is_postgres_address(path)) return open_shared(path, access, error);
  std::error_code failed;
  const auto status = std::filesystem::status(path, failed);
  const bool present = std::filesystem::exists(status);
  if (present && !std::filesystem::is_regular_file(status)) {
    error = path + " is not a results store (not a regular file)";
    return nullptr;
  }
  if (!present && access == Access::read)
    return std::unique_ptr<ResultsStore>(new ResultsStore(path, nullptr, false));
  const std::filesystem::path whole_path = std::filesystem::absolute(path, failed);
  const std::filesystem::path folder = whole_path.parent_path();
  try {
    if (present && access == Access::read) {
      // A reading command takes no write lock and makes nothing, so that a
      // store on a read-only mount, or of another user, is still read.
      std::unique_ptr<Database> db = open_to_read(whole_path.string(), path);
      if (inspect(*db, path).version == schema_version) {
        db->execute("PRAGMA foreign_keys = ON");
        return std::unique_ptr<ResultsStore>(
            new ResultsStore(path, std::make_unique<SqliteBackend>(std::move(db)), false));
      }
      // An empty file, or a store of an earlier schema, is brought up first.
    }
    if (!present) {
      std::filesystem::create_directories(folder, failed);
      if (failed || !is_writable(folder.string())) {
        error = "cannot make the results store " + path + ": its folder " + folder.string() +
                " cannot be written";
        return nullptr;
      }
    }
    // A store to write, or one of an earlier schema (which is brought up
    // first), must be writable along with its folder (SQLite keeps its log
    // beside it); anything else is only read.
    auto backend = std::make_unique<SqliteBackend>(
        std::make_unique<Database>(path, present ? Database::Mode::read_write : Database::Mode::create));
    Database& db = backend->database();
    db.busy_timeout(busy_timeout_ms);
    const Found found = inspect(db, path);
    const bool writable = !present || (is_writable(path) && is_writable(folder.string()));
    if (access == Access::write || found.version < schema_version) {
      if (!writable) {
        error = "the results store " + path + " cannot be written (read-only)" +
                (access == Access::read ? "; it is of an earlier version and must be brought up first" : "");
        return nullptr;
      }
      if (found.ours) check_whole(db, path);
      // Only a new store or one of an earlier schema takes the write lock
      // here: a suite starting while another saves need not wait for it.
      if (found.version < schema_version) bring_up(*backend, path);
      // Readers and a writer at once, and a run killed halfway leaves the
      // log to be rolled back on the next opening.
      db.execute("PRAGMA journal_mode = WAL");
      // Each commit is on the disk before it returns, so that "saved as @N"
      // is said of a run that a power cut keeps. A run is one small
      // transaction: the flush costs little.
      db.execute("PRAGMA synchronous = FULL");
    }
    db.execute("PRAGMA foreign_keys = ON");
    return std::unique_ptr<ResultsStore>(new ResultsStore(path, std::move(backend), false));
  } catch (const Unusable& e) {
    error = e.what();
    return nullptr;
  } catch (const DatabaseError& e) {
    error = store_problem(path, e);
    return nullptr;
  }
}

std::optional<std::int64_t> ResultsStore::save(const SuiteResults& results, const std::string& json,
                                               const std::string& options, const std::string& source,
                                               bool& added, std::string& error) {
  added = false;
  error.clear();
  if (db_ == nullptr) {
    error = "no results store is open";
    return std::nullopt;
  }
  if (!shared_ && !still_a_store(path_)) {
    error = path_ + " is not a results store any more (it was replaced while the store was open)";
    return std::nullopt;
  }
  try {
    Writing writing(*db_);
    // A run is known by what it holds, written in the one form the suite
    // writes: its own results file, or a copy of it laid out anew, is the
    // run already stored.
    const std::string content = results_to_json(results);
    const std::string digest = digest_of(content);
    const SqlRows existing = db_->query("SELECT id, results_json FROM suite_runs WHERE digest = ?", {digest});
    if (existing.size() > 0 && same_content(existing.text(0, 1), content)) return existing.integer(0, 0);

    const RunContext& c = results.context;
    const MachineFigures& m = c.machine;
    const std::int64_t run_id = db_->insert(
        "INSERT INTO suite_runs (date, cpu, cores, kernel, caches, governor, load, compiler, flags, "
        "build_type, commit_id, repeat, results_json, host, ran_at, options, source, digest, clock_low_mhz, "
        "clock_high_mhz, max_clock_mhz, boost, smt, isolated_cpus, nohz_full_cpus, virtual_machine, "
        "hypervisor) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {c.date,
         c.cpu,
         static_cast<std::int64_t>(c.cores),
         c.kernel,
         caches_text(c),
         c.governor,
         load_text(c),
         c.compiler,
         c.flags,
         c.build_type,
         c.commit,
         std::int64_t{results.repeat},
         json,
         c.host,
         seconds_of(c.date),
         options,
         source,
         digest,
         machine_column(m.clock_mhz, &ClockRange::low),
         machine_column(m.clock_mhz, &ClockRange::high),
         machine_column(m.max_clock_mhz, &ClockRange::high),
         machine_column(m.boost),
         m.smt ? SqlValue{smt_name(*m.smt)} : SqlValue{},
         machine_column(m.isolated),
         machine_column(m.nohz_full),
         machine_column(m.virtual_machine),
         m.virtual_machine ? SqlValue{m.hypervisor} : SqlValue{}});

    const auto figure = [](const RunRecord& record, auto member) -> SqlValue {
      if (!record.usage) return {};
      return static_cast<double>((*record.usage).*member);
    };
    for (std::size_t i = 0; i < results.programs.size(); ++i) {
      const ProgramResult& p = results.programs[i];
      const Summary& s = p.summary;
      const std::int64_t result_id = db_->insert(
          "INSERT INTO program_results (run_id, position, program, workload, build, ok, failure, median_ms, "
          "min_ms, max_ms, mad_ms, resolution, step_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {run_id, static_cast<std::int64_t>(i), p.program.name, p.program.workload, p.program.build,
           std::int64_t{p.ok ? 1 : 0}, p.failure, s.median, s.minimum, s.maximum, s.median_absolute_deviation,
           p.resolution, p.step_ms});
      for (std::size_t r = 0; r < p.runs.size(); ++r) {
        const RunRecord& record = p.runs[r];
        db_->query(
            "INSERT INTO program_runs (result_id, position, printed, ms, wall_ms, user_ms, system_ms, "
            "peak_rss_kib) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {result_id, static_cast<std::int64_t>(r), record.printed, record.milliseconds,
             figure(record, &process::Usage::wall_ms), figure(record, &process::Usage::user_ms),
             figure(record, &process::Usage::system_ms), figure(record, &process::Usage::peak_rss_kib)});
      }
    }
    if (c.slurm) save_slurm_place(*db_, run_id, *c.slurm);
    for (const SkippedProgram& skipped : results.skipped) {
      db_->query("INSERT INTO skipped_programs (run_id, program, reason) VALUES (?, ?, ?)",
                 {run_id, skipped.program, skipped.reason});
    }
    writing.commit();
    added = true;
    return run_id;
  } catch (const DatabaseError& e) {
    error = "cannot save in the results store " + path_ + ": " + e.what();
    return std::nullopt;
  }
}

std::vector<StoredRun> ResultsStore::runs(std::string& error) {
  std::vector<StoredRun> runs;
  if (db_ == nullptr) return runs;
  try {
    const SqlRows read = db_->query(
        "SELECT r.id, r.date, r.host, r.cpu, r.compiler, r.build_type, r.commit_id, r.source, "
        "  (SELECT count(*) FROM program_results p WHERE p.run_id = r.id), "
        "  (SELECT count(*) FROM program_results p WHERE p.run_id = r.id AND p.ok = 0) "
        "FROM suite_runs r ORDER BY r.ran_at DESC, r.id DESC");
    for (std::size_t row = 0; row < read.size(); ++row) {
      runs.push_back({read.integer(row, 0), read.text(row, 1), read.text(row, 2), read.text(row, 3),
                      read.text(row, 4), read.text(row, 5), read.text(row, 6), read.text(row, 7),
                      static_cast<int>(read.integer(row, 8)), static_cast<int>(read.integer(row, 9))});
    }
  } catch (const DatabaseError& e) {
    error = path_ + ": " + e.what();
  }
  return runs;
}

std::optional<SavedRun> ResultsStore::saved_run(std::int64_t id, std::string& error) {
  error.clear();
  try {
    if (db_ != nullptr) {
      const SqlRows read =
          db_->query("SELECT results_json, options, source FROM suite_runs WHERE id = ?", {id});
      if (read.size() == 1) return SavedRun{read.text(0, 0), read.text(0, 1), read.text(0, 2)};
    }
    error = "no run @" + std::to_string(id) + " in the results store " + path_;
  } catch (const DatabaseError& e) {
    error = path_ + ": " + e.what();
  }
  return std::nullopt;
}

std::optional<std::string> ResultsStore::results_file(std::int64_t id, std::string& error) {
  std::optional<SavedRun> run = saved_run(id, error);
  if (!run) return std::nullopt;
  return std::move(run->json);
}

std::optional<std::int64_t> ResultsStore::latest_run_of(const RunContext& context,
                                                        const std::vector<std::string>& programs,
                                                        std::string& error) {
  error.clear();
  try {
    if (db_ != nullptr) {
      // The runs that passed most of `programs` first, each name a bound
      // value; then by when it ran, never a run dated after now (a file
      // from a machine with a wrong clock); of runs of the same moment, one
      // this suite made before an imported one.
      std::vector<SqlValue> values{context.host, context.cpu, static_cast<std::int64_t>(context.cores),
                                   static_cast<std::int64_t>(std::time(nullptr))};
      std::string held = "0";
      if (!programs.empty()) {
        std::string marks;
        for (const std::string& program : programs) {
          marks += marks.empty() ? "?" : ", ?";
          values.emplace_back(program);
        }
        held =
            "(SELECT COUNT(DISTINCT p.program) FROM program_results p WHERE p.run_id = r.id AND p.ok = 1 "
            "AND p.program IN (" +
            marks + "))";
      }
      const SqlRows read = db_->query(
          "SELECT r.id FROM suite_runs r WHERE r.host = ? AND r.cpu = ? AND r.cores = ? AND r.ran_at <= ? "
          "ORDER BY " +
              held + " DESC, r.ran_at DESC, r.source = 'run' DESC, r.id DESC LIMIT 1",
          values);
      if (read.size() == 1) return read.integer(0, 0);
    }
    error = "no run of this machine in the results store " + path_;
  } catch (const DatabaseError& e) {
    error = path_ + ": " + e.what();
  }
  return std::nullopt;
}

std::vector<StoredMedian> ResultsStore::medians_of(const std::string& program, std::string& error) {
  std::vector<StoredMedian> medians;
  if (db_ == nullptr) return medians;
  try {
    const SqlRows read = db_->query(
        "SELECT r.id, r.date, r.host, r.cpu, r.cores, r.compiler, r.build_type, r.flags, p.ok, p.median_ms, "
        "p.id, r.ran_at, r.commit_id, r.source "
        "FROM program_results p JOIN suite_runs r ON r.id = p.run_id WHERE p.program = ? "
        "ORDER BY r.ran_at, r.id",
        {program});
    // Every run's time of the program at once, by its result.
    const SqlRows times = db_->query(
        "SELECT t.result_id, t.ms FROM program_runs t JOIN program_results p ON p.id = t.result_id "
        "WHERE p.program = ? ORDER BY t.result_id, t.position",
        {program});
    std::map<std::int64_t, std::vector<double>> times_of;
    for (std::size_t row = 0; row < times.size(); ++row)
      times_of[times.integer(row, 0)].push_back(times.real(row, 1));
    for (std::size_t row = 0; row < read.size(); ++row) {
      StoredMedian m;
      m.run_id = read.integer(row, 0);
      m.date = read.text(row, 1);
      m.machine = machine_words(read.text(row, 2), read.text(row, 3), read.integer(row, 4));
      m.build = read.text(row, 5) + " " + read.text(row, 6) + " " + read.text(row, 7);
      m.ok = read.integer(row, 8) != 0;
      m.median_ms = read.real(row, 9);
      m.seconds = read.integer(row, 11);
      m.commit = read.text(row, 12);
      m.source = read.text(row, 13);
      if (const auto found = times_of.find(read.integer(row, 10)); found != times_of.end())
        m.times_ms = std::move(found->second);
      medians.push_back(std::move(m));
    }
  } catch (const DatabaseError& e) {
    error = path_ + ": " + e.what();
  }
  return medians;
}

std::vector<MachineMedian> ResultsStore::latest_medians(std::string& error) {
  // Chosen here from every run's medians: on a server, the database would
  // sort every program result of the store to find them, on its disk beyond
  // a few thousand runs.
  std::vector<MachineMedian> medians;
  const std::vector<RunMedians> runs = run_medians(error);
  if (!error.empty()) return medians;
  // The newest run of each machine, compiler and program, by when it ran.
  using Key = std::tuple<std::string, std::string, long long, std::string, std::string>;
  std::map<Key, std::pair<const RunMedians*, double>> newest;
  for (const RunMedians& run : runs) {
    for (const auto& [program, median_ms] : run.medians) {
      auto& [found, median] = newest[{run.host, run.cpu, run.cores, run.compiler, program}];
      if (found == nullptr || std::pair(run.seconds, run.id) > std::pair(found->seconds, found->id)) {
        found = &run;
        median = median_ms;
      }
    }
  }
  for (const auto& [key, latest] : newest) {
    const RunMedians& run = *latest.first;
    medians.push_back({machine_words(run.host, run.cpu, run.cores), run.compiler, std::get<4>(key),
                       latest.second, run.id, run.date, run.seconds});
  }
  return medians;
}

std::vector<RunMedians> ResultsStore::run_medians(std::string& error) {
  std::vector<RunMedians> runs;
  if (db_ == nullptr) return runs;
  try {
    // The runs and their medians apart, so that each run's texts come once
    // and not with each of its programs. A median of a run saved between
    // the two has no run here and is left out.
    const SqlRows read = db_->query(
        "SELECT id, date, ran_at, host, cpu, cores, compiler, build_type, flags FROM suite_runs ORDER BY id");
    std::unordered_map<std::int64_t, std::size_t> place;
    runs.reserve(read.size());
    for (std::size_t row = 0; row < read.size(); ++row) {
      place[read.integer(row, 0)] = runs.size();
      const std::string compiler = read.text(row, 6) + " " + read.text(row, 7);
      const std::string flags = read.text(row, 8);
      runs.push_back({read.integer(row, 0),
                      read.text(row, 1),
                      read.integer(row, 2),
                      read.text(row, 3),
                      read.text(row, 4),
                      read.integer(row, 5),
                      compiler,
                      compiler + (flags.empty() ? "" : " " + flags),
                      {}});
    }
    const SqlRows medians = db_->query("SELECT run_id, program, median_ms FROM program_results WHERE ok = 1");
    for (std::size_t row = 0; row < medians.size(); ++row) {
      const auto run = place.find(medians.integer(row, 0));
      if (run != place.end())
        runs[run->second].medians.emplace_back(medians.text(row, 1), medians.real(row, 2));
    }
  } catch (const DatabaseError& e) {
    error = path_ + ": " + e.what();
  }
  return runs;
}

}  // namespace suite::store
