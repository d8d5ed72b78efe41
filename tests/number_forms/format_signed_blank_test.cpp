// The "% d" form of the Fibonacci print build and the windowed builds.
#include <gtest/gtest.h>

#include <cstdint>  // std::int32_t
#include <limits>   // the 32-bit extremes

#include "number_forms/format_signed_blank.h"

namespace {

TEST(FormatSignedBlank, BlankOrMinusThenTheDigits) {
  constexpr auto min = std::numeric_limits<std::int32_t>::min();
  constexpr auto max = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {{0, " 0"},           {7, " 7"},        {102'334'155, " 102334155"},
               {-1, "-1"},          {-3542, "-3542"}, {max, " 2147483647"},
               {min, "-2147483648"}};
  for (const auto& c : cases) {
    EXPECT_EQ(number_forms::format_signed_blank(c.value), c.text) << c.value;
  }
}

}  // namespace
