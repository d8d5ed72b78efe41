/*
 * Wraps SQLite connections, prepared statements and transactions in objects that close, finalize
 * or roll back when destroyed. A Database lends its raw handle to the statements it prepares, so
 * they must be destroyed before it closes. A Statement takes its values through bind calls in
 * parameter order, then step moves from row to row, and a row's columns are read before the next
 * step or reset. Failures to run, prepare, bind or step become a DatabaseError through fail, which
 * reads the message from the connection.
 */
#include "suite/store/database.h"

#include <sqlite3.h>

#include <utility>  // std::exchange

namespace suite::store {

namespace {

// SQLite keeps the last error on the connection, so this must run before another call on `db`
// replaces it. The mask cuts an extended code to the primary one in its low byte: 266
// (SQLITE_IOERR_READ) becomes 10 (SQLITE_IOERR).
[[noreturn]] void fail(sqlite3* db, const std::string& doing) {
  if (db == nullptr) throw DatabaseError(doing + ": out of memory", SQLITE_NOMEM);
  throw DatabaseError(doing + ": " + sqlite3_errmsg(db), sqlite3_errcode(db) & 0xff,
                      sqlite3_system_errno(db));
}

// A file: URI of `path`, every byte but the unreserved ones percent-encoded,
// so that no character of the path reads as a query parameter.
std::string file_uri(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const char c : path) {
    // Unsigned, so that bytes from 0x80 up give an index of 0 to 15 into `hex` instead of a
    // negative one. A space, 0x20, becomes "%20" and a "?" becomes "%3F".
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
        c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += c;
    } else {
      uri += '%';
      uri += hex[byte >> 4];
      uri += hex[byte & 0xF];
    }
  }
  return uri;
}

}  // namespace

Database::Database(const std::string& path, Mode mode) {
  int flags = SQLITE_OPEN_NOMUTEX;
  const bool reading = mode == Mode::read_only || mode == Mode::immutable;
  flags |= reading ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (mode == Mode::create) flags |= SQLITE_OPEN_CREATE;
  std::string name = path;
  if (mode == Mode::immutable) {
    flags |= SQLITE_OPEN_URI;
    name = file_uri(path) + "?immutable=1";
  }
  // A failed open usually still yields a handle, which holds the error and must be closed, so the
  // message and codes are copied first. The destructor does not run when the constructor throws.
  if (sqlite3_open_v2(name.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    const int code = db_ != nullptr ? sqlite3_errcode(db_) & 0xff : SQLITE_NOMEM;
    const int system_error = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError("cannot open: " + message, code, system_error);
  }
  sqlite3_extended_result_codes(db_, 1);
}

Database::~Database() { sqlite3_close(db_); }

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    sqlite3_close(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

void Database::execute(const std::string& sql) {
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(db_, "cannot run SQL");
}

Statement Database::prepare(const std::string& sql) { return Statement(db_, sql); }

std::int64_t Database::integer(const std::string& sql) {
  Statement statement(db_, sql);
  return statement.step() ? statement.integer(0) : 0;
}

std::int64_t Database::last_insert_id() const { return sqlite3_last_insert_rowid(db_); }

void Database::busy_timeout(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }

Statement::Statement(sqlite3* db, const std::string& sql) : db_(db) {
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK) {
    fail(db_, "cannot read");
  }
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)), next_(other.next_) {}

Statement& Statement::bind(const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes now, so `text` may go away before the statement
  // is stepped.
  if (sqlite3_bind_text(statement_, next_++, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
      SQLITE_OK) {
    fail(db_, "cannot bind a value");
  }
  return *this;
}

Statement& Statement::bind(std::int64_t value) {
  if (sqlite3_bind_int64(statement_, next_++, value) != SQLITE_OK) fail(db_, "cannot bind a value");
  return *this;
}

Statement& Statement::bind(double value) {
  if (sqlite3_bind_double(statement_, next_++, value) != SQLITE_OK) fail(db_, "cannot bind a value");
  return *this;
}

Statement& Statement::bind(std::optional<double> value) {
  if (value) return bind(*value);
  if (sqlite3_bind_null(statement_, next_++) != SQLITE_OK) fail(db_, "cannot bind a value");
  return *this;
}

bool Statement::step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  fail(db_, "cannot read or write");
}

void Statement::run() {
  while (step()) {
  }
  reset();
}

void Statement::reset() {
  // sqlite3_reset rewinds but keeps the bound values, so they are cleared separately; a parameter
  // left unbound next time is then NULL. Its result only repeats the error of the last step, which
  // step has already thrown.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  next_ = 1;
}

std::string Statement::text(int column) const {
  // The text is fetched first because that may convert the value, and the byte count must be that
  // of the converted form. A NULL column gives an empty text.
  const auto* bytes = sqlite3_column_text(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size))
                          : "";
}

int Statement::columns() const { return sqlite3_column_count(statement_); }

Statement::Column Statement::type(int column) const {
  switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_NULL:
      return Column::null;
    case SQLITE_INTEGER:
      return Column::integer;
    case SQLITE_FLOAT:
      return Column::real;
    default:
      return Column::text;
  }
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

double Statement::real(int column) const { return sqlite3_column_double(statement_, column); }

Transaction::Transaction(Database& db) : db_(db) { db_.execute("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (!open_) return;
  try {
    db_.execute("ROLLBACK");
  } catch (const DatabaseError&) {  // SQLite rolled it back itself after the error
  }
}

void Transaction::commit() {
  // If COMMIT throws, for example because the database is busy, open_ stays true and the
  // destructor rolls back.
  db_.execute("COMMIT");
  open_ = false;
}

}  // namespace suite::store
