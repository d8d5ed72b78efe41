// What a test needs to run a real server of its own on this machine: a
// temporary folder that is removed again, free ports on the loopback, a
// bounded wait for a sign, and the server's process started on its own with
// its output in a log and stopped by its process id.
#pragma once

#include <sys/types.h>  // pid_t

#include <chrono>      // the limits of the waits
#include <csignal>     // SIGTERM, the usual request to end
#include <filesystem>  // the folder and the log
#include <functional>  // the sign waited for
#include <string>      // names, the log's text
#include <vector>      // the command and its environment

namespace test_support {

// A new folder "<temporary folder><tag>-XXXXXX" with the permissions `mode`,
// removed with everything in it when this goes. Servers that run as another
// user need a folder they can reach (0711 lets them pass, not list).
class ServerFolder {
 public:
  explicit ServerFolder(const std::string& tag,
                        std::filesystem::perms mode = std::filesystem::perms::owner_all);
  ~ServerFolder();
  ServerFolder(const ServerFolder&) = delete;
  ServerFolder& operator=(const ServerFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The first of `count` consecutive TCP ports on which nothing listens on
// 127.0.0.1 at this moment (bound and let go again, so that another program
// may still take one before the server does; the kernel hands out ports at
// random, which makes that unlikely). Throws std::runtime_error when none is
// found.
int free_loopback_ports(int count = 1);

// Looks at `done` every `step` until it is true (true) or `limit` has passed
// (false, after one last look).
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit,
                std::chrono::milliseconds step = std::chrono::milliseconds{50});

// A server started by the test: `command` (the program's path first) runs in
// a session of its own with standard input from /dev/null and both outputs
// appended to `log`; `environment` changes the test's environment as
// process::environment_with does. Ended by stop() or when this goes.
class ServerProcess {
 public:
  ServerProcess(const std::vector<std::string>& command, std::filesystem::path log,
                const std::vector<std::string>& environment = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Whether it has ended (it is reaped then).
  bool ended();
  // Sends `signal` to it (to `target` instead when that is set: a server
  // whose process is a child of this one, as under runuser) and waits up to
  // `limit` for it to end; kills its process group after that.
  void stop(int signal = SIGTERM, pid_t target = -1,
            std::chrono::milliseconds limit = std::chrono::seconds{60});
  // The last `lines` lines of its log, for a failure message.
  std::string log_tail(int lines = 15) const;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::filesystem::path log_;
};

// The name of the user this test runs as ("root" in CI).
std::string user_name();

}  // namespace test_support
