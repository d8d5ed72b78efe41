// Without a display each windowed program says so and ends with status 1.
#include <gtest/gtest.h>

#include <string>

#include "x_test_support.h"

namespace {

TEST(WindowedProgramWithoutDisplay, SaysSoOnStandardErrorAndEndsWithStatus1) {
  for (const char* name : {"Tarvik_1", "Tarvik_2", "Tarvik_3"}) {
    for (const char* display : {"", ":64999"}) {  // unset, and a server that is not there
      test_support::Child program({std::string(BENCH_BIN_DIR "/") + name}, display);
      EXPECT_EQ(program.wait_for_exit(), 1) << name << " DISPLAY=" << display;
      const std::string message = program.standard_error();
      EXPECT_EQ(message.rfind(std::string(name) + ": ", 0), 0U) << message;
      EXPECT_NE(message.find("DISPLAY"), std::string::npos) << message;
      EXPECT_EQ(message.back(), '\n');
      EXPECT_EQ(program.standard_output(), "");
    }
  }
}

}  // namespace
