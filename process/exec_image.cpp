/*
 * Builds the argument and environment arrays and both failure messages in the constructor, so that
 * exec_in_child only has to reset signals, set the affinity and call execvpe on memory that
 * already exists. environment_with makes a list fit for the constructor from the caller's
 * environment.
 */
#include "process/exec_image.h"

#include <sched.h>   // sched_setaffinity
#include <unistd.h>  // execvpe, write, _exit
#include <csignal>   // signal, sigprocmask
#include <cstddef>   // std::size_t

extern char** environ;  // the caller's own environment, the base of the child's

namespace process {

ExecImage::ExecImage(const std::string& path, const std::vector<std::string>& args,
                     std::vector<std::string> environment, ExecFailure on_failure)
    : failure_message_(on_failure == ExecFailure::say_why ? "cannot start " + path + "\n" : std::string{}),
      pin_failure_message_(on_failure == ExecFailure::say_why ? "cannot pin " + path + " to its CPU\n"
                                                              : std::string{}) {
  strings_.reserve(1 + args.size() + environment.size());
  strings_.push_back(path);
  strings_.insert(strings_.end(), args.begin(), args.end());
  strings_.insert(strings_.end(), environment.begin(), environment.end());
  const std::size_t argc = 1 + args.size();
  // Pointers are taken only once strings_ is full: growing it could move the strings and leave
  // argv_ and envp_ dangling.
  for (std::size_t i = 0; i < strings_.size(); ++i) {
    (i < argc ? argv_ : envp_).push_back(strings_[i].data());
  }
  argv_.push_back(nullptr);
  envp_.push_back(nullptr);
}

void ExecImage::exec_in_child() const {
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  // A blocked mask survives exec too. An ending signal held back since the fork arrives here,
  // while the inherited handler is still in place.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (cpu_ >= 0) {
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(static_cast<std::size_t>(cpu_), &only);
    if (sched_setaffinity(0, sizeof only, &only) != 0) {
      write_all_in_child(STDERR_FILENO, pin_failure_message_.data(), pin_failure_message_.size());
      _exit(127);
    }
  }
  // Returns only on failure; a path without a slash is looked up in the caller's PATH, not in that
  // of envp_.
  execvpe(argv_[0], argv_.data(), envp_.data());
  write_all_in_child(STDERR_FILENO, failure_message_.data(), failure_message_.size());
  _exit(127);
}

std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& entry : changes) {
    const std::string name = entry.substr(0, entry.find('='));
    // The '=' must follow the name directly, so changing "PATH" leaves "PATH_X=1" alone. Changes
    // apply in order: the last one for a name wins.
    std::erase_if(env, [&](const std::string& e) {
      return e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=';
    });
    if (entry.find('=') != std::string::npos) env.push_back(entry);
  }
  return env;
}

void ignore_sigpipe() { std::signal(SIGPIPE, SIG_IGN); }

void write_all_in_child(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace process
