#include "tests/support/process.h"

#include <fcntl.h>     // open, fcntl, O_CLOEXEC, O_NONBLOCK
#include <poll.h>      // poll
#include <sys/wait.h>  // waitpid
#include <unistd.h>    // fork, setsid, dup2, read, write

#include <algorithm>  // std::min
#include <array>      // read buffer
#include <cerrno>     // errno
#include <csignal>    // kill, SIGKILL
#include <cstdio>     // std::snprintf
#include <cstdlib>    // std::getenv: where the programs are, and how to run them
#include <sstream>    // the emulator's words
#include <system_error>  // std::system_error
#include <thread>     // std::this_thread::sleep_for

#include "tests/support/child_exec.h"
#include "tests/support/unique_fd.h"

extern char** environ;  // the test's own environment, the base of the child's

namespace test_support {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void throw_errno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

UniqueFd open_dev_null() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw_errno("open /dev/null");
  return UniqueFd{fd};
}

// Milliseconds left until `deadline` for poll, at least 0.
int poll_ms_until(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1'000'000));
}

// Appends what `fd` has to `sink`; closes it at end of file or on error.
void read_available(UniqueFd& fd, std::string& sink) {
  std::array<char, 65536> buffer;
  const ssize_t n = read(fd.get(), buffer.data(), buffer.size());
  if (n > 0) {
    sink.append(buffer.data(), static_cast<std::size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    fd.reset();
  }
}

// Writes the next piece of `input` from `offset`; closes the pipe when all is
// written (unless it is kept open) or the reader has gone (EPIPE, since
// SIGPIPE is ignored).
void write_available(UniqueFd& fd, const std::string& input, std::size_t& offset, bool keep_open) {
  const std::size_t piece = std::min<std::size_t>(input.size() - offset, 65536);
  const ssize_t n = write(fd.get(), input.data() + offset, piece);
  if (n > 0) offset += static_cast<std::size_t>(n);
  if ((offset == input.size() && !keep_open) || (n < 0 && errno != EINTR && errno != EAGAIN)) fd.reset();
}

// The streams of one running child as seen from the test.
struct ChildStreams {
  UniqueFd in, out, err;
  std::string input;
  std::size_t written = 0;
  bool keep_in_open = false;  // all written, stdin stays open until the end
};

// Reads stdout and stderr and feeds stdin until both outputs end or the
// deadline passes; returns false at the deadline.
bool exchange_until_eof(ChildStreams& s, RunResult& result, Clock::time_point deadline) {
  while (s.out.is_open() || s.err.is_open()) {
    const int wait_ms = poll_ms_until(deadline);
    if (wait_ms == 0) return false;
    // Input kept open after all of it is written is not watched any more.
    const int feeding = s.written < s.input.size() ? s.in.get() : -1;
    std::array<pollfd, 3> fds{{{s.out.get(), POLLIN, 0},
                               {s.err.get(), POLLIN, 0},
                               {feeding, POLLOUT, 0}}};
    if (poll(fds.data(), fds.size(), wait_ms) < 0) {
      if (errno == EINTR) continue;
      throw_errno("poll");
    }
    if (fds[0].revents != 0) read_available(s.out, result.out);
    if (fds[1].revents != 0) read_available(s.err, result.err);
    if ((fds[2].revents & (POLLERR | POLLHUP)) != 0) {
      s.in.reset();
    } else if ((fds[2].revents & POLLOUT) != 0) {
      write_available(s.in, s.input, s.written, s.keep_in_open);
    }
  }
  return true;
}

void kill_group(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);  // in case it left its group
}

// Waits for the child to end until the deadline; nullopt at the deadline.
std::optional<int> wait_status_until(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 && errno != EINTR) throw_errno("waitpid");
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds{2});
  }
}

int reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

void record_status(int status, RunResult& result) {
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
}

}  // namespace

std::string program_directory() {
  const char* other = std::getenv("BENCH_PROGRAM_DIR");
  return other != nullptr && *other != '\0' ? std::string{other} : std::string{BENCH_BIN_DIR};
}

std::string program_path(std::string_view name) { return program_directory() + "/" + std::string{name}; }

std::vector<std::string> emulated_command(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> command;
  const char* emulator = std::getenv("BENCH_PROGRAM_EMULATOR");
  if (emulator != nullptr && path.rfind(program_directory() + "/", 0) == 0) {
    std::istringstream words(emulator);
    for (std::string word; words >> word;) command.push_back(word);
  }
  command.push_back(path);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& entry : extra) {
    const std::string name = entry.substr(0, entry.find('='));
    std::erase_if(env, [&](const std::string& e) {
      return e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=';
    });
    if (entry.find('=') != std::string::npos) env.push_back(entry);
  }
  return env;
}

RunResult run_program(const std::string& path, const std::vector<std::string>& args,
                      std::optional<std::string> input, RunOptions options) {
  ignore_sigpipe();
  std::vector<std::string> command = emulated_command(path, args);
  const std::string file = command.front();
  command.erase(command.begin());
  const ExecImage image(file, command, merged_environment(options.env));
  Pipe in = input ? make_pipe() : Pipe{open_dev_null(), UniqueFd{}};
  Pipe out = make_pipe();
  Pipe err = make_pipe();

  const pid_t pid = fork();
  if (pid < 0) throw_errno("fork");
  if (pid == 0) {
    setsid();
    dup2(in.read_end.get(), STDIN_FILENO);
    dup2(out.write_end.get(), STDOUT_FILENO);
    dup2(err.write_end.get(), STDERR_FILENO);
    image.exec_in_child();
  }
  const auto deadline = Clock::now() + options.timeout;
  ChildStreams streams{std::move(in.write_end), std::move(out.read_end), std::move(err.read_end),
                       input.value_or(std::string{}), 0, options.keep_input_open};
  in.read_end.reset();
  out.write_end.reset();
  err.write_end.reset();
  if (streams.in.is_open()) {
    fcntl(streams.in.get(), F_SETFL, O_NONBLOCK);
    if (streams.input.empty() && !streams.keep_in_open) streams.in.reset();
  }

  RunResult result;
  std::optional<int> status;
  if (exchange_until_eof(streams, result, deadline)) status = wait_status_until(pid, deadline);
  if (!status) {
    result.timed_out = true;
    kill_group(pid);
    status = reap(pid);
    // Whatever the killed group wrote before it died is still worth seeing.
    exchange_until_eof(streams, result, Clock::now() + std::chrono::seconds{2});
  }
  record_status(*status, result);
  return result;
}

std::string hex_dump(std::string_view bytes) {
  std::string dump;
  for (std::size_t line = 0; line < bytes.size(); line += 16) {
    char field[24];
    std::snprintf(field, sizeof field, "%08zx ", line);
    dump += field;
    std::string ascii;
    for (std::size_t i = line; i < line + 16; ++i) {
      if (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        std::snprintf(field, sizeof field, " %02x", byte);
        dump += field;
        ascii += (byte >= 0x20 && byte < 0x7f) ? static_cast<char>(byte) : '.';
      } else {
        dump += "   ";
      }
    }
    dump += "  |" + ascii + "|\n";
  }
  return dump;
}

}  // namespace test_support
