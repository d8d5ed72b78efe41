// The typed reply turned into a 32-bit number: never refused, never
// undefined, whatever the text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "line_console/reply.h"

namespace {

struct ReplyCase {
  std::string line;
  std::int32_t value;
};

TEST(Reply, FirstFieldAsA32BitInteger) {
  const ReplyCase cases[] = {
      {"42", 42},
      {"-17", -17},
      {"+5", 5},
      {"   12", 12},
      {"\t 12", 12},
      {"12,34", 12},
      {"  7 , 8", 7},
      {",5", 0},
      {"", 0},
      {"   ", 0},
      {"abc", 0},
      {"12abc", 12},
      {"-", 0},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", -2147483647 - 1},
      {"99999999999999999999999999999", 2147483647},
      {"1e3", 1},  // no decimal point: an integer followed by text
      {"1.5", 2},
      {"2.5", 2},  // halves to even
      {"-2.5", -2},
      {"3.5", 4},
      {"2.4999", 2},
      {"-0.7", -1},
      {".5", 0},
      {"1.5e3", 1500},
      {"  12.7,3", 13},
      {"12.7abc", 13},
      {"1.0e999", 2147483647},
      {"-1.0e999", -2147483647 - 1},
      {"1.0e-999", 0},
      {"2147483647.4", 2147483647},
      {"-2147483648.4", -2147483647 - 1},
      {"nan.", 0},
      {"inf.", 2147483647},
      {".", 0},
      {"abc.def", 0},
      {std::string("1\0"
                   "2",
                   3),
       1},
  };
  for (const auto& c : cases) EXPECT_EQ(line_console::reply_value(c.line), c.value) << '"' << c.line << '"';
}

// The long lines are built with append, not operator+: GCC 12 with link-time
// optimisation reports a false overflow (stringop-overflow) inside operator+
// on strings this long.
TEST(Reply, HugeAndArbitraryLinesGiveSomeValue) {
  EXPECT_EQ(line_console::reply_value(std::string(100'000, '9')), 2147483647);
  EXPECT_EQ(line_console::reply_value(std::string(100'000, '9').append(".5")), 2147483647);
  EXPECT_EQ(line_console::reply_value(std::string("0.").append(100'000, '0').append("1")), 0);
  EXPECT_EQ(line_console::reply_value(std::string(100'000, ' ').append("3")), 3);
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  for (std::size_t start = 0; start < every_byte.size(); ++start) {
    static_cast<void>(line_console::reply_value(every_byte.substr(start)));
  }
}

}  // namespace
