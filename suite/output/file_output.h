// Writing a file of the suite's results (--json, --csv, --svg, ...): every
// path checked before the first program runs, and each file written whole
// or not at all, so that a full disk or a crash never leaves half a file in
// place of an earlier one (perhaps the baseline of --compare).
#pragma once

#include <iosfwd>  // standard output
#include <string>  // paths, texts and reasons

namespace suite {

// The file name that means standard output.
inline constexpr const char* standard_output_name = "-";

// Why `path` cannot be written, in the system's words ("/x/y.json: No such
// file or directory"); empty when it can: the folder it lies in takes a new
// file, and the path is not a folder or a device. Nothing is left behind.
std::string unwritable_reason(const std::string& path);

// Writes `text` to `path`: into a new file beside it, flushed to the disk and
// then renamed onto it; "-" writes to `out` (standard output) instead. What
// went wrong ("cannot write /x/y.json: No space left on device"), or empty;
// on error an earlier file stays as it was.
std::string write_output_file(const std::string& path, const std::string& text, std::ostream& out);

}  // namespace suite
