// What the suite and the programs beside it were built from and with; filled
// in by CMake (compiler and flags at configure time, the commit at build time).
// Every build also writes a description of its programs into their folder
// (build_description_file), so that the suite names the build of the
// programs it runs, which need not be its own.
#pragma once

#include <filesystem>   // the programs folder
#include <string>       // the description's fields
#include <string_view>  // the description's text

namespace suite {

extern const char* const build_compiler;  // "GNU 12.2.0"
extern const char* const build_flags;     // "-O2 -g -DNDEBUG"
extern const char* const build_type;      // "RelWithDebInfo"
extern const char* const build_commit;    // "cd6feb6a1b2c-dirty", or "unknown"
// The command's name, as it is installed and names itself.
extern const char* const command_name;     // "cpubench"
extern const char* const package_name;     // "cpu-bench-suite"
extern const char* const package_version;  // "0.1"
// Where an installed suite finds the programs, relative to its own folder.
extern const char* const installed_programs_folder;  // "../libexec/cpu-bench-suite"
// That folder under the prefix the build is made for, as the help names it.
extern const char* const installed_programs_path;  // "/usr/local/libexec/cpu-bench-suite"
// The name of the description beside the programs.
extern const char* const build_description_file;  // "build-info.txt"

// What a folder's programs were built from and with. A field that the
// description does not give, or every field of a folder without one, is
// "unknown".
struct BuildDescription {
  std::string compiler = "unknown";    // "GNU 12.2.0"
  std::string flags = "unknown";       // "-O2 -g -DNDEBUG", or "" when built without flags
  std::string build_type = "unknown";  // "RelWithDebInfo"
  std::string commit = "unknown";      // "cd6feb6a1b2c-dirty"
  std::string hardened = "unknown";    // "yes" or "no"
};

// The description's text: one "key: value" a line ("compiler", "flags",
// "build type", "commit", "hardened"; one space after the colon is dropped,
// and a carriage return at the line's end); other lines, other keys and
// repeats of a key are passed over.
BuildDescription parse_build_description(std::string_view text);

// The description in `folder`, read from its build_description_file (its
// first 64 KiB; anything but a regular file is none).
BuildDescription read_build_description(const std::filesystem::path& folder);

}  // namespace suite
