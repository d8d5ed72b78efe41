// The single-precision number form of the window reports.
#include <gtest/gtest.h>

#include <cmath>  // INFINITY, NAN
#include <string>

#include "number_forms/format_single_blank.h"

namespace {

struct Case {
  float value;
  const char* text;
};

TEST(FormatSingleBlank, WritesTheSignAndAtMostSevenSignificantDigits) {
  const Case cases[] = {
      {36000.390625F, " 36000.39"},  // rounded to seven digits
      {1.109375F, " 1.109375"},
      {0.2265625F, " .2265625"},  // no zero before the point
      {-86398.75F, "-86398.75"},
      {0.0F, " 0"},
      {-0.0F, " 0"},             // -0 is not below zero
      {86399.99F, " 86399.99"},  // the last moment of a day
      {86400.0F, " 86400"},      // no point without digits after it
      {-0.5F, "-.5"},
      {1.5F, " 1.5"},  // no trailing zeros
      {100.0F, " 100"},
      {0.999999999F, " 1"},      // rounds up to 1: the carry moves the point
      {9999999.0F, " 9999999"},  // the largest seven-digit whole number
      {1234567.5F, " 1234568"},  // a tie, broken to even
      {0.00125F, " .00125"},
      {0.00001F, " .00001"},
      {10000000.0F, " 1E+07"},  // beyond seven whole digits: exponent form
      {123456789.0F, " 1.234568E+08"},
      {-0.000001F, "-1E-06"},
      {3.4028235e38F, " 3.402823E+38"},
      {INFINITY, " inf"},
      {-INFINITY, "-inf"},
      {NAN, " nan"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(number_forms::format_single_blank(c.value), c.text) << "value " << c.value;
  }
}

}  // namespace
