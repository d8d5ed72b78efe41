// Writing a file of the suite's results (--json, --csv, --svg, ...): every
// path checked before the first program runs, and each file written whole
// or not at all, so that a full disk or a crash never leaves half a file in
// place of an earlier one (perhaps the baseline of --compare).
#pragma once

#include <iosfwd>  // standard output
#include <string>  // paths, texts and reasons
#include <vector>  // the outputs of one command

namespace suite {

// The file name that means standard output.
inline constexpr const char* standard_output_name = "-";

// Why `path` cannot be written, in the system's words ("/x/y.json: No such
// file or directory"); empty when it can: the folder it lies in takes a new
// file, the path is not a folder or a device, its name is not too long for
// the folder, and the file there is not marked immutable or append-only.
// Nothing is left behind.
std::string unwritable_reason(const std::string& path);

// A file a command is asked to write: the option that names it ("--json")
// and its path as given.
struct OutputFile {
  std::string option;
  std::string path;
};

// Why the outputs of one command cannot all be written, checked before it
// writes anything: as "cannot write PATH: REASON" when one cannot be written
// (see unwritable_reason), or as a collision when two of them name one file,
// or one names the results store at `store` or one of the store's own files
// (its -wal, -shm or -journal file), through whatever path (./S, a symbolic
// or hard link). Empty when all can be written; `store` empty names none.
std::string bad_outputs(const std::vector<OutputFile>& outputs, const std::string& store);

// Writes `text` to `path`: into a new file beside it, flushed to the disk and
// then renamed onto it; "-" writes to `out` (standard output) instead. What
// went wrong ("cannot write /x/y.json: No space left on device"), or empty;
// on error an earlier file stays as it was.
std::string write_output_file(const std::string& path, const std::string& text, std::ostream& out);

}  // namespace suite
