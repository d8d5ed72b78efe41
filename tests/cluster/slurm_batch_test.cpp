// The shipped batch script (examples/slurm/cpubench.sbatch) as a cluster's
// user submits it: a copy of it on a Slurm cluster of three nodes on the
// loopback, with a stand-in for the suite command that records where each
// task ran and which store it was given.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <filesystem>  // the job's files
#include <sstream>     // the tasks' lines

#include "tests/support/files.h"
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

}  // namespace
