/*
 * Runs a small Slurm cluster on this one machine, with its files in one temporary folder. The
 * constructor starts munged and waits for its socket, because the other daemons authenticate
 * through it, then writes the configuration, starts the controller and one slurmd for each node,
 * and waits until sinfo shows them all idle. Commands go through run(), which points them at this
 * cluster's configuration. nodes_ and node_names() share one order, by which a name is matched to
 * its daemon. Destruction cancels the jobs first and then stops the daemons.
 */
#include "tests/support/slurm_cluster.h"

#include <cstdlib>    // std::getenv: PATH
#include <random>     // the munge key
#include <sstream>    // reading sinfo's lines
#include <stdexcept>  // std::runtime_error

#include "process/find_program.h"  // the daemons and commands
#include "tests/support/files.h"

namespace test_support {

namespace {

using namespace std::chrono_literals;
using std::filesystem::perms;

// The daemons live in sbin, which a user's PATH may leave out.
std::string program(const std::string& name) {
  // A name found in none of the folders comes back unchanged, so the failure shows when it is
  // started.
  const char* path = std::getenv("PATH");
  return process::find_program(name, std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin")
      .value_or(name);
}

std::string random_bytes(std::size_t count) {
  std::random_device source;
  std::string bytes;
  // One draw for each byte, of which the low eight bits are kept. The result may contain zero
  // bytes, so its length must travel with it.
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(source() & 0xff);
  return bytes;
}

}  // namespace

std::string slurm_missing() {
  const char* path = std::getenv("PATH");
  // This has to be the search that program() makes; otherwise a cluster could be reported as
  // possible whose daemons are then not found.
  const std::string search = std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin";
  for (const char* name : {"munged"}) {
    if (!process::find_program(name, search)) return std::string(name) + " is missing (install munge)";
  }
  for (const char* name : {"slurmctld", "slurmd", "sinfo", "squeue", "scancel", "srun", "sbatch"}) {
    if (!process::find_program(name, search)) return std::string(name) + " is missing (install slurm-wlm)";
  }
  return {};
}

// If this constructor throws, ~SlurmCluster does not run, and daemons already started are left to
// the destructors of their own ServerProcess objects.
SlurmCluster::SlurmCluster(int nodes)
    : folder_("slurm", perms::owner_all | perms::group_exec | perms::others_exec),
      configuration_(folder_.path() / "slurm.conf"),
      node_count_(nodes) {
  // munged checks that every folder above its socket may be passed by all,
  // and that its key is its user's alone.
  const std::filesystem::path munge = folder() / "munge";
  std::filesystem::create_directory(munge);
  // Set explicitly, because the umask may have taken bits away when the folder was made.
  std::filesystem::permissions(munge, perms::owner_all | perms::group_exec | perms::others_exec);
  write_file(munge / "key", random_bytes(1024));
  std::filesystem::permissions(munge / "key", perms::owner_read | perms::owner_write);
  munged_ = std::make_unique<ServerProcess>(
      std::vector<std::string>{
          program("munged"), "--foreground", "--key-file=" + (munge / "key").string(),
          "--socket=" + (munge / "socket").string(), "--pid-file=" + (munge / "munged.pid").string(),
          "--log-file=" + (munge / "munged.log").string(), "--seed-file=" + (munge / "munged.seed").string()},
      munge / "munged.out");
  // The wait also ends when munged dies, so that a bad start is reported without sitting out the
  // 60 s. The second check of ended() then tells that case from a socket that has appeared.
  if (!wait_until([&] { return munged_->ended() || std::filesystem::exists(munge / "socket"); }, 60s) ||
      munged_->ended()) {
    throw std::runtime_error("munged did not come up within 60 s:\n" + munged_->log_tail());
  }
  std::filesystem::create_directory(folder() / "state");
  write_configuration(nodes);
  controller_ = std::make_unique<ServerProcess>(
      std::vector<std::string>{program("slurmctld"), "-D", "-f", configuration_.string()},
      folder() / "slurmctld.out");
  for (const std::string& name : node_names()) nodes_.push_back(node_daemon(name));
  // Two nodes are ready when sinfo prints "n1 idle" and "n2 idle". A state such as "idle*", a node
  // that does not respond, is not counted. sinfo lists a node once for each partition, so a second
  // partition would double the count and the equality would fail.
  const auto all_idle = [&] {
    std::istringstream lines(node_states());
    int idle = 0;
    for (std::string name, state; lines >> name >> state;) idle += state == "idle" ? 1 : 0;
    return idle == static_cast<int>(nodes_.size());
  };
  if (!wait_until([&] { return controller_->ended() || all_idle(); }, 60s, 100ms) || controller_->ended()) {
    throw std::runtime_error("the Slurm cluster's nodes were not idle within 60 s:\n" + node_states() +
                             logs());
  }
}

SlurmCluster::~SlurmCluster() {
  // Jobs still running are cancelled first, so that no task outlives the
  // daemons that started it; the daemons then end in reverse order.
  cancel_jobs();
  for (auto& node : nodes_) node->stop();
  if (controller_) controller_->stop();
  if (munged_) munged_->stop();
}

void SlurmCluster::write_configuration(int nodes) {
  const int controller_port = free_loopback_ports();
  // The first of a run of ports, one for each node, since all the slurmd daemons listen on the
  // same address.
  const int first_node_port = free_loopback_ports(nodes);
  const std::string user = user_name();
  const std::string dir = folder().string();
  // slurmd replaces %n with its node's name, which gives each daemon its own spool folder, process
  // id file and log although they share a host. ReturnToService=2 lets a node that was marked down
  // come back when its daemon registers again, as after restart_node().
  std::string text = std::string("ClusterName=") + cluster_name + "\n" + "SlurmUser=" + user +
                     "\nSlurmdUser=" + user + "\n" +
                     "SlurmctldHost=localhost\n"
                     "SlurmctldPort=" +
                     std::to_string(controller_port) + "\n" + "StateSaveLocation=" + dir + "/state\n" +
                     "SlurmdSpoolDir=" + dir + "/spool-%n\n" + "SlurmdPidFile=" + dir + "/slurmd-%n.pid\n" +
                     "SlurmctldPidFile=" + dir + "/slurmctld.pid\n" + "SlurmctldLogFile=" + dir +
                     "/slurmctld.log\n" + "SlurmdLogFile=" + dir + "/slurmd-%n.log\n" +
                     "AuthType=auth/munge\nCredType=cred/munge\n" + "AuthInfo=socket=" + dir +
                     "/munge/socket\n" +
                     "ProctrackType=proctrack/linuxproc\n"
                     "TaskPlugin=task/none\n"
                     "SelectType=select/cons_tres\n"
                     "MpiDefault=none\n"
                     "MailProg=/bin/true\n"
                     "ReturnToService=2\n"
                     "KillWait=5\n";
  const std::string last = std::to_string(nodes);
  // Slurm pairs the two ranges in order: three nodes from port 40000 give n[1-3] and
  // Port=[40000-40002], so n2 listens on 40001. Both ranges must have the same length.
  text += "NodeName=n[1-" + last + "] NodeHostname=localhost NodeAddr=127.0.0.1 Port=[" +
          std::to_string(first_node_port) + "-" + std::to_string(first_node_port + nodes - 1) + "] CPUs=2\n";
  text += std::string("PartitionName=") + partition + " Nodes=n[1-" + last +
          "] Default=YES MaxTime=INFINITE State=UP OverSubscribe=NO\n";
  write_file(configuration_, text);
}

// Names count from 1 and positions from 0: nodes_[0] is the daemon of n1. The names must also
// agree with the range in the configuration.
std::vector<std::string> SlurmCluster::node_names() const {
  std::vector<std::string> names;
  for (int k = 1; k <= node_count_; ++k) names.push_back("n" + std::to_string(k));
  return names;
}

std::vector<std::string> SlurmCluster::environment() const {
  return {"SLURM_CONF=" + configuration_.string()};
}

RunResult SlurmCluster::run(const std::string& command, const std::vector<std::string>& args,
                            const std::vector<std::string>& environment,
                            std::chrono::milliseconds timeout) const {
  RunOptions options;
  // The caller's entries follow the cluster's own, so they can override SLURM_CONF. The explicit
  // this-> is needed because the parameter hides the method of the same name.
  options.env = this->environment();
  options.env.insert(options.env.end(), environment.begin(), environment.end());
  options.timeout = timeout;
  // With no input the command reads /dev/null. A failed command does not throw; the caller has to
  // look at the result's exit.
  return run_program(program(command), args, std::nullopt, options);
}

// The reference is good only until restart_node() is called for this node, which replaces the
// object.
ServerProcess& SlurmCluster::node(const std::string& name) {
  const std::vector<std::string> names = node_names();
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (names[k] == name) return *nodes_.at(k);
  }
  throw std::out_of_range("no node " + name + " in the test cluster");
}

// -D keeps slurmd in the foreground, so that the process started is the daemon itself, and -N
// tells it which node to be, which the shared host name cannot.
std::unique_ptr<ServerProcess> SlurmCluster::node_daemon(const std::string& name) const {
  return std::make_unique<ServerProcess>(
      std::vector<std::string>{program("slurmd"), "-D", "-f", configuration_.string(), "-N", name},
      folder() / ("slurmd-" + name + ".out"));
}

void SlurmCluster::restart_node(const std::string& name) {
  const std::vector<std::string> names = node_names();
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (names[k] != name) continue;
    // The old daemon must be gone before the new one starts, since both use the same port and
    // spool folder. Nothing here waits for the node to be idle again; a caller that needs it
    // watches node_states().
    nodes_.at(k)->stop();
    nodes_.at(k) = node_daemon(name);
    return;
  }
  throw std::out_of_range("no node " + name + " in the test cluster");
}

std::string SlurmCluster::node_states() const {
  if (controller_ == nullptr) return {};
  // Only standard output is returned, so a sinfo that fails before printing looks like a cluster
  // without nodes.
  return run("sinfo", {"--noheader", "--Node", "--format=%N %t"}, {}, 30s).out;
}

// Takes in only the daemons that exist so far, so it also serves for a cluster that is partly
// started.
std::string SlurmCluster::logs() const {
  std::string text = "munged:\n" + (munged_ ? munged_->log_tail() : std::string());
  if (controller_) text += "slurmctld:\n" + controller_->log_tail();
  const std::vector<std::string> names = node_names();
  for (std::size_t k = 0; k < nodes_.size() && k < names.size(); ++k) {
    text += "slurmd " + names[k] + ":\n" + nodes_[k]->log_tail(5);
  }
  return text;
}

void SlurmCluster::cancel_jobs() {
  // Without a controller, squeue and scancel would have nobody to ask.
  if (controller_ == nullptr || controller_->ended()) return;
  const auto jobs = [&] { return run("squeue", {"--noheader", "--format=%i"}, {}, 30s).out; };
  std::istringstream ids(jobs());
  std::vector<std::string> list;
  for (std::string id; ids >> id;) list.push_back(id);
  if (list.empty()) return;
  run("scancel", list, {}, 30s);
  // scancel only requests the end, so the queue is watched until it is empty. After 60 s the
  // shutdown goes on regardless, and a squeue that prints nothing because it failed counts as an
  // empty queue.
  wait_until([&] { return jobs().empty(); }, 60s, 100ms);
}

}  // namespace test_support
