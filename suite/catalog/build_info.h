// What the suite and the programs beside it were built from and with; filled
// in by CMake (compiler and flags at configure time, the commit at build time).
#pragma once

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

}  // namespace suite
