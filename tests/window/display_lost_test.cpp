// A windowed program whose X server goes away under it: it says so on
// standard error and ends with a non-zero status.
#include <gtest/gtest.h>

#include <memory>  // the server, ended during the test
#include <string>

#include "tests/window/x_test_support.h"

namespace {

TEST(DisplayLost, WhileTheWindowWaitsTheProgramSaysSoAndEndsWithStatus1) {
  auto server = std::make_unique<test_support::XvfbServer>();
  const std::string display_name = server->name();
  test_support::Child program({std::string(BENCH_BIN_DIR "/Tarvik_1")}, display_name);
  const Window form = test_support::wait_for_top_level(server->display(), "Tarvik_1");
  ASSERT_NE(test_support::only_child(server->display(), form), None);

  server.reset();  // the X server ends

  EXPECT_EQ(program.wait_for_exit(), 1);
  EXPECT_EQ(program.standard_error(), "Tarvik_1: lost the connection to the X display \"" + display_name +
                                          "\"; the X server ended or closed it\n");
  EXPECT_EQ(program.standard_output(), "");
}

}  // namespace
