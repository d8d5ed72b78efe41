// A Slurm 22.05 cluster of the test's own on this machine's loopback: a
// munged with its own key and socket, a slurmctld and one slurmd per node
// (n1, n2, ...), each node a daemon of its own with its own port, all
// configured by a slurm.conf in a temporary folder. The client commands
// (sinfo, srun, sbatch, ...) reach it through SLURM_CONF.
#pragma once

#include <chrono>      // the limits of the commands
#include <filesystem>  // the cluster's folder
#include <memory>      // the daemons
#include <string>      // names
#include <vector>      // nodes, arguments

#include "tests/support/local_server.h"
#include "tests/support/process.h"  // the client commands' runs

namespace test_support {

// Why a Slurm cluster cannot be started on this machine (a program missing,
// named with the package that brings it), or empty when it can.
std::string slurm_missing();

class SlurmCluster {
 public:
  // Starts the cluster and waits until every node is idle; throws
  // std::runtime_error with what the daemons said when it does not come up
  // within a minute.
  explicit SlurmCluster(int nodes = 3);
  ~SlurmCluster();
  SlurmCluster(const SlurmCluster&) = delete;
  SlurmCluster& operator=(const SlurmCluster&) = delete;

  static constexpr const char* cluster_name = "benchtest";
  static constexpr const char* partition = "bench";

  // The folder of the cluster's files; jobs may write there too.
  const std::filesystem::path& folder() const { return folder_.path(); }
  std::vector<std::string> node_names() const;
  // What a client command needs in its environment: SLURM_CONF.
  std::vector<std::string> environment() const;
  // Runs a client command (sinfo, srun, sbatch, ...) on this cluster, with
  // `environment` added to environment().
  RunResult run(const std::string& command, const std::vector<std::string>& args,
                const std::vector<std::string>& environment = {},
                std::chrono::milliseconds timeout = std::chrono::seconds{120}) const;
  // The daemon of node `name`, to end it as a node lost.
  ServerProcess& node(const std::string& name);
  // Starts the daemon of node `name` again after it was ended, as a node
  // that comes back; the controller then ends what the node still held.
  void restart_node(const std::string& name);
  // Each node's state as sinfo gives it ("n1 idle"), one line a node.
  std::string node_states() const;
  // What the daemons wrote, for failure messages.
  std::string logs() const;

 private:
  void write_configuration(int nodes);
  std::unique_ptr<ServerProcess> node_daemon(const std::string& name) const;
  void cancel_jobs();

  ServerFolder folder_;
  std::filesystem::path configuration_;
  int node_count_;
  std::unique_ptr<ServerProcess> munged_, controller_;
  std::vector<std::unique_ptr<ServerProcess>> nodes_;
};

}  // namespace test_support
