// Keys from a terminal. A key is an int: 0 to 255 is a character (a code
// page 866 byte for letters typed on a UTF-8 terminal), the named codes from
// 1000 up are keys that send escape sequences. KeyDecoder turns bytes into
// keys and is plain code (tests and fuzzers feed it); KeyReader reads a file
// descriptor with poll() and tells a lone Esc from the start of a sequence by
// a short wait for the next byte.
//
// Sequences understood (xterm, VT220 and Linux console forms):
//   ESC [ A / B / C / D       Up, Down, Right, Left (also ESC O A..D, and with
//                             modifiers: ESC [ 1 ; m A)
//   ESC [ H / F, ESC O H / F  Home, End
//   ESC [ n ~                 1/7 Home, 2 Insert, 3 Delete, 4/8 End,
//                             5 Page Up, 6 Page Down, 11..24 function keys
//   ESC O P..S, ESC [ [ A..E  F1 to F4 (F5)
// Any other CSI or SS3 sequence is read whole and gives key::unknown, so
// nothing of it is left behind as characters.
#pragma once

#include <chrono>       // timeouts
#include <cstdint>      // std::uint8_t
#include <deque>        // decoded keys waiting to be taken
#include <optional>     // next key, if any
#include <string>       // bytes of a pending sequence
#include <string_view>  // bytes handed over by another reader

namespace terminal {

namespace key {
constexpr int up = 1000;
constexpr int down = 1001;
constexpr int left = 1002;
constexpr int right = 1003;
constexpr int home = 1004;
constexpr int end = 1005;
constexpr int insert = 1006;
constexpr int delete_key = 1007;  // the Delete key
constexpr int page_up = 1008;
constexpr int page_down = 1009;
constexpr int f1 = 1011;       // f1 + n - 1 for Fn, up to F12
constexpr int unknown = 1099;  // a special key this decoder does not name

// Not keys: what KeyReader::read_key returns when none came.
constexpr int none = -2;          // the timeout ran out
constexpr int end_of_input = -1;  // the stream ended or failed

constexpr int escape = 0x1B;
constexpr int enter = 0x0D;
constexpr int backspace = 0x08;
constexpr int backspace_del = 0x7F;  // DEL, what most terminals send for the Backspace key
constexpr int tab = 0x09;
constexpr int ctrl_c = 0x03;

// Whether a key code names a special key rather than a character.
constexpr bool is_special(int k) { return k >= 1000; }
}  // namespace key

class KeyDecoder {
 public:
  // utf8_input: the terminal sends UTF-8; a character that code page 866 has
  // is given as its byte, one that it lacks as key::unknown.
  explicit KeyDecoder(bool utf8_input = false) : utf8_input_(utf8_input) {}

  void feed(unsigned char byte);
  // No further byte came in time: a pending Esc is a key of its own, a
  // sequence cut short gives key::unknown, and a cut UTF-8 character is dropped.
  void flush();
  // Whether a sequence is begun but not complete.
  bool pending() const { return !sequence_.empty() || utf8_left_ > 0; }
  std::optional<int> next();

 private:
  void finish_sequence();
  void feed_utf8(unsigned char byte);

  bool utf8_input_;
  std::string sequence_;  // ESC and what followed it so far
  char32_t utf8_code_ = 0;
  int utf8_left_ = 0;  // continuation bytes still expected
  std::deque<int> keys_;
};

// The poll() timeout that waits from `now` until `deadline`, in whole
// milliseconds rounded up, so that a wait is never cut short: a check every
// 25 ms polls for 25, also when some microseconds have passed since the
// deadline was set. 0 once the deadline has passed.
int poll_timeout_until(std::chrono::steady_clock::time_point deadline,
                       std::chrono::steady_clock::time_point now);

class KeyReader {
 public:
  // How long the byte after an Esc may take to count as part of a sequence.
  static constexpr std::chrono::milliseconds sequence_gap{30};

  explicit KeyReader(int fd, bool utf8_input = false) : fd_(fd), decoder_(utf8_input) {}

  // Waits up to timeout for one key (a negative timeout waits for ever).
  // Returns the key, key::none when the time ran out, key::end_of_input at
  // the end of the stream. A read interrupted by a signal returns key::none.
  int read_key(std::chrono::milliseconds timeout);
  // Takes every key that is already waiting and throws it away.
  void discard_pending();
  // Decodes bytes that were read from fd by someone else (keys typed before a
  // terminal answered a query), ahead of every byte read later.
  void take_bytes(std::string_view bytes);
  int fd() const { return fd_; }

 private:
  bool read_available(std::chrono::milliseconds timeout);

  int fd_;
  KeyDecoder decoder_;
  bool ended_ = false;
};

}  // namespace terminal
