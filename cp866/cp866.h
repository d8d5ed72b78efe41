// Code page 866: the programs store their Russian words as these bytes. A
// terminal whose locale uses UTF-8 is shown the same characters in UTF-8; the
// bytes themselves never change.
#pragma once

#include <algorithm>    // std::copy in joined
#include <array>        // the bytes of a joined text
#include <cstddef>      // std::size_t
#include <optional>     // a code point that has no code page 866 byte
#include <string>       // converted text
#include <string_view>  // bytes in

namespace cp866 {

// The Russian words of the programs' reports, as their code page 866 bytes.
inline constexpr std::string_view start_word = "\x8D\x80\x97\x80\x8B\x8E";  // НАЧАЛО
inline constexpr std::string_view end_word = "\x8A\x8E\x8D\x85\x96";        // КОНЕЦ

// Texts joined when the program is compiled, so that a label made of a word
// and its ASCII tail is one constant, written as one piece:
//   inline constexpr std::string_view tail = " - ";
//   joined<end_word, tail> is "КОНЕЦ - " in code page 866.
template <const std::string_view&... parts>
class Joined {
  static constexpr auto bytes = [] {
    std::array<char, (parts.size() + ... + 0)> out{};
    std::size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), out.begin() + static_cast<std::ptrdiff_t>(at)),
      at += parts.size()),
     ...);
    return out;
  }();

 public:
  static constexpr std::string_view text{bytes.data(), bytes.size()};
};
template <const std::string_view&... parts>
inline constexpr std::string_view joined = Joined<parts...>::text;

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

}  // namespace cp866
