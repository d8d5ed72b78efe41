// The reading of typed numbers: MOLDRAK's entry and loop_dos_single's leading
// number.
#include <gtest/gtest.h>

#include <cmath>   // INFINITY
#include <string>  // long lines

#include "text_screen/number_entry.h"

namespace {

// The whole line has to be one number, with blanks allowed around it. An empty or blank line
// counts as the number 0, while a leading tab already makes the line not a number.
TEST(ReadEntry, AcceptsOneNumberAndNothingElse) {
  using text_screen::EntryVerdict;
  struct Case {
    const char* line;
    EntryVerdict verdict;
    // Compared only when the verdict is number; the zeros beside the other verdicts are fillers.
    float value;
  };
  // D marks an exponent just as E does, so 1.5d-2 is 0.015. 16777217 is 2^24 + 1, halfway between
  // two singles, and goes to the even one, 16777216. Too small a number becomes 0, but too large a
  // one gets its own verdict.
  const Case cases[] = {
      {"", EntryVerdict::number, 0},
      {"   ", EntryVerdict::number, 0},
      {"7", EntryVerdict::number, 7},
      {"  -12.5  ", EntryVerdict::number, -12.5F},
      {"+.5", EntryVerdict::number, 0.5F},
      {"5.", EntryVerdict::number, 5},
      {"1.5E3", EntryVerdict::number, 1500},
      {"1.5d-2", EntryVerdict::number, 0.015F},
      {"2e+1", EntryVerdict::number, 20},
      {"&HFF", EntryVerdict::number, 255},
      {"&h1a", EntryVerdict::number, 26},
      {"&O17", EntryVerdict::number, 15},
      {"1E-99", EntryVerdict::number, 0},
      {"0.1", EntryVerdict::number, 0.1F},
      {"16777217", EntryVerdict::number, 16777216},  // rounded to single
      {"abc", EntryVerdict::not_a_number, 0},
      {"1,2", EntryVerdict::not_a_number, 0},
      {"7x", EntryVerdict::not_a_number, 0},
      {"1 2", EntryVerdict::not_a_number, 0},
      {".", EntryVerdict::not_a_number, 0},
      {"-", EntryVerdict::not_a_number, 0},
      {"1E", EntryVerdict::not_a_number, 0},
      {"1E+", EntryVerdict::not_a_number, 0},
      {"&H", EntryVerdict::not_a_number, 0},
      {"&O8", EntryVerdict::not_a_number, 0},
      {"&", EntryVerdict::not_a_number, 0},
      {"\t7", EntryVerdict::not_a_number, 0},
      {"1E39", EntryVerdict::overflow, 0},
      {"-1E99999999999999999999", EntryVerdict::overflow, 0},
      {"340282356779733661637539395458142568448", EntryVerdict::overflow,
       0},  // rounds past the largest single
      {"&H1000000000000000000000000000000000", EntryVerdict::overflow, 0},
  };
  for (const auto& c : cases) {
    const text_screen::Entry e = text_screen::read_entry(c.line);
    EXPECT_EQ(e.verdict, c.verdict) << '"' << c.line << '"';
    if (c.verdict == EntryVerdict::number) {
      // An exact comparison on purpose: 0.1 must come out as the single nearest to it, not merely
      // close.
      EXPECT_EQ(e.value, c.value) << '"' << c.line << '"';
    }
  }
}

// Lines of up to 255 characters: 255 nines are about 1E255, far past a single; the 1 after 250
// zeros is too small for one and gives 0; 253 zeros after the point leave 1 unchanged.
TEST(ReadEntry, LongestNumbersStayExact) {
  const std::string digits(255, '9');
  EXPECT_EQ(text_screen::read_entry(digits).verdict, text_screen::EntryVerdict::overflow);
  const std::string tiny = "." + std::string(250, '0') + "1";
  EXPECT_EQ(text_screen::read_entry(tiny).value, 0.0F);
  const std::string one = "1." + std::string(253, '0');
  EXPECT_EQ(text_screen::read_entry(one).value, 1.0F);
}

// Unlike read_entry, this reading stops at the first character that can't continue the number and
// ignores the rest; with no number at the start it gives 0.
TEST(ReadLeadingNumber, TakesTheNumberAtTheStart) {
  struct Case {
    const char* line;
    float value;
  };
  // An unfinished exponent is dropped, so "1E" is 1, and "&H10G" stops at G with 16. Leading
  // blanks, tabs and line feeds are skipped, but a carriage return is not: "\r7" is 0.
  const Case cases[] = {
      {"", 0},   {"abc", 0},  {" \t\n 42", 42}, {"12abc", 12}, {"1,2", 1}, {"1E", 1},  {"-3.5e1x", -35},
      {"&H", 0}, {"&HZZ", 0}, {"&H10G", 16},    {"x12", 0},    {"  .", 0}, {"\r7", 0}, {"2D2", 200},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_screen::read_leading_number(c.line), c.value) << '"' << c.line << '"';
  // With no verdict to return, overflow shows as infinity.
  EXPECT_EQ(text_screen::read_leading_number("1E99"), INFINITY);
}

}  // namespace
