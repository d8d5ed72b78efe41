// The digits the number forms start from: the one correct rounding that
// to_chars gives, and the second rounding with its carry and its ties.
#include <gtest/gtest.h>

#include <cstddef>  // std::size_t
#include <string>   // digits

#include "number_forms/decimal_digits.h"

namespace {

using number_forms::DecimalDigits;
using number_forms::Tie;

TEST(DecimalDigits, AreTheExactValueRoundedOnceWithTiesToEven) {
  const struct {
    double value;
    int count;
    const char* digits;
    int exponent;
  } cases[] = {
      {1.0, 3, "100", 0},     {0.125, 2, "12", -1},  // exactly 1.25e-1: the tie goes to the even 2
      {0.375, 2, "38", -1},                          // exactly 3.75e-1: to the even 8
      {9.96, 2, "10", 1},                            // the carry gives a digit more: 1.0e1
      {0.0, 7, "0000000", 0}, {1.109375, 7, "1109375", 0}, {3.0e-40, 1, "3", -40},
  };
  for (const auto& c : cases) {
    const DecimalDigits d = number_forms::decimal_digits(c.value, c.count);
    EXPECT_EQ(d.digits, c.digits) << c.value;
    EXPECT_EQ(d.exponent, c.exponent) << c.value;
  }
  // A 64-bit significand is converted as it is, not through double, which
  // would round 1 + 2^-60 to 1.
  const DecimalDigits wide = number_forms::decimal_digits(1.0L + 0x1p-60L, 20);
  EXPECT_EQ(wide.digits, "10000000000000000009");
  EXPECT_EQ(wide.exponent, 0);
}

TEST(DecimalDigits, RoundAgainWithTheCarryIntoTheFirstDigit) {
  const struct {
    const char* digits;
    std::size_t count;
    Tie tie;
    const char* rounded;
    int exponent;
  } cases[] = {
      {"1294", 3, Tie::up, "129", 0},     {"1295", 3, Tie::up, "13", 0},  // 1.30, trailing zero dropped
      {"9995", 3, Tie::up, "1", 1},  // the carry runs through every digit
      {"125", 2, Tie::up, "13", 0},       {"125", 2, Tie::to_even, "12", 0},
      {"1251", 2, Tie::to_even, "13", 0},                               // more than half
      {"135", 2, Tie::to_even, "14", 0},  {"12", 5, Tie::up, "12", 0},  // already short enough
      {"1200", 5, Tie::up, "12", 0},
  };
  for (const auto& c : cases) {
    const DecimalDigits d = number_forms::rounded({c.digits, 0}, c.count, c.tie);
    EXPECT_EQ(d.digits, c.rounded) << c.digits << " to " << c.count;
    EXPECT_EQ(d.exponent, c.exponent) << c.digits << " to " << c.count;
  }
}

TEST(DecimalDigits, TrailingZerosGoButZeroKeepsOneDigit) {
  DecimalDigits zero{"0000000", 0};
  number_forms::drop_trailing_zeros(zero);
  EXPECT_EQ(zero.digits, "0");
  DecimalDigits some{"1500", 3};
  number_forms::drop_trailing_zeros(some);
  EXPECT_EQ(some.digits, "15");
}

}  // namespace
