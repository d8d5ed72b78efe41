// Bytes of a report shown in a message: code page 866 letters as UTF-8,
// other bytes that are not printable as \xNN.
#pragma once

#include <string>       // the text
#include <string_view>  // the bytes

namespace suite {

std::string visible_text(std::string_view bytes);

}  // namespace suite
