/*
 * Runs a program under valgrind's callgrind tool and turns the profile it writes into a map from
 * function name to number of calls. run_under_callgrind makes two temporary files, hands their
 * names to valgrind, waits for the run and reads both back before they are removed. The profile
 * text then goes through calls_by_function_from, which walks it line by line and remembers the
 * last callee until its call count arrives. That parser touches no files, so it also works on text
 * from elsewhere.
 */
#include "tests/support/callgrind.h"

#include <stdlib.h>  // mkstemp
#include <unistd.h>  // close, unlink

#include <cerrno>        // errno
#include <charconv>      // std::from_chars
#include <cstdlib>       // std::getenv
#include <fstream>       // reading the profile
#include <sstream>       // whole-file read
#include <system_error>  // std::system_error

namespace test_support {
namespace {

// An empty file in the temporary folder, removed again when this goes.
class TempFile {
 public:
  explicit TempFile(const char* stem) {
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkstemp overwrites the six X in place, so path_ holds the
    // real name afterwards.
    path_ = std::string{dir != nullptr && *dir != '\0' ? dir : "/tmp"} + "/" + stem + ".XXXXXX";
    const int fd = mkstemp(path_.data());
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "mkstemp");
    // Only the name is needed from here on: valgrind opens the file by its path, and contents()
    // opens it afresh.
    close(fd);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { unlink(path_.c_str()); }

  const std::string& path() const { return path_; }
  std::string contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  std::string path_;
};

// The function a "cfn=" value names, learning "(id) name" pairs on the way.
std::string called_function(std::string_view value, std::map<std::string, std::string>& names_by_id) {
  // "(12) main" stores "main" under "(12)" and returns it; a later "(12)" finds it there. A value
  // without a leading "(" or without ")" is taken as a plain name, and an id not yet named stands
  // for itself.
  if (value.empty() || value.front() != '(') return std::string{value};
  const std::size_t close_paren = value.find(')');
  if (close_paren == std::string_view::npos) return std::string{value};
  const std::string id{value.substr(0, close_paren + 1)};
  std::string_view name = value.substr(close_paren + 1);
  if (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  if (!name.empty()) names_by_id[id] = std::string{name};
  const auto known = names_by_id.find(id);
  return known != names_by_id.end() ? known->second : id;
}

std::uint64_t leading_number(std::string_view text) {
  std::uint64_t value = 0;
  // Stops at the first character that is no digit, so "3 120" gives 3. Without leading digits, or
  // when the number overflows, value stays 0.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

std::uint64_t CallCounts::calls_to(std::string_view name_part) const {
  std::uint64_t sum = 0;
  for (const auto& [name, calls] : calls_by_function) {
    if (name.find(name_part) != std::string::npos) sum += calls;
  }
  return sum;
}

bool callgrind_available() {
  // The static makes valgrind start once per process; later calls reuse the answer.
  static const bool available = [] {
    const RunResult version = run_program("valgrind", {"--version"}, std::nullopt,
                                          RunOptions{.timeout = std::chrono::seconds{30}, .env = {}});
    return version.exit.exited_with(0) && version.out.starts_with("valgrind");
  }();
  return available;
}

CallCounts run_under_callgrind(const std::string& path, const std::vector<std::string>& args,
                               std::optional<std::string> input, RunOptions options) {
  const TempFile profile("callgrind.out");
  const TempFile log("callgrind.log");
  // Valgrind's own options must come before the program's path, since what follows the path goes
  // to the program.
  std::vector<std::string> valgrind_args{"--tool=callgrind", "--compress-strings=no",
                                         "--callgrind-out-file=" + profile.path(), "--log-file=" + log.path(),
                                         path};
  valgrind_args.insert(valgrind_args.end(), args.begin(), args.end());
  CallCounts counts;
  counts.run = run_program("valgrind", valgrind_args, std::move(input), std::move(options));
  counts.valgrind_log = log.contents();
  counts.calls_by_function = calls_by_function_from(profile.contents());
  return counts;
}

std::map<std::string, std::uint64_t> calls_by_function_from(std::string_view profile) {
  std::map<std::string, std::uint64_t> calls;
  std::map<std::string, std::string> names_by_id;
  std::string callee;
  while (!profile.empty()) {
    const std::size_t end = profile.find('\n');
    std::string_view line = profile.substr(0, end);
    // A last line without a newline is taken whole, and emptying the view then ends the loop.
    profile.remove_prefix(end == std::string_view::npos ? profile.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("cfn=")) {
      callee = called_function(line.substr(4), names_by_id);
    } else if (line.starts_with("fn=")) {
      called_function(line.substr(3), names_by_id);  // fn= and cfn= share the ids
    } else if (line.starts_with("calls=") && !callee.empty()) {
      // Adds up because one function can have many callers: "cfn=f", "calls=3 10" and later
      // "cfn=f", "calls=2 20" give 5 for f. A count before any callee is skipped.
      calls[callee] += leading_number(line.substr(6));
    }
  }
  return calls;
}

}  // namespace test_support
