// Numbers typed at the closing prompts of the text-mode programs.
//
// A number is an optional sign, digits with an optional decimal point (at
// least one digit in all), and an optional exponent: E or D (either case), an
// optional sign and digits. &H followed by hexadecimal digits and &O followed
// by octal digits are numbers too. The value is the typed number rounded to
// single precision, to nearest.
#pragma once

#include <cstddef>      // std::size_t
#include <string_view>  // the typed line

namespace text_screen {

// How many bytes at the start of text form the longest number there; 0 when
// text does not start with one.
std::size_t number_length(std::string_view text);

struct NumberValue {
  float value = 0;
  bool overflow = false;  // beyond single precision; value is then infinite
};

// The value of a whole number as number_length finds it.
NumberValue number_value(std::string_view number);

// A line read as one number, blanks before and after ignored.
enum class EntryVerdict {
  number,        // one number and nothing else; an empty line is 0
  not_a_number,  // anything else
  overflow,      // a number too large for single precision
};
struct Entry {
  EntryVerdict verdict = EntryVerdict::number;
  float value = 0;
};
Entry read_entry(std::string_view line);

// The number at the start of a line after blanks, tabs and line feeds, 0 when
// there is none. Never rejects: a number too large gives an infinite value.
float read_leading_number(std::string_view line);

}  // namespace text_screen
