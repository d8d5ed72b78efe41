/*
 * Gives the store one way to run SQL on SQLite or PostgreSQL. Statements are written once, with ?
 * placeholders and SQLite's type names; PostgresBackend passes them through postgres_dialect,
 * while SqliteBackend runs them as they are and keeps each prepared statement for reuse. Rows from
 * SQLite keep their column types, those from PostgreSQL hold text or NULL, and the accessors of
 * SqlRows even out the difference. PostgreSQL errors are rethrown as DatabaseError.
 */
#include "suite/store/backend.h"

#include <array>         // the digits of a number
#include <cctype>        // the words of the SQL
#include <charconv>      // numbers to and from text
#include <system_error>  // std::errc
#include <type_traits>   // the kind of a value bound

#include "suite/store/postgres.h"

namespace suite::store {

namespace {

template <class Number>
Number number_of(const SqlValue& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return static_cast<Number>(*integer);
  if (const auto* real = std::get_if<double>(&value)) return static_cast<Number>(*real);
  const auto* text = std::get_if<std::string>(&value);
  if (text == nullptr) return Number{};
  Number parsed{};
  const auto [stop, error] = std::from_chars(text->data(), text->data() + text->size(), parsed);
  // The whole text must be a number. Read as an integer, \"12.5\" stops at the point and is
  // refused rather than cut to 12.
  if (error != std::errc() || stop != text->data() + text->size()) {
    throw DatabaseError("the database gave \"" + *text + "\" where a number was expected");
  }
  return parsed;
}

// Runs `work` on the PostgreSQL connection with its error said in the
// store's one error type.
template <class Work>
auto on_server(Work&& work) {
  try {
    return work();
  } catch (const PostgresError& e) {
    throw DatabaseError(e.what());
  }
}

// Hands each value to `bind`, NULL as std::nullopt.
template <class Bind>
void bind_each(const std::vector<SqlValue>& values, Bind&& bind) {
  for (const SqlValue& value : values) {
    std::visit(
        [&](const auto& held) {
          // Decided at compile time for each type a value can hold, so `bind` must accept
          // std::nullopt as well as those types.
          if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>) {
            bind(std::nullopt);
          } else {
            bind(held);
          }
        },
        value);
  }
}

PostgresValues postgres_values(const std::vector<SqlValue>& values) {
  PostgresValues bound;
  bind_each(values, [&](const auto& value) {
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::nullopt_t>) {
      bound.add_null();
    } else {
      bound.add(value);
    }
  });
  return bound;
}

// The cast is needed because std::isalnum is undefined for negative values, which a plain char can
// have.
bool is_word_character(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

}  // namespace

std::string SqlRows::text(std::size_t row, std::size_t column) const {
  const SqlValue& value = rows.at(row).at(column);
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
  if (const auto* real = std::get_if<double>(&value)) {
    // Without a format std::to_chars writes the shortest text that reads back as the same double,
    // which fits in 32 characters.
    std::array<char, 32> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), *real);
    return std::string(digits.data(), error == std::errc() ? end : digits.data());
  }
  return {};
}

std::int64_t SqlRows::integer(std::size_t row, std::size_t column) const {
  return number_of<std::int64_t>(rows.at(row).at(column));
}

double SqlRows::real(std::size_t row, std::size_t column) const {
  return number_of<double>(rows.at(row).at(column));
}

void SqliteBackend::execute(const std::string& sql) { db_->execute(sql); }

Statement& SqliteBackend::prepared(const std::string& sql, const std::vector<SqlValue>& values) {
  auto found = statements_.find(sql);
  if (found == statements_.end()) found = statements_.try_emplace(sql, db_->handle(), sql).first;
  Statement& statement = found->second;
  // SQLite refuses new values on a statement that has been stepped and not reset, so a reused one
  // is reset before binding.
  statement.reset();
  bind_each(values, [&](const auto& value) {
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::nullopt_t>) {
      statement.bind(std::optional<double>());
    } else {
      statement.bind(value);
    }
  });
  return statement;
}

SqlRows SqliteBackend::query(const std::string& sql, const std::vector<SqlValue>& values) {
  Statement& statement = prepared(sql, values);
  SqlRows rows;
  try {
    while (statement.step()) {
      std::vector<SqlValue>& row = rows.rows.emplace_back();
      for (int column = 0; column < statement.columns(); ++column) {
        switch (statement.type(column)) {
          case Statement::Column::null:
            row.emplace_back();
            break;
          case Statement::Column::integer:
            row.emplace_back(statement.integer(column));
            break;
          case Statement::Column::real:
            row.emplace_back(statement.real(column));
            break;
          case Statement::Column::text:
            row.emplace_back(statement.text(column));
            break;
        }
      }
    }
  } catch (const DatabaseError&) {
    // The statement stays in the cache, so it is reset on failure as well; left half-read, it
    // could keep its read transaction open.
    statement.reset();
    throw;
  }
  statement.reset();
  return rows;
}

std::int64_t SqliteBackend::insert(const std::string& sql, const std::vector<SqlValue>& values) {
  query(sql, values);
  // Must directly follow the insert on the same connection, since a later insert would replace the
  // id.
  return db_->last_insert_id();
}

// IMMEDIATE takes the write lock now, so a rival writer is met here and not at the first write
// inside the transaction.
void SqliteBackend::begin_writing() { db_->execute("BEGIN IMMEDIATE"); }

void SqliteBackend::commit() { db_->execute("COMMIT"); }

void SqliteBackend::roll_back() noexcept {
  try {
    db_->execute("ROLLBACK");
  } catch (const DatabaseError&) {  // SQLite rolled it back itself after the error
  }
}

PostgresBackend::PostgresBackend(std::unique_ptr<PostgresDatabase> db) : db_(std::move(db)) {}

PostgresBackend::~PostgresBackend() = default;

void PostgresBackend::execute(const std::string& sql) {
  on_server([&] { db_->execute(postgres_dialect(sql)); });
}

SqlRows PostgresBackend::query(const std::string& sql, const std::vector<SqlValue>& values) {
  return on_server([&] {
    const PostgresRows result = db_->run(postgres_dialect(sql), postgres_values(values));
    SqlRows rows;
    const int columns = result.columns();
    for (int r = 0; r < result.size(); ++r) {
      std::vector<SqlValue>& row = rows.rows.emplace_back();
      for (int c = 0; c < columns; ++c) {
        if (result.is_null(r, c)) {
          row.emplace_back();
        } else {
          row.emplace_back(result.text(r, c));
        }
      }
    }
    return rows;
  });
}

std::int64_t PostgresBackend::insert(const std::string& sql, const std::vector<SqlValue>& values) {
  // The clause is appended, so `sql` must be an INSERT without a final semicolon or a RETURNING of
  // its own, into a table with an `id` column. Adding no row or several rows throws.
  const SqlRows rows = query(sql + " RETURNING id", values);
  if (rows.size() != 1) throw DatabaseError("the server gave no id for the new row");
  return rows.integer(0, 0);
}

void PostgresBackend::begin_writing() {
  on_server([&] {
    db_->execute("BEGIN");
    // Writers using the same key wait here for one another. The lock belongs to the transaction,
    // so it must be taken after BEGIN, and the server releases it at commit or rollback.
    db_->run("SELECT pg_advisory_xact_lock($1)", PostgresValues().add(writer_lock_key));
  });
}

void PostgresBackend::commit() {
  on_server([&] {
    // A transaction in which a statement failed ends in a rollback, which
    // the server reports as the answer to COMMIT without an error.
    if (db_->run("COMMIT").command() != "COMMIT") {
      // Thrown inside on_server, so the caller receives it as a DatabaseError.
      throw PostgresError(
          PostgresError::Kind::statement,
          db_->shown_address() + " rolled the transaction back: a statement in it had failed");
    }
  });
}

void PostgresBackend::roll_back() noexcept {
  try {
    db_->execute("ROLLBACK");
  } catch (const PostgresError&) {  // a connection that broke has ended the transaction on the server
  }
}

std::string postgres_dialect(const std::string& sql) {
  std::string out;
  int parameter = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < sql.size();) {
    const char c = sql[i];
    // A doubled quote inside a literal flips the flag twice and so leaves it right. In \"VALUES
    // (?, '?')\" only the first mark becomes $1.
    if (c == '\'') quoted = !quoted;
    if (!quoted && c == '?') {
      out += "$" + std::to_string(++parameter);
      ++i;
      continue;
    }
    if (quoted || !is_word_character(c) || (i > 0 && is_word_character(sql[i - 1]))) {
      out += c;
      ++i;
      continue;
    }
    // Words are taken whole, so INTEGER inside a longer name is left alone. The comparison is
    // case-sensitive.
    std::size_t end = i;
    while (end < sql.size() && is_word_character(sql[end])) ++end;
    const std::string word = sql.substr(i, end - i);
    static const std::string primary_key = " PRIMARY KEY";
    // Tested before plain INTEGER, and only that word is replaced: \"id INTEGER PRIMARY KEY\"
    // becomes \"id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY\". The wider types are
    // needed because PostgreSQL's INTEGER has 32 bits and its REAL is single precision, while
    // SQLite stores 64-bit integers and doubles.
    if (word == "INTEGER" && sql.compare(end, primary_key.size(), primary_key) == 0) {
      out += "BIGINT GENERATED BY DEFAULT AS IDENTITY";
    } else if (word == "INTEGER") {
      out += "BIGINT";
    } else if (word == "REAL") {
      out += "DOUBLE PRECISION";
    } else {
      out += word;
    }
    i = end;
  }
  return out;
}

}  // namespace suite::store
