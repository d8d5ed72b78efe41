// Where a run stands in a cluster's job system: the cluster, partition, job,
// step and node of a Slurm job step, read from the environment that Slurm
// gives every task. Plain data from a plain map, so that any environment can
// be tried; the run's context takes it from the process's own.
#pragma once

#include <map>       // the environment
#include <optional>  // not in a job
#include <string>    // names and ids

namespace suite {

// The environment as NAME -> value.
using Environment = std::map<std::string, std::string>;

struct ClusterPlace {
  std::string cluster;    // SLURM_CLUSTER_NAME
  std::string partition;  // SLURM_JOB_PARTITION
  std::string job;        // SLURM_JOB_ID (an array job's own id, not the array's)
  std::string step;       // SLURM_STEP_ID; empty in a batch script outside any srun step
  std::string node;       // SLURMD_NODENAME; empty outside a node (salloc's shell on a login machine)
  bool operator==(const ClusterPlace&) const = default;
};

// The run's place when it runs in a Slurm job (SLURM_JOB_ID, or the older
// SLURM_JOBID, set and not empty), else nothing. Each field takes Slurm's
// current name first and the older one (SLURM_JOBID, SLURM_STEPID)
// when only that is set; a missing value is empty.
std::optional<ClusterPlace> slurm_place(const Environment& environment);

// The name a run's machine is kept under: `machine_option` (--machine) when
// given, else the node's name on a cluster, since host names of nodes are
// reused from one cluster to the next, else the host name.
std::string machine_name(const std::optional<std::string>& machine_option,
                         const std::optional<ClusterPlace>& place, const std::string& host_name);

// This process's environment as a map, for slurm_place.
Environment process_environment();

}  // namespace suite
