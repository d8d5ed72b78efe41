/*
 * Turns raw bytes into text in which control bytes appear as \xNN escapes, by two routes that
 * share the escape and the cut-off note. visible_text maps each byte on its own through code page
 * 866, while printable_text decodes UTF-8 and asks printable_character how many bytes to keep at
 * each position. Both limits count input bytes, so escapes can make the result longer than the
 * limit.
 */
#include "suite/reports/visible_text.h"

#include <algorithm>  // std::min
#include <cstdio>     // std::snprintf for \xNN

#include "cp866/cp866.h"  // code page 866 and UTF-8

namespace suite {

namespace {

void append_hex(std::string& out, unsigned char byte) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", byte);
  out += hex;
}

std::string cut_note(std::size_t left) { return "... (" + std::to_string(left) + " more bytes)"; }

// The length of the valid UTF-8 character at the start of `bytes` that is
// not a control character (C1: U+0080 to U+009F), or 0.
std::size_t printable_character(std::string_view bytes) {
  // The caller must pass at least one byte, since the lead is read before any size check.
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // Indexed by length, the table rejects overlong forms: E0 80 AF decodes to 0x2F, below the 0x800
  // that three bytes must reach.
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code >= 0x80 && code <= 0x9F) return 0;
  return length;
}

}  // namespace

std::string visible_text(std::string_view bytes, std::size_t most) {
  std::string out;
  const std::size_t shown = std::min(bytes.size(), most);
  for (const char c : bytes.substr(0, shown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      cp866::append_utf8(out, cp866::cp866_to_unicode(byte));
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      append_hex(out, byte);
    }
  }
  if (shown < bytes.size()) out += cut_note(bytes.size() - shown);
  return out;
}

std::string printable_text(std::string_view utf8, std::size_t most) {
  std::string out;
  std::size_t at = 0;
  while (at < utf8.size() && at < most) {
    const std::size_t length = printable_character(utf8.substr(at));
    if (length == 0) {
      append_hex(out, static_cast<unsigned char>(utf8[at]));
      // Stepping over one byte only lets a valid character right after a broken lead still be
      // found.
      ++at;
    } else if (at + length > most) {
      // With a limit of 200, a two-byte character at offset 199 is left out whole and counted in
      // the note.
      break;
    } else {
      out.append(utf8, at, length);
      at += length;
    }
  }
  if (at < utf8.size()) out += cut_note(utf8.size() - at);
  return out;
}

}  // namespace suite
