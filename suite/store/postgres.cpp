/*
 * Runs SQL on a PostgreSQL server through libpq and turns its results and failures into C++ values
 * and exceptions. PostgresDatabase checks the address, connects, and sends statements as plain SQL
 * through execute or with bound values through run. Values travel as text both ways:
 * PostgresValues formats them, and PostgresRows parses a column when a number is asked for. A
 * failed statement goes to PostgresDatabase::fail, which tells a lost connection from a refusal.
 * Transactions and session locks keep a reference to the database, which must outlive them, and
 * end themselves in their destructors.
 */
#include "suite/store/postgres.h"

#include <libpq-fe.h>

#include <array>         // the connection's keywords
#include <charconv>      // numbers to and from text
#include <system_error>  // std::errc
#include <utility>       // std::exchange

#include "suite/store/postgres_address.h"

namespace suite::store {

namespace {

// libpq's message on one line: its line breaks and the tabs after them
// become single blanks, the final line end goes.
std::string one_line(const char* message) {
  // A break is only remembered in `blank` and written as one space before the next ordinary
  // character, so breaks at the start or end leave nothing: "a\n\tb\n" becomes "a b". Null or
  // empty input gives the fallback text.
  std::string line;
  bool blank = false;
  for (const char* c = message != nullptr ? message : ""; *c != '\0'; ++c) {
    if (*c == '\n' || *c == '\t' || *c == '\r') {
      blank = true;
      continue;
    }
    if (blank && !line.empty()) line += ' ';
    blank = false;
    line += *c;
  }
  return line.empty() ? "no reason given" : line;
}

// Accepts the text only when the whole of it is a number in range: "12" gives 12, while "12x", ""
// and a value too large for the type throw. from_chars ignores the locale.
template <class Number>
Number parse(const char* text, const char* what) {
  Number value{};
  const char* end = text + std::char_traits<char>::length(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error != std::errc() || stop != end) {
    throw PostgresError(PostgresError::Kind::statement,
                        std::string("the server sent \"") + text + "\" where " + what + " was expected");
  }
  return value;
}

}  // namespace

PostgresValues& PostgresValues::add(const std::string& text) {
  values_.emplace_back(text);
  return *this;
}

PostgresValues& PostgresValues::add(std::int64_t value) {
  values_.emplace_back(std::to_string(value));
  return *this;
}

PostgresValues& PostgresValues::add(double value) {
  std::array<char, 32> digits{};
  // Without a precision, to_chars writes the shortest text that reads back as the same double, so
  // 0.1 goes out as "0.1"; 32 characters are enough for that.
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  values_.emplace_back(std::string(digits.data(), error == std::errc() ? end : digits.data()));
  return *this;
}

PostgresValues& PostgresValues::add(std::optional<double> value) { return value ? add(*value) : add_null(); }

PostgresValues& PostgresValues::add_null() {
  values_.emplace_back(std::nullopt);
  return *this;
}

PostgresRows::PostgresRows(pg_result* result) : result_(result, &PQclear) {}

int PostgresRows::size() const { return PQntuples(result_.get()); }

int PostgresRows::columns() const { return PQnfields(result_.get()); }

bool PostgresRows::is_null(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }

std::string PostgresRows::text(int row, int column) const {
  return std::string(PQgetvalue(result_.get(), row, column),
                     static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

std::int64_t PostgresRows::integer(int row, int column) const {
  return parse<std::int64_t>(PQgetvalue(result_.get(), row, column), "an integer");
}

double PostgresRows::real(int row, int column) const {
  return parse<double>(PQgetvalue(result_.get(), row, column), "a number");
}

std::optional<double> PostgresRows::maybe_real(int row, int column) const {
  // libpq gives a NULL column as an empty string, which real would refuse as not a number, so NULL
  // is tested first.
  if (is_null(row, column)) return std::nullopt;
  return real(row, column);
}

std::int64_t PostgresRows::changed() const {
  const char* count = PQcmdTuples(result_.get());
  return *count == '\0' ? 0 : parse<std::int64_t>(count, "a row count");
}

std::string PostgresRows::command() const { return PQcmdStatus(result_.get()); }

PostgresDatabase::PostgresDatabase(const std::string& address)
    : shown_address_(address_without_password(address)) {
  if (!is_postgres_address(address)) {
    throw PostgresError(PostgresError::Kind::address,
                        "\"" + address + "\" is not a PostgreSQL address (postgresql://...)");
  }
  if (address_holds_password(address)) {
    throw PostgresError(PostgresError::Kind::address, password_in_address_message(address));
  }
  // The keywords before the address are defaults that the address may
  // change; the one after it holds whatever the address says.
  const char* keywords[] = {"connect_timeout", "fallback_application_name", "dbname", "client_encoding",
                            nullptr};
  const char* values[] = {"10", "cpubench", address.c_str(), "UTF8", nullptr};
  connection_ = PQconnectdbParams(keywords, values, 1);
  if (connection_ == nullptr) {
    throw PostgresError(PostgresError::Kind::connect,
                        "cannot connect to " + shown_address_ + ": out of memory");
  }
  // A failed attempt still returns a connection object that holds the reason, so the text is
  // copied before PQfinish frees it. It is freed here because the destructor does not run when the
  // constructor throws.
  if (PQstatus(connection_) != CONNECTION_OK) {
    const std::string reason = one_line(PQerrorMessage(connection_));
    PQfinish(std::exchange(connection_, nullptr));
    throw PostgresError(PostgresError::Kind::connect, "cannot connect to " + shown_address_ + ": " + reason);
  }
}

PostgresDatabase::~PostgresDatabase() {
  if (connection_ != nullptr) PQfinish(connection_);
}

PostgresDatabase::PostgresDatabase(PostgresDatabase&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      shown_address_(std::move(other.shown_address_)) {}

PostgresDatabase& PostgresDatabase::operator=(PostgresDatabase&& other) noexcept {
  if (this != &other) {
    if (connection_ != nullptr) PQfinish(connection_);
    connection_ = std::exchange(other.connection_, nullptr);
    shown_address_ = std::move(other.shown_address_);
  }
  return *this;
}

std::string PostgresDatabase::user() const { return PQuser(connection_); }

void PostgresDatabase::fail(pg_result* result, const std::string& doing) {
  const PostgresRows owned(result);  // cleared when this returns by throwing
  if (PQstatus(connection_) != CONNECTION_OK) {
    throw PostgresError(PostgresError::Kind::lost, "lost the connection to " + shown_address_ + " while " +
                                                       doing + ": " + one_line(PQerrorMessage(connection_)));
  }
  // `state` and `primary` point into the result, which `owned` keeps until the exception has
  // copied them. Without a result, as when libpq runs out of memory, the reason comes from the
  // connection.
  const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  const char* primary = result != nullptr ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  const std::string reason = one_line(primary != nullptr ? primary : PQerrorMessage(connection_));
  throw PostgresError(PostgresError::Kind::statement, shown_address_ + " refused " + doing + ": " + reason,
                      state != nullptr ? state : "");
}

void PostgresDatabase::execute(const std::string& sql) {
  // PQexec runs several statements as one transaction unless the SQL itself holds transaction
  // commands, and returns the result of the last one run. A null result has the status
  // PGRES_FATAL_ERROR, so it reaches fail as well.
  pg_result* result = PQexec(connection_, sql.c_str());
  if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK) {
    fail(result, "a statement");
  }
  PQclear(result);
}

PostgresRows PostgresDatabase::run(const std::string& sql, const PostgresValues& values) {
  std::vector<const char*> pointers;
  // The pointers borrow the strings in `values`, which live through the call. A null pointer
  // stands for SQL NULL, while an empty text stays an empty text.
  for (const std::optional<std::string>& value : values.values()) {
    pointers.push_back(value ? value->c_str() : nullptr);
  }
  // No types are given, so the server infers each parameter's from the statement; the final 0 asks
  // for results as text, which PostgresRows parses.
  pg_result* result = PQexecParams(connection_, sql.c_str(), static_cast<int>(pointers.size()), nullptr,
                                   pointers.data(), nullptr, nullptr, 0);
  if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK) {
    fail(result, "a statement");
  }
  return PostgresRows(result);
}

std::int64_t PostgresDatabase::integer(const std::string& sql, const PostgresValues& values) {
  const PostgresRows rows = run(sql, values);
  return rows.size() > 0 ? rows.integer(0, 0) : 0;
}

PostgresTransaction::PostgresTransaction(PostgresDatabase& db) : db_(db) { db_.execute("BEGIN"); }

PostgresTransaction::~PostgresTransaction() {
  if (!open_) return;
  try {
    db_.execute("ROLLBACK");
  } catch (const PostgresError&) {
    // A connection that broke has ended the transaction on the server.
  }
}

void PostgresTransaction::commit() {
  // Cleared before the answer is known, since the transaction is over on the server whether COMMIT
  // succeeds or is refused, and the destructor then has nothing to roll back.
  open_ = false;
  // A transaction in which a statement failed ends in a rollback, which
  // the server reports as the answer to COMMIT without an error.
  if (db_.run("COMMIT").command() != "COMMIT") {
    throw PostgresError(PostgresError::Kind::statement,
                        db_.shown_address() + " rolled the transaction back: a statement in it had failed");
  }
}

PostgresSessionLock::PostgresSessionLock(PostgresDatabase& db, std::int64_t key) : db_(db), key_(key) {
  // Waits on the server until the lock is granted. Session locks are counted, so each one taken
  // needs its own unlock, and a rollback does not release it.
  db_.run("SELECT pg_advisory_lock($1)", PostgresValues().add(key_));
}

PostgresSessionLock::~PostgresSessionLock() {
  try {
    db_.run("SELECT pg_advisory_unlock($1)", PostgresValues().add(key_));
  } catch (const PostgresError&) {
    // The server lets a session's locks go when its connection ends.
  }
}

}  // namespace suite::store
