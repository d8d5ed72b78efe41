// Code page 866: the programs store their Russian words as these bytes. A
// terminal whose locale uses UTF-8 is shown the same characters in UTF-8; the
// bytes themselves never change.
#pragma once

#include <optional>     // a code point that has no code page 866 byte
#include <string>       // converted text
#include <string_view>  // bytes in

namespace console {

// The character of a code page 866 byte; bytes below 0x80 are ASCII.
char32_t cp866_to_unicode(unsigned char byte);

// The code page 866 byte of a character, if it has one.
std::optional<unsigned char> unicode_to_cp866(char32_t code_point);

// The UTF-8 text of code page 866 bytes.
std::string cp866_to_utf8(std::string_view bytes);

// UTF-8 encoding of one code point.
void append_utf8(std::string& out, char32_t code_point);

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8. Asked once;
// the program's own locale stays "C" for everything else.
bool locale_uses_utf8();

}  // namespace console
