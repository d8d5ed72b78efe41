// The suite's HTML page as a browser shows it: the suite runs the fixture
// programs, compares them with two earlier runs and writes the page, and
// headless Chromium opens it. The DOM holds every program's row and plot and
// the context; at a desktop's and a phone's width, light and dark, nothing
// passes the right edge, every program's time and verdicts lie inside the
// window, and the screenshots (kept in the test's folder) are not blank; the
// console shows no error; and a results file with markup for a program's name
// gives escaped text and runs no script. Without a browser that runs, the
// tests are skipped.
//
// Chromium's window is never narrower than 500 pixels, so every width is
// shown in a frame of exactly that width inside a page of its own; a copy of
// the page with a small script added measures it and reports to that page,
// which the DOM dump then shows.
#include <gtest/gtest.h>
#include <png.h>     // reading the screenshots
#include <unistd.h>  // geteuid for --no-sandbox, mkdtemp

#include <cstdlib>     // std::getenv for the browser's path
#include <filesystem>  // the test's folder
#include <fstream>     // pages and results files
#include <functional>  // std::hash for the measuring pages' names
#include <optional>    // a browser that may be missing
#include <regex>       // the reported widths
#include <sstream>     // reading files
#include <string>      // pages
#include <vector>      // arguments, pixels

#include "process/find_program.h"  // the browser on PATH
#include "stored_results.h"        // the results files of the stored history
#include "suite/output/json.h"     // the results files of the stored history
#include "suite_fixtures.h"
#include "tests/support/files.h"
#include "tests/support/process.h"  // running the browser

namespace {

using test_support::read_file;
using test_support::write_file;

namespace fs = std::filesystem;

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

// The browser: BENCH_CHROMIUM when set, else chromium on PATH.
std::optional<std::string> browser_path() {
  if (const char* set = std::getenv("BENCH_CHROMIUM"); set != nullptr && *set != '\0')
    return std::string(set);
  for (const char* name : {"chromium", "chromium-browser"}) {
    if (auto found = process::find_program(name)) return found;
  }
  return std::nullopt;
}

// A folder of the test's own, removed at the end.
struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "suite-page-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

struct BrowserRun {
  std::string out, err;
  bool ok = false;
};

// Headless Chromium on a page with its own empty profile, and no
// network use of its own.
BrowserRun run_browser(const std::string& browser, const std::vector<std::string>& extra,
                       const fs::path& page) {
  TempFolder profile;
  std::vector<std::string> args{"--headless",
                                "--disable-gpu",
                                "--no-first-run",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-sync",
                                "--user-data-dir=" + profile.path.string()};
  if (geteuid() == 0) args.emplace_back("--no-sandbox");  // its sandbox refuses to run as root
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("file://" + page.string());
  test_support::RunOptions options;
  options.timeout = std::chrono::seconds{120};
  const test_support::RunResult run = test_support::run_program(browser, args, std::nullopt, options);
  return {run.out, run.err, !run.timed_out && run.exit.exited_with(0)};
}

// A page that shows `inner` in a frame `width` pixels wide and as tall as
// any page here, and takes the frame's message as its title; it has no
// scroll bar of its own, which would hide the frame's right edge.
void write_frame_page(const fs::path& path, const std::string& inner, int width) {
  write_file(path,
             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>no report</title><script>"
             "addEventListener('message', e => { document.title = String(e.data); });</script></head>"
             "<body style=\"margin:0;overflow:hidden\"><iframe src=\"" +
                 inner + "\" style=\"display:block;border:0;width:" + std::to_string(width) +
                 "px;height:20000px\"></iframe></body></html>\n");
}

// The page with a script at its end that reports to the frame's page its
// widths, how many programs' rows it has and how many of their time and
// verdict cells, how many of those cells and of the forest plots' figures
// and verdicts lie outside the window, and how many elements reach past its
// right edge, with the first few of each.
std::string with_reading_report(const std::string& page) {
  const std::string report = R"js(<script>
const width = document.documentElement.clientWidth;
const inside = e => {
  const r = e.getBoundingClientRect();
  return r.width > 0 && r.height > 0 && r.left >= -0.5 && r.right <= width + 0.5;
};
const rows = [...document.querySelectorAll('tr.program')];
const cells = rows.flatMap(row => [...row.querySelectorAll('td[data-label="printed"], td[data-label$=" verdict"]')]
                                      .map(cell => [row.dataset.program + ' ' + cell.dataset.label, cell]));
const forest = [...document.querySelectorAll('.forest-row[data-program]')].flatMap(
    row => [...row.querySelectorAll('.forest-ratio, .forest-word')].map(part => [row.dataset.program, part]));
const outside = [...cells, ...forest].filter(([, e]) => !inside(e)).map(([what]) => what);
const past = [...document.querySelectorAll('body *')].filter(e => {
  const r = e.getBoundingClientRect();
  return e.checkVisibility() && r.width > 0 && r.right > width + 0.5;
}).map(e => e.tagName + ':' + e.textContent.replace(/\s+/g, ' ').slice(0, 30));
parent.postMessage('reading ' + document.documentElement.scrollWidth + ' ' + width + ' ' + rows.length + ' ' +
                   cells.length + ' ' + forest.length + ' ' + outside.length + ' ' + past.length + ' [' +
                   outside.slice(0, 5).join(', ') + '] [' + past.slice(0, 5).join(', ') + ']', '*');
</script>
)js";
  std::string copy = page;
  copy.insert(copy.rfind("</body>"), report);
  return copy;
}

// What the reading report of a page said.
struct Reading {
  int scroll_width = 0, client_width = 0, rows = 0, cells = 0, forest_parts = 0, outside = 0,
      past_the_edge = 0;
  std::string which;  // the first few outside and past the edge
};

std::optional<Reading> reading_of(const std::string& dom) {
  std::smatch report;
  if (!std::regex_search(dom, report,
                         std::regex("<title>reading ([0-9]+) ([0-9]+) ([0-9]+) ([0-9]+) ([0-9]+) ([0-9]+) "
                                    "([0-9]+) (.*)</title>"))) {
    return std::nullopt;
  }
  return Reading{std::stoi(report[1]), std::stoi(report[2]), std::stoi(report[3]), std::stoi(report[4]),
                 std::stoi(report[5]), std::stoi(report[6]), std::stoi(report[7]), report[8]};
}

struct Picture {
  unsigned width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* at(unsigned x, unsigned y) const {
    return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  }
};

std::optional<Picture> read_png(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  Picture picture{image.width, image.height, std::vector<unsigned char>(PNG_IMAGE_SIZE(image))};
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) return std::nullopt;
  return picture;
}

int brightness(const unsigned char* pixel) { return (pixel[0] * 3 + pixel[1] * 6 + pixel[2]) / 10; }

// The share of pixels that differ clearly from the background (the corner's).
double share_drawn(const Picture& picture) {
  const unsigned char* background = picture.at(0, 0);
  std::size_t drawn = 0;
  for (unsigned y = 0; y < picture.height; ++y) {
    for (unsigned x = 0; x < picture.width; ++x) {
      const unsigned char* p = picture.at(x, y);
      if (std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) + std::abs(p[2] - background[2]) >
          90) {
        ++drawn;
      }
    }
  }
  return static_cast<double>(drawn) / (static_cast<double>(picture.width) * picture.height);
}

// The programs of the fixture folder: the console and text-screen ones (the
// windowed ones are skipped without a display).
const std::vector<std::string> fixture_programs{"loop_console_plain",      "loop_console_counted",
                                                "loop_console_whole_pass", "fib_console_stream",
                                                "fib_console_print",       "MOLDRAK",
                                                "loop_dos_single",         "loop_dos_clock"};

class ReportPage : public testing::Test {
 protected:
  // One suite run for every test: two earlier runs to compare with, the
  // second with a faster fib_console_stream, then the page of a run with an
  // outlier compared with both.
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    const suite_test::FixtureFolder programs;
    const std::string json = (folder_->path / "earlier.json").string();
    const auto earlier = suite_test::run_suite(
        {"--programs", programs.path(), "--repeat", "5", "--json", json}, suite_test::Display::none);
    const std::string faster_json = (folder_->path / "faster.json").string();
    programs.replace("fib_console_stream", suite_test::fib_stream_printing({400, 402, 401, 399, 403}));
    const auto faster = suite_test::run_suite(
        {"--programs", programs.path(), "--repeat", "5", "--json", faster_json}, suite_test::Display::none);
    fs::remove(fs::path(programs.path()) / "fib_console_stream.runs");  // its count of runs starts again
    programs.replace("fib_console_stream", suite_test::fib_stream_printing({523, 530, 525, 527, 900}));
    const auto now = suite_test::run_suite({"--programs", programs.path(), "--repeat", "5", "--compare", json,
                                            faster_json, "--html", page_path().string()},
                                           suite_test::Display::none);
    setup_failure_ = new std::string;
    if (earlier.status > 1 || faster.status > 1 || now.status > 1 || !fs::exists(page_path())) {
      *setup_failure_ = "the suite wrote no page: " + earlier.err + faster.err + now.err;
    }
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete setup_failure_;
  }

  void SetUp() override {
    ASSERT_TRUE(setup_failure_->empty()) << *setup_failure_;
    const std::optional<std::string> found = browser_path();
    if (!found) {
      GTEST_SKIP()
          << "no browser to test the page in: install Chromium (scripts/setup.sh installs the Debian "
             "package chromium) or name one in BENCH_CHROMIUM";
    }
    browser_ = *found;
    // A browser that is there but cannot run (no sandbox allowed, a broken
    // install) skips the tests too, saying why.
    write_file(folder_->path / "empty.html", "<!DOCTYPE html><title>ready</title>\n");
    const BrowserRun check = run_browser(browser_, {"--dump-dom"}, folder_->path / "empty.html");
    if (!check.ok || check.out.find("<title>ready</title>") == std::string::npos) {
      GTEST_SKIP() << browser_
                   << " does not run here, so the page is not tested in it: " << check.err.substr(0, 2000);
    }
  }

  static fs::path page_path() { return folder_->path / "page.html"; }

  std::string browser_;
  static TempFolder* folder_;
  static std::string* setup_failure_;
};

TempFolder* ReportPage::folder_ = nullptr;
std::string* ReportPage::setup_failure_ = nullptr;

TEST_F(ReportPage, TheDomHoldsTheContextAndEveryProgramsRowAndPlot) {
  const BrowserRun run = run_browser(browser_, {"--dump-dom"}, page_path());
  ASSERT_TRUE(run.ok) << run.err;
  const std::string& dom = run.out;
  for (const std::string label :
       {"CPU", "Caches", "Kernel", "Compiler", "Commit", "Date", "Load", "Runs", "Compared"}) {
    EXPECT_NE(dom.find("<dt>" + label + "</dt>"), std::string::npos) << label;
  }
  for (const std::string& name : fixture_programs) {
    const bool failed =
        dom.find("<tr class=\"program failed\" data-program=\"" + name + "\">") != std::string::npos;
    const bool passed = dom.find("<tr class=\"program\" data-program=\"" + name + "\">") != std::string::npos;
    EXPECT_TRUE(failed || passed) << "no row for " << name;
    const std::regex plot("<figure class=\"plot\" id=\"plot-[0-9]+\" data-program=\"" + name + "\">");
    EXPECT_EQ(std::regex_search(dom, plot), passed) << "the plot of " << name;
  }
  EXPECT_EQ(count_of(dom, "<tr class=\"program"), fixture_programs.size());
  EXPECT_NE(dom.find("[1] printed time, "), std::string::npos);
  EXPECT_NE(dom.find("Outliers: run 5 (900.0 ms)"), std::string::npos);
  EXPECT_NE(dom.find("Tarvik_1: "), std::string::npos) << "the skipped windowed programs are named";
  EXPECT_EQ(dom.find("<script"), std::string::npos);
}

// Where the screenshots are kept: BENCH_KEEP_SCREENSHOTS when set, else the
// test's own folder of the build; `fallback` when that cannot be made.
fs::path screenshot_folder(const fs::path& fallback) {
  const char* keep = std::getenv("BENCH_KEEP_SCREENSHOTS");
  const fs::path folder =
      keep != nullptr && *keep != '\0' ? fs::path(keep) : fs::current_path() / "page-screenshots";
  std::error_code failed;
  fs::create_directories(folder, failed);
  return failed ? fallback : folder;
}

TEST_F(ReportPage, AtEachWidthAndSchemeEveryTimeAndVerdictIsInViewAndNothingPassesTheEdge) {
  // The same look sees a time cell and a verdict out of view, and a box too wide.
  write_file(
      folder_->path / "faulty.html",
      with_reading_report(
          "<!DOCTYPE html><body><table><tr class=\"program\" data-program=\"p\"><td "
          "data-label=\"printed\">1 ms</td><td data-label=\"[1] verdict\" style=\"padding-left:2000px\">"
          "same</td></tr></table></body>"));
  write_frame_page(folder_->path / "measure-faulty.html", "faulty.html", 390);
  const BrowserRun faulty =
      run_browser(browser_, {"--window-size=390,2000", "--virtual-time-budget=10000", "--dump-dom"},
                  folder_->path / "measure-faulty.html");
  ASSERT_TRUE(faulty.ok) << faulty.err;
  const std::optional<Reading> seen = reading_of(faulty.out);
  ASSERT_TRUE(seen.has_value()) << "the faulty page did not report";
  EXPECT_EQ(seen->cells, 2);
  EXPECT_EQ(seen->outside, 1) << seen->which;
  EXPECT_GE(seen->past_the_edge, 1) << seen->which;

  const struct {
    int width;
    bool dark;
  } cases[] = {{1280, false}, {390, false}, {1280, true}, {390, true}};
  write_file(folder_->path / "reporting.html", with_reading_report(read_file(page_path())));
  const fs::path shots = screenshot_folder(folder_->path);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.dark ? " px, dark" : " px, light"));
    const std::string name = std::to_string(c.width) + (c.dark ? "-dark" : "-light");
    const std::vector<std::string> scheme =
        c.dark ? std::vector<std::string>{"--force-dark-mode"} : std::vector<std::string>{};
    const std::string size = "--window-size=" + std::to_string(c.width) + ",2000";

    const fs::path measure = folder_->path / ("measure-" + name + ".html");
    write_frame_page(measure, "reporting.html", c.width);
    std::vector<std::string> args = scheme;
    args.insert(args.end(), {size, "--virtual-time-budget=10000", "--dump-dom"});
    const BrowserRun measured = run_browser(browser_, args, measure);
    ASSERT_TRUE(measured.ok) << measured.err;
    const std::optional<Reading> reading = reading_of(measured.out);
    ASSERT_TRUE(reading.has_value()) << "the page did not report what it shows";
    EXPECT_EQ(reading->client_width, c.width);
    EXPECT_LE(reading->scroll_width, reading->client_width) << "the page scrolls sideways";
    EXPECT_EQ(reading->rows, static_cast<int>(fixture_programs.size()));
    EXPECT_EQ(reading->cells, 3 * reading->rows)
        << "each row's printed time and its verdict against each of two";
    EXPECT_EQ(reading->forest_parts, 2 * 2 * reading->rows) << "each forest plot's figures and verdict";
    EXPECT_EQ(reading->outside, 0) << "times or verdicts out of view: " << reading->which;
    EXPECT_EQ(reading->past_the_edge, 0) << "elements past the right edge: " << reading->which;

    const fs::path frame = folder_->path / ("frame-" + name + ".html");
    write_frame_page(frame, "page.html", c.width);
    const fs::path shot = shots / ("report-" + name + ".png");
    args = scheme;
    args.insert(args.end(), {size, "--screenshot=" + shot.string()});
    const BrowserRun shown = run_browser(browser_, args, frame);
    ASSERT_TRUE(shown.ok) << shown.err;
    const std::optional<Picture> picture = read_png(shot);
    ASSERT_TRUE(picture.has_value()) << "no screenshot in " << shot;
    EXPECT_EQ(picture->width, static_cast<unsigned>(c.width));
    EXPECT_GT(share_drawn(*picture), 0.02) << "the screenshot is blank";
    const int background = brightness(picture->at(2, 2));
    if (c.dark) {
      EXPECT_LT(background, 60);
    } else {
      EXPECT_GT(background, 200);
    }
  }
}

TEST_F(ReportPage, TheConsoleShowsNoError) {
  // The same look at the console sees an error where there is one.
  write_file(folder_->path / "faulty.html",
             "<!DOCTYPE html><title>faulty</title><p>text</p><script>no_such_function();</script>\n");
  const struct {
    fs::path page;
    bool error;
  } cases[] = {{page_path(), false}, {folder_->path / "faulty.html", true}};
  for (const auto& c : cases) {
    const BrowserRun run = run_browser(browser_, {"--enable-logging=stderr", "--v=0", "--dump-dom"}, c.page);
    ASSERT_TRUE(run.ok) << run.err;
    std::string console;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
      if (line.find(":CONSOLE") != std::string::npos) console += line + "\n";
    }
    EXPECT_EQ(!console.empty(), c.error) << c.page << ":\n" << console;
  }
}

TEST_F(ReportPage, MarkupInAResultsFileIsShownAsTextAndRunsNothing) {
  const struct {
    std::string name;
    std::string shown;  // as the DOM dump writes the text
  } cases[] = {
      {"<script>document.title='ran'</script>", "&lt;script&gt;document.title='ran'&lt;/script&gt;"},
      {"<img src=x onerror=\"document.title='ran'\">", "&lt;img src=x onerror=\"document.title='ran'\"&gt;"},
      {"</title><script>document.title='ran'</script>",
       "&lt;/title&gt;&lt;script&gt;document.title='ran'&lt;/script&gt;"},
  };
  const std::string earlier = read_file(folder_->path / "earlier.json");
  const suite_test::FixtureFolder programs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The name in JSON: its quotes escaped.
    std::string quoted;
    for (const char ch : c.name) quoted += ch == '"' ? std::string("\\\"") : std::string(1, ch);
    std::string hostile = earlier;
    const std::string program = "\"program\": \"loop_console_plain\"";
    ASSERT_NE(hostile.find(program), std::string::npos);
    hostile.replace(hostile.find(program), program.size(), "\"program\": \"" + quoted + "\"");
    const std::string machine = "\"cpu\": \"";
    ASSERT_NE(hostile.find(machine), std::string::npos);
    hostile.insert(hostile.find(machine) + machine.size(), quoted);
    const fs::path file = folder_->path / "hostile.json";
    write_file(file, hostile);
    const fs::path page = folder_->path / "hostile.html";
    const auto run = suite_test::run_suite({"--programs", programs.path(), "--only", "fib_console_print",
                                            "--compare", file.string(), "--html", page.string()},
                                           suite_test::Display::none);
    ASSERT_LE(run.status, 1) << run.err;

    const BrowserRun shown = run_browser(
        browser_, {"--enable-logging=stderr", "--v=0", "--virtual-time-budget=5000", "--dump-dom"}, page);
    ASSERT_TRUE(shown.ok) << shown.err;
    EXPECT_GE(count_of(shown.out, c.shown), 2U) << "the program's name and the machine, as text";
    EXPECT_EQ(shown.out.find("<script"), std::string::npos);
    EXPECT_EQ(shown.out.find("<img"), std::string::npos);
    EXPECT_EQ(shown.out.find("<title>ran</title>"), std::string::npos);
    EXPECT_NE(shown.out.find("<title>Benchmark results, "), std::string::npos);
  }
}

// A store of the test's own: results files of two machines, with a new
// build on one that made a program slower, imported into it.
std::string history_file(const std::string& host, const std::string& flags, const std::string& commit,
                         const std::string& date, const std::vector<double>& stream, double print_ms) {
  const std::string cpu =
      host == "lab1" ? "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz" : "AMD Ryzen 7 5800X 8-Core";
  return suite_test::results_file({host, cpu, 8, flags, commit, date},
                                  {{"fib_console_stream", stream}, {"fib_console_print", {print_ms}}});
}

// The page with a script at its end that reports to the frame's page how
// many texts its charts hold, how many of them overlap another, and how many
// elements reach past its right edge, with the first few of each.
std::string with_layout_report(const std::string& page) {
  const std::string report = R"js(<script>
const width = document.documentElement.clientWidth;
const texts = [...document.querySelectorAll('svg text')].map(t => [t, t.getBoundingClientRect()]);
const overlaps = [];
for (let i = 0; i < texts.length; ++i) for (let j = i + 1; j < texts.length; ++j) {
  const a = texts[i][1], b = texts[j][1];
  if (a.right > b.left + 0.5 && b.right > a.left + 0.5 && a.bottom > b.top + 0.5 && b.bottom > a.top + 0.5)
    overlaps.push(texts[i][0].textContent + '/' + texts[j][0].textContent);
}
const past = [...document.querySelectorAll('body *')].filter(e => {
  const r = e.getBoundingClientRect();
  return r.width > 0 && r.right > width + 0.5;
}).map(e => e.tagName + ':' + e.textContent.replace(/\s+/g, ' ').slice(0, 30));
parent.postMessage('layout ' + texts.length + ' ' + overlaps.length + ' ' + past.length + ' ' +
                   document.documentElement.scrollWidth + ' ' + width + ' [' + overlaps.slice(0, 5).join(', ') +
                   '] [' + past.slice(0, 5).join(', ') + ']', '*');
</script>
)js";
  std::string copy = page;
  copy.insert(copy.rfind("</body>"), report);
  return copy;
}

// What the layout report of a page said, shown in a frame as wide as the
// window that `args` ask for.
struct Layout {
  int texts = 0, overlapping = 0, past_the_edge = 0, scroll_width = 0, client_width = 0;
  std::string which;  // the first few of each
};

std::optional<Layout> layout_of(const std::string& browser, const fs::path& folder, const std::string& page,
                                const std::vector<std::string>& args) {
  const std::string size = args.back().substr(args.back().find('=') + 1);
  const fs::path measure =
      folder / ("measure-" + std::to_string(std::hash<std::string>{}(page + size)) + ".html");
  write_frame_page(measure, page, std::stoi(size));
  std::vector<std::string> measuring = args;
  measuring.insert(measuring.end(), {"--virtual-time-budget=10000", "--dump-dom"});
  const BrowserRun measured = run_browser(browser, measuring, measure);
  std::smatch report;
  if (!measured.ok || !std::regex_search(measured.out, report,
                                         std::regex("<title>layout ([0-9]+) ([0-9]+) ([0-9]+) ([0-9]+) "
                                                    "([0-9]+) (.*)</title>"))) {
    return std::nullopt;
  }
  return Layout{std::stoi(report[1]), std::stoi(report[2]), std::stoi(report[3]),
                std::stoi(report[4]), std::stoi(report[5]), report[6]};
}

TEST(HistoryPageInABrowser, NoLabelOverlapsAnotherAndNothingPassesTheRightEdge) {
  const std::optional<std::string> browser = browser_path();
  if (!browser)
    GTEST_SKIP() << "no browser to test the page in: install Chromium (scripts/setup.sh installs it)";
  const TempFolder folder;
  write_file(folder.path / "empty.html", "<!DOCTYPE html><title>ready</title>\n");
  const BrowserRun check = run_browser(*browser, {"--dump-dom"}, folder.path / "empty.html");
  if (!check.ok || check.out.find("<title>ready</title>") == std::string::npos)
    GTEST_SKIP() << *browser << " does not run here: " << check.err.substr(0, 2000);

  const std::string flags = "-O2 -g -DNDEBUG -fno-math-errno -fno-omit-frame-pointer";
  const std::vector<double> ten{500, 502, 498, 505, 501, 499, 503, 497, 504, 500};
  const std::vector<double> ten_slower{600, 602, 598, 605, 601, 599, 603, 597, 604, 600};
  const struct {
    std::string host, flags, commit, date;
    std::vector<double> stream;
    double print_ms;
  } files[] = {
      {"lab1", flags, "59022e54ca70", "2024-05-01 10:15:42 +0200", ten, 63},
      {"lab1", flags, "59022e54ca70", "2024-05-03 09:00:00 +0200", {505, 503, 507}, 64},
      {"lab1", flags, "7b5ec15d0e11", "2024-05-08 18:30:00 +0200", ten_slower, 62},
      {"lab2", flags + " -march=native", "59022e54ca70", "2024-05-02 12:00:00 +0200", {800, 810, 790}, 90},
      {"lab2", flags + " -march=native", "59022e54ca70", "2024-05-09 08:00:00 +0200", {795, 805, 790}, 91},
  };
  const std::string store = (folder.path / "results.sqlite").string();
  std::vector<std::string> import{"import", "--store", store};
  for (std::size_t i = 0; i < std::size(files); ++i) {
    const auto& f = files[i];
    const fs::path file = folder.path / ("run" + std::to_string(i) + ".json");
    write_file(file, history_file(f.host, f.flags, f.commit, f.date, f.stream, f.print_ms));
    import.push_back(file.string());
  }
  const auto imported = suite_test::run_suite(import, suite_test::Display::none);
  ASSERT_EQ(imported.status, 0) << imported.err;
  const fs::path page = folder.path / "history.html";
  const auto written = suite_test::run_suite({"history", "--store", store, "--html", page.string()},
                                             suite_test::Display::none);
  ASSERT_EQ(written.status, 0) << written.err;
  const std::string html = read_file(page);
  ASSERT_NE(html.find("<li class=\"verdict-slower\" data-run=\"@3\">"), std::string::npos)
      << "the new build's change is marked";
  EXPECT_EQ(html.find("<script"), std::string::npos);

  // The same look sees two texts on one another and a box too wide.
  write_file(folder.path / "faulty.html",
             with_layout_report(
                 "<!DOCTYPE html><body><svg width=\"300\" height=\"50\"><text x=\"10\" y=\"20\">one"
                 "</text><text x=\"14\" y=\"22\">two</text></svg><div style=\"width:2000px\">wide</div>"
                 "</body>"));
  const std::optional<Layout> faulty =
      layout_of(*browser, folder.path, "faulty.html", {"--window-size=390,2000"});
  ASSERT_TRUE(faulty.has_value());
  EXPECT_EQ(faulty->overlapping, 1) << faulty->which;
  EXPECT_GE(faulty->past_the_edge, 1) << faulty->which;

  write_file(folder.path / "reporting.html", with_layout_report(html));
  const char* const keep = std::getenv("BENCH_KEEP_SCREENSHOTS");  // a folder to keep the screenshots in
  for (const int width : {1280, 390}) {
    for (const bool dark : {false, true}) {
      const std::string name = "history-" + std::to_string(width) + (dark ? "-dark" : "-light");
      SCOPED_TRACE(name);
      std::vector<std::string> args;
      if (dark) args.emplace_back("--force-dark-mode");
      args.push_back("--window-size=" + std::to_string(width) + ",2000");
      const std::optional<Layout> layout = layout_of(*browser, folder.path, "reporting.html", args);
      ASSERT_TRUE(layout.has_value()) << "the page did not report its layout";
      EXPECT_GE(layout->texts, 20) << "the charts' texts";
      EXPECT_EQ(layout->overlapping, 0) << "texts that overlap: " << layout->which;
      EXPECT_EQ(layout->past_the_edge, 0) << "elements past the right edge: " << layout->which;
      EXPECT_LE(layout->scroll_width, layout->client_width) << "the page scrolls sideways";

      const fs::path frame = folder.path / ("frame-" + name + ".html");
      write_frame_page(frame, "history.html", width);
      const fs::path shot =
          keep != nullptr ? fs::path(keep) / (name + ".png") : folder.path / (name + ".png");
      std::vector<std::string> showing = args;
      showing.push_back("--screenshot=" + shot.string());
      const BrowserRun shown = run_browser(*browser, showing, frame);
      ASSERT_TRUE(shown.ok) << shown.err;
      const std::optional<Picture> picture = read_png(shot);
      ASSERT_TRUE(picture.has_value()) << "no screenshot in " << shot;
      EXPECT_EQ(picture->width, static_cast<unsigned>(width));
      EXPECT_GT(share_drawn(*picture), 0.02) << "the screenshot is blank";
      const int background = brightness(picture->at(2, 2));
      if (dark) {
        EXPECT_LT(background, 60);
      } else {
        EXPECT_GT(background, 200);
      }
    }
  }
}

}  // namespace
