#include "suite/reports/visible_text.h"

#include <cstdio>  // std::snprintf for \xNN

#include "cp866/cp866.h"  // code page 866 and UTF-8

namespace suite {

std::string visible_text(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      cp866::append_utf8(out, cp866::cp866_to_unicode(byte));
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

}  // namespace suite
