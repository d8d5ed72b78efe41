// The closing input of the line-console programs from a redirected stream:
// arbitrary bytes read through a pipe up to the first comma or line end, and
// that line turned into the 32-bit reply. The line must be exactly the bytes
// before the first end, and the reply of a line must not depend on anything
// after the first comma of it.
#include <fcntl.h>   // pipe2
#include <unistd.h>  // write, close

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "line_console/line_input.h"
#include "line_console/reply.h"
#include "terminal/output.h"

namespace {

// The bytes of the first line of a redirected stream: everything before the
// first comma, line end or end of input.
std::string_view first_line(std::string_view bytes) {
  std::size_t end = 0;
  while (end < bytes.size() && !line_console::ends_stream_line(bytes[end])) ++end;
  return bytes.substr(0, end);
}

// The line read back from a pipe that holds `bytes` and is then closed.
std::string line_read_from_pipe(std::string_view bytes) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) __builtin_trap();
  // libFuzzer's inputs stay below the 64 KiB a pipe holds.
  if (!terminal::write_all(ends[1], bytes)) __builtin_trap();
  close(ends[1]);
  std::string line = line_console::read_stream_line(ends[0]);
  close(ends[0]);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 60000) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string line = line_read_from_pipe(bytes);
  if (line != first_line(bytes)) __builtin_trap();

  // A typed line may hold commas; only the first field counts.
  const std::int32_t reply = line_console::reply_value(bytes);
  const std::size_t comma = bytes.find(',');
  if (comma != std::string_view::npos && line_console::reply_value(bytes.substr(0, comma)) != reply)
    __builtin_trap();
  static_cast<void>(line_console::reply_value(line));
  return 0;
}
