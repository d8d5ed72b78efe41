// The Start handler of each windowed build, run on a form whose surface
// records the lines and whose clock plays a script.
#include <gtest/gtest.h>

#include <cfenv>  // feraiseexcept: flags left over from before a click
#include <cstddef>
#include <string>
#include <vector>

#include "programs/windowed/form_layouts.h"
#include "programs/windowed/tarvik_form.h"
#include "window/form1.h"
#include "workloads/run_time_error.h"

namespace {

using window::PrintPosition;

// One drawn line: where and what.
struct DrawnLine {
  // Pixels from the surface's top-left corner, as the form passes them to draw_text.
  int x, y;
  std::string text;
  // The defaulted comparison lets EXPECT_EQ compare single lines and whole vectors, position and
  // text together.
  bool operator==(const DrawnLine&) const = default;
};

// Stands in for the window: forms draw into it by reference, so each test declares it before its
// form and it outlives the form.
class RecordingSurface : public window::TextSurface {
 public:
  // The defaults give 1440 / 96 = 15 twips per pixel and a line of 13 * 15 = 195 twips.
  explicit RecordingSurface(double dpi = 96.0, int line_height = 13) : dpi_(dpi), line_height_(line_height) {}
  // The text is copied into a string because a view may not outlive the call.
  void draw_text(int x, int y, std::string_view text) override { lines.push_back({x, y, std::string(text)}); }
  int line_height() const override { return line_height_; }
  double dots_per_inch() const override { return dpi_; }

  // In drawing order and never cleared, so a second click's report follows the first one's.
  std::vector<DrawnLine> lines;

 private:
  double dpi_;
  int line_height_;
};

// A clock that returns the given readings in turn.
windowed::SecondsClock scripted_clock(std::vector<double> readings) {
  // The lambda owns the readings and its place in them, hence mutable. A reading beyond the script
  // makes at() throw, which fails the test instead of inventing a time.
  return [readings, next = std::size_t{0}]() mutable { return readings.at(next++); };
}

// Texts from index `from` on, which leaves out the reports of earlier clicks; a `from` at or past
// the end gives an empty list.
std::vector<std::string> texts_of(const std::vector<DrawnLine>& lines, std::size_t from = 0) {
  std::vector<std::string> texts;
  for (std::size_t i = from; i < lines.size(); ++i) texts.push_back(lines[i].text);
  return texts;
}

TEST(Form1, PrintsEachLineBelowTheLastAndNeverMovesBack) {
  RecordingSurface surface;
  struct PlainForm : window::Form1 {
    using Form1::Form1;
    void Command1_Click() override {}
  } form(surface);
  EXPECT_EQ(form.print_position(), (PrintPosition{0, 0}));
  form.print_line("one");
  form.print_line("");
  form.print_line("a line much wider than the window's client area is never split or wrapped");
  // The empty line takes up a full line too: it stands at 13, and the next one at 26.
  EXPECT_EQ(surface.lines, (std::vector<DrawnLine>{{0, 0, "one"},
                                                   {0, 13, ""},
                                                   {0, 26,
                                                    "a line much wider than the window's client area is "
                                                    "never split or wrapped"}}));
  EXPECT_EQ(form.print_position(), (PrintPosition{0, 3 * 195}));  // 13 pixels are 195 twips
}

TEST(Form1, PrintPositionIsKeptInTwipsAtOtherResolutions) {
  // A line of 16 pixels is 16 * 12 = 192 twips, so the second line starts at 192 / 12 = pixel 16.
  RecordingSurface surface(120.0, 16);  // 12 twips per pixel
  struct PlainForm : window::Form1 {
    using Form1::Form1;
    void Command1_Click() override {}
  } form(surface);
  form.print_line("a");
  form.print_line("b");
  EXPECT_EQ(surface.lines[1], (DrawnLine{0, 16, "b"}));
  EXPECT_EQ(form.print_position(), (PrintPosition{0, 2 * 192}));
}

TEST(TwipScale, TheStoredRectanglesAreWholePixelsAt96Dpi) {
  const window::TwipScale scale;
  EXPECT_EQ(scale.to_pixels(windowed::tarvik_1_form.client), (window::PixelRect{4, 23, 150, 330}));
  EXPECT_EQ(scale.to_pixels(windowed::tarvik_2_form.client), (window::PixelRect{164, 23, 150, 327}));
  EXPECT_EQ(scale.to_pixels(windowed::tarvik_3_form.client), (window::PixelRect{337, 23, 150, 328}));
  EXPECT_EQ(scale.to_pixels(windowed::tarvik_1_form.button), (window::PixelRect{8, 304, 137, 25}));
  EXPECT_EQ(scale.to_pixels(windowed::tarvik_2_form.button), (window::PixelRect{8, 296, 137, 25}));
  EXPECT_EQ(scale.to_pixels(windowed::tarvik_3_form.button), (window::PixelRect{8, 296, 137, 25}));
  // One and a half times the 96 dpi pixels: 4 becomes 6, 150 becomes 225, and 23 becomes 34.5,
  // which is rounded up to 35.
  EXPECT_EQ((window::TwipScale{144.0}.to_pixels(windowed::tarvik_1_form.client)),
            (window::PixelRect{6, 35, 225, 495}));
}

// Two clicks on one form: the first runs from J = 0, the second from the
// J = 6 that the first left, and C keeps counting.
template <class Form>
void expect_two_reports(bool counts) {
  RecordingSurface surface;
  // Two readings a click, start then finish. All four are multiples of 1/256, the spacing of
  // single precision at this size, so the differences are exact: 36001.5 - 36000.390625 =
  // 1.109375.
  Form form(surface, scripted_clock({36000.390625, 36001.5, 36002.0, 36002.2265625}));
  form.Command1_Click();
  std::vector<std::string> first = {"start  =  36000.39", "finish =  36001.5", "Time =  1.109375",
                                    "A=  134999999", "K=  90000000"};
  // With J = 0 the first pass adds nothing to K; 15,000,000 passes of 6 then reach 90,000,000,
  // which makes 15,000,001 passes.
  if (counts) first.push_back("C=  15000001");
  EXPECT_EQ(texts_of(surface.lines), first);

  form.Command1_Click();
  std::vector<std::string> second = {"start  =  36002", "finish =  36002.23", "Time =  .2265625",
                                     "A=  134999999", "K=  90000000"};
  // J is 6 from the first pass on, so this click adds exactly 15,000,000.
  if (counts) second.push_back("C=  30000001");
  EXPECT_EQ(texts_of(surface.lines, first.size()), second);

  // Every line stands one line height below the one before, across clicks.
  for (std::size_t i = 0; i < surface.lines.size(); ++i) {
    EXPECT_EQ(surface.lines[i].x, 0);
    // The second report therefore starts at 5 * 13 = 65 without the C line and at 6 * 13 = 78 with
    // it.
    EXPECT_EQ(surface.lines[i].y, static_cast<int>(i) * 13);
  }
  EXPECT_EQ(form.state().J, 6);
  // Cells 1 to 5 all end at the value of the A line, while the cells around them stay 0.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(form.state().cell_value(i), 134'999'999);
  EXPECT_EQ(form.state().cell_value(0), 0);
  // Cell 6 is read only for a row that reaches that far.
  if constexpr (Form::RowType::cell_high == 6) {
    EXPECT_EQ(form.state().cell_value(6), 0);
  }
}

// Makes the row type visible as RowType, which expect_two_reports needs to look up cell_high at
// compile time.
template <class Row>
struct FormOf : windowed::TarvikForm<Row> {
  using RowType = Row;
  using windowed::TarvikForm<Row>::TarvikForm;
};

TEST(StartHandler, FirstAndSecondClickOfTarvik1) {
  expect_two_reports<FormOf<workloads::rows::Tarvik_1>>(false);
}
TEST(StartHandler, FirstAndSecondClickOfTarvik2) {
  expect_two_reports<FormOf<workloads::rows::Tarvik_2>>(true);
}
TEST(StartHandler, FirstAndSecondClickOfTarvik3) {
  expect_two_reports<FormOf<workloads::rows::Tarvik_3>>(true);
}

// No day is added when the clock restarts: 0.75 - 86399.5 = -86398.75, with the minus sign in the
// place a positive number leaves blank.
TEST(StartHandler, TheTimeOfARunAcrossMidnightIsNegativeAndFlagsFromBeforeDoNotCount) {
  RecordingSurface surface;
  windowed::Tarvik_1_Form form(surface, scripted_clock({86399.5, 0.75}));
  // A handler that took these flags for its own would end the click with an error and print no
  // report.
  std::feraiseexcept(FE_INVALID | FE_OVERFLOW);  // left by earlier work
  form.Command1_Click();
  ASSERT_EQ(surface.lines.size(), 5U);
  EXPECT_EQ(surface.lines[0].text, "start  =  86399.5");
  EXPECT_EQ(surface.lines[1].text, "finish =  .75");
  EXPECT_EQ(surface.lines[2].text, "Time = -86398.75");
}

TEST(StartHandler, TheReadingsAreStoredInSinglePrecision) {
  RecordingSurface surface;
  windowed::Tarvik_1_Form form(surface, scripted_clock({43210.123456789, 43210.987654321}));
  form.Command1_Click();
  // The F suffix rounds the literal to single precision as the form does: .123456789 becomes
  // 32/256 = .125, and .987654321 becomes 253/256 = .98828125.
  EXPECT_EQ(form.start_time(), 43210.123456789F);
  EXPECT_EQ(form.finish_time(), 43210.987654321F);
  // 43210.98828125 - 43210.125 = 0.86328125, a tie at seven digits.
  EXPECT_EQ(surface.lines[2].text, "Time =  .8632812");
}

// The 144th click: C passes 2,147,483,647 during the run, the overflow
// ends the click, and no report is printed.
template <class Form>
void expect_overflow_on_the_144th_click() {
  RecordingSurface surface;
  Form form(surface, scripted_clock({100.0, 101.0}));
  // The first click counts 15,000,001 and the other 142 count 15,000,000 each.
  form.state().C = 2'145'000'001;  // after 143 clicks
  form.state().J = 6;
  // Caught by hand so that the kind can be checked as well; FAIL returns from this helper, which
  // skips the checks below.
  try {
    form.Command1_Click();
    FAIL() << "the counter's overflow did not end the click";
  } catch (const workloads::RunTimeError& e) {
    EXPECT_EQ(e.kind(), workloads::RunTimeErrorKind::overflow);
  }
  // The counter stops at the largest 32-bit value and does not wrap to a negative one.
  EXPECT_EQ(form.state().C, 2'147'483'647);
  // 2,483,646 passes counted; the next one overflowed after K + J.
  EXPECT_EQ(form.state().K, 6 * 2'483'647);
  EXPECT_TRUE(surface.lines.empty());
  EXPECT_EQ(form.print_position(), (PrintPosition{0, 0}));
}

TEST(StartHandler, The144thClickOfTarvik2Overflows) {
  expect_overflow_on_the_144th_click<windowed::Tarvik_2_Form>();
}
TEST(StartHandler, The144thClickOfTarvik3Overflows) {
  expect_overflow_on_the_144th_click<windowed::Tarvik_3_Form>();
}

TEST(StartHandler, Tarvik1HasNoCounterToOverflow) {
  RecordingSurface surface;
  windowed::Tarvik_1_Form form(surface, scripted_clock({100.0, 101.0}));
  form.state().C = 2'147'483'647;  // would overflow at once if it were counted
  form.state().J = 6;
  form.Command1_Click();
  EXPECT_EQ(surface.lines.size(), 5U);
  // C is unchanged after a full run, which shows that this build never touches it.
  EXPECT_EQ(form.state().C, 2'147'483'647);
}

}  // namespace
