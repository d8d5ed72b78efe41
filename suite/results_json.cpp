/*
 * Writes the results of a suite as JSON text and reads them back. Writing joins strings: the
 * context first, then one object per program, with its times in seconds under hyperfine's keys and
 * in milliseconds under the suite's own. Reading parses the text and walks it with Reader objects
 * that share one error string: the first problem stays there, later reads give defaults, and
 * results_from_json returns nothing once the string is filled. Of the times, only the millisecond
 * keys are read back; mean, deviation and the like are worked out anew at each writing.
 */
#include "suite/results_json.h"

#include <cmath>   // std::sqrt for the standard deviation
#include <limits>  // NaN, written as null

#include "suite/json.h"

namespace suite {

namespace {

using json::number;
using json::quoted;

// The separator goes before each item but the first, so an empty list gives [] with no stray
// comma.
std::string string_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += i ? ", " : "";  // appended apart: GCC 12 with LTO warns falsely on "text" + string
    out += quoted(items[i]);
  }
  return out + "]";
}

std::string number_list(const std::vector<double>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += i ? ", " : "";  // appended apart: GCC 12 with LTO warns falsely on "text" + string
    out += number(items[i]);
  }
  return out + "]";
}

// `value` must be JSON already, since only the name is quoted here. `last` leaves out the comma,
// which JSON does not allow after the final member of an object.
std::string field(std::string_view name, const std::string& value, bool last = false) {
  return "      " + quoted(name) + ": " + value + (last ? "\n" : ",\n");
}

double mean_of(const std::vector<double>& values) {
  // Without values there is no mean; the NaN ends up as null in the file, as for user times that
  // were not recorded.
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  double sum = 0;
  for (const double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

// The sample standard deviation, as hyperfine gives it; none below two values.
double standard_deviation(const std::vector<double>& values) {
  // Also guards the divisor below: size() - 1 would be 0 for one value and wrap round to a huge
  // number for none.
  if (values.size() < 2) return std::numeric_limits<double>::quiet_NaN();
  const double mean = mean_of(values);
  double squares = 0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  // Divided by n - 1: times of 1, 2 and 3 s have the mean 2 and squares 1 + 0 + 1 = 2, so 2 / 2
  // gives a deviation of 1 s.
  return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

std::vector<double> seconds(const std::vector<double>& ms) {
  std::vector<double> out;
  for (const double v : ms) out.push_back(v / 1000);
  return out;
}

// Nothing (null) for a program without runs, rather than a made-up 0.
std::string seconds_or_null(const ProgramResult& p, double ms) {
  // Decided by times_ms and not by `ms`, since a summary value of 0 does not tell by itself
  // whether there was a run.
  return number(p.times_ms.empty() ? std::numeric_limits<double>::quiet_NaN() : ms / 1000);
}

// hyperfine's keys: the printed times in seconds, and the mean user and
// system CPU times that the kernel counted.
std::string hyperfine_fields(const ProgramResult& p) {
  // Mean, deviation and list are taken from these converted times; median, minimum and maximum
  // come from the summary and only change their unit.
  const std::vector<double> times = seconds(p.times_ms);
  return field("command", quoted(p.program)) + field("mean", number(mean_of(times))) +
         field("stddev", number(standard_deviation(times))) +
         field("median", seconds_or_null(p, p.summary.median)) + field("min", seconds_or_null(p, p.summary.minimum)) +
         field("max", seconds_or_null(p, p.summary.maximum)) + field("times", number_list(times)) +
         field("user", number(mean_of(seconds(p.user_ms)))) + field("system", number(mean_of(seconds(p.system_ms))));
}

// A median of 250 ms appears twice, as "median": 0.25 and as "median_ms": 250. The last field
// passes `true` to leave out its comma; a field added behind it must take that over, or the object
// is no longer valid JSON.
std::string program_json(const ProgramResult& p) {
  return "    {\n" + hyperfine_fields(p) + field("program", quoted(p.program)) + field("workload", quoted(p.workload)) +
         field("build", quoted(p.build)) + field("work", number(static_cast<double>(p.work))) +
         field("work_unit", quoted(p.work_unit)) + field("ok", p.ok ? "true" : "false") +
         field("failure", quoted(p.failure)) + field("printed", string_list(p.printed)) +
         field("times_ms", number_list(p.times_ms)) + field("median_ms", number(p.summary.median)) +
         field("min_ms", number(p.summary.minimum)) + field("max_ms", number(p.summary.maximum)) +
         field("mad_ms", number(p.summary.median_absolute_deviation)) +
         field("ns_per_unit", number(p.nanoseconds_per_unit())) + field("wall_ms", number_list(p.wall_ms)) +
         field("user_ms", number_list(p.user_ms)) + field("system_ms", number_list(p.system_ms)) +
         field("cpu_median_ms", number(p.has_usage() ? p.cpu_median_ms() : std::numeric_limits<double>::quiet_NaN())) +
         field("peak_rss_kib", number_list(p.peak_rss_kib)) + field("resolution", quoted(p.resolution)) +
         field("step_ms", number(p.step_ms)) + field("warnings", string_list(p.warnings), true) + "    }";
}

// Reads the members of one object, keeping the first thing that is missing
// or of the wrong kind.
class Reader {
 public:
  // Keeps references to the object and to `error`, so both must outlive the reader. `where` opens
  // each message and tells which part of the file is meant.
  Reader(const json::Value& object, std::string where, std::string& error)
      : object_(object), where_(std::move(where)), error_(error) {}

  std::string text(std::string_view name) {
    const json::Value* value = get(name);
    if (value == nullptr) return {};
    if (const auto* s = value->string()) return *s;
    // The comma operator notes the error first and then yields the default, so the caller can read
    // on and check once at the end.
    return wrong(name, "a string"), std::string();
  }
  double number(std::string_view name) {
    const json::Value* value = get(name);
    if (value == nullptr) return 0;
    if (const auto* n = value->number()) return *n;
    // A NaN is written as null, so null is accepted here and read as 0 instead of being an error.
    if (std::holds_alternative<std::nullptr_t>(value->data)) return 0;
    return wrong(name, "a number"), 0;
  }
  // A whole number from `low` to `high`; `low` when missing or wrong.
  long long whole(std::string_view name, long long low, long long high) {
    const double value = number(name);
    // Put as !(low <= value <= high) so that a NaN, which fails every comparison, is refused too.
    // The range is checked before the cast, which is undefined for a double outside long long.
    // With 0 to 1000000, 2.5 passes the range but differs from its floor of 2.
    if (!(value >= static_cast<double>(low) && value <= static_cast<double>(high)) || value != std::floor(value)) {
      // If the member was missing or no number, number() has already said so, and that message
      // stays.
      if (error_.empty()) {
        error_ = where_ + ": \"" + std::string(name) + "\" is not a whole number from " + std::to_string(low) +
                 " to " + std::to_string(high);
      }
      return low;
    }
    return static_cast<long long>(value);
  }
  bool boolean(std::string_view name) {
    const json::Value* value = get(name);
    if (value == nullptr) return false;
    if (const auto* b = value->boolean()) return *b;
    return wrong(name, "true or false"), false;
  }
  std::vector<std::string> texts(std::string_view name) {
    std::vector<std::string> out;
    // A wrong item is skipped and noted; the others are still collected, but the noted error makes
    // the whole load fail.
    for (const json::Value& item : items(name)) {
      if (const auto* s = item.string()) out.push_back(*s);
      else wrong(name, "a list of strings");
    }
    return out;
  }
  std::vector<double> numbers(std::string_view name) {
    std::vector<double> out;
    // A null inside the list counts as wrong, unlike a null member read by number().
    for (const json::Value& item : items(name)) {
      if (const auto* n = item.number()) out.push_back(*n);
      else wrong(name, "a list of numbers");
    }
    return out;
  }
  const json::Array& items(std::string_view name) {
    // Static because a reference is returned: a local empty list would be gone before the caller
    // could loop over it.
    static const json::Array none;
    const json::Value* value = get(name);
    if (value == nullptr) return none;
    if (const auto* a = value->array()) return *a;
    return wrong(name, "a list"), none;
  }
  // Members that earlier versions of the file lack: empty when missing.
  std::string later_text(std::string_view name) { return object_.member(name) ? text(name) : std::string(); }
  // Asking member() first keeps get() from noting an error for an absent list; one that is present
  // but of the wrong kind still is an error.
  std::vector<double> later_numbers(std::string_view name) {
    return object_.member(name) ? numbers(name) : std::vector<double>();
  }
  // A null pointer means missing or not an object, and either has been noted by then.
  const json::Value* object(std::string_view name) {
    const json::Value* value = get(name);
    if (value != nullptr && !value->is_object()) return wrong(name, "an object"), nullptr;
    return value;
  }

 private:
  const json::Value& object_;
  std::string where_;
  std::string& error_;

  const json::Value* get(std::string_view name) {
    const json::Value* value = object_.member(name);
    // Filled only while empty, so the message names the first problem in reading order, such as
    // results[2]: "ok" is missing.
    if (value == nullptr && error_.empty()) error_ = where_ + ": \"" + std::string(name) + "\" is missing";
    return value;
  }
  void wrong(std::string_view name, std::string_view kind) {
    if (error_.empty()) error_ = where_ + ": \"" + std::string(name) + "\" is not " + std::string(kind);
  }
};

// `index` counts from 0, as in the messages. After an error the remaining members are still read
// and the half-filled result is returned; the caller must look at `error` before using it.
ProgramResult program_from(const json::Value& value, std::size_t index, std::string& error) {
  Reader r(value, "results[" + std::to_string(index) + "]", error);
  ProgramResult p;
  p.program = r.text("program");
  p.workload = r.text("workload");
  p.build = r.text("build");
  // The limit of 10^15 lies below 2^53, so a double holds every whole number in the range exactly.
  p.work = r.whole("work", 0, 1'000'000'000'000'000);
  p.work_unit = r.text("work_unit");
  p.ok = r.boolean("ok");
  p.failure = r.text("failure");
  p.printed = r.texts("printed");
  p.times_ms = r.numbers("times_ms");
  p.summary.median = r.number("median_ms");
  p.summary.minimum = r.number("min_ms");
  p.summary.maximum = r.number("max_ms");
  p.summary.median_absolute_deviation = r.number("mad_ms");
  p.resolution = r.text("resolution");
  p.step_ms = r.number("step_ms");
  p.warnings = r.texts("warnings");
  // Files without these lists still load, with the lists left empty.
  p.wall_ms = r.later_numbers("wall_ms");
  p.user_ms = r.later_numbers("user_ms");
  p.system_ms = r.later_numbers("system_ms");
  p.peak_rss_kib = r.later_numbers("peak_rss_kib");
  return p;
}

RunContext context_from(const json::Value& value, std::string& error) {
  Reader r(value, "context", error);
  RunContext c;
  c.cpu = r.text("cpu");
  // The upper limit also makes the cast to unsigned lossless.
  c.cores = static_cast<unsigned>(r.whole("cores", 0, 1'000'000));
  c.compiler = r.text("compiler");
  c.flags = r.text("flags");
  c.build_type = r.text("build_type");
  c.commit = r.text("commit");
  c.date = r.text("date");
  c.governor = r.text("governor");
  c.warnings = r.texts("warnings");
  c.kernel = r.later_text("kernel");
  c.caches = r.later_text("caches");
  c.load = r.later_text("load");
  return c;
}

}  // namespace

std::string results_to_json(const SuiteResults& results) {
  const RunContext& c = results.context;
  std::string out = "{\n  \"format\": " + quoted(results_format) + ",\n  \"version\": " +
                    std::to_string(results_version) + ",\n  \"repeat\": " + std::to_string(results.repeat) +
                    ",\n  \"context\": {\n";
  out += field("cpu", quoted(c.cpu)) + field("cores", std::to_string(c.cores)) +
         field("compiler", quoted(c.compiler)) + field("flags", quoted(c.flags)) +
         field("build_type", quoted(c.build_type)) + field("commit", quoted(c.commit)) +
         field("date", quoted(c.date)) + field("governor", quoted(c.governor)) +
         field("kernel", quoted(c.kernel)) + field("caches", quoted(c.caches)) + field("load", quoted(c.load)) +
         field("warnings", string_list(c.warnings), true);
  out += "  },\n  \"results\": [\n";
  for (std::size_t i = 0; i < results.programs.size(); ++i) {
    // A comma follows every program but the last, and no programs at all leave an empty list.
    out += program_json(results.programs[i]) + (i + 1 < results.programs.size() ? ",\n" : "\n");
  }
  return out + "  ]\n}\n";
}

std::optional<SuiteResults> results_from_json(std::string_view text, std::string& error) {
  // Cleared first, because an empty `error` is the sign of success further down; text left from an
  // earlier call would make a good file fail.
  error.clear();
  const std::optional<json::Value> document = json::parse(text, error);
  if (!document) return std::nullopt;
  if (!document->is_object()) {
    error = "not a results file: the document is not an object";
    return std::nullopt;
  }
  Reader top(*document, "results file", error);
  if (top.text("format") != results_format) {
    // A missing "format" also gets here, as empty text, and keeps its own message.
    if (error.empty()) error = "not a results file: \"format\" is not \"" + std::string(results_format) + "\"";
    return std::nullopt;
  }
  SuiteResults results;
  results.repeat = static_cast<int>(top.whole("repeat", 0, 1'000'000));
  if (const json::Value* context = top.object("context")) results.context = context_from(*context, error);
  const json::Array& programs = top.items("results");
  // Stops at the first program with an error, and does not start if "repeat", the context or the
  // list itself already failed.
  for (std::size_t i = 0; i < programs.size() && error.empty(); ++i) {
    if (!programs[i].is_object()) {
      error = "results[" + std::to_string(i) + "] is not an object";
      break;
    }
    results.programs.push_back(program_from(programs[i], i, error));
  }
  // The one check for all the reads above, which do not report failure in any other way.
  if (!error.empty()) return std::nullopt;
  return results;
}

}  // namespace suite
