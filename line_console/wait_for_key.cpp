/*
 * Blocks until a key arrives or the input ends, looking first with a zero timeout so that a key
 * already pending costs no delay.
 */
#include "line_console/wait_for_key.h"

#include <unistd.h>  // isatty

#include "cp866/cp866.h"  // locale_uses_utf8

namespace line_console {

int wait_for_any_key(terminal::KeyReader& reader, std::chrono::milliseconds interval) {
  int k = reader.read_key(std::chrono::milliseconds{0});
  while (k == terminal::key::none) k = reader.read_key(interval);
  // Skipped at the end of input, when no key was read.
  if (k != terminal::key::end_of_input) reader.discard_pending();
  return k;
}

void wait_for_key(int fd) {
  if (isatty(fd) == 0) return;
  terminal::KeyReader reader(fd, cp866::locale_uses_utf8());
  static_cast<void>(wait_for_any_key(reader));
}

}  // namespace line_console
