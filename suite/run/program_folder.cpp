/*
 * Picks the folder the programs are started from: candidates are tried in a fixed order and the
 * first that fits wins. The test for a program file is passed in, so the search itself asks
 * nothing of the file system; programs_folder and holds_any_of supply is_executable_file for it.
 */
#include "suite/run/program_folder.h"

#include <algorithm>   // std::any_of over the catalogue
#include <filesystem>  // joining and tidying paths

#include "suite/catalog/build_info.h"
#include "suite/catalog/catalog.h"
#include "suite/run/process_runs.h"

namespace suite {

namespace {

bool holds_one_of(const std::string& folder, const std::vector<ProgramInfo>& programs,
                  const std::function<bool(const std::string&)>& is_program) {
  // One match is enough, so a partly built folder still counts; an empty list gives false.
  return std::any_of(programs.begin(), programs.end(),
                     [&](const ProgramInfo& p) { return is_program(folder + "/" + p.name); });
}

bool holds_a_program(const std::string& folder, const std::function<bool(const std::string&)>& is_program) {
  return holds_one_of(folder, catalogue(), is_program);
}

}  // namespace

bool holds_any_of(const std::string& folder, const std::vector<ProgramInfo>& programs) {
  return holds_one_of(folder, programs, is_executable_file);
}

std::string find_programs_folder(const std::optional<std::string>& asked, const std::string& own_folder,
                                 const std::string& installed_relative,
                                 const std::function<bool(const std::string&)>& is_program) {
  // Returned without a look inside, so a folder asked for wins even when it holds no program.
  if (asked) return *asked;
  if (holds_a_program(own_folder, is_program)) return own_folder;
  if (!installed_relative.empty()) {
    // "/usr/bin" and "../libexec/x" give "/usr/libexec/x". The own folder is
    // the executable's resolved path, so tidying ".." away changes nothing.
    const std::filesystem::path installed =
        (std::filesystem::path(own_folder) / installed_relative).lexically_normal();
    std::string folder = installed.string();
    // Normalizing keeps a final slash: "/usr/bin" with "../libexec/" gives "/usr/libexec/".
    // Dropping it avoids a double slash once "/" and a name are appended; a lone "/" stays.
    if (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    if (holds_a_program(folder, is_program)) return folder;
  }
  return own_folder;
}

std::string programs_folder(const std::optional<std::string>& asked) {
  return find_programs_folder(asked, own_folder(), installed_programs_folder, is_executable_file);
}

}  // namespace suite
