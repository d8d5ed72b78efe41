// Arbitrary bytes written to small screens: the cursor must stay on the
// screen whatever is written.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text_screen/text_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  text_screen::ScreenCells model(1 + data[1] % 6, 1 + data[0] % 12, {data[0] % 7, data[1] % 13});
  model.write(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
  const auto c = model.cursor();
  if (c.row < 0 || c.row >= model.rows() || c.column < 0 || c.column >= model.columns()) __builtin_trap();
  return 0;
}
