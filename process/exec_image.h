// The part of starting a subject that runs in the forked child. Everything
// is prepared before fork, so the child only calls async-signal-safe
// functions between fork and exec.
#pragma once

#include <cstddef>  // std::size_t
#include <string>   // program, arguments, environment
#include <vector>   // argv and envp arrays

namespace test_support {

// A ready-made argv and envp for execvpe.
class ExecImage {
 public:
  ExecImage(const std::string& path, const std::vector<std::string>& args,
            std::vector<std::string> environment);
  ExecImage(const ExecImage&) = delete;
  ExecImage& operator=(const ExecImage&) = delete;

  // In the child: restores the signal state a fresh program expects (the
  // test ignores SIGPIPE, and ignored signals survive exec), then execs. On
  // failure writes a message to stderr and exits with status 127.
  [[noreturn]] void exec_in_child() const;

 private:
  std::vector<std::string> strings_;  // argv strings, then envp strings
  std::vector<char*> argv_, envp_;    // null-terminated views into strings_
  std::string failure_message_;       // written when exec fails
};

// Lets the test write to a pipe whose reader has gone without being killed.
void ignore_sigpipe();

// Writes all of `text` to `fd` from a forked child (no allocation).
void write_all_in_child(int fd, const char* text, std::size_t size);

}  // namespace test_support
