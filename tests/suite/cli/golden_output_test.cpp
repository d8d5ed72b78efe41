// The suite command's every output, byte for byte, on the fixture programs:
// the plain table, the Markdown table, the JSON, CSV and SVG files, the
// progress lines, --help and the errors of bad options. What depends on the
// machine (its CPU, kernel, load, the compiler, the commit, the date, the CPU
// time and memory that the kernel counts for each run) is masked before the
// comparison; the time of day that the clock steps depend on is fixed by the
// time zone the suite runs in. The expected files are in golden/; a run with
// BENCH_UPDATE_GOLDEN=1 in the environment writes them instead.
#include <gtest/gtest.h>

#include <chrono>      // the time of day, for the time zone
#include <cstdlib>     // std::getenv for the update mode
#include <filesystem>  // the golden files
#include <fstream>     // reading and writing them
#include <regex>       // the masks
#include <set>         // the masked columns
#include <sstream>     // line by line

#include "process/process.h"      // starting the suite with its environment
#include "process/wait_status.h"  // its exit status
#include "suite_fixtures.h"
#include "tests/suite/schema/results_schema.h"
#include "tests/support/files.h"

namespace {

using test_support::read_file;

using suite_test::FixtureFolder;

const std::filesystem::path golden_folder = std::filesystem::path(BENCH_SOURCE_DIR) / "tests/suite/golden";

// A time zone in which it is now between 13:00 and 14:00, where the single
// precision clocks step by 1/256 s (from 09:06:08 to 18:12:16).
std::string afternoon_time_zone() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const int utc_hour = static_cast<int>(std::chrono::duration_cast<std::chrono::hours>(now).count() % 24);
  int ahead = (13 - utc_hour + 24) % 24;  // local = UTC + ahead
  if (ahead > 12) ahead -= 24;
  // POSIX zones count west of UTC as positive.
  return "TZ=GLD" + std::to_string(-ahead);
}

struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

// The suite run as in a user's shell with no display and no Xvfb (so the
// windowed programs are skipped), standard input from /dev/null.
Output run_suite(const std::vector<std::string>& arguments) {
  std::vector<std::string> changes = suite_test::no_display_environment();
  changes.push_back(afternoon_time_zone());
  changes.push_back(suite_test::data_home_environment());
  const process::ExecImage image(suite_test::command_path(), arguments, process::environment_with(changes),
                                 process::ExecFailure::quiet);
  process::PipedOptions options;
  options.own_session = false;
  options.limit = std::chrono::hours{24};
  const process::PipedRun run = process::run_piped(image, options);
  return {process::decode_wait_status(run.ending.wait_status).shell_status(), run.out, run.err};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The fields of one CSV line, quotes kept, so that joining them gives the line.
std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Whether the line holds the machine's state or one of its warnings (the
// load, the governor, boost, the pinned CPU's isolation).
bool is_machine_warning(const std::string& line) {
  // The machine's state, which one machine shows and another does not.
  static const std::regex state(R"(^(- \*\*State\*\*:|<dt>State</dt>|State:))");
  if (std::regex_search(line, state)) return true;
  for (const char* words : {"the machine was busy", "the CPU frequency governor is", "boost (turbo) is on",
                            "where every program ran, is not isolated"}) {
    if (line.find(words) != std::string::npos) return true;
  }
  return false;
}

// The machine's warnings are masked by leaving them out, and so is a heading
// left with nothing under it.
std::vector<std::string> without_machine_warnings(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (is_machine_warning(line)) continue;
    kept.push_back(line);
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept[i] == "Warnings:" && i + 1 < kept.size() && kept[i + 1].empty()) {
      ++i;
      continue;
    }
    out.push_back(kept[i]);
  }
  return out;
}

// The plain or Markdown report: the context's machine lines, the CPU time
// column, the folder of the fixtures.
std::string masked_report(const std::string& text, const std::string& folder) {
  static const std::regex context(
      R"(^((- \*\*)?(CPU|Caches|Kernel|Compiler|Commit|Date|Governor|Load)(\*\*)?: *).*$)");
  static const std::regex compared(R"(^(.*\[[0-9]+\] [^:]*: ).*$)");
  static const std::regex saved(R"(^cpubench: saved as @[0-9]+ in .*$)");
  static const std::regex time_left(R"(, ~[0-9]+ (s|min) left)");
  std::vector<std::string> lines;
  std::size_t cpu_column = std::string::npos;  // the plain table's
  int markdown_cpu_cell = -1;
  for (std::string line : lines_of(text)) {
    for (std::size_t at; (at = line.find(folder)) != std::string::npos;)
      line.replace(at, folder.size(), "<programs>");
    line = std::regex_replace(line, context, "$1<masked>");
    line = std::regex_replace(line, compared, "$1<masked>");
    line = std::regex_replace(line, saved, "cpubench: saved as @<id> in <store>");
    line = std::regex_replace(line, time_left, ", ~<time> left");
    if (line.starts_with("program ") && line.find("CPU ms") != std::string::npos)
      cpu_column = line.find("CPU ms");
    if (line.empty()) cpu_column = std::string::npos;
    if (cpu_column != std::string::npos && !line.starts_with("program ") && !line.starts_with("---") &&
        line.size() >= cpu_column + 6 && line.substr(cpu_column, 6) != "     -") {
      line.replace(cpu_column, 6, "  <ms>");
    }
    if (line.starts_with("| program |")) {
      // The cells between the bars; the CPU time's is the one after its bar.
      int bars = 0;
      for (std::size_t at = 0; at < line.size(); ++at) {
        if (line[at] != '|') continue;
        ++bars;
        if (line.compare(at, 10, "| CPU ms |") == 0) markdown_cpu_cell = bars;
      }
    } else if (line.starts_with("| `") && markdown_cpu_cell > 0) {
      std::size_t start = 0;
      for (int i = 0; i < markdown_cpu_cell; ++i) start = line.find('|', start) + 1;
      const std::size_t end = line.find('|', start);
      if (line.substr(start, end - start) != " - ") line.replace(start, end - start, " <ms> ");
    }
    lines.push_back(line);
  }
  return joined(without_machine_warnings(lines));
}

// The JSON file: the context's machine members and each run's measurements.
std::string masked_json(const std::string& text, const std::string& folder) {
  static const std::regex machine(
      R"re(^(\s*"(cpu|cores|compiler|flags|build_type|commit|date|governor|kernel|caches|load|host|warnings|machine)": ).*?(,?)$)re");
  static const std::regex measured(
      R"re(^(\s*"(user|system|wall_ms|user_ms|system_ms|cpu_median_ms|peak_rss_kib)": ).*?(,?)$)re");
  std::vector<std::string> lines;
  bool in_context = false;
  for (std::string line : lines_of(text)) {
    for (std::size_t at; (at = line.find(folder)) != std::string::npos;)
      line.replace(at, folder.size(), "<programs>");
    if (line.find("\"context\": {") != std::string::npos) in_context = true;
    if (line.find("\"results\": [") != std::string::npos) in_context = false;
    line = std::regex_replace(line, in_context ? machine : measured, "$1\"<masked>\"$3");
    lines.push_back(line);
  }
  return joined(lines);
}

// The CSV file: the machine's columns and the measurements.
std::string masked_csv(const std::string& text, const std::string& folder) {
  static const std::set<std::string> masked{
      "cpu_median_ms", "wall_median_ms", "user_median_ms", "system_median_ms", "peak_rss_kib", "cpu",
      "cores",         "compiler",       "flags",          "commit",           "date"};
  std::vector<std::string> lines = lines_of(text);
  if (lines.empty()) return {};
  const std::vector<std::string> header = csv_fields(lines[0]);
  for (std::size_t row = 1; row < lines.size(); ++row) {
    std::vector<std::string> fields = csv_fields(lines[row]);
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i < header.size() && masked.contains(header[i])) fields[i] = "<masked>";
      line += (i ? "," : "") + fields[i];
    }
    for (std::size_t at; (at = line.find(folder)) != std::string::npos;)
      line.replace(at, folder.size(), "<programs>");
    lines[row] = line;
  }
  return joined(lines);
}

// The HTML page: the date, the context's machine entries, the machine's
// warnings, the CPU time column and caption, and the CPU time strips of the
// plots (their marks stand where the CPU times put them).
std::string masked_html(const std::string& text, const std::string& folder) {
  static const std::regex date(R"([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} [-+][0-9]{4})");
  static const std::regex machine(R"(^(<dt>(CPU|Caches|Kernel|Compiler|Commit|Governor|Load)</dt><dd>).*$)");
  // The CPU time in the table of every column, and in the first table, where its cell is labelled.
  static const std::regex cpu_cell(
      R"(^(<tr class="detail".*?<td class="num">[^<]*</td><td>[^<]*</td><td class="num">)[^<]*)");
  static const std::regex cpu_labelled(R"((<td class="num" data-label="CPU ms">)[^<]*)");
  static const std::regex cpu_caption(R"(, CPU [0-9.]+ ms)");
  static const std::regex cpu_outliers(
      R"((<br><span class="outliers">Outliers: in CPU time [^<]*</span>|; in CPU time [^<]*))");
  static const std::regex strip_place(R"re(\b(x|x1|x2|width)="[0-9.]+%")re");
  std::vector<std::string> lines;
  bool in_cpu_strip = false;
  for (std::string line : lines_of(text)) {
    for (std::size_t at; (at = line.find(folder)) != std::string::npos;)
      line.replace(at, folder.size(), "<programs>");
    if (line.starts_with("<text class=\"row\"") || line.starts_with("<line class=\"axis\""))
      in_cpu_strip = line.find(">CPU time") != std::string::npos;
    if (in_cpu_strip && !line.starts_with("<text class=\"row\"")) continue;
    // The printed times' strip shares its axis with the CPU time's, so its
    // scale, ticks and places follow the measured CPU time too: what it
    // shows of each run stays (its title), where it stands does not.
    if (line.starts_with("<line class=\"step\"") || line.starts_with("<line class=\"axis\"") ||
        line.starts_with("<text x=")) {
      continue;
    }
    line = std::regex_replace(line, strip_place, "$1=\"<x>\"");
    if (is_machine_warning(line)) continue;
    line = std::regex_replace(line, date, "<date>");
    line = std::regex_replace(line, machine, "$1<masked>");
    line = std::regex_replace(line, cpu_cell, "$1<ms>");
    line = std::regex_replace(line, cpu_labelled, "$1<ms>");
    line = std::regex_replace(line, cpu_caption, ", CPU <ms> ms");
    line = std::regex_replace(line, cpu_outliers, "");
    lines.push_back(line);
  }
  return joined(lines);
}

// In every output: the CPU time that a coarse time's warning names (in
// words, or as the results file's figure), and the chart's line of context.
std::string masked_everywhere(const std::string& text) {
  static const std::regex cpu_instead(R"re(compare its CPU time instead \([-+.e0-9]+ ms)re");
  static const std::regex cpu_figure(R"re("cpu_median_ms": [-+.e0-9]+([,}]))re");
  static const std::regex chart_context(R"re((<text x="16" y="48" fill="#555">)[^<]*(</text>))re");
  const std::string masked =
      std::regex_replace(std::regex_replace(text, cpu_instead, "compare its CPU time instead (<ms> ms"),
                         cpu_figure, "\"cpu_median_ms\": \"<ms>\"$1");
  return std::regex_replace(masked, chart_context, "$1<masked>$2");
}

// Compares `output` with the golden file `name`, or writes it in update mode.
void expect_golden(const std::string& name, const std::string& output) {
  const std::string actual = masked_everywhere(output);
  const std::filesystem::path path = golden_folder / name;
  if (std::getenv("BENCH_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(golden_folder);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << actual;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_EQ(actual, read_file(path)) << "differs from " << path;
}

// Each case is one run of the suite on the fixtures, after `prepare`; the
// outputs it names are compared with golden/<name>.<output>.
struct Case {
  const char* name;
  std::vector<std::string> arguments;  // after --programs FOLDER
  void (*prepare)(const FixtureFolder&);
  int status;
  bool files;  // --json, --csv, --svg, --html and --markdown FILE written and compared
};

void nothing(const FixtureFolder&) {}

void two_programs_misbehave(const FixtureFolder& fixtures) {
  fixtures.replace(
      "loop_console_counted",
      "printf '\\215\\200\\227\\200\\213\\216\\r\\n\\212\\216\\215\\205\\226 -    Time =  905 msec\\r\\n"
      "A= 134999999\\r\\nK= 89999994\\r\\nC= 15000001\\r\\n'\n");
  fixtures.replace("fib_console_print", "printf ' 102334155\\r\\n 611 ms\\r\\n'\nexit 3\n");
  std::filesystem::remove(fixtures.file("MOLDRAK"));
}

void spread_runs(const FixtureFolder& fixtures) {
  fixtures.replace("fib_console_stream", suite_test::fib_stream_printing({100, 101, 99, 100, 300}));
  fixtures.replace("fib_console_print", "printf ' 102334155\\r\\n 15 ms\\r\\n'\n");
}

// The results file conforms to the schema of its version, where the checker
// can run.
void expect_conforming(const std::string& file) {
  if (suite_test::schema_checker_missing()) return;
  EXPECT_EQ(suite_test::schema_problems(file), "") << file;
}

TEST(SuiteGoldenOutput, EveryOutputOnTheFixturesIsAsBefore) {
  const Case cases[] = {
      {"all_pass", {}, nothing, 0, true},
      {"failures", {"--repeat", "2", "--seed", "1"}, two_programs_misbehave, 1, true},
      {"warnings",
       {"--repeat", "5", "--seed", "1", "--warmup", "1", "--only", "fib_console_stream", "fib_console_print",
        "loop_dos_clock"},
       spread_runs,
       0,
       true},
      {"markdown", {"--markdown"}, nothing, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FixtureFolder fixtures;
    c.prepare(fixtures);
    const std::string folder = fixtures.path();
    std::vector<std::string> arguments{"--programs", folder};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    if (c.files) {
      for (const char* format : {"json", "csv", "svg", "html"}) {
        arguments.push_back(std::string("--") + format);
        arguments.push_back(folder + "/results." + format);
      }
      arguments.insert(arguments.end(), {"--markdown", folder + "/results.md"});
    }
    const Output output = run_suite(arguments);
    EXPECT_EQ(output.status, c.status) << output.out << output.err;
    expect_golden(std::string(c.name) + ".out", masked_report(output.out, folder));
    expect_golden(std::string(c.name) + ".err", masked_report(output.err, folder));
    if (c.files) {
      expect_golden(std::string(c.name) + ".json", masked_json(read_file(folder + "/results.json"), folder));
      expect_conforming(folder + "/results.json");
      expect_golden(std::string(c.name) + ".csv", masked_csv(read_file(folder + "/results.csv"), folder));
      expect_golden(std::string(c.name) + ".svg", read_file(folder + "/results.svg"));
      expect_golden(std::string(c.name) + ".html", masked_html(read_file(folder + "/results.html"), folder));
      expect_golden(std::string(c.name) + ".md", masked_report(read_file(folder + "/results.md"), folder));
    }
  }
}

TEST(SuiteGoldenOutput, ComparisonsWithEarlierFilesAreAsBefore) {
  const FixtureFolder fixtures;
  const std::string folder = fixtures.path();
  const std::string earlier = folder + "/earlier.json";
  ASSERT_EQ(run_suite({"--programs", folder, "--json", earlier}).status, 0);
  expect_conforming(earlier);
  // This run: one program twice as slow, one failing, one not in the earlier file.
  fixtures.replace("fib_console_stream", "printf '102334155\\r\\n1046\\r\\n'\n");
  fixtures.replace("fib_console_print", "exit 3\n");
  for (const bool markdown : {false, true}) {
    SCOPED_TRACE(markdown ? "markdown" : "plain");
    std::vector<std::string> arguments{"--programs", folder,      "--repeat", "3",    "--seed",
                                       "1",          "--compare", earlier,    earlier};
    if (markdown) arguments.push_back("--markdown");
    // The plain run also keeps its comparisons in a results file.
    if (!markdown) arguments.insert(arguments.end(), {"--json", folder + "/compared.json"});
    const Output output = run_suite(arguments);
    EXPECT_EQ(output.status, 1) << output.out << output.err;
    const std::string name = markdown ? "compare_markdown" : "compare_plain";
    expect_golden(name + ".out", masked_report(output.out, folder));
    expect_golden(name + ".err", masked_report(output.err, folder));
    if (!markdown) expect_conforming(folder + "/compared.json");
  }
}

TEST(SuiteGoldenOutput, HelpAndBadOptionsAreAsBefore) {
  struct Usage {
    const char* name;
    std::vector<std::string> arguments;
    int status;
  };
  const Usage cases[] = {
      {"help", {"--help"}, 0},
      {"bad_options", {"--bogus"}, 2},
  };
  for (const Usage& c : cases) {
    const Output output = run_suite(c.arguments);
    EXPECT_EQ(output.status, c.status);
    expect_golden(std::string(c.name) + ".out", output.out);
    expect_golden(std::string(c.name) + ".err", output.err);
  }
  // Every error of the command line, one per line.
  const std::vector<std::vector<std::string>> bad{
      {"--bogus"},
      {"extra"},
      {"--repeat"},
      {"--repeat", "0"},
      {"--repeat", "5x"},
      {"--repeat=-3"},
      {"--timeout", "0"},
      {"--timeout", "nan"},
      {"--json"},
      {"--csv="},
      {"--svg="},
      {"--only"},
      {"--only", "--markdown"},
      {"--only", "moldrk"},
      {"--version=yes"},
      {"--help=x"},
      {"--warmup", "x"},
      {"--warmup", "1001"},
      {"--compare"},
      {"--compare="},
      {"--programs"},
      {"--compare", "/nonexistent/a.json"},
      {"-x"},
      {"--markdown="},
      {"--html"},
      {"--store", "a.sqlite", "--no-store"},
      {"--fail-if-slower", "5"},
      {"--max-runs", "3"},
      {"--precision", "5", "--max-runs", "2", "--repeat", "3"},
      {"--precision", "0"},
      {"--pin", "5000"},
      {"--seed", "-1"},
      {"--context", "x"},
      {"--display", "nowhere"},
      {"--json", "-", "--csv", "-"},
      {"--markdown", "--svg", "-"},
      {"--programs", "/nonexistent"},
      {"--json", "/nonexistent/a.json"},
      {"--no-store", "history"},
      {"history", "--bogus"},
      {"history", "moldrk"},
      {"import"},
      {"export"},
      {"export", "x1"},
      {"machines", "--repeat", "3"},
      {"--html", "a.html", "--html", "b.html"},
      {"--json=a.json", "--json", "b.json"},
  };
  std::string errors;
  for (const auto& arguments : bad) {
    const Output output = run_suite(arguments);
    EXPECT_EQ(output.status, 2) << arguments.front();
    EXPECT_EQ(output.out, "") << arguments.front();
    errors += output.err;
  }
  expect_golden("bad_options_all.err", errors);
}

TEST(SuiteGoldenOutput, TheManualPageIsAsBefore) {
#ifdef BENCH_MAN_PAGE
  expect_golden("man_page.1", read_file(BENCH_MAN_PAGE));
#else
  GTEST_SKIP() << "this build writes no manual page";
#endif
}

// The store's subcommands on a store that holds two runs of the fixtures
// and one imported file: what they print and the files they write. The
// dates and the machine, compiler and commit they ran on are masked.
std::string masked_store_text(const std::string& text, const std::string& folder,
                              const std::string& machine = "") {
  static const std::regex date(R"([0-9]{4}-[0-9]{2}-[0-9]{2}([T ][0-9:]{5,8}( ?(Z|[+-][0-9:]{4,5}))?)?)");
  // A listed run's columns are as wide as this machine's words make them.
  static const std::regex listed_run(R"(^(@[0-9]+) +(<date>) +.*?  ([0-9]+ programs?) *(.*)$)");
  static const std::regex listing_header(R"(^run +date +host +.*$)");
  static const std::regex axis_place(R"re(\b(x|x1|x2)="[0-9.]+%")re");
  static const std::regex machine_column(R"(^(\[[0-9]+\] ).*$)");
  std::string masked = text;
  for (std::size_t at; (at = masked.find(folder)) != std::string::npos;)
    masked.replace(at, folder.size(), "<folder>");
  for (std::size_t at; !machine.empty() && (at = masked.find(machine)) != std::string::npos;)
    masked.replace(at, machine.size(), "<machine>");
  std::vector<std::string> lines;
  for (std::string line : lines_of(std::regex_replace(masked, date, "<date>"))) {
    line = std::regex_replace(line, listed_run, "$1  $2  <machine>  $3  $4");
    line = std::regex_replace(line, listing_header, "run  date  <machine>  programs  from");
    // The history page's time axis ends at the newest run, saved by this
    // test a moment ago: its ticks' places move with the clock.
    if (line.starts_with("<line class=\"axis\"") || line.starts_with("<text x=\""))
      line = std::regex_replace(line, axis_place, "$1=\"<x>\"");
    while (line.ends_with(' ')) line.pop_back();
    lines.push_back(std::regex_replace(line, machine_column, "$1<machine>"));
  }
  return joined(lines);
}

TEST(SuiteGoldenOutput, TheStoreCommandsAreAsBefore) {
  const FixtureFolder fixtures;
  const std::string folder = fixtures.path();
  const std::string store = folder + "/results.sqlite";
  ASSERT_EQ(run_suite({"--programs", folder, "--only", "fib_console_stream", "loop_dos_clock", "--store",
                       store, "--json", folder + "/first.json"})
                .status,
            0);
  fixtures.replace("fib_console_stream", "printf '102334155\\r\\n620\\r\\n'\n");
  ASSERT_EQ(run_suite({"--programs", folder, "--only", "fib_console_stream", "--no-store", "--json",
                       folder + "/second.json"})
                .status,
            0);
  // The machine and build as a program's history names them, on its second line.
  const std::vector<std::string> history =
      lines_of(run_suite({"history", "fib_console_stream", "--store", store}).out);
  ASSERT_GE(history.size(), 2U);
  const std::string machine = history[1].substr(history[1].find_first_not_of(' '));
  // The files imported ran later, a day apart, so that the store's order
  // of the three runs is fixed.
  for (const auto& [file, date] : {std::pair{"/first.json", "2030-01-01 10:00:00 +0000"},
                                   std::pair{"/second.json", "2030-01-02 10:00:00 +0000"}}) {
    static const std::regex run_date(R"re("date": "[^"]*")re");
    const std::string text = read_file(folder + file);
    std::ofstream(folder + file, std::ios::binary | std::ios::trunc)
        << std::regex_replace(text, run_date, std::string("\"date\": \"") + date + "\"");
    expect_conforming(folder + file);  // as export gives it back
  }
  struct Step {
    const char* name;
    std::vector<std::string> arguments;
    int status;
  };
  const Step steps[] = {
      {"import", {"import", folder + "/second.json", folder + "/first.json"}, 0},
      {"history", {"history"}, 0},
      {"history_program", {"history", "fib_console_stream", "--html", folder + "/history.html"}, 0},
      {"machines", {"machines", "fib_console_stream", "loop_dos_clock"}, 0},
      {"export", {"export", "@2"}, 0},
      {"store_errors_export", {"export", "9"}, 2},
      {"store_errors_history", {"history", "moldrk"}, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    std::vector<std::string> arguments = step.arguments;
    arguments.insert(arguments.end(), {"--store", store});
    const Output output = run_suite(arguments);
    EXPECT_EQ(output.status, step.status) << output.err;
    const std::string name = std::string("store_") + step.name;
    const std::string out = step.arguments.front() == "export" && step.status == 0
                                ? masked_json(output.out, folder)
                                : masked_store_text(output.out, folder, machine);
    expect_golden(name + ".out", out);
    expect_golden(name + ".err", masked_store_text(output.err, folder, machine));
  }
  expect_golden("store_history.html",
                masked_store_text(read_file(folder + "/history.html"), folder, machine));
}

}  // namespace
