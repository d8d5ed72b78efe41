// Key scripts for the line editors' tests: the keys of a text, one per
// character, joined with other keys by +.
#pragma once

#include <string_view>  // the text typed
#include <vector>       // a script of key codes

namespace test_support {

using KeyScript = std::vector<int>;

// One key per character of `text`, as its byte value.
inline KeyScript typed(std::string_view text) {
  KeyScript keys;
  for (const char c : text) keys.push_back(static_cast<unsigned char>(c));
  return keys;
}

inline KeyScript operator+(KeyScript a, const KeyScript& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace test_support
