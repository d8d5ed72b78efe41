// The report lines of the two Fibonacci programs, each in its number form.
#include <gtest/gtest.h>

#include "programs/fib_console_print/course.h"
#include "programs/fib_console_stream/course.h"

namespace {

TEST(ReportLines, StreamBuildWritesPlainNumbers) {
  EXPECT_EQ(fib_console_stream::result_line(102'334'155), "102334155\r\n");
  EXPECT_EQ(fib_console_stream::elapsed_line(0), "0\r\n");
  EXPECT_EQ(fib_console_stream::elapsed_line(4'294'967'295U), "4294967295\r\n");
}

TEST(ReportLines, PrintBuildWritesTheSignedBlankForm) {
  EXPECT_EQ(fib_console_print::result_line(102'334'155), " 102334155\r\n");
  EXPECT_EQ(fib_console_print::elapsed_line(0), " 0 ms\r\n");
  EXPECT_EQ(fib_console_print::elapsed_line(3542), " 3542 ms\r\n");
  EXPECT_EQ(fib_console_print::elapsed_line(2'147'483'647U), " 2147483647 ms\r\n");
  // 2^31 ms and more: the difference taken as a signed value is negative.
  EXPECT_EQ(fib_console_print::elapsed_line(2'147'483'648U), "-2147483648 ms\r\n");
  EXPECT_EQ(fib_console_print::elapsed_line(4'294'967'295U), "-1 ms\r\n");
}

}  // namespace
