// Finding a program by name in the folders of PATH, as a shell would.
#pragma once

#include <optional>  // "not found"
#include <string>    // names and paths

namespace process {

// The full path of the first executable regular file called `name` in the
// folders of `path` (a PATH value; an empty entry is the current folder).
std::optional<std::string> find_program(const std::string& name, const std::string& path);

// The same in the folders of this process's PATH (none when PATH is unset).
std::optional<std::string> find_program(const std::string& name);

}  // namespace process
