// The results store at scale, a benchmark and not a test: fills a new store
// with 10,000 suite runs of all eleven programs (three runs each, on twenty
// machines with two compilers), then times an opening to write (which checks
// the whole file) and the suite's `history` and `machines` on it, and prints
// the figures with the store's size.
//
// With --shared, the same on a shared store: a PostgreSQL server of its own,
// started as the tests start theirs, filled with MACHINES machines (1,000)
// of RUNS suite runs each (20), the machines in groups of one CPU model and
// build with a few slowed ones among them; then the least time of three of
// `history`, `history PROGRAM`, `machines` and `machines --peers`.
//
//   suite_store_scale [STORE] [RUNS]
//   suite_store_scale --shared [MACHINES] [RUNS]
#include <unistd.h>  // mkdtemp

#include <algorithm>   // the least of the timings
#include <chrono>      // the timings
#include <cstdio>      // the figures
#include <cstdlib>     // setenv of the password file
#include <filesystem>  // the store's size
#include <string>      // paths
#include <vector>      // arguments

#include "process/process.h"  // the suite started as its user starts it
#include "suite/catalog/catalog.h"
#include "suite/output/json.h"
#include "suite/store/store.h"
#include "tests/support/postgres_server.h"  // the shared store's server

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A time as a program prints it, in milliseconds with two decimals.
std::string fixed_ms(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f ms", ms);
  return text;
}

suite::SuiteResults run_number(int n) {
  suite::SuiteResults results;
  results.repeat = 3;
  const int machine = n % 20;
  results.context.host = "host-" + std::to_string(machine);
  results.context.cpu = "CPU model " + std::to_string(machine % 7);
  results.context.cores = 4 + static_cast<unsigned>(machine % 3) * 4;
  results.context.compiler = n % 2 == 0 ? "GNU 12.2.0" : "Clang 14.0.6";
  results.context.build_type = "RelWithDebInfo";
  results.context.flags = "-O2 -g -DNDEBUG";
  results.context.commit = "c" + std::to_string(n / 100);
  char date[64];
  const int day = n / 400;  // 400 runs a day
  std::snprintf(date, sizeof date, "2025-%02d-%02d %02d:%02d:00 +0100", 1 + day / 28 % 12, 1 + day % 28,
                n / 16 % 24, n % 60);
  results.context.date = date;
  int place = 0;
  for (const suite::ProgramInfo& p : suite::catalogue()) {
    suite::ProgramResult r;
    r.program = p;
    r.ok = true;
    const double base = 400.0 + 100.0 * place++ + machine * 7.0;
    for (int i = 0; i < 3; ++i) {
      const double ms = base + (n * 13 + i * 5) % 17;
      r.runs.push_back(
          {std::to_string(static_cast<int>(ms)) + " ms", ms, process::Usage{ms + 2, ms, 1, 3000}});
    }
    r.summary = suite::summarize(r.times_ms());
    r.resolution = "1 ms";
    r.step_ms = 1;
    results.programs.push_back(std::move(r));
  }
  return results;
}

// Runs the suite with `arguments` (and the environment's `changes`) `times`
// times and prints the least time it took.
void time_suite(const std::string& label, const std::vector<std::string>& arguments,
                const std::vector<std::string>& changes = {}, int times = 1) {
  const process::ExecImage image(std::string(BENCH_BIN_DIR) + "/" + BENCH_COMMAND_NAME, arguments,
                                 process::environment_with(changes), process::ExecFailure::say_why);
  process::PipedOptions options;
  options.own_session = false;
  double least = 0;
  process::PipedRun run;
  for (int i = 0; i < times; ++i) {
    const auto start = Clock::now();
    run = process::run_piped(image, options);
    least = i == 0 ? seconds_since(start) : std::min(least, seconds_since(start));
  }
  std::size_t lines = 0;
  for (const char c : run.out) lines += c == '\n' ? 1 : 0;
  std::printf("%-34s %8.3f s  (%zu lines, %zu bytes)\n", label.c_str(), least, lines, run.out.size());
  if (!run.err.empty()) std::fprintf(stderr, "%s", run.err.c_str());
}

// Run `run` of machine `machine` of a fleet: its groups are the machines of
// one CPU model (of ten) and build (of two); its runs' times vary by up to
// 1.6% in a fixed pattern, and every 97th machine is 10% slower.
suite::SuiteResults fleet_run(int machine, int run) {
  suite::SuiteResults results;
  results.repeat = 3;
  results.context.host = "node-" + std::to_string(machine);
  results.context.cpu = "CPU model " + std::to_string(machine % 10);
  results.context.cores = 32;
  results.context.compiler = machine / 10 % 2 == 0 ? "GNU 12.2.0" : "Clang 14.0.6";
  results.context.build_type = "Release";
  results.context.flags = "-O2 -DNDEBUG";
  results.context.commit = "c1";
  char date[64];
  std::snprintf(date, sizeof date, "2025-%02d-%02d %02d:%02d:00 +0000", 1 + run % 12, 1 + machine % 28,
                machine / 60 % 24, machine % 60);
  results.context.date = date;
  const double slowed = machine % 97 == 96 ? 1.10 : 1.0;
  int place = 0;
  for (const suite::ProgramInfo& p : suite::catalogue()) {
    suite::ProgramResult r;
    r.program = p;
    r.ok = true;
    const double base = (400.0 + 100.0 * place++) * slowed;
    for (int i = 0; i < 3; ++i) {
      const double ms = base * (1 + ((machine * 7 + run * 13 + i * 5) % 17) / 1000.0);
      r.runs.push_back({fixed_ms(ms), ms, process::Usage{ms + 2, ms, 1, 3000}});
    }
    r.summary = suite::summarize(r.times_ms());
    r.resolution = "0.01 ms";
    r.step_ms = 0.01;
    results.programs.push_back(std::move(r));
  }
  return results;
}

int shared_store_scale(int machines, int runs) {
  if (const std::string why = test_support::postgres_missing(); !why.empty()) {
    std::fprintf(stderr, "suite_store_scale: %s\n", why.c_str());
    return 1;
  }
  const test_support::PostgresServer server;
  const std::string address = server.address(server.writer());
  const std::vector<std::string> changes{"PGPASSFILE=" + server.password_file().string(), "PGPASSWORD",
                                         "PGSERVICE"};
  std::string error;
  {
    // The store's own save, one transaction a run, as each node's suite
    // saves its run; libpq reads the password file as the suite's does.
    setenv("PGPASSFILE", server.password_file().c_str(), 1);
    auto store = suite::store::ResultsStore::open(address, suite::store::ResultsStore::Access::write, error);
    if (store == nullptr) {
      std::fprintf(stderr, "suite_store_scale: %s\n", error.c_str());
      return 1;
    }
    const auto start = Clock::now();
    for (int run = 0; run < runs; ++run) {
      for (int machine = 0; machine < machines; ++machine) {
        const suite::SuiteResults results = fleet_run(machine, run);
        bool added = false;
        if (!store->save(results, suite::results_to_json(results), "--repeat 3", "run", added, error)) {
          std::fprintf(stderr, "suite_store_scale: %s\n", error.c_str());
          return 1;
        }
      }
    }
    std::printf("%-34s %8.3f s  (%d machines x %d runs, one transaction each)\n", "filling the store",
                seconds_since(start), machines, runs);
  }
  time_suite("suite history", {"history", "--store", address}, changes, 3);
  time_suite("suite history fib_console_stream", {"history", "fib_console_stream", "--store", address},
             changes, 3);
  time_suite("suite machines", {"machines", "--store", address}, changes, 3);
  time_suite("suite machines --peers", {"machines", "--peers", "--store", address}, changes, 3);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--shared")
    return shared_store_scale(argc > 2 ? std::stoi(argv[2]) : 1000, argc > 3 ? std::stoi(argv[3]) : 20);
  std::string store_path;
  if (argc > 1) {
    store_path = argv[1];
  } else {
    std::string pattern = (std::filesystem::temp_directory_path() / "suite-scale-XXXXXX").string();
    store_path = std::string(mkdtemp(pattern.data())) + "/results.sqlite";
  }
  const int runs = argc > 2 ? std::stoi(argv[2]) : 10000;

  std::string error;
  {
    auto store =
        suite::store::ResultsStore::open(store_path, suite::store::ResultsStore::Access::write, error);
    if (store == nullptr) {
      std::fprintf(stderr, "suite_store_scale: %s\n", error.c_str());
      return 1;
    }
    const auto start = Clock::now();
    for (int n = 0; n < runs; ++n) {
      const suite::SuiteResults results = run_number(n);
      bool added = false;
      if (!store->save(results, suite::results_to_json(results), "--repeat 3", "run", added, error)) {
        std::fprintf(stderr, "suite_store_scale: %s\n", error.c_str());
        return 1;
      }
    }
    std::printf("%-34s %8.3f s  (%d runs, one transaction each)\n", "filling the store", seconds_since(start),
                runs);
  }
  {
    // Every opening to write (before a run, at its save, before an import)
    // checks the whole file, each index against its table.
    const auto start = Clock::now();
    const auto store =
        suite::store::ResultsStore::open(store_path, suite::store::ResultsStore::Access::write, error);
    std::printf("%-34s %8.3f s  (%s)\n", "opening to write, whole check", seconds_since(start),
                store != nullptr ? "ok" : error.c_str());
  }
  const auto size = std::filesystem::file_size(store_path);
  std::printf("%-34s %8.1f MiB  (%s)\n", "store size", static_cast<double>(size) / (1024 * 1024),
              store_path.c_str());
  time_suite("suite history", {"history", "--store", store_path});
  time_suite("suite history fib_console_stream", {"history", "fib_console_stream", "--store", store_path});
  time_suite("suite machines", {"machines", "--store", store_path});
  time_suite("suite export 5000", {"export", "5000", "--store", store_path});

  // A results file of 50,000 programs (some 46 MiB), each named once: reading it checks
  // every name against those before it.
  suite::SuiteResults many = run_number(0);
  const suite::ProgramResult one = many.programs.front();
  many.programs.clear();
  for (int n = 0; n < 50000; ++n) {
    many.programs.push_back(one);
    many.programs.back().program.name = "program-" + std::to_string(n);
  }
  const std::string many_path = store_path + "-many.json";
  if (FILE* file = std::fopen(many_path.c_str(), "w")) {
    const std::string text = suite::results_to_json(many);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  time_suite("suite import of 50,000 programs",
             {"import", many_path, "--store", store_path + "-many.sqlite"});
  return 0;
}
