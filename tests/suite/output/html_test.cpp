// The HTML page of the results and its verdicts, on
// hand-made records: what it holds, what it marks, and that no text from
// outside can become markup.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <cmath>   // std::isfinite
#include <limits>  // intervals that are not numbers
#include <regex>   // the places of marks
#include <string>  // pages
#include <vector>  // records

#include "suite/output/chart_axis.h"
#include "suite/output/html.h"
#include "suite/output/layout.h"
#include "suite/results/comparison.h"
#include "suite/results/statistics.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// Counts occurrences that do not overlap, since each search resumes behind the last match: "aaa"
// holds "aa" once. `part` must not be empty: an empty text is found again at the same place
// without end.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

// The text of the figure of the program `name`, from its start to its end.
std::string figure_of(const std::string& page, const std::string& name) {
  // The first search also asks for the start of the id, so the walk begins at a program's plot;
  // the later ones need only the class. The name is compared with the page's text as it stands, so
  // pass a name without markup characters. An unknown name gives an empty string.
  const std::size_t start = page.find("<figure class=\"plot\" id=\"plot-");
  for (std::size_t at = start; at != std::string::npos; at = page.find("<figure class=\"plot\"", at + 1)) {
    const std::size_t end = page.find("</figure>", at);
    // The piece stops before the closing tag, so a count made in it cannot take in marks of the
    // next program's figure.
    const std::string figure = page.substr(at, end - at);
    if (figure.find("data-program=\"" + name + "\"") != std::string::npos) return figure;
  }
  return {};
}

// Builds a record as if the program had run once for each entry of `times`. The summary, the clock
// step's text and the warnings are then worked out by the suite's own functions, so a test sees
// what real times would give. An empty `times` makes a record without runs, which a test can turn
// into a failed one.
suite::ProgramResult program(const std::string& name, const std::vector<double>& times, double step_ms = 1,
                             bool with_cpu = true) {
  suite::ProgramResult p;
  p.program.name = name;
  p.program.build = "K, A";
  p.program.work = 1000;
  p.ok = true;
  for (const double t : times) {
    // The text is cut to whole milliseconds while the number keeps its fraction: 0.05 becomes "0
    // ms" beside 0.05. Expected values in the tests therefore follow the number.
    suite::RunRecord run{std::to_string(static_cast<int>(t)) + " ms", t, std::nullopt};
    // The second and third values add up to the CPU time that the page shows: a run of 200 ms gets
    // 180 + 1 = 181 ms. The tests of the outliers rely on these numbers.
    if (with_cpu) run.usage = process::Usage{t + 1, t * 0.9, 1, 2048};
    p.runs.push_back(run);
  }
  // The order matters from here on: the summary needs the runs pushed above, and the warnings are
  // asked for last because they are given the record as a whole.
  p.summary = suite::summarize(p.times_ms());
  p.step_ms = step_ms;
  p.resolution = suite::fixed(step_ms, 0) + " ms";
  p.warnings = suite::time_warnings(p);
  return p;
}

// Wraps programs in a fixed context, so that a test can expect exact text such as "Test CPU (4
// cores)". The list is taken by value because it is moved into the results.
suite::SuiteResults results_of(std::vector<suite::ProgramResult> programs) {
  suite::SuiteResults results;
  results.context.cpu = "Test CPU";
  results.context.cores = 4;
  results.context.compiler = "GNU 12.2.0";
  results.context.flags = "-O2";
  results.context.build_type = "Release";
  results.context.commit = "abc1234";
  results.context.date = "2024-05-01 10:15:42 +0200";
  results.context.kernel = "Linux 6.1.0 x86_64";
  results.context.caches = {{1, "Data", 48, 1}};
  results.context.load_at_start = suite::LoadAverage{0.1, 0.1, 0.1};
  // Read before the move below, which leaves `programs` in an unspecified state. The first
  // program's runs set the number, so a failed program without runs should not stand first; an
  // empty list counts as 1.
  results.repeat = static_cast<int>(programs.empty() ? 1 : programs.front().runs.size());
  results.programs = std::move(programs);
  return results;
}

// The page of a run compared with nothing.
std::string page_of(const suite::SuiteResults& results) { return suite::html_page({results, {}}); }

// The case "&lt;" pins that the ampersand is replaced whatever follows it, and the case "<script>"
// that the ampersands of the new references are not replaced again. The bytes of UTF-8 letters lie
// above 0x7F and so cannot be mistaken for a markup character.
TEST(HtmlEscaping, EveryMarkupCharacterBecomesAReference) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"plain text 1.5 ms", "plain text 1.5 ms"},
      {"<script>", "&lt;script&gt;"},
      {"a & b", "a &amp; b"},
      {"\"quoted\" and 'single'", "&quot;quoted&quot; and &#39;single&#39;"},
      {"&lt;", "&amp;lt;"},  // a reference already written stays as typed
      {"", ""},
      {"\xd0\x9d\xd0\x90\xd0\xa7", "\xd0\x9d\xd0\x90\xd0\xa7"},  // UTF-8 passes unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(suite::escaped_markup(c.text), c.expected) << c.text;
}

TEST(HtmlPage, HoldsTheContextEveryProgramsRowAndThePlotsOfThoseThatRan) {
  // A program that failed differs from one that was skipped: the failed one keeps its row in the
  // table but gets no plot, while the skipped one below is only named with its reason. Hence three
  // rows and two plots from four names.
  suite::ProgramResult failed = program("loop_dos_clock", {});
  failed.ok = false;
  failed.failure = "the report had no end time";
  suite::SuiteResults results = results_of({program("loop_console_plain", {812, 815, 810}),
                                            program("fib_console_stream", {523, 530, 525}), failed});
  results.skipped.push_back({"Tarvik_1", "no display"});
  results.context.warnings.push_back(suite::text_warning("the machine was busy"));
  const std::string page = page_of(results);

  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n"));
  for (const std::string label :
       {"CPU", "Caches", "Kernel", "Compiler", "Commit", "Date", "Governor", "Load", "Runs"}) {
    EXPECT_THAT(page, HasSubstr("<dt>" + label + "</dt>")) << label;
  }
  EXPECT_THAT(page, HasSubstr("<dd>Test CPU (4 cores)</dd>"));
  // The closing quote is left out on purpose, so that the search counts both class="program" and
  // class="program failed".
  EXPECT_EQ(count_of(page, "<tr class=\"program"), 3U);
  EXPECT_THAT(page, HasSubstr("<tr class=\"program failed\" data-program=\"loop_dos_clock\">"));
  EXPECT_EQ(count_of(page, "<figure class=\"plot\""), 2U);
  EXPECT_FALSE(figure_of(page, "loop_console_plain").empty());
  EXPECT_FALSE(figure_of(page, "fib_console_stream").empty());
  EXPECT_THAT(page, HasSubstr("loop_dos_clock: the report had no end time"));
  EXPECT_THAT(page, HasSubstr("Tarvik_1: no display"));
  EXPECT_THAT(page, HasSubstr("<li>the machine was busy</li>"));
  // Self-contained, and nothing that runs.
  for (const std::string loaded : {"<script", "<link", "src=", "http://", "https://", "@import", "url("}) {
    EXPECT_THAT(page, Not(HasSubstr(loaded))) << loaded;
  }
}

// The three times have the median 812 and the mean 812.33, so the cell "812.0" also shows that the
// median is printed and not the mean.
TEST(HtmlPage, NumbersAreRightAlignedInTheTablesUnits) {
  const std::string page = page_of(results_of({program("loop_console_plain", {812, 815, 810})}));
  EXPECT_THAT(page, HasSubstr("<th scope=\"col\" class=\"num\">median ms</th>"));
  EXPECT_THAT(page, HasSubstr("<td class=\"num\">812.0</td>"));
  EXPECT_THAT(page, HasSubstr("<td class=\"num\">1,000</td>"));  // the passes, grouped as in the table
  EXPECT_THAT(page, Not(HasSubstr(">bar</th>")));
}

TEST(HtmlPage, NoTextFromOutsideBecomesMarkup) {
  // The text holds angle brackets and both kinds of quotes, so it could break out of element text
  // as well as out of an attribute in either quoting style.
  const std::string hostile = "<script>document.title='ran'</script><img src=x onerror=\"alert(1)\">";
  using Change = void (*)(suite::SuiteResults&, suite::SuiteResults&, std::string&, const std::string&);
  // Each case puts the hostile text into one field, so a failure names the field that let it
  // through. A change gets this run, the earlier run, the label of the earlier file and the text;
  // the lambdas capture nothing, which lets them convert to the plain function pointer.
  const struct {
    const char* field;
    Change change;
  } cases[] = {
      {"a program's name",
       [](auto& now, auto& then, auto&, const std::string& h) {
         // The name changes in both runs, so that the two records still belong together and are
         // compared. The next case changes only the earlier one, which leaves a program that was
         // not run this time and takes the name to another place on the page.
         now.programs[0].program.name = h;
         then.programs[0].program.name = h;
       }},
      {"a program's name only in the earlier file",
       [](auto&, auto& then, auto&, const std::string& h) { then.programs[0].program.name = h; }},
      {"the build", [](auto& now, auto&, auto&, const std::string& h) { now.programs[0].program.build = h; }},
      {"the clock step",
       [](auto& now, auto&, auto&, const std::string& h) { now.programs[0].resolution = h; }},
      {"a warning", [](auto& now, auto&, auto&,
                       const std::string& h) { now.programs[0].warnings = {suite::text_warning(h)}; }},
      {"a failure",
       [](auto& now, auto&, auto&, const std::string& h) {
         // The record must also be marked as failed, since the reason belongs to a program that
         // did not succeed.
         now.programs[0].ok = false;
         now.programs[0].failure = h;
       }},
      {"a skip's reason",
       [](auto& now, auto&, auto&, const std::string& h) {
         now.skipped = {{"x", h}};
       }},
      {"the machine", [](auto& now, auto&, auto&, const std::string& h) { now.context.cpu = h; }},
      {"the date", [](auto& now, auto&, auto&, const std::string& h) { now.context.date = h; }},
      {"the flags", [](auto& now, auto&, auto&, const std::string& h) { now.context.flags = h; }},
      {"the compared file's path", [](auto&, auto&, auto& label, const std::string& h) { label = h; }},
      {"the compared run's machine",
       [](auto&, auto& then, auto&, const std::string& h) { then.context.cpu = h; }},
  };
  // Records are made anew for each case, so no change leaks into the next. The change must come
  // before the baselines are built from `label` and `then`, and before compare_results(), which
  // stores its records in `now`.
  for (const auto& c : cases) {
    suite::SuiteResults now = results_of({program("loop_console_plain", {812, 815, 810})});
    suite::SuiteResults then = results_of({program("loop_console_plain", {800, 805, 802})});
    std::string label = "old.json";
    c.change(now, then, label, hostile);
    const std::vector<suite::Baseline> baselines{{label, then}};
    suite::compare_results(now, baselines, 2);
    const std::string page = suite::html_page({now, baselines});
    // The escaped text must be present before its raw form is looked for: a page that simply
    // dropped the field would satisfy the two checks below and prove nothing.
    EXPECT_THAT(page, HasSubstr("&lt;script&gt;document.title=&#39;ran&#39;&lt;/script&gt;&lt;img src=x "
                                "onerror=&quot;alert(1)&quot;&gt;"))
        << c.field;
    EXPECT_THAT(page, Not(HasSubstr("<script"))) << c.field;
    EXPECT_THAT(page, Not(HasSubstr("<img"))) << c.field;
  }
}

// Runs are numbered from 1 in the text, so the sixth entry is "run 6". The CPU figures follow from
// program(): 40 ms gives 40 * 0.9 + 1 = 37.0 and 200 ms gives 181.0.
TEST(HtmlPlot, EveryRunBesideItsCpuTimeWithTheOutliersRinged) {
  const struct {
    std::vector<double> times;
    std::size_t outliers;
    const char* outliers_text;
  } cases[] = {
      {{100, 101, 100, 99, 100, 200}, 1, "Outliers: run 6 (200.0 ms); in CPU time run 6 (181.0 ms)"},
      {{100, 40, 100, 99, 101, 100, 200},
       2,
       "Outliers: run 2 (40.0 ms), run 7 (200.0 ms); in CPU time run 2 (37.0 ms), run 7 (181.0 ms)"},
      {{100, 101, 100, 99, 102}, 0, nullptr},
      {{100, 200}, 0, nullptr},  // too few runs to call any an outlier
  };
  for (const auto& c : cases) {
    const std::string page = page_of(results_of({program("MOLDRAK", c.times)}));
    const std::string figure = figure_of(page, "MOLDRAK");
    EXPECT_EQ(count_of(figure, "<use href=\"#mark-printed\""), c.times.size());
    EXPECT_EQ(count_of(figure, "<use href=\"#mark-cpu\""), c.times.size());
    // The CPU times of these runs are 0.9 of the printed times plus one, so
    // the same runs stand out in both rows.
    EXPECT_EQ(count_of(figure, "<use href=\"#mark-outlier\""), 2 * c.outliers);
    // A null text means that the figure must not mention outliers at all, not even with an empty
    // list.
    if (c.outliers_text != nullptr) {
      EXPECT_THAT(figure, HasSubstr(c.outliers_text));
    } else {
      EXPECT_THAT(figure, Not(HasSubstr("Outliers")));
    }
    EXPECT_THAT(figure, HasSubstr("printed time, this run (" + std::to_string(c.times.size()) + " runs)"));
    EXPECT_THAT(figure, HasSubstr("CPU time (user + system), this run"));
  }
  // Without the kernel's figures there is no CPU row.
  const std::string page = page_of(results_of({program("MOLDRAK", {100, 101, 99}, 1, false)}));
  EXPECT_EQ(count_of(figure_of(page, "MOLDRAK"), "<use href=\"#mark-cpu\""), 0U);
}

// What counts is how many steps fit into the spread of the runs. 110 to 165 ms is one step of 55,
// and 12550 to 12578 ms is about seven steps of 3.9, so the lines are drawn; 810 to 900 ms would
// be 90 steps of 1, too dense to read.
TEST(HtmlPlot, TheClocksStepsAreDrawnWhereTheyShowAtTheChartsScale) {
  const struct {
    std::vector<double> times;
    double step_ms;
    bool drawn;
  } cases[] = {
      {{110, 165, 110, 110}, 55, true},  // a timer tick of ~55 ms
      {{50, 60, 50, 50}, 10, true},      // hundredths of a second
      {{812, 815, 810, 900}, 1, false},  // a millisecond clock under a spread of 90 ms
      {{12550, 12578, 12560}, 1000.0 / 256, true},
  };
  for (const auto& c : cases) {
    // Without CPU times, whose row would widen the axis.
    const std::string page = page_of(results_of({program("loop_dos_clock", c.times, c.step_ms, false)}));
    const std::string figure = figure_of(page, "loop_dos_clock");
    // The lines and the words that explain them must come and go together, so both are held to the
    // same expectation.
    EXPECT_EQ(figure.find("<line class=\"step\"") != std::string::npos, c.drawn) << c.step_ms;
    EXPECT_EQ(figure.find("(dashed lines)") != std::string::npos, c.drawn) << c.step_ms;
  }
}

// The expected labels lie outside the runs on both sides: 609 and 617 around 611 to 615. Equal
// runs have no spread to scale by, so 30 gets an axis of 0.06 to each side. The number of decimals
// follows the scale, from none at 609 to two at 29.94.
TEST(HtmlPlot, TheAxisHasRoundTicksAroundEveryRun) {
  const struct {
    std::vector<double> times;
    const char* first;
    const char* last;
  } cases[] = {
      {{611, 612, 615}, ">609</text>", ">617</text>"},
      {{0.05, 0.06, 0.05}, ">0.00</text>", ">0.12</text>"},  // from 0, never "-0"
      {{30, 30, 30}, ">29.94</text>", ">30.06</text>"},      // equal runs: a narrow axis around them
      {{12550, 12578, 12560}, ">12520</text>", ">12620</text>"},
  };
  for (const auto& c : cases) {
    // A clock step of 0 and no CPU times leave the printed times alone to decide the axis.
    const std::string figure =
        figure_of(page_of(results_of({program("MOLDRAK", c.times, 0, false)})), "MOLDRAK");
    EXPECT_THAT(figure, HasSubstr(c.first));
    EXPECT_THAT(figure, HasSubstr(c.last));
    // A label is the text right after a tag, so ">-" would be a negative tick, including a zero
    // written as "-0.00".
    EXPECT_THAT(figure, Not(HasSubstr(">-")));
  }
}

// The two earlier files differ on purpose: the first has CPU times, the second has none and holds
// a program this run lacks. The numbers in brackets count the baselines from 1 in the order given.
TEST(HtmlPlot, EachEarlierRunsTimesBesideThisRunsOnOneAxis) {
  suite::SuiteResults now = results_of({program("fib_console_print", {611, 612, 615})});
  const suite::SuiteResults first = results_of({program("fib_console_print", {640, 641, 650, 645})});
  const suite::SuiteResults second =
      results_of({program("fib_console_print", {590, 591}, 1, false), program("Tarvik_2", {90, 91})});
  const std::vector<suite::Baseline> baselines{{"first.json", first}, {"second.json", second}};
  suite::compare_results(now, baselines, 2);
  const std::string page = suite::html_page({now, baselines});
  const std::string figure = figure_of(page, "fib_console_print");
  EXPECT_THAT(figure, HasSubstr("[1] printed time, first.json (4 runs)"));
  EXPECT_THAT(figure, HasSubstr("[1] CPU time, first.json"));
  EXPECT_THAT(figure, HasSubstr("[2] printed time, second.json (2 runs)"));
  EXPECT_THAT(figure, Not(HasSubstr("[2] CPU time")));
  // Four printed and four CPU times come from first.json, but only two printed ones from
  // second.json, whose records have no usage. This run's own marks use other symbols and are not
  // counted here.
  EXPECT_EQ(count_of(figure, "<use href=\"#mark-earlier\""), 4U + 4U + 2U);
  // One axis for all of them: its ticks run from below the fastest run of
  // any file to above the slowest.
  EXPECT_THAT(figure, HasSubstr(">580</text>"));
  EXPECT_THAT(figure, HasSubstr(">660</text>"));
  EXPECT_THAT(page, HasSubstr("[2] second.json also holds Tarvik_2, not run this time"));
  EXPECT_THAT(page, HasSubstr("<dt>Compared</dt><dd>[2] second.json: "));
}

// A program's record against a baseline, made by hand.
suite::ComparisonRecord record(std::size_t against, const char* figure, double ratio, double low, double high,
                               double p, double p_adjusted, const char* verdict) {
  suite::ComparisonRecord c;
  // An index into the list of baselines, counted from 0, while the page numbers them from 1: a
  // record with 0 here belongs to the file shown as [1].
  c.against = against;
  c.figure = figure;
  c.ratio = ratio;
  c.ci_low = low;
  c.ci_high = high;
  c.p_value = p;
  c.p_adjusted = p_adjusted;
  c.verdict = verdict;
  return c;
}

// The records are written by hand and compare_results() is never called, so the numbers need not
// fit the times of the programs. This checks only how a verdict is shown: 1.0523 becomes 1.052,
// and a p of 0.0004 becomes "< 0.001" because three decimals would make it zero.
TEST(HtmlVerdicts, EachShowsTheRatioItsIntervalBothPsAndAWordWithASymbol) {
  const struct {
    const char* program;
    suite::ComparisonRecord record;
    const char* baseline;
    const char* ratio;
    const char* interval;
    const char* p;
    const char* p_adjusted;
    const char* shown;
  } cases[] = {
      {"MOLDRAK", record(0, "printed", 1.0523, 1.031, 1.0744, 0.0004, 0.002, "slower"), "old.json",
       "1.052&#215;", "1.031 &#8211; 1.074", "&lt; 0.001", "0.002", "&#9650; slower"},
      {"Tarvik_1", record(1, "cpu", 0.9, 0.85, 0.95, 0.002, 0.01, "faster"), "@12", "0.900&#215;",
       "0.850 &#8211; 0.950", "0.002", "0.010", "&#9660; faster"},
      {"fib_console_print", record(0, "cpu", 1.001, 0.99, 1.012, 0.61, 1, "same"), "old.json", "1.001&#215;",
       "0.990 &#8211; 1.012", "0.610", "1.000", "= same"},
      {"loop_console_plain", record(0, "printed", 1.01, 0.9, 1.15, 0.3, 0.9, "undecided"), "old.json",
       "1.010&#215;", "0.900 &#8211; 1.150", "0.300", "0.900", "~ undecided"},
      {"loop_dos_clock", record(1, "printed", 1.2, 0.5, 2.5, 0.5, 1, "too few runs"), "@12", "1.200&#215;",
       "0.500 &#8211; 2.500", "0.500", "1.000", "? too few runs"},
  };
  suite::SuiteResults results;
  for (const auto& c : cases) {
    results.programs.push_back(program(c.program, {100, 101, 99}));
    results.programs.back().compare.push_back(c.record);
    // The interval's rule: one for every program against @12, two against old.json.
    results.programs.back().compare.back().interval_rule =
        c.record.against == 1 || std::string(c.program) == "loop_console_plain" ? "widened by 4 sessions"
                                                                                : "beyond margin";
  }
  const std::vector<suite::Baseline> baselines{{"old.json", {}}, {"@12", {}}};
  const std::string section = suite::verdicts_html({results, baselines});
  EXPECT_EQ(count_of(section, "<tr class=\"verdict\""), std::size(cases));
  for (const auto& c : cases) {
    const std::size_t row = section.find("<th scope=\"row\">" + std::string(c.program) + "</th>");
    ASSERT_NE(row, std::string::npos) << c.program;
    // Relies on each row of the table being written on one line: the piece ends at the next line
    // break, so a value from another program's row cannot satisfy the checks.
    const std::string line = section.substr(row, section.find('\n', row) - row);
    EXPECT_THAT(line, HasSubstr(std::string("<td data-label=\"against\">") + c.baseline + "</td>"));
    EXPECT_THAT(line, HasSubstr(c.record.figure == "cpu" ? "<td data-label=\"figure\">CPU time</td>"
                                                         : "<td data-label=\"figure\">printed time</td>"));
    EXPECT_THAT(line, HasSubstr(std::string("<td class=\"num\" data-label=\"ratio\">") + c.ratio + "</td>"));
    EXPECT_THAT(line, HasSubstr(std::string("<td class=\"num\" data-label=\"95% interval\">") + c.interval +
                                "</td>"));
    // Both cells are matched as one text, which also fixes that the adjusted p directly follows
    // the plain one.
    EXPECT_THAT(line, HasSubstr(std::string("<td class=\"num\" data-label=\"p\">") + c.p +
                                "</td><td class=\"num\" data-label=\"p (Holm)\">" + c.p_adjusted + "</td>"));
    EXPECT_THAT(line, HasSubstr(c.shown));
  }
  // Each baseline's verdicts counted above the table.
  EXPECT_THAT(section, HasSubstr("<li>against old.json: 0 faster, 1 slower, 1 same within ±2%, 1 undecided, "
                                 "family-wise 5%, 2 beyond margin, 1 widened by 4 sessions</li>"));
  // Where the comparisons share one rule it stands without a number, unlike the split counts
  // above. Faster, slower and same are given even at 0, while "undecided" and "too few runs"
  // appear only when there are some.
  EXPECT_THAT(section,
              HasSubstr("<li>against @12: 1 faster, 0 slower, 0 same within ±2%, 1 too few runs, family-wise "
                        "5%, widened by 4 sessions</li>"));
  // The page shows them when it has them.
  EXPECT_THAT(suite::html_page({results, baselines}), HasSubstr(section));
  // With no comparison the section is an empty string rather than an empty table, and so the page
  // has no element with its id.
  const suite::SuiteResults alone = results_of({program("MOLDRAK", {100, 101, 99})});
  EXPECT_EQ(suite::verdicts_html({alone, {}}), "");
  EXPECT_THAT(suite::html_page({alone, {}}), Not(HasSubstr("id=\"verdicts\"")));
}

// A run whose figure is 0 ms (a coarse clock that printed "0 ms") leaves
// the comparison the ratio of the medians but no interval: the verdicts say
// "-" for it, as the table does, and the page never shows "nan".
TEST(HtmlVerdicts, AComparisonWithoutAnIntervalShowsADash) {
  // Both medians are 55 ms, so the ratio exists; the single run of 0 is what takes the interval
  // away.
  suite::SuiteResults now = results_of({program("loop_dos_clock", {0, 55, 55, 55, 110, 55}, 55, false)});
  const suite::SuiteResults then =
      results_of({program("loop_dos_clock", {55, 55, 110, 55, 55, 55}, 55, false)});
  const std::vector<suite::Baseline> baselines{{"old.json", then}};
  suite::compare_results(now, baselines, 2);
  ASSERT_EQ(now.programs[0].compare.size(), 1U);
  // Checks the premise: with a finite interval the page would have no dash to show, and the test
  // would no longer cover its case.
  ASSERT_FALSE(std::isfinite(now.programs[0].compare[0].ci_low));
  const std::string page = suite::html_page({now, baselines});
  EXPECT_THAT(page, HasSubstr("<td class=\"num\" data-label=\"95% interval\">-</td>"));
  // The word boundaries keep longer words that merely contain these letters from matching.
  EXPECT_FALSE(std::regex_search(page, std::regex("\\bnan\\b")));
}

// The x of the first mark `mark` in `text`, in percent, or -1.
double mark_place(const std::string& text, const std::string& mark) {
  std::smatch found;
  // The part before x cannot cross a ">", so the x is taken from the same tag as the mark, and the
  // space before it keeps out attributes whose names only end in x. The pattern accepts no sign,
  // so -1 cannot be mistaken for a place read from the page.
  if (!std::regex_search(text, found, std::regex("<use href=\"#" + mark + "\"[^>]* x=\"([0-9.]+)%\"")))
    return -1;
  return std::stod(found[1]);
}

TEST(HtmlAnswer, ThePageOpensWithEachBaselinesCountAndForestPlotThenTheShortTable) {
  const struct {
    const char* program;
    // In the order of the baselines, so the first record is the one shown in the first plot. Only
    // MOLDRAK has a second record, which gives @12 its single "slower".
    std::vector<suite::ComparisonRecord> records;
    const char* shown_first;  // in the first forest plot: the figures and the verdict
  } cases[] = {
      {"MOLDRAK",
       {record(0, "printed", 1.0523, 1.031, 1.0744, 0.0004, 0.002, "slower"),
        record(1, "printed", 1.2, 1.1, 1.3, 0.001, 0.002, "slower")},
       "1.052&#215; (1.031&#8211;1.074)</span><span class=\"forest-word\"><span "
       "class=\"verdict-slower\">&#9650; slower</span>"},
      {"Tarvik_1",
       {record(0, "cpu", 0.9, 0.85, 0.95, 0.002, 0.01, "faster")},
       "0.900&#215; <span class=\"muted\">CPU</span> (0.850&#8211;0.950)</span><span "
       "class=\"forest-word\"><span class=\"verdict-faster\">&#9660; faster</span>"},
      {"fib_console_print",
       {record(0, "printed", 1.2, std::numeric_limits<double>::quiet_NaN(),
               std::numeric_limits<double>::quiet_NaN(), 1, 1, "too few runs")},
       "1.200&#215;</span><span class=\"forest-word\">? too few runs"},
      {"loop_dos_clock", {}, "-</span><span class=\"forest-word\"><span class=\"muted\">not compared"},
  };
  suite::SuiteResults results;
  for (const auto& c : cases) {
    results.programs.push_back(program(c.program, {100, 101, 99}));
    results.programs.back().compare = c.records;
  }
  // Set by hand because these results are not built by results_of(); it matches the three runs of
  // each program.
  results.repeat = 3;
  const std::vector<suite::Baseline> baselines{{"/data/old.json", {}}, {"@12", {}}};
  const std::string page = suite::html_page({results, baselines});

  const std::size_t answer = page.find("<section id=\"answer\">");
  const std::size_t table = page.find("<section id=\"results\">");
  ASSERT_NE(answer, std::string::npos);
  // The order on the page is checked by comparing positions. A text that is not found has the
  // largest position, so a missing left side fails the comparison.
  EXPECT_LT(page.find("<h1>"), answer);
  EXPECT_LT(answer, table);
  EXPECT_LT(table, page.find("<section id=\"runs\">"));
  EXPECT_LT(
      page.find("<li>[1] against /data/old.json: 1 faster, 1 slower, 0 same within ±2%, 1 too few runs"),
      page.find("<figure class=\"forest\" id=\"forest-1\">"));
  EXPECT_LT(page.find("<li>[2] against @12: 0 faster, 1 slower, 0 same"), page.find("id=\"forest-1\""));
  EXPECT_EQ(count_of(page, "<figure class=\"forest\""), 2U);

  const std::size_t second = page.find("id=\"forest-2\"");
  const std::string first_plot =
      page.substr(page.find("id=\"forest-1\""), second - page.find("id=\"forest-1\""));
  // The place of the ratio 1, in percent, read from the page itself, so the test does not depend
  // on how the axis is scaled.
  const double one = [&] {
    std::smatch found;
    std::regex_search(first_plot, found, std::regex("<line class=\"one\" x1=\"([0-9.]+)%\""));
    return std::stod(found[1]);
  }();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const std::size_t row =
        first_plot.find("<div class=\"forest-row\" data-program=\"" + std::string(c.program) + "\">");
    ASSERT_NE(row, std::string::npos);
    const std::string line = first_plot.substr(row, first_plot.find('\n', row) - row);
    EXPECT_THAT(line, HasSubstr(c.shown_first));
    // Three states are told apart: no record draws nothing, a record without a finite interval
    // draws the mark alone, and a full record draws both.
    const bool drawn = !c.records.empty();
    const bool interval = drawn && std::isfinite(c.records[0].ci_low);
    EXPECT_EQ(count_of(line, "<line class=\"interval\""), interval ? 1U : 0U);
    EXPECT_EQ(count_of(line, "<use href=\"#mark-ratio\""), drawn ? 1U : 0U);
    // Leaves out the record without an interval. Comparing with 1.2 is exact here because the same
    // literal was stored in it. That leaves 1.0523, which must lie to the right, and 0.9, to the
    // left.
    if (drawn && c.records[0].ratio != 1.2) {
      // Slower lies right of the line at 1, faster left of it.
      const double x = mark_place(line, "mark-ratio");
      EXPECT_EQ(x > one, c.records[0].ratio > 1) << x << " against " << one;
    }
  }

  // The first table: the reader's columns and each baseline's ratio and
  // verdict; the rest only behind <details>.
  const std::string short_table = page.substr(table, page.find("<details", table) - table);
  for (const std::string heading : {"program", "printed", "median ms", "CPU ms", "[1] ratio", "[1] verdict",
                                    "[2] ratio", "[2] verdict"}) {
    EXPECT_THAT(short_table, HasSubstr(">" + heading + "</th>")) << heading;
  }
  // These columns must be missing from the short table and yet be found further down, so a column
  // that was lost altogether fails too.
  for (const std::string heading : {"workload", "min ms", "MAD ms", "ns/unit", "clock step"}) {
    EXPECT_THAT(short_table, Not(HasSubstr(">" + heading + "</th>"))) << heading;
    EXPECT_THAT(page.substr(page.find("<details", table)), HasSubstr(">" + heading + "</th>")) << heading;
  }
  EXPECT_THAT(short_table, HasSubstr("<td data-label=\"[2] verdict\"><span class=\"verdict-slower\">&#9650; "
                                     "slower</span></td>"));
  EXPECT_THAT(short_table, Not(HasSubstr("<wbr>")));

  // Without a baseline the page opens with the table.
  EXPECT_THAT(page_of(results), Not(HasSubstr("id=\"answer\"")));
}

TEST(RatioAxis, EqualFactorsLieEquallyFarFromOneAndTheTicksAreRound) {
  const suite::RatioAxis axis = suite::ratio_axis_over({1 / 1.8, 1.8}, 2);
  EXPECT_NEAR(axis.place(1.8) - axis.place(1), axis.place(1) - axis.place(1 / 1.8), 1e-9);
  // Compared exactly, so a tick must be the rounded number itself: 0.67, not 1 / 1.5.
  EXPECT_EQ(axis.ticks(), (std::vector<double>{0.67, 0.8, 1, 1.25, 1.5}));
  const struct {
    std::vector<double> ratios;
    double low, high;  // at most and at least
    std::vector<double> ticks;
  } cases[] = {
      {{}, 0.98, 1.02, {0.98, 1, 1.02}},  // the band of the margin alone
      {{1.001, 1.03}, 0.98, 1.03, {0.98, 1, 1.02}},
      {{0.0001, 1e9}, 1.0 / 20, 20, {0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20}},  // no wider than that
      {{std::numeric_limits<double>::infinity(), -1, 0, std::numeric_limits<double>::quiet_NaN()},
       0.98,
       1.02,
       {0.98, 1, 1.02}},
  };
  // The second argument is the margin in percent: 2 keeps 0.98 to 1.02 on the axis even without a
  // ratio. Infinite, negative, zero and NaN ratios have no place on such an axis and leave it as
  // if none were given.
  for (const auto& c : cases) {
    const suite::RatioAxis a = suite::ratio_axis_over(c.ratios, 2);
    EXPECT_LE(a.low, c.low);
    EXPECT_GE(a.high, c.high);
    // The axis stops at a factor of 20 to either side, however extreme the ratios; the small
    // tolerance allows for rounding in the calculation.
    EXPECT_GE(a.low, 1.0 / 20 - 1e-12);
    EXPECT_LE(a.high, 20 + 1e-12);
    EXPECT_EQ(a.ticks(), c.ticks);
    EXPECT_EQ(a.place(0), a.from);  // what cannot be drawn lies at an end
    EXPECT_EQ(a.place(1e12), a.to);
  }
}

}  // namespace
