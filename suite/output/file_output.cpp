#include "suite/output/file_output.h"

#include <fcntl.h>     // open
#include <sys/stat.h>  // stat, fchmod
#include <unistd.h>    // write, fsync, close, unlink

#include <cerrno>   // errno
#include <cstdlib>  // mkstemp
#include <cstring>  // strerror
#include <ostream>  // standard output

namespace suite {

namespace {

std::string system_reason(const std::string& path, int error) { return path + ": " + std::strerror(error); }

// The folder `path` lies in, with a slash at the end, or "" for the
// current folder.
std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Writes all of `text` to `fd`; errno is left set on failure.
bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A new empty file beside `path`, open for writing, named in `temporary`;
// -1 with errno set when the folder takes none.
int new_file_beside(const std::string& path, std::string& temporary) {
  temporary = folder_of(path) + ".suite-output-XXXXXX";
  return mkstemp(temporary.data());
}

// Why no new file could be made beside `path`, from the errno of the try:
// the system's words, but for a file that is there while its folder still
// answers "No such file" (a kernel's own file system, such as /proc, which
// takes no new files).
std::string no_new_file_reason(const std::string& path, int error) {
  struct stat info {};
  if (error == ENOENT && stat(path.c_str(), &info) == 0) {
    return path + ": its folder takes no new files, so it cannot be replaced";
  }
  return system_reason(path, error);
}

// A path that names something other than a regular file to be replaced.
std::string not_a_file_reason(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
  return S_ISDIR(info.st_mode) ? system_reason(path, EISDIR) : path + ": not a regular file";
}

}  // namespace

std::string unwritable_reason(const std::string& path) {
  if (path == standard_output_name) return {};
  if (path.empty() || path.back() == '/') return system_reason(path, EISDIR);
  if (std::string reason = not_a_file_reason(path); !reason.empty()) return reason;
  std::string temporary;
  const int fd = new_file_beside(path, temporary);
  if (fd < 0) return no_new_file_reason(path, errno);
  close(fd);
  unlink(temporary.c_str());
  return {};
}

namespace {

// Writes `text` into a new file beside `path` and renames it onto it; the
// reason in the system's words, or empty.
std::string replace_file(const std::string& path, const std::string& text) {
  if (std::string reason = not_a_file_reason(path); !reason.empty()) return reason;
  std::string temporary;
  const int fd = new_file_beside(path, temporary);
  if (fd < 0) return no_new_file_reason(path, errno);
  // The file gets the permissions a newly created one would (mkstemp makes
  // it private), or those of the file it replaces.
  struct stat info {};
  mode_t mode = 0666;
  if (stat(path.c_str(), &info) == 0) {
    mode = info.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  fchmod(fd, mode);
  const bool written = write_all(fd, text) && fsync(fd) == 0;
  const int write_error = errno;
  if (close(fd) != 0 || !written) {
    const int error = written ? errno : write_error;
    unlink(temporary.c_str());
    return system_reason(path, error);
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return system_reason(path, error);
  }
  return {};
}

}  // namespace

std::string write_output_file(const std::string& path, const std::string& text, std::ostream& out) {
  if (path == standard_output_name) {
    out << text << std::flush;
    return out ? std::string() : "cannot write to standard output";
  }
  const std::string reason = replace_file(path, text);
  return reason.empty() ? reason : "cannot write " + reason;
}

}  // namespace suite
