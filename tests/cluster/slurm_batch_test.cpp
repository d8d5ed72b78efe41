// The shipped batch script (examples/slurm/cpubench.sbatch) as a cluster's
// user submits it: a copy of it on a Slurm cluster of three nodes on the
// loopback, with a stand-in for the suite command that records where each
// task ran and which store it was given; and with the real suite command on
// the fixture programs, saving into the test's own PostgreSQL server, also
// when a node's daemon is lost during the job.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>
#include <signal.h>  // SIGKILL

#include <chrono>      // the bounded waits
#include <filesystem>  // the job's files
#include <future>      // the job submitted while the test watches it
#include <regex>       // the job's id in sbatch's words
#include <sstream>     // the tasks' lines

#include "tests/suite/suite_fixtures.h"
#include "tests/support/files.h"
#include "tests/support/postgres_server.h"
#include "tests/support/slurm_cluster.h"

namespace {

using test_support::read_file;
using test_support::SlurmCluster;
using test_support::write_file;
using testing::HasSubstr;

const std::string store = "postgresql://bench_writer@/cpubench?host=/run/cpubench-test&port=5432";

class SlurmBatchTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = test_support::slurm_missing(); !why.empty()) GTEST_SKIP() << why;
    cluster_ = std::make_unique<SlurmCluster>(3);
    folder_ = cluster_->folder() / "job";
    std::filesystem::create_directory(folder_);
    std::filesystem::copy_file(std::filesystem::path(BENCH_SOURCE_DIR) / "examples/slurm/cpubench.sbatch",
                               folder_ / "cpubench.sbatch");
    // Each task writes a file of its own: its node, its rank, its store and
    // the options it was given.
    write_file(folder_ / "stand-in",
               "#!/bin/sh\n"
               "echo \"$SLURMD_NODENAME $SLURM_PROCID $CPUBENCH_STORE $*\" > \"task-$SLURM_PROCID\"\n");
    std::filesystem::permissions(folder_ / "stand-in", std::filesystem::perms::owner_all);
  }

  test_support::RunResult submit(const std::vector<std::string>& environment) {
    std::vector<std::string> with_command = environment;
    with_command.push_back("CPUBENCH=" + (folder_ / "stand-in").string());
    return cluster_->run("sbatch",
                         {"--wait", "--nodes=3", "--chdir=" + folder_.string(),
                          (folder_ / "cpubench.sbatch").string(), "--repeat", "3"},
                         with_command);
  }

  // What the job wrote to its output file.
  std::string job_output() const {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      if (entry.path().filename().string().starts_with("cpubench-")) text += read_file(entry.path());
    }
    return text;
  }

  std::unique_ptr<SlurmCluster> cluster_;
  std::filesystem::path folder_;
};

TEST_F(SlurmBatchTest, RunsOneTaskOnEachNodeWithTheStoreAndTheOptions) {
  const test_support::RunResult job = submit({"CPUBENCH_STORE=" + store});
  ASSERT_TRUE(job.exit.exited_with(0)) << job.exit << "\n"
                                       << job.out << job.err << job_output() << cluster_->logs();
  std::vector<std::string> tasks;
  for (const char* rank : {"0", "1", "2"}) {
    std::string line = read_file(folder_ / (std::string("task-") + rank));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    tasks.push_back(line);
  }
  EXPECT_THAT(tasks,
              testing::UnorderedElementsAre("n1 0 " + store + " --repeat 3", "n2 1 " + store + " --repeat 3",
                                            "n3 2 " + store + " --repeat 3"))
      << job_output();
  EXPECT_FALSE(std::filesystem::exists(folder_ / "task-3"));
}

TEST_F(SlurmBatchTest, WithoutAStoreTheJobFailsAndSaysWhatToSet) {
  const test_support::RunResult job = submit({"CPUBENCH_STORE"});
  EXPECT_FALSE(job.exit.exited_with(0)) << job.out << job.err;
  EXPECT_THAT(job_output(), HasSubstr("CPUBENCH_STORE is not set"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "task-0"));
}

// The suite command itself on each node of the job, on the fixture
// programs, every run saved in the shared store on the test's own
// PostgreSQL server that CPUBENCH_STORE names. The machines' names come from
// Slurm alone: all three nodes are this one host.
class SlurmSuiteTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = test_support::slurm_missing(); !why.empty()) GTEST_SKIP() << why;
    if (const std::string why = test_support::postgres_missing(); !why.empty()) GTEST_SKIP() << why;
    server_ = std::make_unique<test_support::PostgresServer>();
    cluster_ = std::make_unique<SlurmCluster>(3);
    folder_ = cluster_->folder() / "job";
    std::filesystem::create_directory(folder_);
    std::filesystem::copy_file(std::filesystem::path(BENCH_SOURCE_DIR) / "examples/slurm/cpubench.sbatch",
                               folder_ / "cpubench.sbatch");
  }

  std::vector<std::string> environment() const {
    return {"CPUBENCH=" + suite_test::command_path(),
            "CPUBENCH_STORE=" + server_->address(server_->writer()),
            "PGPASSFILE=" + server_->password_file().string(),
            "PGPASSWORD",
            "PGSERVICE",
            "XDG_DATA_HOME=" + (folder_ / "local-data").string()};
  }

  // sbatch --wait of the script on all three nodes, one quick program each.
  test_support::RunResult submit() const {
    return cluster_->run(
        "sbatch",
        {"--wait", "--nodes=3", "--chdir=" + folder_.string(), (folder_ / "cpubench.sbatch").string(),
         "--programs", fixtures_.path(), "--only", "fib_console_stream", "--repeat", "2"},
        environment(), std::chrono::minutes{4});
  }

  // The job's id from sbatch's "Submitted batch job 12".
  static std::string job_id(const test_support::RunResult& job) {
    std::smatch found;
    return std::regex_search(job.out, found, std::regex("Submitted batch job ([0-9]+)")) ? found[1].str()
                                                                                         : std::string();
  }

  // Each stored run's job and node, "12 n1,12 n2,...", by node.
  std::string stored_places() const {
    return server_->query(server_->admin(),
                          "SELECT string_agg(slurm_job || ' ' || slurm_node || ' ' || host, ',' "
                          "ORDER BY slurm_node) FROM suite_runs");
  }

  std::string job_output() const {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      if (entry.path().filename().string().starts_with("cpubench-")) text += read_file(entry.path());
    }
    return text;
  }

  std::unique_ptr<test_support::PostgresServer> server_;
  std::unique_ptr<SlurmCluster> cluster_;
  std::filesystem::path folder_;
  suite_test::FixtureFolder fixtures_;
};

TEST_F(SlurmSuiteTest, EveryNodesRunLandsInTheSharedStoreWithItsJobAndNode) {
  const test_support::RunResult job = submit();
  ASSERT_TRUE(job.exit.exited_with(0)) << job.exit << "\n"
                                       << job.out << job.err << job_output() << cluster_->logs();
  const std::string id = job_id(job);
  ASSERT_FALSE(id.empty()) << job.out;
  EXPECT_EQ(stored_places(), id + " n1 n1," + id + " n2 n2," + id + " n3 n3") << job_output();

  const auto machines = suite_test::run_command(suite_test::command_path(), {"machines"},
                                                suite_test::Display::as_is, environment());
  ASSERT_EQ(machines.status, 0) << machines.err;
  for (const char* node : {"n1", "n2", "n3"}) EXPECT_THAT(machines.out, HasSubstr(node)) << machines.out;

  // Each node's results file names its place in the job.
  const std::string first =
      server_->query(server_->admin(), "SELECT results_json FROM suite_runs WHERE slurm_node = 'n1'");
  EXPECT_THAT(first, HasSubstr("\"slurm\": {\"cluster\": \"" + std::string(SlurmCluster::cluster_name) +
                               "\", \"partition\": \"" + SlurmCluster::partition + "\", \"job\": \"" + id +
                               "\", \"step\": \"0\", \"node\": \"n1\"}"));
}

TEST_F(SlurmSuiteTest, ANodeLostDuringTheJobCostsNoOtherNodesRunAndNothingHangs) {
  // Each node's program says that it started, then waits for the word to go
  // on (a minute at most), so that the daemon is lost while every task runs.
  const std::filesystem::path go_on = folder_ / "go-on";
  fixtures_.replace("fib_console_stream", "touch '" + folder_.string() + "/started-'$$\n" +
                                              "i=0\nwhile [ ! -e '" + go_on.string() +
                                              "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n" +
                                              suite_test::good_fixture("fib_console_stream"));
  std::future<test_support::RunResult> job = std::async(std::launch::async, [this] { return submit(); });
  const auto started = [&] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      count += entry.path().filename().string().starts_with("started-") ? 1 : 0;
    return count;
  };
  const bool all_started = test_support::wait_until([&] { return started() >= 3; }, std::chrono::minutes{2});
  // The batch script runs on the first node, n1; n3's daemon is lost.
  cluster_->node("n3").stop(SIGKILL);
  write_file(go_on, "");
  ASSERT_TRUE(all_started) << started() << " tasks started\n" << job_output() << cluster_->logs();
  ASSERT_EQ(job.wait_for(std::chrono::minutes{5}), std::future_status::ready);
  const test_support::RunResult ended = job.get();
  EXPECT_FALSE(ended.timed_out) << ended.out << ended.err;
  const std::string id = job_id(ended);
  ASSERT_FALSE(id.empty()) << ended.out << ended.err;
  // n3's task may still finish under its step's own process, which outlives
  // the node's daemon; the other nodes' runs land either way.
  const std::string places = stored_places();
  EXPECT_THAT(places, testing::StartsWith(id + " n1 n1," + id + " n2 n2"))
      << job_output() << cluster_->logs();
  // The node comes back, so that the controller ends the job there too
  // instead of waiting for the node's time-out.
  cluster_->restart_node("n3");
}

}  // namespace
