// Arbitrary terminal bytes through the key decoder: the first byte picks
// UTF-8 input or not, and the byte 0xFE stands for "no byte came in time".
#include <cstddef>
#include <cstdint>

#include "terminal/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  terminal::KeyDecoder decoder((data[0] & 1) != 0);
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0xFE) {
      decoder.flush();
    } else {
      decoder.feed(data[i]);
    }
    while (auto k = decoder.next()) {
      if (*k < 0 || (*k > 255 && *k < terminal::key::up) || *k > terminal::key::unknown) __builtin_trap();
    }
  }
  decoder.flush();
  if (decoder.pending()) __builtin_trap();
  return 0;
}
