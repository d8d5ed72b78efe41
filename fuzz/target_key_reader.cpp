// The key reader of every program that reads keys, over a pipe holding
// arbitrary terminal bytes and then closed: it must give exactly the keys
// that the decoder gives for the whole stream at once (however its reads cut
// sequences and characters), then the end of input, and never block. The
// wait for any key of fib_console_print must return the first of them and
// leave nothing behind.
#include <fcntl.h>   // pipe2
#include <unistd.h>  // close

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "line_console/wait_for_key.h"
#include "terminal/keys.h"
#include "terminal/output.h"

namespace {

// The read end of a pipe that holds `bytes` and whose write end is closed.
int pipe_holding(std::string_view bytes) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) __builtin_trap();
  if (!terminal::write_all(ends[1], bytes)) __builtin_trap();
  close(ends[1]);
  return ends[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 60000) return 0;
  fuzz::Data input(data, size);
  const bool utf8 = (input.byte() & 1) != 0;
  const std::string_view bytes = input.rest();
  // Without 0xFE, the stream's bytes all arrive at once, as decoded_keys sees them.
  if (bytes.find(static_cast<char>(fuzz::no_byte_in_time)) != std::string_view::npos) return 0;
  const std::vector<int> expected = fuzz::decoded_keys(bytes, utf8);

  const int fd = pipe_holding(bytes);
  terminal::KeyReader reader(fd, utf8);
  std::vector<int> keys;
  for (;;) {
    const int k = reader.read_key(std::chrono::milliseconds(1000));
    if (k == terminal::key::none) __builtin_trap();  // everything was there already
    if (k == terminal::key::end_of_input) break;
    keys.push_back(k);
  }
  close(fd);
  if (keys != expected) __builtin_trap();

  const int again = pipe_holding(bytes);
  terminal::KeyReader waiting(again, utf8);
  const int first = line_console::wait_for_any_key(waiting);
  if (first != (expected.empty() ? terminal::key::end_of_input : expected.front())) __builtin_trap();
  if (first != terminal::key::end_of_input &&
      waiting.read_key(std::chrono::milliseconds(0)) != terminal::key::end_of_input) {
    __builtin_trap();
  }
  close(again);
  return 0;
}
