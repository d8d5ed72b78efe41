// A thin hold on libpq: a connection to a PostgreSQL server made from a
// "postgresql://" address with libpq's own credentials (~/.pgpass,
// PGPASSFILE, PGSERVICE, PGPASSWORD; never a password in the address),
// statements whose values are bound as parameters and never pasted into the
// SQL, transactions, and the session lock under which the schema is
// brought up. Every error is a PostgresError that carries the server's
// reason and names the address without its password.
#pragma once

#include <cstdint>    // integers
#include <memory>     // the result's handle
#include <optional>   // NULL values
#include <stdexcept>  // the error
#include <string>     // SQL, texts, the address
#include <utility>    // std::move
#include <vector>     // the bound values

struct pg_conn;
struct pg_result;

namespace suite::store {

struct PostgresError : std::runtime_error {
  enum class Kind {
    address,    // the address was refused before connecting (a password in it, not an address)
    connect,    // the server could not be reached, or refused the login
    lost,       // the connection broke after it was made
    statement,  // the server refused a statement; sqlstate() says why
  };
  PostgresError(Kind what_failed, const std::string& message, std::string server_state = {})
      : std::runtime_error(message), kind(what_failed), sqlstate(std::move(server_state)) {}
  Kind kind;
  // The server's five-character SQLSTATE ("42501": not allowed), when it
  // gave one.
  std::string sqlstate;
};

// The values of a statement's parameters $1, $2, ... in turn, sent as text
// (a double with every digit it needs to read back the same).
class PostgresValues {
 public:
  PostgresValues& add(const std::string& text);
  PostgresValues& add(const char* text) { return add(std::string(text)); }
  PostgresValues& add(std::int64_t value);
  PostgresValues& add(int value) { return add(static_cast<std::int64_t>(value)); }
  PostgresValues& add(double value);
  PostgresValues& add(std::optional<double> value);
  PostgresValues& add_null();
  const std::vector<std::optional<std::string>>& values() const { return values_; }

 private:
  std::vector<std::optional<std::string>> values_;
};

// The rows a statement returned.
class PostgresRows {
 public:
  explicit PostgresRows(pg_result* result);
  int size() const;
  int columns() const;
  bool is_null(int row, int column) const;
  std::string text(int row, int column) const;
  std::int64_t integer(int row, int column) const;
  double real(int row, int column) const;
  std::optional<double> maybe_real(int row, int column) const;
  // The number of rows an INSERT, UPDATE or DELETE touched.
  std::int64_t changed() const;
  // The server's word for what the statement did ("COMMIT", "INSERT 0 1").
  std::string command() const;

 private:
  std::shared_ptr<pg_result> result_;
};

class PostgresDatabase {
 public:
  // Connects to `address` ("postgresql://..." or "postgres://..."). Throws
  // PostgresError: Kind::address for a password in it or another text,
  // Kind::connect with libpq's reason when the server cannot be reached or
  // refuses the login. Connecting gives up after 10 s unless the address
  // sets connect_timeout.
  explicit PostgresDatabase(const std::string& address);
  ~PostgresDatabase();
  PostgresDatabase(PostgresDatabase&&) noexcept;
  PostgresDatabase& operator=(PostgresDatabase&&) noexcept;
  PostgresDatabase(const PostgresDatabase&) = delete;
  PostgresDatabase& operator=(const PostgresDatabase&) = delete;

  // The address without its password: what messages show.
  const std::string& shown_address() const { return shown_address_; }
  // The role the server logged in.
  std::string user() const;

  // Runs SQL that takes no values (the schema): one or more statements.
  void execute(const std::string& sql);
  // Runs one statement with `values` bound to $1, $2, ...
  PostgresRows run(const std::string& sql, const PostgresValues& values = {});
  // The first column of the first row (0 when there is no row).
  std::int64_t integer(const std::string& sql, const PostgresValues& values = {});

 private:
  [[noreturn]] void fail(pg_result* result, const std::string& doing);
  pg_conn* connection_ = nullptr;
  std::string shown_address_;
};

// A transaction that rolls back unless committed.
class PostgresTransaction {
 public:
  explicit PostgresTransaction(PostgresDatabase& db);
  ~PostgresTransaction();
  PostgresTransaction(const PostgresTransaction&) = delete;
  PostgresTransaction& operator=(const PostgresTransaction&) = delete;
  void commit();

 private:
  PostgresDatabase& db_;
  bool open_ = true;
};

// A session-level advisory lock of the server, held for this object's
// lifetime: whoever else asks for the same key waits until it is let go,
// also across transactions, and the server lets it go when the connection
// ends. The schema's migrations run under it, so that many machines that
// start at once bring the schema up once.
class PostgresSessionLock {
 public:
  PostgresSessionLock(PostgresDatabase& db, std::int64_t key);
  ~PostgresSessionLock();
  PostgresSessionLock(const PostgresSessionLock&) = delete;
  PostgresSessionLock& operator=(const PostgresSessionLock&) = delete;

 private:
  PostgresDatabase& db_;
  std::int64_t key_;
};

// The key of the lock that the store's migrations hold.
inline constexpr std::int64_t migration_lock_key = 0x6370'7562'656e'6368;  // "cpubench"

}  // namespace suite::store
