// A thin hold on SQLite's C API: a connection and its prepared statements,
// values bound by position and never pasted into the SQL, and every error
// thrown as a DatabaseError with SQLite's own words.
#pragma once

#include <cstdint>    // integers
#include <memory>     // the handles
#include <optional>   // NULL columns
#include <stdexcept>  // the error
#include <string>     // SQL and texts

struct sqlite3;
struct sqlite3_stmt;

namespace suite::store {

struct DatabaseError : std::runtime_error {
  explicit DatabaseError(const std::string& what, int result_code = 0, int system_errno = 0)
      : std::runtime_error(what), code(result_code), system_error(system_errno) {}
  int code;          // SQLite's primary result code (SQLITE_CORRUPT, ...), or 0
  int system_error;  // the errno of the system call that failed, or 0
};

class Statement;

class Database {
 public:
  // Opens `path` for reading and writing (created when `create`), or for
  // reading only; `immutable` reads a file that nothing may change (on a
  // read-only mount), so that SQLite looks for no log beside it.
  enum class Mode { read_only, immutable, read_write, create };
  Database(const std::string& path, Mode mode);
  ~Database();
  Database(Database&&) noexcept;
  Database& operator=(Database&&) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs SQL that takes no values and returns no rows (schema, pragmas).
  void execute(const std::string& sql);
  Statement prepare(const std::string& sql);
  // The first column of the first row of a statement without values.
  std::int64_t integer(const std::string& sql);
  std::int64_t last_insert_id() const;
  // How long a statement waits for a lock another connection holds.
  void busy_timeout(int milliseconds);
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql);
  ~Statement();
  Statement(Statement&&) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds the values of parameters 1, 2, ... in turn; each call returns the
  // statement for the next.
  Statement& bind(const std::string& text);
  Statement& bind(std::int64_t value);
  Statement& bind(int value) { return bind(static_cast<std::int64_t>(value)); }
  Statement& bind(double value);
  Statement& bind(std::optional<double> value);

  // Steps once: true while there is a row.
  bool step();
  // Runs a statement that returns no rows, then readies it for new values.
  void run();
  void reset();

  // The columns of the current row, and what each holds.
  enum class Column { null, integer, real, text };
  int columns() const;
  Column type(int column) const;
  std::string text(int column) const;
  std::int64_t integer(int column) const;
  double real(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  int next_ = 1;
};

// A transaction that rolls back unless committed; BEGIN IMMEDIATE, so that
// two writers wait for each other (up to the busy timeout) at the start
// instead of failing halfway.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool open_ = true;
};

}  // namespace suite::store
