#include "suite/store/store.h"

#include <sqlite3.h>   // the result codes that tell damage from a full disk
#include <sys/stat.h>  // stat: a regular file, its write bits
#include <unistd.h>    // access

#include <cerrno>      // ENOSPC
#include <cstdio>      // snprintf of the digests
#include <cstdlib>     // std::getenv
#include <cstring>     // strerror
#include <ctime>       // now, for "last"
#include <filesystem>  // the store's folder
#include <fstream>     // the file's header, read again before a save
#include <map>         // machines by key

#include "suite/output/json.h"          // a run's content in the one form the suite writes
#include "suite/output/results_file.h"  // the moment of a date
#include "suite/store/database.h"

namespace suite::store {

namespace {

// The first schema: runs, program results and program runs, with the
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

constexpr int busy_timeout_ms = 15000;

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

void migrate_1_to_2(Database& db) {
  db.execute(schema_2_changes);
  Statement read = db.prepare("SELECT id, date, results_json FROM suite_runs");
  Statement write = db.prepare("UPDATE suite_runs SET ran_at = ?, digest = ? WHERE id = ?");
  while (read.step()) {
    write.bind(seconds_of(read.text(1))).bind(digest_of(read.text(2))).bind(read.integer(0)).run();
  }
  db.execute(schema_2_digest_index);
}

// Brings the store from `version` (0: empty) to schema_version, in one
// transaction with the check, so that two suites opening a new store at
// once make its schema once.
void bring_up(Database& db, const std::string& path) {
  Transaction transaction(db);
  int version = inspect(db, path).version;
  if (version == schema_version) return;  // nothing written: the transaction ends unchanged
  if (version == 0) {
    db.execute(schema_1);
    db.execute("PRAGMA application_id = " + std::to_string(store_application_id));
    version = 1;
  }
  if (version == 1) migrate_1_to_2(db);
  db.execute("PRAGMA user_version = " + std::to_string(schema_version));
  transaction.commit();
}

std::string machine_key_sql() { return "host, cpu, cores"; }

// Whether the file at `path` still begins as a results store does: the
// database's header with the store's application id (at byte 68, big
// endian). A connection held open since the store was checked would
// otherwise write over a file that something else has put in its place.
bool still_a_store(const std::string& path) {
  char header[72] = {};
  std::ifstream file(path, std::ios::binary);
  if (!file.read(header, sizeof header)) return false;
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

ResultsStore::ResultsStore(std::string path, std::unique_ptr<Database> db)
    : path_(std::move(path)), db_(std::move(db)) {}

ResultsStore::~ResultsStore() = default;

std::unique_ptr<ResultsStore> ResultsStore::open(const std::string& path, Access access, std::string& error) {
  error.clear();
  std::error_code failed;
  const auto status = std::filesystem::status(path, failed);
  const bool present = std::filesystem::exists(status);
  if (present && !std::filesystem::is_regular_file(status)) {
    error = path + " is not a results store (not a regular file)";
    return nullptr;
  }
  if (!present && access == Access::read)
    return std::unique_ptr<ResultsStore>(new ResultsStore(path, nullptr));
  const std::filesystem::path whole_path = std::filesystem::absolute(path, failed);
  const std::filesystem::path folder = whole_path.parent_path();
  try {
    if (present && access == Access::read) {
      // A reading command takes no write lock and makes nothing, so that a
      // store on a read-only mount, or of another user, is still read.
      std::unique_ptr<Database> db = open_to_read(whole_path.string(), path);
      if (inspect(*db, path).version == schema_version) {
        db->execute("PRAGMA foreign_keys = ON");
        return std::unique_ptr<ResultsStore>(new ResultsStore(path, std::move(db)));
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
    auto db = std::make_unique<Database>(path, present ? Database::Mode::read_write : Database::Mode::create);
    db->busy_timeout(busy_timeout_ms);
    const Found found = inspect(*db, path);
    const bool writable = !present || (is_writable(path) && is_writable(folder.string()));
    if (access == Access::write || found.version < schema_version) {
      if (!writable) {
        error = "the results store " + path + " cannot be written (read-only)" +
                (access == Access::read ? "; it is of an earlier version and must be brought up first" : "");
        return nullptr;
      }
      if (found.ours) check_whole(*db, path);
      // Only a new store or one of an earlier schema takes the write lock
      // here: a suite starting while another saves need not wait for it.
      if (found.version < schema_version) bring_up(*db, path);
      // Readers and a writer at once, and a run killed halfway leaves the
      // log to be rolled back on the next opening.
      db->execute("PRAGMA journal_mode = WAL");
      // Each commit is on the disk before it returns, so that "saved as @N"
      // is said of a run that a power cut keeps. A run is one small
      // transaction: the flush costs little.
      db->execute("PRAGMA synchronous = FULL");
    }
    db->execute("PRAGMA foreign_keys = ON");
    return std::unique_ptr<ResultsStore>(new ResultsStore(path, std::move(db)));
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
  if (!still_a_store(path_)) {
    error = path_ + " is not a results store any more (it was replaced while the store was open)";
    return std::nullopt;
  }
  try {
    Transaction transaction(*db_);
    // A run is known by what it holds, written in the one form the suite
    // writes: its own results file, or a copy of it laid out anew, is the
    // run already stored.
    const std::string content = results_to_json(results);
    const std::string digest = digest_of(content);
    Statement existing = db_->prepare("SELECT id, results_json FROM suite_runs WHERE digest = ?");
    existing.bind(digest);
    if (existing.step() && same_content(existing.text(1), content)) return existing.integer(0);

    const RunContext& c = results.context;
    db_->prepare(
           "INSERT INTO suite_runs (date, cpu, cores, kernel, caches, governor, load, compiler, flags, "
           "build_type, "
           "commit_id, repeat, results_json, host, ran_at, options, source, digest) "
           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(c.date)
        .bind(c.cpu)
        .bind(static_cast<std::int64_t>(c.cores))
        .bind(c.kernel)
        .bind(c.caches)
        .bind(c.governor)
        .bind(c.load)
        .bind(c.compiler)
        .bind(c.flags)
        .bind(c.build_type)
        .bind(c.commit)
        .bind(results.repeat)
        .bind(json)
        .bind(c.host)
        .bind(seconds_of(c.date))
        .bind(options)
        .bind(source)
        .bind(digest)
        .run();
    const std::int64_t run_id = db_->last_insert_id();

    Statement program = db_->prepare(
        "INSERT INTO program_results (run_id, position, program, workload, build, ok, failure, median_ms, "
        "min_ms, "
        "max_ms, mad_ms, resolution, step_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Statement run = db_->prepare(
        "INSERT INTO program_runs (result_id, position, printed, ms, wall_ms, user_ms, system_ms, "
        "peak_rss_kib) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (std::size_t i = 0; i < results.programs.size(); ++i) {
      const ProgramResult& p = results.programs[i];
      const Summary& s = p.summary;
      program.bind(run_id)
          .bind(static_cast<std::int64_t>(i))
          .bind(p.program.name)
          .bind(p.program.workload)
          .bind(p.program.build)
          .bind(p.ok ? 1 : 0)
          .bind(p.failure)
          .bind(s.median)
          .bind(s.minimum)
          .bind(s.maximum)
          .bind(s.median_absolute_deviation)
          .bind(p.resolution)
          .bind(p.step_ms)
          .run();
      const std::int64_t result_id = db_->last_insert_id();
      for (std::size_t r = 0; r < p.runs.size(); ++r) {
        const RunRecord& record = p.runs[r];
        const auto figure = [&](auto member) -> std::optional<double> {
          if (!record.usage) return std::nullopt;
          return static_cast<double>((*record.usage).*member);
        };
        run.bind(result_id)
            .bind(static_cast<std::int64_t>(r))
            .bind(record.printed)
            .bind(record.milliseconds)
            .bind(figure(&process::Usage::wall_ms))
            .bind(figure(&process::Usage::user_ms))
            .bind(figure(&process::Usage::system_ms))
            .bind(figure(&process::Usage::peak_rss_kib))
            .run();
      }
    }
    Statement skipped =
        db_->prepare("INSERT INTO skipped_programs (run_id, program, reason) VALUES (?, ?, ?)");
    for (const SkippedProgram& s : results.skipped) skipped.bind(run_id).bind(s.program).bind(s.reason).run();
    transaction.commit();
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
    Statement read = db_->prepare(
        "SELECT r.id, r.date, r.host, r.cpu, r.compiler, r.build_type, r.commit_id, r.source, "
        "  (SELECT count(*) FROM program_results p WHERE p.run_id = r.id), "
        "  (SELECT count(*) FROM program_results p WHERE p.run_id = r.id AND p.ok = 0) "
        "FROM suite_runs r ORDER BY r.ran_at DESC, r.id DESC");
    while (read.step()) {
      runs.push_back({read.integer(0), read.text(1), read.text(2), read.text(3), read.text(4), read.text(5),
                      read.text(6), read.text(7), static_cast<int>(read.integer(8)),
                      static_cast<int>(read.integer(9))});
    }
  } catch (const DatabaseError& e) {
    error = path_ + ": " + e.what();
  }
  return runs;
}

std::optional<std::string> ResultsStore::results_file(std::int64_t id, std::string& error) {
  error.clear();
  try {
    if (db_ != nullptr) {
      Statement read = db_->prepare("SELECT results_json FROM suite_runs WHERE id = ?");
      read.bind(id);
      if (read.step()) return read.text(0);
    }
    error = "no run @" + std::to_string(id) + " in the results store " + path_;
  } catch (const DatabaseError& e) {
    error = path_ + ": " + e.what();
  }
  return std::nullopt;
}

std::optional<std::int64_t> ResultsStore::latest_run_of(const RunContext& context, std::string& error) {
  error.clear();
  try {
    if (db_ != nullptr) {
      // By when it ran, never a run dated after now (a file from a machine
      // with a wrong clock); of runs of the same moment, one this suite made
      // before an imported one.
      Statement read = db_->prepare(
          "SELECT id FROM suite_runs WHERE host = ? AND cpu = ? AND cores = ? AND ran_at <= ? "
          "ORDER BY ran_at DESC, source = 'run' DESC, id DESC LIMIT 1");
      read.bind(context.host)
          .bind(context.cpu)
          .bind(static_cast<std::int64_t>(context.cores))
          .bind(static_cast<std::int64_t>(std::time(nullptr)));
      if (read.step()) return read.integer(0);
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
    Statement read = db_->prepare(
        "SELECT r.id, r.date, r.host, r.cpu, r.cores, r.compiler, r.build_type, r.flags, p.ok, p.median_ms, "
        "p.id, r.ran_at, r.commit_id "
        "FROM program_results p JOIN suite_runs r ON r.id = p.run_id WHERE p.program = ? "
        "ORDER BY r.ran_at, r.id");
    Statement times = db_->prepare("SELECT ms FROM program_runs WHERE result_id = ? ORDER BY position");
    read.bind(program);
    while (read.step()) {
      StoredMedian m;
      m.run_id = read.integer(0);
      m.date = read.text(1);
      m.machine = machine_words(read.text(2), read.text(3), read.integer(4));
      m.build = read.text(5) + " " + read.text(6) + " " + read.text(7);
      m.ok = read.integer(8) != 0;
      m.median_ms = read.real(9);
      m.seconds = read.integer(11);
      m.commit = read.text(12);
      times.bind(read.integer(10));
      while (times.step()) m.times_ms.push_back(times.real(0));
      times.reset();
      medians.push_back(std::move(m));
    }
  } catch (const DatabaseError& e) {
    error = path_ + ": " + e.what();
  }
  return medians;
}

std::vector<MachineMedian> ResultsStore::latest_medians(std::string& error) {
  std::vector<MachineMedian> medians;
  if (db_ == nullptr) return medians;
  try {
    Statement read = db_->prepare(
        "SELECT host, cpu, cores, compiler, build_type, program, median_ms, run_id, date, ran_at FROM ("
        "  SELECT r.host, r.cpu, r.cores, r.compiler, r.build_type, p.program, p.median_ms, r.id AS run_id, "
        "    r.date, r.ran_at, "
        "    row_number() OVER (PARTITION BY " +
        machine_key_sql() +
        ", r.compiler, r.build_type, p.program "
        "                       ORDER BY r.ran_at DESC, r.id DESC) AS newest "
        "  FROM program_results p JOIN suite_runs r ON r.id = p.run_id WHERE p.ok = 1"
        ") WHERE newest = 1");
    while (read.step()) {
      medians.push_back({machine_words(read.text(0), read.text(1), read.integer(2)),
                         read.text(3) + " " + read.text(4), read.text(5), read.real(6), read.integer(7),
                         read.text(8), read.integer(9)});
    }
  } catch (const DatabaseError& e) {
    error = path_ + ": " + e.what();
  }
  return medians;
}

}  // namespace suite::store
