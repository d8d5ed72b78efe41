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

TEST(PostgresServerTest, TheWriterWritesTheReaderOnlyReadsAndTheServerStopsByItsId) {
  if (const std::string why = test_support::postgres_missing(); !why.empty()) GTEST_SKIP() << why;
  PostgresServer server;
  {
    const auto& writer = server.writer();
    const auto& reader = server.reader();
    EXPECT_EQ(server.query(writer, "CREATE TABLE runs (host text)"), "");
    EXPECT_EQ(server.query(writer, "INSERT INTO runs VALUES ($1)", {"n1"}), "");
    EXPECT_EQ(server.query(reader, "SELECT host FROM runs"), "n1");
    EXPECT_THROW(server.query(reader, "INSERT INTO runs VALUES ($1)", {"n2"}), std::runtime_error);
    EXPECT_THROW(server.query(reader, "CREATE TABLE other (x int)"), std::runtime_error);
    EXPECT_EQ(server.query(writer, "SELECT count(*) FROM runs"), "1");
    const std::string dump = server.dump();
    EXPECT_THAT(dump, HasSubstr("CREATE TABLE public.runs"));
    EXPECT_THAT(dump, HasSubstr("\nn1\n"));
    EXPECT_THAT(dump, testing::Not(HasSubstr(writer.password)));

    // The clients' password file holds each role's password, and passwords
    // are checked: the writer's name with the reader's password does not
    // get in.
    const std::string address = server.address(writer) + "&passfile=" + server.password_file().string();
    const Connection admitted(PQconnectdb(address.c_str()), &PQfinish);
    EXPECT_EQ(PQstatus(admitted.get()), CONNECTION_OK) << PQerrorMessage(admitted.get()) << server.log_tail();
    const std::string wrong =
        server.address(writer) + "&passfile=" + server.password_file_with(writer, reader.password).string();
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
