// Where the suite finds the programs it runs.
#pragma once

#include <functional>  // the test for a program file
#include <optional>    // the folder given with --programs
#include <string>      // paths
#include <vector>      // the programs looked for

#include "suite/catalog/catalog.h"

namespace suite {

// The folder asked for with --programs; else the suite's own folder when it
// holds one of the programs (the build tree, where they are built side by
// side); else `installed_relative` taken from the suite's own folder when
// that holds one (an installation: bin/suite finds ../libexec/<package>);
// else the suite's own folder, where each missing program is then reported.
// `is_program` tells whether a path is a program file the suite may run.
std::string find_programs_folder(const std::optional<std::string>& asked, const std::string& own_folder,
                                 const std::string& installed_relative,
                                 const std::function<bool(const std::string&)>& is_program);

// The same for the running suite: its own folder, the installed folder it
// was built for, and the file system.
std::string programs_folder(const std::optional<std::string>& asked);

// Whether `folder` holds at least one of `programs` as a file the suite may
// run.
bool holds_any_of(const std::string& folder, const std::vector<ProgramInfo>& programs);

}  // namespace suite
