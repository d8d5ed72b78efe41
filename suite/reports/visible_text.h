// Text from outside the suite (a program's bytes, the strings of an earlier
// results file) made fit to be shown on a terminal and kept in a file: no
// byte of it can move the cursor, set a title or clear the screen, and no
// piece of it is longer than a message needs.
#pragma once

#include <cstddef>      // std::size_t
#include <string>       // the text
#include <string_view>  // the bytes

namespace suite {

// The most bytes of outside text shown in one piece; more is cut off and
// counted: "... (N more bytes)".
inline constexpr std::size_t most_shown_bytes = 200;

// Bytes of a program's report: code page 866 letters as UTF-8, other bytes
// that are not printable as \xNN; the first `most` bytes of it.
std::string visible_text(std::string_view bytes, std::size_t most = most_shown_bytes);

// A string meant as UTF-8 (from a results file): valid characters that are
// printable kept, control characters (C0, DEL, C1) and bytes of broken
// sequences as \xNN; the first `most` bytes of it, cut between characters.
std::string printable_text(std::string_view utf8, std::size_t most = most_shown_bytes);

}  // namespace suite
