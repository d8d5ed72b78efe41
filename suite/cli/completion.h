// The shells' completion scripts of the command (bash, zsh, fish), written
// from the same option and subcommand descriptors as the parser and --help,
// so that every shell offers exactly the options the command takes.
#pragma once

#include <optional>  // a shell this does not know
#include <string>    // the shell's name and the script

namespace suite {

// The completion script for `shell` ("bash", "zsh" or "fish"); nothing for
// another name. The scripts offer the options of the command and of each
// subcommand, program names where a program is asked for (--only, history,
// machines), files and folders where those are, and the stored runs' ids
// for export, which they take from `COMMAND completion ids` of the command
// found on PATH when completing. They never run a word being completed.
std::optional<std::string> completion_script(const std::string& shell);

// The shells completion_script knows, as the help names them.
inline constexpr const char* completion_shells = "bash, zsh or fish";

}  // namespace suite
