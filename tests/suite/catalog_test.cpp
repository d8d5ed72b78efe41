// The catalogue's pass counts and results against the rows' own arithmetic.
#include <gtest/gtest.h>

#include "suite/catalog/catalog.h"
#include "workloads/loop_rows.h"

namespace {

// The passes of a first run, counted with the row's own K + J, left-over J
// and loop test.
template <class Row>
std::int64_t simulated_passes() {
  typename Row::Number k{0};
  // J is zero in the first pass, so K first grows in the second: 3 passes add the left-over J
  // twice.
  typename Row::Number j{0};
  std::int64_t passes = 0;
  do {
    // K stays in the row's own number type, so any rounding builds up pass by pass as in the row;
    // dividing the limit by J would miss it.
    k = Row::add_j(k, j);
    j = static_cast<typename Row::Number>(Row::leftover_j);
    ++passes;
  } while (!Row::limit_reached(k));
  return passes;
}

template <class Row>
void expect_row_matches(const char* name) {
  SCOPED_TRACE(name);
  const auto program = suite::find_program(name);
  // Leaves only this function, before the empty optional is read; the calling test goes on to its
  // next row.
  ASSERT_TRUE(program.has_value());
  EXPECT_EQ(program->work, simulated_passes<Row>());
  EXPECT_EQ(program->expected_a,
            static_cast<std::int32_t>(Row::scale(static_cast<typename Row::Number>(workloads::loop_limit))));
  // A row with a counter expects one count per pass, a row without one expects 0.
  EXPECT_EQ(program->expected_c, workloads::has_counter<Row> ? program->work : 0);
}

TEST(Catalogue, PassesAndResultsFollowFromEachLoopRow) {
  namespace rows = workloads::rows;
  // Type and string must name the same row, or one row's arithmetic is checked against another's
  // entry.
  expect_row_matches<rows::loop_console_plain>("loop_console_plain");
  expect_row_matches<rows::loop_console_counted>("loop_console_counted");
  expect_row_matches<rows::loop_console_whole_pass>("loop_console_whole_pass");
  expect_row_matches<rows::MOLDRAK>("MOLDRAK");
  expect_row_matches<rows::loop_dos_single>("loop_dos_single");
  expect_row_matches<rows::loop_dos_clock>("loop_dos_clock");
  expect_row_matches<rows::Tarvik_1>("Tarvik_1");
}

TEST(Catalogue, BuildDescriptionsComeFromTheRows) {
  EXPECT_EQ(suite::find_program("loop_console_whole_pass")->build, "int32/int32, whole pass, top");
  EXPECT_EQ(suite::find_program("MOLDRAK")->build, "single/single, empty, bottom");
  EXPECT_EQ(suite::find_program("loop_dos_clock")->build, "int32/single, empty, bottom");
  EXPECT_FALSE(suite::find_program("Tarvik_4").has_value());
}

}  // namespace
