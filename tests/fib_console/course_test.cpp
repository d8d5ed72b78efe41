// The two programs' courses with a scripted clock and a recording output:
// the exact bytes, and the timing contract (the result line is written
// between the two clock readings, and nothing else is).
#include <gtest/gtest.h>

#include <cstdint>      // clock readings
#include <ostream>      // row names
#include <string>       // recorded bytes
#include <string_view>  // written bytes
#include <vector>       // the writes

#include "programs/fib_console_print/course.h"
#include "programs/fib_console_stream/course.h"

namespace {

// Hands out two readings and notes how many writes had been made at each.
struct ScriptedClock {
  std::uint32_t start, end;
  const std::vector<std::string>* writes;
  std::vector<std::size_t> writes_at_reading{};

  std::uint32_t operator()() {
    writes_at_reading.push_back(writes->size());
    return writes_at_reading.size() == 1 ? start : end;
  }
};

struct RecordingOutput {
  std::vector<std::string> writes;
  void write(std::string_view bytes) { writes.emplace_back(bytes); }
};

struct CourseCase {
  const char* name;
  std::uint32_t start, end;
  const char* elapsed_line;
};

template <class Course>
void expect_course(const CourseCase& c, const std::string& result_line, Course run) {
  RecordingOutput out;
  ScriptedClock clock{c.start, c.end, &out.writes};
  run(clock, out);
  ASSERT_EQ(out.writes.size(), 2U);
  EXPECT_EQ(out.writes[0], result_line);
  EXPECT_EQ(out.writes[1], c.elapsed_line);
  // Read once before anything is written, and again right after the result line.
  EXPECT_EQ(clock.writes_at_reading, (std::vector<std::size_t>{0, 1}));
}

// The name ctest shows for a row.
std::ostream& operator<<(std::ostream& os, const CourseCase& c) { return os << c.start << " to " << c.end; }

class StreamCourse : public ::testing::TestWithParam<CourseCase> {};
class PrintCourse : public ::testing::TestWithParam<CourseCase> {};

TEST_P(StreamCourse, WritesResultAndElapsedMilliseconds) {
  expect_course(GetParam(), "102334155\r\n",
                [](auto& clock, auto& out) { fib_console_stream::run_course(clock, out); });
}

TEST_P(PrintCourse, WritesResultAndElapsedMilliseconds) {
  expect_course(GetParam(), " 102334155\r\n",
                [](auto& clock, auto& out) { fib_console_print::run_course(clock, out); });
}

const auto case_name = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(Clock, StreamCourse,
                         ::testing::Values(CourseCase{"SameReading", 1234, 1234, "0\r\n"},
                                           CourseCase{"Wrap", 4'294'967'000U, 200, "496\r\n"},
                                           CourseCase{"LongRun", 0, 3'000'000'000U, "3000000000\r\n"}),
                         case_name);

INSTANTIATE_TEST_SUITE_P(Clock, PrintCourse,
                         ::testing::Values(CourseCase{"SameReading", 1234, 1234, " 0 ms\r\n"},
                                           CourseCase{"Wrap", 4'294'967'000U, 200, " 496 ms\r\n"},
                                           // 2^31 ms apart: the signed form is negative
                                           CourseCase{"LongRun", 5, 2'147'483'653U, "-2147483648 ms\r\n"}),
                         case_name);

}  // namespace
