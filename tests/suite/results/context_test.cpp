// The context of a run in words: the caches and the load.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include "suite/results/context.h"

namespace {

TEST(Context, CachesAndLoadInWords) {
  const std::vector<suite::CacheInfo> caches{
      {1, "Data", 48, 2}, {1, "Instruction", 32, 2}, {2, "Unified", 1280, 2}, {3, "Unified", 32768, 8}};
  // Each count in brackets is the CPUs of the machine divided by the CPUs sharing one cache: 8 / 2
  // gives x4, 8 / 8 gives x1. 32768 KiB is written as 32 MiB, while 1280 KiB stays in KiB.
  EXPECT_EQ(
      suite::cache_summary(caches, 8),
      "L1 Data 48 KiB (x4), L1 Instruction 32 KiB (x4), L2 Unified 1280 KiB (x4), L3 Unified 32 MiB (x1)");
  EXPECT_EQ(suite::cache_summary({}, 8), "");

  const suite::LoadAverage quiet{0.3, 0.2, 0.1}, busy{2.5, 1.0, 0.5};
  EXPECT_EQ(suite::load_summary(quiet, busy),
            "0.30 0.20 0.10 at the start, 2.50 1.00 0.50 at the end (1, 5, 15 minutes)");
  EXPECT_EQ(suite::load_summary(std::nullopt, std::nullopt), "");
  EXPECT_TRUE(suite::load_warnings(quiet, quiet).empty());
  EXPECT_TRUE(suite::load_warnings(std::nullopt, std::nullopt).empty());
  // The limit itself is still quiet: a load of exactly busy_load gives no warning.
  EXPECT_TRUE(suite::load_warnings(quiet, suite::LoadAverage{suite::busy_load, 0, 0}).empty());
  // A busy start is enough to warn, even when the end is quiet.
  ASSERT_EQ(suite::load_warnings(busy, quiet).size(), 1U);
  EXPECT_THAT(suite::load_warnings(quiet, busy).at(0), testing::HasSubstr("load average reached 2.50"));
}

}  // namespace
