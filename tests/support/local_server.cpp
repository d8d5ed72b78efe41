/*
 * Gives a test the pieces to run a server of its own: a temporary folder, free loopback ports, a
 * bounded wait and a process with a log. The port search binds sockets to find a free run and lets
 * them go on return, so the server should be started soon after. ServerProcess starts its command
 * in the constructor and tracks in reaped_ whether the process id is still its own to signal. The
 * folder has to outlive a server that works in it.
 */
#include "tests/support/local_server.h"

#include <fcntl.h>       // open: the log
#include <netinet/in.h>  // sockaddr_in
#include <pwd.h>         // getpwuid: the user's name
#include <stdlib.h>      // mkdtemp
#include <sys/socket.h>  // socket, bind
#include <unistd.h>      // close, geteuid

#include <deque>         // the log's last lines
#include <fstream>       // reading the log
#include <stdexcept>     // std::runtime_error
#include <system_error>  // a folder that cannot be made
#include <thread>        // the pause between looks

#include "process/exec_image.h"  // the server's command line
#include "process/process.h"     // starting and stopping it
#include "process/unique_fd.h"   // the sockets of the port search

namespace test_support {

ServerFolder::ServerFolder(const std::string& tag, std::filesystem::perms mode) {
  std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot make a folder like " + pattern);
  }
  path_ = pattern;
  // mkdtemp makes the folder for its owner alone, so a wider mode has to be set afterwards.
  std::filesystem::permissions(path_, mode);
}

ServerFolder::~ServerFolder() {
  // With an error code, remove_all reports a failure there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

namespace {

// A socket bound to 127.0.0.1:`port` (0: any free port), or a closed one
// when the port is taken.
process::UniqueFd bound_socket(int port) {
  process::UniqueFd fd{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (!fd.is_open() || bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return process::UniqueFd{};
  }
  return fd;
}

int port_of(const process::UniqueFd& fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return ntohs(address.sin_port);
}

}  // namespace

int free_loopback_ports(int count) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    // The sockets stay bound while the next ports are tried and close at the end of each attempt,
    // also when the search succeeds.
    std::vector<process::UniqueFd> held;
    held.push_back(bound_socket(0));
    const int first = held.front().is_open() ? port_of(held.front()) : 0;
    // The run must not pass the last port: first = 65535 with count = 2 would need 65536, so
    // another attempt starts.
    if (first == 0 || first + count - 1 > 65535) continue;
    for (int next = first + 1; next < first + count; ++next) {
      held.push_back(bound_socket(next));
      if (!held.back().is_open()) break;
    }
    // Both checks are needed: for count = 3, a taken second port leaves two entries, while a taken
    // third leaves three with the last one closed.
    if (static_cast<int>(held.size()) == count && held.back().is_open()) return first;
  }
  throw std::runtime_error("no " + std::to_string(count) + " free consecutive ports on 127.0.0.1");
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit,
                std::chrono::milliseconds step) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(step);
  }
  return true;
}

ServerProcess::ServerProcess(const std::vector<std::string>& command, std::filesystem::path log,
                             const std::vector<std::string>& environment)
    : log_(std::move(log)) {
  // Both outputs use this one descriptor, and O_APPEND puts each write at the end, after the text
  // of an earlier run. It closes when the constructor returns.
  const process::UniqueFd out{open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)};
  if (!out.is_open()) throw std::system_error(errno, std::generic_category(), "open " + log_.string());
  const process::ExecImage image(command.front(), {command.begin() + 1, command.end()},
                                 process::environment_with(environment));
  process::DetachedOptions options;
  options.out.fd = out.get();
  options.err.fd = out.get();
  options.end_with = SIGTERM;
  pid_ = process::start_detached(image, options).pid;
}

ServerProcess::~ServerProcess() { stop(); }

bool ServerProcess::ended() {
  if (!reaped_ && process::reap_if_ended(pid_)) reaped_ = true;
  return reaped_;
}

void ServerProcess::stop(int signal, pid_t target, std::chrono::milliseconds limit) {
  // A reaped process id may belong to another process by now, so nothing is signalled once it has
  // ended.
  if (ended()) return;
  kill(target > 0 ? target : pid_, signal);
  // Waits for pid_ even when the signal went to `target`, since pid_ is the process started here.
  if (!process::wait_until_ended(pid_, std::chrono::steady_clock::now() + limit))
    process::kill_and_reap(pid_);
  // Set whichever way it ended, so that the destructor's stop() does nothing after an explicit
  // one.
  reaped_ = true;
}

std::string ServerProcess::log_tail(int lines) const {
  std::ifstream file(log_);
  std::deque<std::string> last;
  for (std::string line; std::getline(file, line);) {
    last.push_back(line);
    // Dropping the oldest line at once keeps at most `lines` of them in memory, however long the
    // log is.
    if (static_cast<int>(last.size()) > lines) last.pop_front();
  }
  std::string text;
  for (const std::string& line : last) text += "  " + line + "\n";
  return text;
}

std::string user_name() {
  const passwd* entry = getpwuid(geteuid());
  // A user without an entry in the user database is given by number.
  return entry != nullptr ? entry->pw_name : std::to_string(geteuid());
}

}  // namespace test_support
