// The number form of the elapsed seconds of the two seconds-timer programs.
#include <gtest/gtest.h>

#include <limits>  // denormal singles

#include "number_forms/single_to_text.h"
namespace {

using number_forms::SingleForm;

struct FormCase {
  float value;
  const char* text;  // the sign character, then the rest
};

TEST(SingleToText, FirstBuildExamples) {
  const FormCase cases[] = {
      {0.0F, " 0"},
      {12.55078125F, " 12.55078"},
      {0.44140625F, " .4414063"},
      {123456.75F, " 123456.8"},
      {1234567.0F, " 1234567"},
      {12345678.0F, " 1.234568E+07"},
      {90000000.0F, " 9E+07"},
      {135000000.0F, " 1.35E+08"},
      {100.0F, " 100"},
      {0.05F, " .05"},
      {0.0000001F, " .0000001"},
      {0.00000001F, " 1E-08"},
      {0.01234567F, " 1.234567E-02"},
      {-2.5F, "-2.5"},
      {-86388.296875F, "-86388.3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_forms::single_to_text(c.value, SingleForm::first_build), c.text) << c.value;
  }
}

TEST(SingleToText, SecondBuildExamples) {
  const FormCase cases[] = {
      {0.0F, " 0"},
      {12.55078125F, " 12.55078"},
      {0.44140625F, " .4414063"},
      {1234567.0F, " 1234567"},
      {12345678.0F, " 1.234568E+7"},
      {90000000.0F, " 9E+7"},
      {135000000.0F, " 1.35E+8"},
      {0.00000001F, " 1E-8"},
      {0.01234567F, " 1.234567E-2"},
      {-86388.4609375F, "-86388.46"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_forms::single_to_text(c.value, SingleForm::second_build), c.text) << c.value;
  }
}

// Values at the ends of the range, where a carry or a long exponent matters.
TEST(SingleToText, CarriesAndExtremes) {
  struct Case {
    float value;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {0.01F, " .01", " .01"},  // .009999999776...: a carry out of the first digit
      {9999999.0F, " 9999999", " 9999999"},
      {0.99999994F, " .9999999", " .9999999"},
      {-0.0F, " 0", " 0"},
      {std::numeric_limits<float>::max(), " 3.402823E+38", " 3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45", " 1.401298E-45"},
      {1e-10F, " 1E-10", " 1E-10"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_forms::single_to_text(c.value, SingleForm::first_build), c.first) << c.value;
    EXPECT_EQ(number_forms::single_to_text(c.value, SingleForm::second_build), c.second) << c.value;
  }
}

}  // namespace
