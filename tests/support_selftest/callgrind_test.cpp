// Counting calls under callgrind, on a subject whose calls are known.
#include <gtest/gtest.h>

#include "tests/support/callgrind.h"

namespace {

using test_support::callgrind_available;
using test_support::run_under_callgrind;

TEST(RunUnderCallgrind, CountsEveryCallOfANoipaFunction) {
  if (!callgrind_available()) GTEST_SKIP() << "valgrind is not installed";
  const auto counts = run_under_callgrind(CALLGRIND_SUBJECT, {"1234"});
  ASSERT_EQ(counts.run.exit, process::exited(0)) << counts.run.err << counts.valgrind_log;
  EXPECT_EQ(counts.calls_to("counted_step"), 1234U);
  EXPECT_EQ(counts.calls_by_function.at("main"), 1U);
  EXPECT_EQ(counts.calls_to("no_such_function"), 0U);
  // The program's own output is not mixed with valgrind's messages.
  EXPECT_EQ(counts.run.err, "");
  EXPECT_FALSE(counts.run.out.empty());
  EXPECT_NE(counts.valgrind_log.find("Callgrind"), std::string::npos);
}

}  // namespace
