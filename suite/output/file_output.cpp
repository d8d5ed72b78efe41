#include "suite/output/file_output.h"

#include <fcntl.h>      // open
#include <linux/fs.h>   // FS_IOC_GETFLAGS: a file marked immutable
#include <sys/ioctl.h>  // ioctl
#include <sys/stat.h>   // stat, fchmod
#include <unistd.h>     // write, fsync, close, unlink, pathconf

#include <cerrno>        // errno
#include <climits>       // PATH_MAX
#include <cstdlib>       // mkstemp
#include <cstring>       // strerror
#include <filesystem>    // the resolved path of a file not yet there
#include <ostream>       // standard output
#include <system_error>  // std::error_code of a path that cannot be resolved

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

// Whether the last name of `path` is longer than its folder takes, or the
// whole path longer than the system takes: the file could not be made.
bool name_too_long(const std::string& path) {
  if (path.size() >= PATH_MAX) return true;
  const std::string folder = folder_of(path);
  const long longest = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return longest > 0 && path.size() - folder.size() > static_cast<std::size_t>(longest);
}

// Whether the file at `path` is marked immutable or append-only, so that
// not even a new file renamed onto it can replace it.
bool marked_unchangeable(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  const bool marked =
      ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
  close(fd);
  return marked;
}

// The path with every folder and link that is there resolved, for a file
// that is not there yet.
std::filesystem::path resolved(const std::string& path) {
  std::error_code error;
  std::filesystem::path whole = std::filesystem::weakly_canonical(path, error);
  if (error) whole = std::filesystem::absolute(path, error).lexically_normal();
  return whole;
}

// Whether two paths name one file: the same device and inode where both
// files are there, the same resolved path where neither is.
bool same_file(const std::string& first, const std::string& second) {
  struct stat one {};
  struct stat other {};
  const bool one_there = stat(first.c_str(), &one) == 0;
  const bool other_there = stat(second.c_str(), &other) == 0;
  if (one_there && other_there) return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
  return !one_there && !other_there && resolved(first) == resolved(second);
}

// The files of an SQLite store beside the store itself, which a write over
// them damages as surely as one over the store.
constexpr const char* store_file_endings[] = {"-wal", "-shm", "-journal"};

// Why `output` may not be written because of the store at `store`, or empty.
std::string store_collision(const OutputFile& output, const std::string& store) {
  const std::string named = output.option + " " + output.path;
  if (same_file(output.path, store))
    return named + " names the results store " + store + "; name another file";
  // SQLite names them after the store's path with its links resolved.
  const std::string real_store = resolved(store).string();
  for (const char* ending : store_file_endings) {
    if (same_file(output.path, real_store + ending) || same_file(output.path, store + ending)) {
      return named + " names the " + ending + " file of the results store " + store + "; name another file";
    }
  }
  return {};
}

}  // namespace

std::string unwritable_reason(const std::string& path) {
  if (path == standard_output_name) return {};
  if (path.empty() || path.back() == '/') return system_reason(path, EISDIR);
  if (std::string reason = not_a_file_reason(path); !reason.empty()) return reason;
  if (name_too_long(path)) return system_reason(path, ENAMETOOLONG);
  if (marked_unchangeable(path))
    return system_reason(path, EPERM) + " (the file is marked immutable or append-only)";
  std::string temporary;
  const int fd = new_file_beside(path, temporary);
  if (fd < 0) return no_new_file_reason(path, errno);
  close(fd);
  unlink(temporary.c_str());
  return {};
}

std::string bad_outputs(const std::vector<OutputFile>& outputs, const std::string& store) {
  // Standard output is one target at most, which the options see to.
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const OutputFile& output = outputs[i];
    if (output.path == standard_output_name) continue;
    if (!store.empty()) {
      if (std::string collision = store_collision(output, store); !collision.empty()) return collision;
    }
    for (std::size_t j = 0; j < i; ++j) {
      const OutputFile& earlier = outputs[j];
      if (earlier.path != standard_output_name && same_file(earlier.path, output.path)) {
        return earlier.option + " " + earlier.path + " and " + output.option + " " + output.path +
               " name one file; give each output a file of its own";
      }
    }
  }
  for (const OutputFile& output : outputs) {
    if (const std::string reason = unwritable_reason(output.path); !reason.empty())
      return "cannot write " + reason;
  }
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
