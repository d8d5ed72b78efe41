#include "suite/run/process_runs.h"

#include <poll.h>      // poll on the terminal
#include <sys/stat.h>  // stat: is it a regular file
#include <unistd.h>    // read and write on the terminal, access, readlink

#include <algorithm>     // std::any_of, std::max
#include <cerrno>        // errno after failed calls
#include <csignal>       // kill of what a program leaves behind
#include <system_error>  // what the process harness throws when it cannot start a program

#include "process/process.h"      // starting programs, with pipes or on a terminal
#include "process/wait_status.h"  // how they ended

namespace suite {

namespace {

// The environment of a started program: the runner's own with `added` in
// place of entries of the same names, LC_ALL=C, and a TERM when there is
// none, since the program may be handed a terminal.
std::vector<std::string> child_environment(const std::vector<std::string>& added = {}) {
  std::vector<std::string> changes = added;
  changes.emplace_back("LC_ALL=C");
  std::vector<std::string> entries = process::environment_with(changes);
  const bool has_term = std::any_of(entries.begin(), entries.end(),
                                    [](const std::string& e) { return e.starts_with("TERM="); });
  if (!has_term) entries.emplace_back("TERM=xterm");
  return entries;
}

// How the run ended, and the kernel's account of it.
void record_ending(const process::Ending& ending, ProcessResult& result) {
  result.usage = ending.usage;
  if (ending.timed_out) {
    result.end = ProcessResult::End::timed_out;
    return;
  }
  const process::Exit exit = process::decode_wait_status(ending.wait_status);
  result.end =
      exit.kind == process::Exit::Kind::exited ? ProcessResult::End::exited : ProcessResult::End::signalled;
  result.code = exit.code;
}

// Reads what is there on fd into text; false at end of stream or error.
bool read_available(int fd, std::string& text) {
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

ProcessResult piped(const std::string& path, std::chrono::milliseconds limit,
                    const std::vector<std::string>& added, RunningPeer* peer, std::optional<int> cpu) {
  ProcessResult result;
  // The program runs with no arguments; one that cannot be executed ends
  // with status 127 and nothing written, as from a shell.
  process::ExecImage image(path, {}, child_environment(added), process::ExecFailure::quiet);
  if (cpu) image.pin_to_cpu(*cpu);
  process::PipedOptions options;
  options.limit = limit;
  options.read_after_kill = std::chrono::milliseconds{0};
  options.most_output = most_kept_output;
  if (peer != nullptr) options.while_running = [peer](pid_t pid) { peer->on_running(pid); };
  try {
    process::PipedRun run = process::run_piped(image, options);
    result.output = std::move(run.out);
    result.errors = std::move(run.err);
    result.dropped = run.dropped;
    record_ending(run.ending, result);
  } catch (const std::system_error& e) {
    result.start_error = e.what();
  }
  return result;
}

}  // namespace

ProcessResult run_piped(const std::string& path, std::chrono::milliseconds limit, std::optional<int> cpu) {
  return piped(path, limit, {}, nullptr, cpu);
}

ProcessResult run_piped_watched(const std::string& path, std::chrono::milliseconds limit,
                                const std::vector<std::string>& environment, RunningPeer& peer,
                                std::optional<int> cpu) {
  return piped(path, limit, environment, &peer, cpu);
}

ProcessResult run_in_terminal(const std::string& path, std::chrono::milliseconds limit, TerminalPeer& peer,
                              int rows, int cols, std::optional<int> cpu) {
  ProcessResult result;
  process::ExecImage image(path, {}, child_environment(), process::ExecFailure::quiet);
  if (cpu) image.pin_to_cpu(*cpu);
  process::TerminalOptions options;
  options.rows = rows;
  options.cols = cols;
  try {
    process::TerminalChild child = process::start_in_terminal(image, options);
    child.release();
    const auto deadline = child.started + limit;
    const int master = child.master.get();
    // The program's end is its own exit: a child it left holding the
    // terminal does not keep the run going. Its exit is looked for between
    // reads; what it wrote before is read first.
    bool exited = false;
    for (;;) {
      const int wait_ms = process::poll_ms_until(deadline);
      if (wait_ms == 0) break;  // wait_for_end stops it
      pollfd terminal{master, POLLIN, 0};
      if (poll(&terminal, 1, exited ? 0 : std::min(wait_ms, 50)) < 0 && errno != EINTR) break;
      if (terminal.revents == 0) {
        if (exited) break;
        exited = process::has_ended(child.pid);
        continue;
      }
      std::string chunk;
      // Linux reports EIO on the master once the last holder of the terminal
      // has gone: the program has ended.
      if (!read_available(master, chunk)) break;
      const std::size_t kept =
          std::min(chunk.size(), most_kept_output - std::min(most_kept_output, result.output.size()));
      result.output.append(chunk, 0, kept);
      result.dropped += chunk.size() - kept;
      const std::string answer = peer.on_output(chunk);
      for (std::size_t sent = 0; sent < answer.size();) {
        const ssize_t n = write(master, answer.data() + sent, answer.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
    }
    // Reaped (or, past the deadline, killed) while the terminal is still
    // open: closing it first would hang the program up, and a program still
    // running at the deadline would then read as ended by SIGHUP instead of
    // as timed out.
    record_ending(process::wait_for_end(child.pid, child.started, deadline), result);
    kill(-child.pid, SIGKILL);  // what it left behind in its group
    child.master.reset();
  } catch (const std::system_error& e) {
    result.start_error = e.what();
  }
  return result;
}

bool is_executable_file(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string own_folder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  const std::string path(buffer, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace suite
