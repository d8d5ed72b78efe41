// The part of starting a program that runs in the forked child. Everything
// is prepared before fork, so the child only calls async-signal-safe
// functions between fork and exec.
#pragma once

#include <cstddef>  // std::size_t
#include <string>   // program, arguments, environment
#include <vector>   // argv and envp arrays

namespace process {

// Whether a program that cannot be executed says so on its standard error
// before it ends with status 127.
enum class ExecFailure { say_why, quiet };

// A ready-made argv and envp for execvpe.
class ExecImage {
 public:
  ExecImage(const std::string& path, const std::vector<std::string>& args,
            std::vector<std::string> environment, ExecFailure on_failure = ExecFailure::say_why);
  ExecImage(const ExecImage&) = delete;
  ExecImage& operator=(const ExecImage&) = delete;

  // Runs the program on this CPU alone: the child sets its affinity before
  // exec, so the program never runs anywhere else. A child that cannot set
  // it says so (unless quiet) and ends with status 127.
  void pin_to_cpu(int cpu) { cpu_ = cpu; }

  // In the child: restores the signal state a fresh program expects (a
  // caller may ignore SIGPIPE, and ignored signals survive exec), then execs.
  // On failure writes a message to stderr (unless quiet) and exits with
  // status 127, as a shell does.
  [[noreturn]] void exec_in_child() const;

 private:
  std::vector<std::string> strings_;  // argv strings, then envp strings
  std::vector<char*> argv_, envp_;    // null-terminated views into strings_
  std::string failure_message_;       // written when exec fails; empty when quiet
  std::string pin_failure_message_;   // written when the affinity cannot be set
  int cpu_ = -1;                      // the CPU to run on; -1: wherever the caller may
};

// The caller's environment with `changes` applied: "NAME=value" adds or
// replaces NAME (at the end), a plain "NAME" with no '=' removes it.
std::vector<std::string> environment_with(const std::vector<std::string>& changes);

// Lets the caller write to a pipe whose reader has gone without being killed.
void ignore_sigpipe();

// Writes all of `text` to `fd` from a forked child (no allocation).
void write_all_in_child(int fd, const char* text, std::size_t size);

}  // namespace process
