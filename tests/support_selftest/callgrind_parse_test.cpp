// Reading call counts out of callgrind profiles, plain and compressed.
#include <gtest/gtest.h>

#include <cstdint>  // counts
#include <map>      // expected counts
#include <string>   // names

#include "tests/support/callgrind.h"

namespace {

using test_support::CallCounts;
using test_support::calls_by_function_from;
using Counts = std::map<std::string, std::uint64_t>;

// Counts are summed per called function over its callers: step(int) gets 3 from main and 4 from
// other, so 7. The "0 30" after a calls= line is a cost and must not be counted.
TEST(CallgrindProfile, SumsTheCallsOfEachCalledFunction) {
  const char* plain =
      "events: Ir\n"
      "fn=main\n"
      "0 10\n"
      "cfn=step(int)\n"
      "calls=3 7\n"
      "0 30\n"
      "cfn=fib'2\n"
      "calls=2 9\n"
      "0 4\n"
      "fn=other\n"
      "cfn=step(int)\n"
      "calls=4 7\n"
      "0 40\n";
  EXPECT_EQ(calls_by_function_from(plain), (Counts{{"step(int)", 7}, {"fib'2", 2}}));
}

// An id gets its name where it first appears, here (2) on a cfn= line, and later lines carry the
// number alone: step gets 5 + 6 = 11. The carriage returns must not end up in the names.
TEST(CallgrindProfile, ResolvesCompressedNames) {
  const char* compressed =
      "fn=(1) main\r\n"
      "cfn=(2) step\r\n"
      "calls=5 1\r\n"
      "0 1\r\n"
      "fn=(2)\r\n"
      "cfn=(1)\r\n"
      "calls=1 1\r\n"
      "cfn=(2)\r\n"
      "calls=6 1\r\n";
  EXPECT_EQ(calls_by_function_from(compressed), (Counts{{"step", 11}, {"main", 1}}));
}

TEST(CallgrindProfile, CallsToSumsOverNamesContainingThePart) {
  CallCounts counts;
  counts.calls_by_function = {{"fibonacci(int)", 10}, {"fibonacci(int)'2", 5}, {"main", 1}};
  // The recursion level '2 matches as well: 10 + 5.
  EXPECT_EQ(counts.calls_to("fibonacci"), 15U);
  EXPECT_EQ(counts.calls_to("main"), 1U);
  EXPECT_EQ(counts.calls_to("absent"), 0U);
}

}  // namespace
