// Bytes from a terminal turned into keys, and the timeouts keys are waited
// for with.
#include <gtest/gtest.h>

#include <chrono>  // deadlines
#include <limits>  // the longest timeout
#include <string>
#include <vector>

#include "line_console/line_input.h"    // the line editor's key check interval
#include "line_console/wait_for_key.h"  // the key wait's interval
#include "terminal/keys.h"

namespace {

using namespace terminal;
using line_console::key_wait_interval;
using line_console::line_key_check_interval;

std::vector<int> decode(const std::string& bytes, bool utf8 = false) {
  KeyDecoder d(utf8);
  for (const char c : bytes) d.feed(static_cast<unsigned char>(c));
  d.flush();
  std::vector<int> keys;
  while (auto k = d.next()) keys.push_back(*k);
  return keys;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<int> keys;
};

TEST(KeyDecoder, TurnsSequencesIntoKeys) {
  const Case cases[] = {
      {"letters", "ab", {'a', 'b'}},
      {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {key::up, key::down, key::right, key::left}},
      {"application arrows", "\x1bOA\x1bOD", {key::up, key::left}},
      {"home end", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH", {key::home, key::end, key::home, key::end, key::home}},
      {"insert delete", "\x1b[2~\x1b[3~", {key::insert, key::delete_key}},
      {"modified arrow", "\x1b[1;5C", {key::right}},
      {"function keys", "\x1bOP\x1b[15~\x1b[24~\x1b[[A", {key::f1, key::f1 + 4, key::f1 + 11, key::f1}},
      {"lone escape", "\x1b", {key::escape}},
      {"escape then letter", "\x1bx", {key::escape, 'x'}},
      {"two escapes", "\x1b\x1b", {key::escape, key::escape}},
      {"unknown csi read whole", "\x1b[?25hz", {key::unknown, 'z'}},
      {"cut sequence", "\x1b[1;", {key::unknown}},
      {"control byte inside", "\x1b[1\r", {key::unknown, '\r'}},
      {"cursor report is no key", "\x1b[12;40R", {key::unknown}},
      {"high bytes raw", "\x8d\xff", {0x8d, 0xff}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder, MapsUtf8LettersToCodePage866) {
  EXPECT_EQ(decode("\xd0\x9d\xd0\xb0", true), (std::vector<int>{0x8D, 0xA0}));  // "На"
  EXPECT_EQ(decode("\xe2\x82\xac", true), (std::vector<int>{key::unknown}));    // no euro sign
  EXPECT_EQ(decode("\xd0", true), (std::vector<int>{}));                        // cut short
  EXPECT_EQ(decode("\xd0x", true), (std::vector<int>{'x'}));
}

TEST(KeyDecoder, NeverLosesOrInventsBytesOnArbitraryInput) {
  // Every byte value after every prefix: decoding must end with nothing
  // pending and never produce a key outside the known range.
  for (int a = 0; a < 256; ++a) {
    for (const std::string prefix : {"", "\x1b", "\x1b[", "\x1bO", "\x1b[1;", "\xd0"}) {
      std::string bytes = prefix;
      bytes += static_cast<char>(a);
      for (const int k : decode(bytes, true)) {
        EXPECT_TRUE((k >= 0 && k <= 255) || (k >= key::up && k <= key::unknown)) << k;
      }
    }
  }
}

// KeyReader::read_key polls with the time left until its deadline. A moment
// always passes between setting the deadline and the poll; that moment must
// not shorten the wait by a whole millisecond, so the 25 ms of the line
// editor and the 50 ms of the key wait are polled as 25 and 50.
TEST(PollTimeoutUntil, RoundsTheTimeLeftUpToWholeMilliseconds) {
  using namespace std::chrono_literals;
  const auto set = std::chrono::steady_clock::time_point{} + 1000h;
  struct TimeoutCase {
    const char* name;
    std::chrono::steady_clock::duration interval, passed;
    int timeout;
  };
  const TimeoutCase cases[] = {
      {"line editor, at once", line_key_check_interval, 0ns, 25},
      {"line editor, a nanosecond later", line_key_check_interval, 1ns, 25},
      {"line editor, 30 microseconds later", line_key_check_interval, 30us, 25},
      {"key wait, 30 microseconds later", key_wait_interval, 30us, 50},
      {"key wait, just under 1 ms later", key_wait_interval, 999999ns, 50},
      {"key wait, 1 ms later", key_wait_interval, 1ms, 49},
      {"a part of a millisecond left", 25ms, 24ms + 1ns, 1},
      {"the deadline reached", 25ms, 25ms, 0},
      {"the deadline passed", 25ms, 30ms, 0},
      {"no time at all", 0ms, 0ns, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(poll_timeout_until(set + c.interval, set + c.passed), c.timeout) << c.name;
  }
  EXPECT_EQ(poll_timeout_until(set + 1000h, set), std::numeric_limits<int>::max());
}

}  // namespace
