// The readers of the programs' number forms: every example form reads as its
// value, and near misses are refused.
#include <gtest/gtest.h>

#include "suite/reports/printed_numbers.h"

namespace {

using suite::ExponentDigits;

// Feeds literal texts to the number readers and checks either the value or the refusal, which is
// an empty optional. The readers take one exact printed form, not whatever a general parser would
// accept, so a stray blank, digit or exponent style is refused. The two single-precision tests
// share this row type, whose exponent rule picks the style accepted; the others call their readers
// directly.
struct SingleCase {
  const char* text;
  ExponentDigits exponent;
  // Refusal rows put 0 here, since their test does not look at it.
  double value;
};

TEST(NumberForms, SevenDigitSingleFormsRead) {
  constexpr auto two = ExponentDigits::at_least_two;
  constexpr auto fewest = ExponentDigits::fewest;
  // These forms omit the zero before the point and trailing zeros, and a blank holds the place of
  // a minus sign. 1.234568E+07 belongs to at_least_two and 1.234568E+7 to fewest; the next test
  // swaps them and expects refusals.
  const SingleCase cases[] = {
      {" 0", two, 0},
      {" 12.55078", two, 12.55078},
      {" .4414063", two, 0.4414063},
      {" 123456.8", two, 123456.8},
      {" 1234567", two, 1234567},
      {" 1.234568E+07", two, 1.234568e7},
      {" 9E+07", two, 9e7},
      {" 1.35E+08", two, 1.35e8},
      {" 100", two, 100},
      {" .05", two, 0.05},
      {" .0000001", two, 1e-7},
      {" 1E-08", two, 1e-8},
      {" 1.234567E-02", two, 1.234567e-2},
      {"-2.5", two, -2.5},
      {"-86388.3", two, -86388.3},
      {" 1.234568E+7", fewest, 1.234568e7},
      {" 9E+7", fewest, 9e7},
      {" 1E-8", fewest, 1e-8},
      {"-86388.46", fewest, -86388.46},
      {" 1.141121E-3", fewest, 1.141121e-3},
      {"-6.762084E-10", fewest, -6.762084e-10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto value = suite::read_single_text(c.text, c.exponent);
    // Stops the test here on a refusal, because the next line dereferences the optional.
    ASSERT_TRUE(value.has_value());
    EXPECT_DOUBLE_EQ(*value, c.value);
  }
}

TEST(NumberForms, NearMissesOfTheSingleFormAreRefused) {
  // Among the breaches are a missing sign blank, a zero before the point, a trailing zero, an
  // eighth digit, a lowercase e and a negative zero.
  const SingleCase cases[] = {
      {"12.55", ExponentDigits::at_least_two, 0},    {" 012.5", ExponentDigits::at_least_two, 0},
      {" 12.50", ExponentDigits::at_least_two, 0},   {" 1.2345678", ExponentDigits::at_least_two, 0},
      {" 0.5", ExponentDigits::at_least_two, 0},     {" 1.234568E+7", ExponentDigits::at_least_two, 0},
      {" 1.234568E+07", ExponentDigits::fewest, 0},  {" 1.E+07", ExponentDigits::at_least_two, 0},
      {" -1", ExponentDigits::at_least_two, 0},      {" 1,5", ExponentDigits::at_least_two, 0},
      {" ", ExponentDigits::at_least_two, 0},        {"", ExponentDigits::at_least_two, 0},
      {"-0", ExponentDigits::at_least_two, 0},       {" 12345678", ExponentDigits::at_least_two, 0},
      {" 1.5e+07", ExponentDigits::at_least_two, 0}, {" 12.5 ", ExponentDigits::at_least_two, 0},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(suite::read_single_text(c.text, c.exponent).has_value()) << '"' << c.text << '"';
  }
}

TEST(NumberForms, TwentyThreeCharacterRealForm) {
  EXPECT_DOUBLE_EQ(*suite::read_real_default(" 1.35000000000000E+0008"), 1.35e8);
  EXPECT_DOUBLE_EQ(*suite::read_real_default(" 9.99999977648258E-0003"), 9.99999977648258e-3);
  EXPECT_DOUBLE_EQ(*suite::read_real_default("-8.63882968750000E+0004"), -86388.296875);
  EXPECT_EQ(*suite::read_real_default(" 0.00000000000000E+0000"), 0.0);
  // The fifth text is still 23 characters long, with one decimal fewer and one exponent digit
  // more, so checking the length alone would not refuse it.
  for (const char* bad : {" 1.35000000000000E+008", " 1.35000000000000e+0008", "+1.35000000000000E+0008",
                          "1.35000000000000E+0008", " 1.3500000000000E+00008", " 0.35000000000000E+0008"}) {
    EXPECT_FALSE(suite::read_real_default(bad).has_value()) << bad;
  }
}

TEST(NumberForms, IntegerForms) {
  EXPECT_EQ(suite::read_plain_integer("812"), 812);
  EXPECT_EQ(suite::read_plain_integer("0"), 0);
  EXPECT_EQ(suite::read_plain_integer("-2147483648"), INT32_MIN);
  EXPECT_EQ(suite::read_unsigned_integer("4294967295"), UINT32_MAX);
  EXPECT_EQ(suite::read_signed_blank(" 3542"), 3542);
  EXPECT_EQ(suite::read_signed_blank("-5"), -5);
  // 2147483648 is one more than INT32_MAX, so it must be refused rather than wrap round to a
  // negative number.
  for (const char* bad : {"", "-", "08", " 8", "8 ", "+8", "2147483648", "1e3", "-0"}) {
    EXPECT_FALSE(suite::read_plain_integer(bad).has_value()) << '"' << bad << '"';
  }
  EXPECT_FALSE(suite::read_unsigned_integer("4294967296").has_value());
  EXPECT_FALSE(suite::read_unsigned_integer("-1").has_value());
  // Here the blank in the sign's place is required, whereas read_plain_integer refuses it.
  EXPECT_FALSE(suite::read_signed_blank("3542").has_value());
  EXPECT_FALSE(suite::read_signed_blank(" 03").has_value());
}

}  // namespace
