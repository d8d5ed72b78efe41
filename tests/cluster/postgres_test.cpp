// The connection to a shared store on a real PostgreSQL server that each
// test starts: libpq's own ways to the password, bound values that come
// back as they went in, transactions, the reader that may only read, the
// migrations' session lock, and the errors of a wrong password, a server
// that cannot be reached and one lost on the way, each with the server's
// reason and the address without its password.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <atomic>      // the waiting locker's end
#include <cstdlib>     // setenv, unsetenv
#include <filesystem>  // the credential files
#include <limits>      // extreme numbers
#include <thread>      // a second session that waits for the lock
#include <utility>     // the variables changed

#include "suite/store/postgres.h"
#include "tests/support/files.h"
#include "tests/support/postgres_server.h"

namespace {

using namespace std::chrono_literals;
using suite::store::PostgresDatabase;
using suite::store::PostgresError;
using suite::store::PostgresValues;
using test_support::PostgresServer;
using testing::HasSubstr;
using testing::Not;

// libpq's environment variables, set for one test and put back after it.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
    for (const auto& [name, value] : changes) {
      const char* old = std::getenv(name.c_str());
      saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Every variable through which libpq could find a password, unset, so that
// each test chooses its own.
const std::vector<std::pair<std::string, std::optional<std::string>>> no_credentials{
    {"PGPASSWORD", std::nullopt},
    {"PGPASSFILE", "/nonexistent/pgpass"},
    {"PGSERVICE", std::nullopt},
    {"PGSERVICEFILE", std::nullopt},
    {"PGUSER", std::nullopt}};

class PostgresTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = test_support::postgres_missing(); !why.empty()) GTEST_SKIP() << why;
    server_ = std::make_unique<PostgresServer>();
  }
  // A connection as the role, its password from the server's password file.
  PostgresDatabase connect(const test_support::PostgresRole& role) {
    const ScopedEnvironment credentials({{"PGPASSFILE", server_->password_file().string()}});
    return PostgresDatabase(server_->address(role));
  }
  // What connecting to `address` throws (an empty error when it connects).
  static PostgresError connect_error(const std::string& address) {
    try {
      PostgresDatabase db(address);
    } catch (const PostgresError& e) {
      return e;
    }
    return PostgresError(PostgresError::Kind::address, "");
  }
  std::unique_ptr<PostgresServer> server_;
  const ScopedEnvironment clean_{no_credentials};
};

// Each of libpq's ways to a password, set up in the test's folder.
enum class Credentials { password_file, password_variable, service, home_pgpass };

class PostgresCredentialsTest : public PostgresTest, public testing::WithParamInterface<Credentials> {};

TEST_P(PostgresCredentialsTest, LibpqFindsThePasswordItsOwnWay) {
  const test_support::PostgresRole& writer = server_->writer();
  const std::filesystem::path folder = server_->folder();
  std::vector<std::pair<std::string, std::optional<std::string>>> changes;
  switch (GetParam()) {
    case Credentials::password_file:
      changes = {{"PGPASSFILE", server_->password_file().string()}};
      break;
    case Credentials::password_variable:
      changes = {{"PGPASSWORD", writer.password}};
      break;
    case Credentials::service:
      test_support::write_file(folder / "pg_service.conf", "[bench]\npassword=" + writer.password + "\n");
      changes = {{"PGSERVICEFILE", (folder / "pg_service.conf").string()}, {"PGSERVICE", "bench"}};
      break;
    case Credentials::home_pgpass:
      std::filesystem::create_directory(folder / "home");
      std::filesystem::copy_file(server_->password_file(), folder / "home" / ".pgpass");
      changes = {{"HOME", (folder / "home").string()}, {"PGPASSFILE", std::nullopt}};
      break;
  }
  const ScopedEnvironment credentials(changes);
  PostgresDatabase db(server_->address(writer));
  EXPECT_EQ(db.user(), writer.name);
  EXPECT_EQ(db.shown_address(), server_->address(writer));
}

std::string credentials_name(const testing::TestParamInfo<Credentials>& row) {
  static constexpr const char* names[] = {"PGPASSFILE", "PGPASSWORD", "PGSERVICE", "home_pgpass"};
  return names[static_cast<int>(row.param)];
}

INSTANTIATE_TEST_SUITE_P(Ways, PostgresCredentialsTest,
                         testing::Values(Credentials::password_file, Credentials::password_variable,
                                         Credentials::service, Credentials::home_pgpass),
                         credentials_name);

TEST_F(PostgresTest, BoundValuesComeBackAsTheyWentIn) {
  PostgresDatabase db = connect(server_->writer());
  db.execute(
      "CREATE TABLE runs (id bigserial PRIMARY KEY, host text NOT NULL, ms double precision, n bigint)");
  const std::vector<std::string> texts{"n1", "'); DROP TABLE runs; --", "$1", "naïve ü 漢字", "", "a\\b\"c"};
  const std::vector<std::optional<double>> numbers{
      0.1, std::nullopt, 1e300, -2.5e-300, std::numeric_limits<double>::max(), 123456.789};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto rows = db.run("INSERT INTO runs (host, ms, n) VALUES ($1, $2, $3)",
                             PostgresValues().add(texts[i]).add(numbers[i]).add(std::int64_t{1} << (10 * i)));
    EXPECT_EQ(rows.changed(), 1);
  }
  const auto rows = db.run("SELECT host, ms, n FROM runs ORDER BY id");
  ASSERT_EQ(rows.size(), static_cast<int>(texts.size()));
  for (int i = 0; i < rows.size(); ++i) {
    const auto at = static_cast<std::size_t>(i);
    EXPECT_EQ(rows.text(i, 0), texts[at]);
    EXPECT_EQ(rows.maybe_real(i, 1), numbers[at]);
    EXPECT_EQ(rows.integer(i, 2), std::int64_t{1} << (10 * i));
  }
  EXPECT_EQ(db.integer("SELECT count(*) FROM runs WHERE host = $1",
                       PostgresValues().add("'); DROP TABLE runs; --")),
            1);
}

TEST_F(PostgresTest, ATransactionKeepsAllOrNothing) {
  PostgresDatabase db = connect(server_->writer());
  db.execute("CREATE TABLE runs (host text UNIQUE)");
  {
    suite::store::PostgresTransaction left(db);
    db.run("INSERT INTO runs VALUES ($1)", PostgresValues().add("n1"));
  }
  EXPECT_EQ(db.integer("SELECT count(*) FROM runs"), 0);
  {
    suite::store::PostgresTransaction kept(db);
    db.run("INSERT INTO runs VALUES ($1)", PostgresValues().add("n1"));
    db.run("INSERT INTO runs VALUES ($1)", PostgresValues().add("n2"));
    kept.commit();
  }
  EXPECT_EQ(db.integer("SELECT count(*) FROM runs"), 2);
  // A statement that failed inside costs the whole transaction, and commit
  // says so instead of passing the rollback off as done.
  suite::store::PostgresTransaction failed(db);
  db.run("INSERT INTO runs VALUES ($1)", PostgresValues().add("n3"));
  EXPECT_THROW(db.run("INSERT INTO runs VALUES ($1)", PostgresValues().add("n1")), PostgresError);
  try {
    failed.commit();
    ADD_FAILURE() << "a transaction with a failed statement was committed";
  } catch (const PostgresError& e) {
    EXPECT_THAT(e.what(), HasSubstr("rolled the transaction back"));
  }
  EXPECT_EQ(db.integer("SELECT count(*) FROM runs"), 2);
}

TEST_F(PostgresTest, TheReaderReadsAndIsRefusedWritingWithTheServersReason) {
  {
    PostgresDatabase writer = connect(server_->writer());
    writer.execute("CREATE TABLE runs (host text)");
    writer.run("INSERT INTO runs VALUES ($1)", PostgresValues().add("n1"));
  }
  PostgresDatabase reader = connect(server_->reader());
  EXPECT_EQ(reader.run("SELECT host FROM runs").text(0, 0), "n1");
  for (const char* write :
       {"INSERT INTO runs VALUES ('n2')", "CREATE TABLE other (x int)", "DELETE FROM runs"}) {
    try {
      reader.run(write);
      ADD_FAILURE() << "the reader could run " << write;
    } catch (const PostgresError& e) {
      EXPECT_EQ(e.kind, PostgresError::Kind::statement);
      EXPECT_EQ(e.sqlstate, "25006") << e.what();  // read_only_sql_transaction
      EXPECT_THAT(e.what(), HasSubstr(server_->address(server_->reader())));
      EXPECT_THAT(e.what(), HasSubstr("read-only transaction"));
    }
  }
  // Not only the session's default: the role has no right to write either.
  reader.execute("SET default_transaction_read_only = off");
  try {
    reader.run("INSERT INTO runs VALUES ($1)", PostgresValues().add("n2"));
    ADD_FAILURE() << "the reader could write";
  } catch (const PostgresError& e) {
    EXPECT_EQ(e.sqlstate, "42501") << e.what();  // insufficient_privilege
    EXPECT_THAT(e.what(), HasSubstr("permission denied"));
  }
}

TEST_F(PostgresTest, AWrongPasswordIsRefusedWithTheReasonAndNoPasswordShown) {
  const std::string wrong = "Wr0ngPassw0rd";
  const ScopedEnvironment credentials({{"PGPASSWORD", wrong}});
  const PostgresError e = connect_error(server_->address(server_->writer()));
  EXPECT_EQ(e.kind, PostgresError::Kind::connect);
  EXPECT_THAT(e.what(), HasSubstr("cannot connect to " + server_->address(server_->writer())));
  EXPECT_THAT(e.what(), HasSubstr("password authentication failed for user \"bench_writer\""));
  EXPECT_THAT(e.what(), Not(HasSubstr(wrong)));
  EXPECT_THAT(e.what(), Not(HasSubstr(server_->writer().password)));
}

TEST_F(PostgresTest, APasswordInTheAddressIsRefusedBeforeConnecting) {
  const std::string password = server_->writer().password;
  const std::string address = "postgresql://bench_writer:" + password +
                              "@/cpubench?host=" + server_->socket_folder().string() +
                              "&port=" + std::to_string(server_->port());
  const PostgresError e = connect_error(address);
  EXPECT_EQ(e.kind, PostgresError::Kind::address);
  EXPECT_THAT(e.what(), HasSubstr(server_->address(server_->writer())));
  EXPECT_THAT(e.what(), HasSubstr("~/.pgpass"));
  EXPECT_THAT(e.what(), Not(HasSubstr(password)));
  // The same with the password as a parameter.
  const PostgresError parameter =
      connect_error(server_->address(server_->writer()) + "&password=" + password);
  EXPECT_EQ(parameter.kind, PostgresError::Kind::address);
  EXPECT_THAT(parameter.what(), Not(HasSubstr(password)));
}

TEST_F(PostgresTest, AServerLostAfterConnectingIsNamedWithTheReason) {
  PostgresDatabase db = connect(server_->writer());
  EXPECT_EQ(db.integer("SELECT 1"), 1);
  server_->stop();
  try {
    db.run("SELECT 1");
    ADD_FAILURE() << "a statement ran on a stopped server";
  } catch (const PostgresError& e) {
    EXPECT_EQ(e.kind, PostgresError::Kind::lost) << e.what();
    EXPECT_THAT(e.what(), HasSubstr("lost the connection to " + server_->address(server_->writer())));
  }
}

TEST_F(PostgresTest, TheSessionLockMakesASecondSessionWaitUntilItIsLetGo) {
  PostgresDatabase first = connect(server_->writer());
  PostgresDatabase second = connect(server_->writer());
  PostgresDatabase watcher = connect(server_->admin());
  auto held = std::make_unique<suite::store::PostgresSessionLock>(first, suite::store::migration_lock_key);
  // Held across transactions of its session.
  { suite::store::PostgresTransaction(first).commit(); }
  std::atomic<bool> second_has_it{false};
  std::thread waiting([&] {
    const suite::store::PostgresSessionLock lock(second, suite::store::migration_lock_key);
    second_has_it = true;
  });
  // The sign that the second session could have taken it: the server shows
  // its request waiting.
  const auto waits = [&] {
    return watcher.integer("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted") == 1;
  };
  const bool seen_waiting = test_support::wait_until(waits, 60s);
  EXPECT_TRUE(seen_waiting);
  EXPECT_FALSE(second_has_it);
  held.reset();
  waiting.join();
  EXPECT_TRUE(second_has_it);
  EXPECT_EQ(watcher.integer("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'"), 0);
}

// Servers that cannot be reached, with no server started at all.
struct UnreachableCase {
  const char* name;
  std::string address;
  const char* reason;
};

class PostgresUnreachableTest : public testing::TestWithParam<UnreachableCase> {};

TEST_P(PostgresUnreachableTest, TheErrorNamesTheAddressAndTheReason) {
  const UnreachableCase& c = GetParam();
  const ScopedEnvironment clean(no_credentials);
  try {
    PostgresDatabase db(c.address);
    ADD_FAILURE() << "connected to " << c.address;
  } catch (const PostgresError& e) {
    EXPECT_EQ(e.kind, PostgresError::Kind::connect);
    EXPECT_THAT(e.what(), HasSubstr("cannot connect to " + c.address));
    EXPECT_THAT(e.what(), HasSubstr(c.reason));
    EXPECT_THAT(e.what(), Not(HasSubstr("\n")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, PostgresUnreachableTest,
    testing::Values(UnreachableCase{"socket_folder_without_server",
                                    "postgresql://bench_writer@/cpubench?host=/nonexistent/socket&port=5432",
                                    "No such file or directory"},
                    UnreachableCase{"loopback_port_without_server",
                                    "postgresql://bench_writer@127.0.0.1:" +
                                        std::to_string(test_support::free_loopback_ports()) + "/cpubench",
                                    "Connection refused"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
