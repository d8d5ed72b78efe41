#include "terminal/keys.h"

#include <poll.h>    // poll for a key with a timeout
#include <unistd.h>  // read

#include <cerrno>  // EINTR
#include <limits>  // the longest poll timeout

#include "cp866/cp866.h"

namespace terminal {

namespace {

// A sequence longer than this is not one a key sends; it is dropped.
constexpr std::size_t longest_sequence = 32;

int first_parameter(const std::string& sequence) {
  // sequence is ESC [ params final; the first number, 1 when absent.
  int value = 0;
  bool any = false;
  for (std::size_t i = 2; i + 1 < sequence.size(); ++i) {
    const char c = sequence[i];
    if (c < '0' || c > '9') break;
    any = true;
    if (value < 1000) value = value * 10 + (c - '0');
  }
  return any ? value : 1;
}

int tilde_key(int n) {
  switch (n) {
    case 1:
    case 7:
      return key::home;
    case 2:
      return key::insert;
    case 3:
      return key::delete_key;
    case 4:
    case 8:
      return key::end;
    case 5:
      return key::page_up;
    case 6:
      return key::page_down;
    default:
      break;
  }
  // F1..F12 are 11-15, 17-21, 23, 24 (the gaps are historical).
  constexpr int function_codes[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int i = 0; i < 12; ++i) {
    if (function_codes[i] == n) return key::f1 + i;
  }
  return key::unknown;
}

int letter_key(char final) {
  switch (final) {
    case 'A':
      return key::up;
    case 'B':
      return key::down;
    case 'C':
      return key::right;
    case 'D':
      return key::left;
    case 'H':
      return key::home;
    case 'F':
      return key::end;
    case 'P':
      return key::f1;
    case 'Q':
      return key::f1 + 1;
    case 'R':
      return key::f1 + 2;
    case 'S':
      return key::f1 + 3;
    default:
      return key::unknown;
  }
}

int key_of_sequence(const std::string& s) {
  const char final = s.back();
  if (s[1] == 'O') return letter_key(final);
  if (s.size() == 4 && s[2] == '[') {  // ESC [ [ A..E: F1..F5 on the Linux console
    return final >= 'A' && final <= 'E' ? key::f1 + (final - 'A') : key::unknown;
  }
  if (final == '~') return tilde_key(first_parameter(s));
  // Letters with parameters are modified keys (ESC [ 1 ; 5 A) — except the
  // ones that are answers, not keys.
  if (final == 'P' || final == 'Q' || final == 'R' || final == 'S') {
    return s.size() == 3 ? letter_key(final) : key::unknown;
  }
  return letter_key(final);
}

bool is_csi_final(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool is_csi_middle(unsigned char b) { return b >= 0x20 && b <= 0x3F; }

}  // namespace

void KeyDecoder::feed(unsigned char byte) {
  if (utf8_left_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      utf8_code_ = (utf8_code_ << 6) | (byte & 0x3FU);
      if (--utf8_left_ == 0) {
        const auto cp866 = cp866::unicode_to_cp866(utf8_code_);
        keys_.push_back(cp866 ? int{*cp866} : key::unknown);
      }
      return;
    }
    utf8_left_ = 0;  // a broken character is dropped; the byte starts anew
  }
  if (!sequence_.empty()) {
    if (sequence_.size() == 1) {
      if (byte == '[' || byte == 'O') {
        sequence_ += static_cast<char>(byte);
        return;
      }
      // Esc followed by anything else: the Esc was a key of its own.
      keys_.push_back(key::escape);
      sequence_.clear();
      feed(byte);
      return;
    }
    const bool ss3 = sequence_[1] == 'O';
    const bool linux_function = sequence_.size() == 3 && sequence_[2] == '[';
    if (sequence_.size() == 2 && !ss3 && byte == '[') {
      sequence_ += '[';
      return;
    }
    if ((ss3 || linux_function) ? byte >= 0x20 && byte < 0x7F : is_csi_final(byte)) {
      sequence_ += static_cast<char>(byte);
      finish_sequence();
      return;
    }
    if (!ss3 && !linux_function && is_csi_middle(byte) && sequence_.size() < longest_sequence) {
      sequence_ += static_cast<char>(byte);
      return;
    }
    // A control byte or an overlong sequence: drop the sequence, keep the byte.
    sequence_.clear();
    keys_.push_back(key::unknown);
    feed(byte);
    return;
  }
  if (byte == key::escape) {
    sequence_ = "\x1b";
    return;
  }
  if (utf8_input_ && byte >= 0x80) {
    feed_utf8(byte);
    return;
  }
  keys_.push_back(byte);
}

void KeyDecoder::feed_utf8(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    utf8_code_ = lead & 0x1FU;
    utf8_left_ = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    utf8_code_ = lead & 0x0FU;
    utf8_left_ = 2;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    utf8_code_ = lead & 0x07U;
    utf8_left_ = 3;
  }
  // Any other byte cannot start a character and is dropped.
}

void KeyDecoder::finish_sequence() {
  keys_.push_back(key_of_sequence(sequence_));
  sequence_.clear();
}

void KeyDecoder::flush() {
  if (sequence_.size() == 1) {
    keys_.push_back(key::escape);
  } else if (!sequence_.empty()) {
    keys_.push_back(key::unknown);
  }
  sequence_.clear();
  utf8_left_ = 0;
}

std::optional<int> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  const int k = keys_.front();
  keys_.pop_front();
  return k;
}

int poll_timeout_until(std::chrono::steady_clock::time_point deadline,
                       std::chrono::steady_clock::time_point now) {
  if (deadline <= now) return 0;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
  return left < std::numeric_limits<int>::max() ? static_cast<int>(left) : std::numeric_limits<int>::max();
}

bool KeyReader::read_available(std::chrono::milliseconds timeout) {
  pollfd p{fd_, POLLIN, 0};
  const int ready = poll(&p, 1, static_cast<int>(timeout.count()));
  if (ready <= 0) return false;
  unsigned char buffer[64];
  const ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return false;
  if (n <= 0) {
    ended_ = true;
    decoder_.flush();
    return false;
  }
  for (ssize_t i = 0; i < n; ++i) decoder_.feed(buffer[i]);
  return true;
}

int KeyReader::read_key(std::chrono::milliseconds timeout) {
  using clock = std::chrono::steady_clock;
  const bool forever = timeout.count() < 0;
  const auto deadline = clock::now() + timeout;
  for (;;) {
    if (auto k = decoder_.next()) return *k;
    if (ended_) return key::end_of_input;
    const auto left = std::chrono::milliseconds(forever ? -1 : poll_timeout_until(deadline, clock::now()));
    if (!read_available(left)) {
      if (ended_) continue;
      return key::none;
    }
    // Let the rest of an escape sequence arrive before deciding what it is.
    while (decoder_.pending() && !ended_) {
      if (!read_available(sequence_gap)) {
        if (!ended_) decoder_.flush();
        break;
      }
    }
  }
}

void KeyReader::take_bytes(std::string_view bytes) {
  for (const char b : bytes) decoder_.feed(static_cast<unsigned char>(b));
}

void KeyReader::discard_pending() {
  while (decoder_.next()) {
  }
  while (!ended_ && read_available(std::chrono::milliseconds(0))) {
    while (decoder_.next()) {
    }
  }
  decoder_.flush();
  while (decoder_.next()) {
  }
}

}  // namespace terminal
