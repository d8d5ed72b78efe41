#include "line_console/wait_for_key.h"

#include <unistd.h>  // isatty

#include "terminal/cp866.h"  // locale_uses_utf8

namespace console {

int wait_for_any_key(KeyReader& reader, std::chrono::milliseconds interval) {
  int k = reader.read_key(std::chrono::milliseconds{0});
  while (k == key::none) k = reader.read_key(interval);
  if (k != key::end_of_input) reader.discard_pending();
  return k;
}

void wait_for_key(int fd) {
  if (isatty(fd) == 0) return;
  KeyReader reader(fd, locale_uses_utf8());
  static_cast<void>(wait_for_any_key(reader));
}

}  // namespace console
