// The run's place in a Slurm job, from tables of environments as Slurm gives
// them to a task, a batch script and a shell outside any job.
#include <gtest/gtest.h>

#include <cctype>  // the cases' names

#include "suite/results/cluster.h"

namespace {

using suite::ClusterPlace;
using suite::Environment;

// A case's description as a test name: words joined by '_', other
// characters dropped.
std::string case_name(const char* what) {
  std::string name;
  for (const char* c = what; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) {
      name += *c;
    } else if (*c == ' ' && !name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  return name;
}

struct PlaceCase {
  const char* what;
  Environment environment;
  std::optional<ClusterPlace> place;
};

class SlurmPlaceTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(SlurmPlaceTest, ReadsTheJobStepFromTheEnvironment) {
  EXPECT_EQ(suite::slurm_place(GetParam().environment), GetParam().place) << GetParam().what;
}

const Environment task_of_srun{{"SLURM_CLUSTER_NAME", "lab"},  {"SLURM_JOB_PARTITION", "cpu"},
                               {"SLURM_JOB_ID", "4711"},       {"SLURM_STEP_ID", "0"},
                               {"SLURMD_NODENAME", "node017"}, {"HOSTNAME", "node017.lab.example"},
                               {"SLURM_PROCID", "16"}};

INSTANTIATE_TEST_SUITE_P(
    Environments, SlurmPlaceTest,
    testing::Values(
        PlaceCase{"a task of srun", task_of_srun, ClusterPlace{"lab", "cpu", "4711", "0", "node017"}},
        PlaceCase{"a batch script outside any step",
                  {{"SLURM_CLUSTER_NAME", "lab"},
                   {"SLURM_JOB_PARTITION", "cpu"},
                   {"SLURM_JOB_ID", "4712"},
                   {"SLURMD_NODENAME", "n1"}},
                  ClusterPlace{"lab", "cpu", "4712", "", "n1"}},
        PlaceCase{"an older Slurm's names",
                  {{"SLURM_JOBID", "99"}, {"SLURM_STEPID", "3"}, {"SLURMD_NODENAME", "n2"}},
                  ClusterPlace{"", "", "99", "3", "n2"}},
        PlaceCase{
            "the current names win over the older ones",
            {{"SLURM_JOB_ID", "100"}, {"SLURM_JOBID", "99"}, {"SLURM_STEP_ID", "1"}, {"SLURM_STEPID", "0"}},
            ClusterPlace{"", "", "100", "1", ""}},
        PlaceCase{"salloc's shell on a login machine: a job, no node",
                  {{"SLURM_JOB_ID", "5"}, {"SLURM_CLUSTER_NAME", "lab"}},
                  ClusterPlace{"lab", "", "5", "", ""}},
        PlaceCase{"no job", {{"HOSTNAME", "desk"}, {"SLURMD_NODENAME", "n1"}}, std::nullopt},
        PlaceCase{
            "an empty job id is no job", {{"SLURM_JOB_ID", ""}, {"SLURMD_NODENAME", "n1"}}, std::nullopt},
        PlaceCase{"an empty environment", {}, std::nullopt}),
    [](const auto& row) { return case_name(row.param.what); });

struct MachineCase {
  const char* what;
  std::optional<std::string> option;
  std::optional<ClusterPlace> place;
  const char* host;
  const char* machine;
};

class MachineNameTest : public testing::TestWithParam<MachineCase> {};

TEST_P(MachineNameTest, TheOptionThenTheNodeThenTheHost) {
  const MachineCase& c = GetParam();
  EXPECT_EQ(suite::machine_name(c.option, c.place, c.host), c.machine) << c.what;
}

const ClusterPlace on_node{"lab", "cpu", "4711", "0", "node017"};

INSTANTIATE_TEST_SUITE_P(
    Names, MachineNameTest,
    testing::Values(MachineCase{"on a node", std::nullopt, on_node, "node017.lab.example", "node017"},
                    MachineCase{"--machine on a node", std::string("rack3-17"), on_node, "node017",
                                "rack3-17"},
                    MachineCase{"--machine outside a job", std::string("mine"), std::nullopt, "desk", "mine"},
                    MachineCase{"outside a job", std::nullopt, std::nullopt, "desk", "desk"},
                    MachineCase{"a job without a node", std::nullopt, ClusterPlace{"lab", "", "5", "", ""},
                                "login1", "login1"},
                    MachineCase{"an empty --machine is no name", std::string(""), on_node, "h", "node017"}),
    [](const auto& row) { return case_name(row.param.what); });

TEST(ProcessEnvironmentTest, HoldsThisProcesssVariables) {
  ASSERT_EQ(setenv("CLUSTER_PLACE_TEST", "a=b", 1), 0);
  const Environment environment = suite::process_environment();
  unsetenv("CLUSTER_PLACE_TEST");
  ASSERT_TRUE(environment.contains("CLUSTER_PLACE_TEST"));
  EXPECT_EQ(environment.at("CLUSTER_PLACE_TEST"), "a=b");
}

}  // namespace
