// The results store at scale, a benchmark and not a test: fills a new store
// with 10,000 suite runs of all eleven programs (three runs each, on twenty
// machines with two compilers), then times an opening to write (which checks
// the whole file) and the suite's `history` and `machines` on it, and prints
// the figures with the store's size.
//
//   suite_store_scale [STORE] [RUNS]
#include <unistd.h>  // mkdtemp

#include <chrono>      // the timings
#include <cstdio>      // the figures
#include <filesystem>  // the store's size
#include <string>      // paths
#include <vector>      // arguments

#include "process/process.h"  // the suite started as its user starts it
#include "suite/catalog/catalog.h"
#include "suite/output/json.h"
#include "suite/store/store.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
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

// Runs the suite with `arguments` and prints how long it took.
void time_suite(const std::string& label, const std::vector<std::string>& arguments) {
  const process::ExecImage image(std::string(BENCH_BIN_DIR) + "/" + BENCH_COMMAND_NAME, arguments,
                                 process::environment_with({}), process::ExecFailure::say_why);
  process::PipedOptions options;
  options.own_session = false;
  const auto start = Clock::now();
  const process::PipedRun run = process::run_piped(image, options);
  const double took = seconds_since(start);
  std::size_t lines = 0;
  for (const char c : run.out) lines += c == '\n' ? 1 : 0;
  std::printf("%-34s %8.3f s  (%zu lines, %zu bytes)\n", label.c_str(), took, lines, run.out.size());
}

}  // namespace

int main(int argc, char** argv) {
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
