// The course of the console loop programs with a scripted tick count: what
// is printed, in which order against the clock readings, and the elapsed
// time modulo 2^32.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "programs/common/loop_console_course.h"
#include "workloads/loop_rows.h"

namespace {

// Everything the course does that the outside sees, in order.
struct Recorder {
  // read_ticks takes these from the front and does not check for an empty list, so a test must
  // supply one value for each reading the course makes, which is two.
  std::vector<std::uint32_t> ticks;  // readings still to give
  std::vector<std::string> events;   // "write:<bytes>", "tick", "line"
  std::string reply_line;

  // The bytes are copied into the event, so the record does not depend on how long the caller's
  // buffer lives.
  void write(std::string_view bytes) { events.push_back("write:" + std::string(bytes)); }
  std::uint32_t read_ticks() {
    events.emplace_back("tick");
    const std::uint32_t t = ticks.front();
    ticks.erase(ticks.begin());
    return t;
  }
  std::string read_line() {
    events.emplace_back("line");
    return reply_line;
  }
};

// The recorder serves as clock, output and input at once. Because all three append to the same
// events list, the list shows their order relative to each other.
loop_console::CourseResult run_plain(Recorder& r) {
  return loop_console::run_course<workloads::rows::loop_console_plain>([&r] { return r.read_ticks(); }, r,
                                                                       [&r] { return r.read_line(); });
}

TEST(Course, PrintsTheBannerBeforeTheFirstReadingAndTheReportAfterTheSecond) {
  // The readings 1000 and 1812 give the 812 expected in both the report and the result, and the
  // reply line "5" comes back as the number 5.
  Recorder r{.ticks = {1000, 1812}, .events = {}, .reply_line = "5"};
  const auto result = run_plain(r);
  const std::vector<std::string> expected = {
      "write:\x8D\x80\x97\x80\x8B\x8E\r\n",
      "tick",
      "tick",
      "write:\x8A\x8E\x8D\x85\x96 -    Time =  812 msec\r\nA= 134999999\r\nK= 90000000\r\n",
      "line",
  };
  EXPECT_EQ(r.events, expected);
  EXPECT_EQ(result.elapsed, 812);
  EXPECT_EQ(result.reply, 5);
}

struct ClockCase {
  const char* name;
  std::uint32_t start, end;
  std::string shown;
};

// Unsigned subtraction carries the difference over a wrap: from 0xFFFFFFF0 there are 16 ticks to 0
// and 5 more after it, so 21 is shown.
TEST(Course, ElapsedTimeIsTheDifferenceModulo2To32) {
  const ClockCase cases[] = {
      {"no time passed", 5000, 5000, "0"},
      {"the tick count wraps between the readings", 0xFFFFFFF0U, 5, "21"},
      {"wrap to exactly 0", 0xFFFFFFFFU, 0, "1"},
      {"from the very start", 0, 812, "812"},
      {"more than 2^31 ms shows as negative, as a 32-bit signed value", 0, 0x80000000U, "-2147483648"},
  };
  for (const auto& c : cases) {
    Recorder r{.ticks = {c.start, c.end}, .events = {}, .reply_line = ""};
    run_plain(r);
    // This must be fatal, because the next check indexes the fourth event, the report.
    ASSERT_EQ(r.events.size(), 5U) << c.name;
    // Only the report's first line is compared, up to its CR LF.
    EXPECT_EQ(r.events[3].substr(0, r.events[3].find("\r\n")),
              "write:\x8A\x8E\x8D\x85\x96 -    Time =  " + c.shown + " msec")
        << c.name;
  }
}

TEST(Course, CountingBuildsPrintTheCounterLine) {
  Recorder r{.ticks = {0, 1}, .events = {}, .reply_line = "abc"};
  loop_console::run_course<workloads::rows::loop_console_whole_pass>([&r] { return r.read_ticks(); }, r,
                                                                     [&r] { return r.read_line(); });
  ASSERT_EQ(r.events.size(), 5U);
  const std::string& report = r.events[3];
  // The counter line must follow the K line directly, but its value is not checked here.
  EXPECT_NE(report.find("\r\nK= 90000000\r\nC= "), std::string::npos) << report;
  EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
}

}  // namespace
