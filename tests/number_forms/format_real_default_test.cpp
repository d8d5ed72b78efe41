// The 23-character exponent form of T and A.
#include <gtest/gtest.h>

#include <cmath>   // INFINITY, NAN
#include <limits>  // denormal minimum
#include <string>

#include "number_forms/format_real_default.h"

namespace {

using number_forms::format_real_default;

TEST(FormatRealDefault, WritesFifteenDigitsAndAFourDigitExponent) {
  struct Case {
    const char* name;
    long double value;
    const char* text;
  };
  const Case cases[] = {
      {"A of every run", 135'000'000.0F, " 1.35000000000000E+0008"},
      {"the single nearest 12.55", 12.55F, " 1.25500001907349E+0001"},
      {"0.01 as a single", 0.01F, " 9.99999977648258E-0003"},
      {"zero", 0.0L, " 0.00000000000000E+0000"},
      {"negative zero", -0.0L, "-0.00000000000000E+0000"},
      {"negative", -86'388.296875F, "-8.63882968750000E+0004"},
      {"one", 1.0L, " 1.00000000000000E+0000"},
      // 18-digit rounding makes the 16th digit a 5, which then rounds up:
      // ...345499|5 is a tie that goes to the even ...345500.
      {"tie to even up gives a 16th digit of 5", 1234567890123454995.0L, " 1.23456789012346E+0018"},
      {"tie to even stays", 1234567890123454985.0L, " 1.23456789012345E+0018"},
      // The 15-digit rounding is half up, not to even.
      {"16th digit 5 rounds half up", 1234567890123425000.0L, " 1.23456789012343E+0018"},
      {"16th digit 4 rounds down", 1234567890123424990.0L, " 1.23456789012342E+0018"},
      {"18-digit carry makes the 16th digit 5", 1234567890123424999.0L, " 1.23456789012343E+0018"},
      {"carry out of the first digit", 9999999999999995000.0L, " 1.00000000000000E+0019"},
      {"carry into a 19th digit", 9999999999999999995.0L, " 1.00000000000000E+0019"},
      {"negative carry", -9.999999999999999L, "-1.00000000000000E+0001"},
      {"largest", std::numeric_limits<long double>::max(), " 1.18973149535723E+4932"},
      {"smallest denormal", std::numeric_limits<long double>::denorm_min(), " 3.64519953188247E-4951"},
      {"infinity", -INFINITY, "                   -INF"},
      {"not a number", NAN, "                    NAN"},
  };
  for (const auto& c : cases) {
    const std::string text = format_real_default(c.value);
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(text.size(), 23U) << c.name;
  }
}

}  // namespace
