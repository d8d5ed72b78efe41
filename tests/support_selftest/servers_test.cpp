// The servers that tests start, tried as their users meet them: statements
// as the writer and the reader of the PostgreSQL server, and a job step on
// every node of the Slurm cluster.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>  // sorting the nodes' lines
#include <memory>     // the connections
#include <sstream>    // the job's lines

#include "tests/support/postgres_server.h"
#include "tests/support/slurm_cluster.h"

namespace {

using test_support::PostgresServer;
using test_support::SlurmCluster;
using testing::HasSubstr;

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// A connection as `role`, its password from the server's password file.
Connection connect_as(const PostgresServer& server, const test_support::PostgresRole& role) {
  const std::string address = server.address(role) + "&passfile=" + server.password_file().string();
  return Connection(PQconnectdb(address.c_str()), &PQfinish);
}

// Runs `sql` with `values` bound: the first column of the first row, or the
// server's error message beginning with "ERROR".
std::string query(PGconn* connection, const std::string& sql, const std::vector<std::string>& values = {}) {
  std::vector<const char*> pointers;
  for (const std::string& value : values) pointers.push_back(value.c_str());
  PGresult* result = PQexecParams(connection, sql.c_str(), static_cast<int>(pointers.size()), nullptr,
                                  pointers.data(), nullptr, nullptr, 0);
  std::string answer;
  const ExecStatusType status = PQresultStatus(result);
  if (status == PGRES_TUPLES_OK && PQntuples(result) > 0) {
    answer = PQgetvalue(result, 0, 0);
  } else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    answer = PQresultErrorMessage(result);
  }
  PQclear(result);
  return answer;
}

TEST(PostgresServerTest, TheWriterWritesTheReaderOnlyReadsAndTheServerStopsByItsId) {
  if (const std::string why = test_support::postgres_missing(); !why.empty()) GTEST_SKIP() << why;
  PostgresServer server;
  {
    const Connection writer = connect_as(server, server.writer());
    ASSERT_EQ(PQstatus(writer.get()), CONNECTION_OK) << PQerrorMessage(writer.get()) << server.log_tail();
    EXPECT_EQ(query(writer.get(), "CREATE TABLE runs (host text)"), "");
    EXPECT_EQ(query(writer.get(), "INSERT INTO runs VALUES ($1)", {"n1"}), "");

    const Connection reader = connect_as(server, server.reader());
    ASSERT_EQ(PQstatus(reader.get()), CONNECTION_OK) << PQerrorMessage(reader.get());
    EXPECT_EQ(query(reader.get(), "SELECT host FROM runs"), "n1");
    EXPECT_THAT(query(reader.get(), "INSERT INTO runs VALUES ($1)", {"n2"}), HasSubstr("ERROR"));
    EXPECT_THAT(query(reader.get(), "CREATE TABLE other (x int)"), HasSubstr("ERROR"));
    EXPECT_EQ(query(writer.get(), "SELECT count(*) FROM runs"), "1");

    // Passwords are checked: the writer's name with the reader's password
    // does not get in.
    const std::string wrong = server.address(server.writer()) + "&passfile=" +
                              server.password_file_with(server.writer(), server.reader().password).string();
    const Connection refused(PQconnectdb(wrong.c_str()), &PQfinish);
    EXPECT_EQ(PQstatus(refused.get()), CONNECTION_BAD);
    EXPECT_THAT(PQerrorMessage(refused.get()), HasSubstr("password authentication failed"));
  }
  const std::string ping =
      "host=" + server.socket_folder().string() + " port=" + std::to_string(server.port());
  ASSERT_EQ(PQping(ping.c_str()), PQPING_OK);
  server.stop();
  EXPECT_FALSE(server.running());
  EXPECT_EQ(PQping(ping.c_str()), PQPING_NO_RESPONSE);
}

TEST(SlurmClusterTest, AStepOnEveryNodeRunsThereUnderTheNodesName) {
  if (const std::string why = test_support::slurm_missing(); !why.empty()) GTEST_SKIP() << why;
  SlurmCluster cluster;
  const test_support::RunResult step =
      cluster.run("srun", {"--nodes=3", "--ntasks-per-node=1", "sh", "-c", "echo \"$SLURMD_NODENAME\""});
  ASSERT_TRUE(step.exit.exited_with(0)) << step.exit << "\n" << step.err << cluster.logs();
  std::istringstream lines(step.out);
  std::vector<std::string> names;
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"n1", "n2", "n3"})) << step.out;
}

}  // namespace
