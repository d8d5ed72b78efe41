/*
 * Copies the process's environment into a map, finds a Slurm job's place in it, and picks the name
 * a run's machine is kept under, for which the place's node is one candidate.
 */
#include "suite/results/cluster.h"

#include <unistd.h>  // environ

#include <initializer_list>  // the names to try

namespace suite {

namespace {

// The value of the first of `names` that is set and not empty, else "".
std::string first_set(const Environment& environment, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const auto found = environment.find(name);
    if (found != environment.end() && !found->second.empty()) return found->second;
  }
  return {};
}

}  // namespace

std::optional<ClusterPlace> slurm_place(const Environment& environment) {
  ClusterPlace place;
  place.job = first_set(environment, {"SLURM_JOB_ID", "SLURM_JOBID"});
  // The job id alone decides whether there is a place: a cluster name or node set without it gives
  // nothing.
  if (place.job.empty()) return std::nullopt;
  place.cluster = first_set(environment, {"SLURM_CLUSTER_NAME"});
  place.partition = first_set(environment, {"SLURM_JOB_PARTITION"});
  place.step = first_set(environment, {"SLURM_STEP_ID", "SLURM_STEPID"});
  place.node = first_set(environment, {"SLURMD_NODENAME"});
  return place;
}

std::string machine_name(const std::optional<std::string>& machine_option,
                         const std::optional<ClusterPlace>& place, const std::string& host_name) {
  if (machine_option && !machine_option->empty()) return *machine_option;
  if (place && !place->node.empty()) return place->node;
  return host_name;
}

Environment process_environment() {
  Environment environment;
  // `environ` itself can be null, as after clearenv, so it is tested before the list's closing
  // null.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    // Splits at the first '=' only: "A=b=c" gives A the value "b=c". Of two entries with one name,
    // emplace keeps the first.
    if (equals != std::string::npos) environment.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return environment;
}

}  // namespace suite
