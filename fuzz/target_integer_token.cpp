// The reader of fib_console_stream's closing wait: an integer token scanned
// from bytes that arrive in arbitrary pieces. However the bytes are cut, the
// scan must take the same bytes as when it sees them in one piece, take
// nothing once the token has ended, and wait_for_integer must return on a
// stream that ends.
#include <fcntl.h>   // pipe2
#include <unistd.h>  // close

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "line_console/wait_for_integer.h"
#include "terminal/output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 60000) return 0;
  fuzz::Data input(data, size);
  const int piece = input.in_range(1, 16);
  const std::string_view bytes = input.rest();

  line_console::IntegerTokenScan whole;
  const std::size_t taken_whole = whole.take(bytes);
  if (taken_whole > bytes.size()) __builtin_trap();
  if (!whole.ended() && taken_whole != bytes.size()) __builtin_trap();

  line_console::IntegerTokenScan pieces;
  std::size_t taken = 0;
  for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(piece)) {
    const std::string_view part = bytes.substr(at, static_cast<std::size_t>(piece));
    const bool ended_before = pieces.ended();
    const std::size_t n = pieces.take(part);
    if (ended_before && n != 0) __builtin_trap();
    if (n > part.size()) __builtin_trap();
    taken += n;
  }
  if (taken != taken_whole || pieces.ended() != whole.ended()) __builtin_trap();

  // The wait itself, on a pipe holding the bytes and then closed.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) __builtin_trap();
  if (!terminal::write_all(ends[1], bytes)) __builtin_trap();
  close(ends[1]);
  line_console::wait_for_integer(ends[0]);
  close(ends[0]);
  return 0;
}
