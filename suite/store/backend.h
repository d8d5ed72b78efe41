// What the results store asks of its database, for both of its homes: a
// file of its own (SQLite) or a shared server (PostgreSQL). The store's SQL
// is written once, with "?" for each value, and every value is bound, never
// pasted into the SQL; each backend runs it in its own dialect. Every error
// is a DatabaseError with the database's own words.
#pragma once

#include <cstdint>   // integers
#include <map>       // SQLite's prepared statements, kept for reuse
#include <memory>    // the connections
#include <optional>  // NULL values
#include <string>    // SQL and texts
#include <variant>   // one value of any column type
#include <vector>    // values and rows

#include "suite/store/database.h"

namespace suite::store {

class PostgresDatabase;

// A value bound to a "?" of a statement, or read from a row: NULL, an
// integer, a number or a text. PostgreSQL gives every value as text, read
// as a number when asked for one.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// The rows a statement returned, whole.
struct SqlRows {
  std::vector<std::vector<SqlValue>> rows;

  std::size_t size() const { return rows.size(); }
  std::string text(std::size_t row, std::size_t column) const;
  std::int64_t integer(std::size_t row, std::size_t column) const;
  double real(std::size_t row, std::size_t column) const;
};

class StoreBackend {
 public:
  virtual ~StoreBackend() = default;

  // Runs SQL that takes no values (the schema): one statement or more,
  // written in SQLite's words; the PostgreSQL side spells its types.
  virtual void execute(const std::string& sql) = 0;
  // Runs one statement with `values` bound to its "?" in turn.
  virtual SqlRows query(const std::string& sql, const std::vector<SqlValue>& values = {}) = 0;
  // Runs an INSERT into a table whose key is the column "id"; the new id.
  virtual std::int64_t insert(const std::string& sql, const std::vector<SqlValue>& values) = 0;
  // A transaction that writes: one writer at a time, who waits for the
  // others at its start instead of failing halfway.
  virtual void begin_writing() = 0;
  virtual void commit() = 0;
  virtual void roll_back() noexcept = 0;
};

// The store in an SQLite file.
class SqliteBackend : public StoreBackend {
 public:
  explicit SqliteBackend(std::unique_ptr<Database> db) : db_(std::move(db)) {}
  Database& database() { return *db_; }

  void execute(const std::string& sql) override;
  SqlRows query(const std::string& sql, const std::vector<SqlValue>& values = {}) override;
  std::int64_t insert(const std::string& sql, const std::vector<SqlValue>& values) override;
  void begin_writing() override;
  void commit() override;
  void roll_back() noexcept override;

 private:
  Statement& prepared(const std::string& sql, const std::vector<SqlValue>& values);
  std::unique_ptr<Database> db_;
  std::map<std::string, Statement> statements_;
};

// The store on a PostgreSQL server.
class PostgresBackend : public StoreBackend {
 public:
  explicit PostgresBackend(std::unique_ptr<PostgresDatabase> db);
  ~PostgresBackend() override;
  PostgresDatabase& database() { return *db_; }

  void execute(const std::string& sql) override;
  SqlRows query(const std::string& sql, const std::vector<SqlValue>& values = {}) override;
  std::int64_t insert(const std::string& sql, const std::vector<SqlValue>& values) override;
  // Also takes the lock of the store's writers, held to the transaction's
  // end, so that two suites saving the same run store it once.
  void begin_writing() override;
  void commit() override;
  void roll_back() noexcept override;

 private:
  std::unique_ptr<PostgresDatabase> db_;
};

// SQL written for SQLite in PostgreSQL's words: "?" numbered $1, $2, ...,
// and the column types of the schema (an INTEGER PRIMARY KEY an identity,
// INTEGER 64 bits, REAL 8 bytes).
std::string postgres_dialect(const std::string& sql);

// The key of the lock that a PostgreSQL store's writers take for each
// transaction.
inline constexpr std::int64_t writer_lock_key = 0x6370'7562'7361'7665;  // "cpubsave"

}  // namespace suite::store
