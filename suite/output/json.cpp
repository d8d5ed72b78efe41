#include "suite/output/json.h"

#include <algorithm>      // std::clamp of a memory figure read back, std::all_of
#include <charconv>       // std::to_chars: the shortest form of a number
#include <cmath>          // std::isfinite, std::floor
#include <cstdint>        // the seed
#include <cstdio>         // std::snprintf of control characters
#include <functional>     // the members' writers and readers
#include <limits>         // NaN, written as null
#include <unordered_set>  // the programs' names seen

#include <nlohmann/json.hpp>

#include "suite/results/statistics.h"

namespace suite {

namespace {

using Json = nlohmann::json;

// The file is laid out by hand, as every version of the suite wrote it: one
// member a line, lists on one line. Strings keep their bytes, with control
// characters escaped.
std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// The shortest form that reads back as the same double; JSON has no infinity
// or NaN, so those are written as null.
std::string number(double value) {
  if (!std::isfinite(value)) return "null";
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

constexpr double nothing = std::numeric_limits<double>::quiet_NaN();

// {"key": "value", ...} in the pairs' order.
std::string pairs_object(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out = "{";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    out += i ? ", " : "";
    out += json_string(pairs[i].first);
    out += ": ";
    out += json_string(pairs[i].second);
  }
  return out + "}";
}

std::string string_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += i ? ", " : "";  // appended apart: GCC 12 with LTO warns falsely on "text" + string
    out += json_string(items[i]);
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

std::vector<double> seconds(const std::vector<double>& ms) {
  std::vector<double> out;
  for (const double v : ms) out.push_back(v / 1000);
  return out;
}

// Nothing (null) for a program without runs, rather than a made-up 0 that
// would read as infinitely fast.
double seconds_or_nothing(const ProgramResult& p, double ms) { return p.runs.empty() ? nothing : ms / 1000; }
double or_nothing(const ProgramResult& p, double value) { return p.runs.empty() ? nothing : value; }

// The largest time in a results file taken for true: some 115 days, far
// past the longest --timeout.
constexpr double most_read_ms = 1e10;

std::string exit_code_list(const std::vector<std::optional<int>>& codes) {
  std::string out = "[";
  for (std::size_t i = 0; i < codes.size(); ++i) {
    out += i ? ", " : "";
    out += codes[i] ? std::to_string(*codes[i]) : std::string("null");
  }
  return out + "]";
}

std::string cpu_numbers(const std::optional<std::vector<int>>& cpus) {
  if (!cpus) return "null";
  return number_list(std::vector<double>(cpus->begin(), cpus->end()));
}

std::string optional_bool(const std::optional<bool>& value) {
  return value ? (*value ? "true" : "false") : "null";
}

// The warnings as data: {"kind": ..., and each figure by its name, in the
// order of the names, as a file laid out anew has them}. The program a
// warning is about is the result that holds it.
std::string warning_list(const std::vector<Warning>& warnings) {
  std::string out = "[";
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    out += i ? ", " : "";
    out += "{\"kind\": " + json_string(warnings[i].kind);
    for (const WarningFigure& f : warnings[i].figures_by_name()) {
      out += ", " + json_string(f.name) + ": ";
      if (const auto* n = std::get_if<double>(&f.value)) out += number(*n);
      if (const auto* t = std::get_if<std::string>(&f.value)) out += json_string(*t);
      if (const auto* l = std::get_if<std::vector<double>>(&f.value)) out += number_list(*l);
    }
    out += "}";
  }
  return out + "]";
}

std::string cache_list(const std::vector<CacheInfo>& caches) {
  std::string out = "[";
  for (std::size_t i = 0; i < caches.size(); ++i) {
    const CacheInfo& c = caches[i];
    out += i ? ", " : "";
    out += "{\"level\": " + std::to_string(c.level) + ", \"type\": " + json_string(c.type) +
           ", \"size_kib\": " + std::to_string(c.size_kib) +
           ", \"shared_by\": " + std::to_string(c.shared_by) + "}";
  }
  return out + "]";
}

std::string load_object(const RunContext& c) {
  const auto three = [](const std::optional<LoadAverage>& load) {
    return load ? number_list({load->one, load->five, load->fifteen}) : std::string("null");
  };
  return "{\"start\": " + three(c.load_at_start) + ", \"end\": " + three(c.load_at_end) + "}";
}

std::string smt_json(const std::optional<SmtState>& state) {
  return state ? json_string(smt_name(*state)) : std::string("null");
}

std::string machine_object(const MachineFigures& m) {
  const auto range = [](const std::optional<ClockRange>& r) {
    return r ? number_list({r->low, r->high}) : std::string("null");
  };
  return "{\"clock_mhz\": " + range(m.clock_mhz) + ", \"max_clock_mhz\": " + range(m.max_clock_mhz) +
         ", \"boost\": " + optional_bool(m.boost) + ", \"smt\": " + smt_json(m.smt) +
         ", \"isolated\": " + cpu_numbers(m.isolated) + ", \"nohz_full\": " + cpu_numbers(m.nohz_full) +
         ", \"virtual_machine\": " + optional_bool(m.virtual_machine) +
         ", \"hypervisor\": " + json_string(m.hypervisor) + "}";
}

// The comparisons with earlier files, one object a line's part; the
// optional "interval_rule" says how the interval counts the change between
// the sessions (files without it read it as empty).
std::string compare_list(const std::vector<ComparisonRecord>& records) {
  std::string out = "[";
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ComparisonRecord& c = records[i];
    out += i ? ", " : "";
    out += "{\"baseline\": " + json_string(c.baseline) + ", \"figure\": " + json_string(c.figure) +
           ", \"ratio\": " + number(c.ratio) + ", \"ci\": " + number_list({c.ci_low, c.ci_high}) +
           ", \"p_value\": " + number(c.p_value) + ", \"p_adjusted\": " + number(c.p_adjusted) +
           ", \"verdict\": " + json_string(c.verdict) +
           (c.interval_rule.empty() ? "" : ", \"interval_rule\": " + json_string(c.interval_rule)) +
           ", \"baseline_ms\": " + number_list(c.baseline_ms) + "}";
  }
  return out + "]";
}

// Reads the members of one object, keeping the first thing that is missing
// or of the wrong kind.
class Reader {
 public:
  Reader(const Json& object, std::string where, std::string& error)
      : object_(object), where_(std::move(where)), error_(error) {}

  bool has(std::string_view name) const { return object_.contains(name); }

  std::string text(std::string_view name) {
    const Json* value = get(name);
    if (value == nullptr) return {};
    if (value->is_string()) return value->get<std::string>();
    return wrong(name, "a string"), std::string();
  }
  double number(std::string_view name) {
    const Json* value = get(name);
    if (value == nullptr || value->is_null()) return 0;
    if (value->is_number()) return value->get<double>();
    return wrong(name, "a number"), 0;
  }
  // A whole number from `low` to `high`; `low` when missing or wrong.
  long long whole(std::string_view name, long long low, long long high) {
    const double value = number(name);
    if (!(value >= static_cast<double>(low) && value <= static_cast<double>(high)) ||
        value != std::floor(value)) {
      if (error_.empty()) {
        error_ = where_ + ": \"" + std::string(name) + "\" is not a whole number from " +
                 std::to_string(low) + " to " + std::to_string(high);
      }
      return low;
    }
    return static_cast<long long>(value);
  }
  // A time in milliseconds of a size that can be true: at most most_read_ms.
  double milliseconds(std::string_view name) {
    const double value = number(name);
    if (!(std::fabs(value) <= most_read_ms)) return out_of_range(name), 0;
    return value;
  }
  std::vector<double> milliseconds_list(std::string_view name) {
    std::vector<double> out = numbers(name);
    for (double& value : out) {
      if (!(std::fabs(value) <= most_read_ms)) out_of_range(name), value = 0;
    }
    return out;
  }
  bool boolean(std::string_view name) {
    const Json* value = get(name);
    if (value == nullptr) return false;
    if (value->is_boolean()) return value->get<bool>();
    return wrong(name, "true or false"), false;
  }
  std::vector<std::string> texts(std::string_view name) {
    std::vector<std::string> out;
    for (const Json& item : items(name)) {
      if (item.is_string())
        out.push_back(item.get<std::string>());
      else
        wrong(name, "a list of strings");
    }
    return out;
  }
  std::vector<double> numbers(std::string_view name) {
    std::vector<double> out;
    for (const Json& item : items(name)) {
      if (item.is_number())
        out.push_back(item.get<double>());
      else
        wrong(name, "a list of numbers");
    }
    return out;
  }
  const Json& items(std::string_view name) {
    static const Json none = Json::array();
    const Json* value = get(name);
    if (value == nullptr) return none;
    if (value->is_array()) return *value;
    return wrong(name, "a list"), none;
  }
  // A list of exit statuses, each a whole number or null (nothing).
  std::vector<std::optional<int>> exit_codes(std::string_view name) {
    std::vector<std::optional<int>> out;
    for (const Json& item : items(name)) {
      if (item.is_null()) {
        out.emplace_back();
      } else if (item.is_number_integer() && item.get<long long>() >= 0 && item.get<long long>() <= 255) {
        out.emplace_back(item.get<int>());
      } else {
        wrong(name, "a list of exit statuses (0 to 255, or null)");
      }
    }
    return out;
  }
  // A number that may be null (nothing).
  std::optional<double> optional_number(std::string_view name) {
    const Json* value = get(name);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    return wrong(name, "a number or null"), std::nullopt;
  }
  // Whether the member is there and not null.
  bool present(std::string_view name) {
    const Json* value = get(name);
    return value != nullptr && !value->is_null();
  }
  std::optional<bool> optional_boolean(std::string_view name) {
    const Json* value = get(name);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>();
    return wrong(name, "true, false or null"), std::nullopt;
  }
  const Json* object(std::string_view name) {
    const Json* value = get(name);
    if (value != nullptr && !value->is_object()) return wrong(name, "an object"), nullptr;
    return value;
  }

  const std::string& where() const { return where_; }
  std::string& error() { return error_; }

  int version = results_version;  // of the file read

 private:
  const Json& object_;
  std::string where_;
  std::string& error_;

  const Json* get(std::string_view name) {
    const auto found = object_.find(name);
    if (found == object_.end()) {
      if (error_.empty()) error_ = where_ + ": \"" + std::string(name) + "\" is missing";
      return nullptr;
    }
    return &*found;
  }
  void out_of_range(std::string_view name) {
    if (error_.empty()) error_ = where_ + ": \"" + std::string(name) + "\" holds a time beyond 1e10 ms";
  }
  void wrong(std::string_view name, std::string_view kind) {
    if (error_.empty()) error_ = where_ + ": \"" + std::string(name) + "\" is not " + std::string(kind);
  }
};

std::vector<ComparisonRecord> read_compare_list(Reader& reader, std::string_view name,
                                                const std::string& where, std::string& error) {
  std::vector<ComparisonRecord> records;
  const Json& items = reader.items(name);
  for (std::size_t i = 0; i < items.size() && error.empty(); ++i) {
    const std::string here = where + ".compare[" + std::to_string(i) + "]";
    if (!items[i].is_object()) {
      error = here + " is not an object";
      break;
    }
    Reader item(items[i], here, error);
    ComparisonRecord c;
    c.baseline = item.text("baseline");
    c.figure = item.text("figure");
    c.ratio = item.number("ratio");
    // The interval's ends are null when the times gave none.
    const Json& ci = item.items("ci");
    const auto end = [](const Json& value) { return value.is_number() ? value.get<double>() : nothing; };
    if (ci.size() == 2 &&
        std::all_of(ci.begin(), ci.end(), [](const Json& v) { return v.is_number() || v.is_null(); })) {
      c.ci_low = end(ci[0]);
      c.ci_high = end(ci[1]);
    } else if (error.empty()) {
      error = here + ": \"ci\" is not a list of two numbers";
    }
    c.p_value = item.number("p_value");
    c.p_adjusted = item.has("p_adjusted") ? item.number("p_adjusted") : nothing;
    c.verdict = item.text("verdict");
    if (c.verdict == "no difference") c.verdict = "undecided";
    if (item.has("interval_rule")) c.interval_rule = item.text("interval_rule");
    c.baseline_ms = item.numbers("baseline_ms");
    records.push_back(std::move(c));
  }
  return records;
}

// The warnings of a file of version 5 (data), or of an earlier one (words).
std::vector<Warning> read_warnings(Reader& reader, const std::string& program) {
  std::vector<Warning> warnings;
  if (reader.version < 5) {
    for (std::string& text : reader.texts("warnings")) warnings.push_back(text_warning(std::move(text)));
    return warnings;
  }
  const Json& items = reader.items("warnings");
  for (std::size_t i = 0; i < items.size() && reader.error().empty(); ++i) {
    const std::string here = reader.where() + ".warnings[" + std::to_string(i) + "]";
    if (!items[i].is_object()) {
      reader.error() = here + " is not an object";
      break;
    }
    Reader item(items[i], here, reader.error());
    Warning warning{item.text("kind"), program};
    for (const auto& [name, value] : items[i].items()) {
      if (name == "kind") continue;
      if (value.is_number()) {
        warning.figures.push_back({name, value.get<double>()});
      } else if (value.is_string()) {
        warning.figures.push_back({name, value.get<std::string>()});
      } else if (value.is_array() &&
                 std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_number(); })) {
        warning.figures.push_back({name, value.get<std::vector<double>>()});
      } else if (reader.error().empty()) {
        reader.error() = here + ": \"" + name + "\" is not a number, a string or a list of numbers";
      }
    }
    warnings.push_back(std::move(warning));
  }
  return warnings;
}

std::vector<CacheInfo> read_caches(Reader& reader) {
  std::vector<CacheInfo> caches;
  const Json& items = reader.items("caches");
  for (std::size_t i = 0; i < items.size() && reader.error().empty(); ++i) {
    const std::string here = "context.caches[" + std::to_string(i) + "]";
    if (!items[i].is_object()) {
      reader.error() = here + " is not an object";
      break;
    }
    Reader item(items[i], here, reader.error());
    CacheInfo cache;
    cache.level = static_cast<int>(item.whole("level", 0, 100));
    cache.type = item.text("type");
    cache.size_kib = static_cast<long>(item.whole("size_kib", 0, 1'000'000'000));
    cache.shared_by = static_cast<int>(item.whole("shared_by", 1, 1'000'000));
    caches.push_back(std::move(cache));
  }
  return caches;
}

// A list of `count` numbers, or nothing for null.
std::optional<std::vector<double>> counted_numbers(Reader& reader, std::string_view name, std::size_t count,
                                                   const char* count_words) {
  if (!reader.present(name)) return std::nullopt;
  std::vector<double> values = reader.numbers(name);
  if (values.size() == count) return values;
  if (reader.error().empty())
    reader.error() = reader.where() + ": \"" + std::string(name) + "\" is not " + count_words + " numbers";
  return std::nullopt;
}

// Three load averages, or nothing for null.
std::optional<LoadAverage> read_load(Reader& reader, std::string_view name) {
  const auto loads = counted_numbers(reader, name, 3, "three");
  if (!loads) return std::nullopt;
  return LoadAverage{(*loads)[0], (*loads)[1], (*loads)[2]};
}

std::optional<ClockRange> read_range(Reader& reader, std::string_view name) {
  const auto ends = counted_numbers(reader, name, 2, "two");
  if (!ends) return std::nullopt;
  return ClockRange{(*ends)[0], (*ends)[1]};
}

std::optional<std::vector<int>> read_cpus(Reader& reader, std::string_view name) {
  if (!reader.present(name)) return std::nullopt;
  std::vector<int> cpus;
  for (const double cpu : reader.numbers(name)) {
    if (!(cpu >= 0 && cpu <= 1'000'000) || cpu != std::floor(cpu)) {
      if (reader.error().empty())
        reader.error() = reader.where() + ": \"" + std::string(name) + "\" is not a list of CPUs";
      return std::nullopt;
    }
    cpus.push_back(static_cast<int>(cpu));
  }
  return cpus;
}

MachineFigures read_machine(Reader& reader) {
  MachineFigures m;
  m.clock_mhz = read_range(reader, "clock_mhz");
  m.max_clock_mhz = read_range(reader, "max_clock_mhz");
  m.boost = reader.optional_boolean("boost");
  if (reader.present("smt")) {
    m.smt = smt_of_name(reader.text("smt"));
    if (!m.smt && reader.error().empty()) reader.error() = "context.machine: \"smt\" is not an SMT state";
  }
  m.isolated = read_cpus(reader, "isolated");
  m.nohz_full = read_cpus(reader, "nohz_full");
  m.virtual_machine = reader.optional_boolean("virtual_machine");
  m.hypervisor = reader.text("hypervisor");
  return m;
}

// One member of an object in the file: its name, how it is written, and how
// it is read back (nothing for the members that are only written, derived
// from the others). `since` is the version that added it: members of later
// versions may be missing, and read as empty then.
template <class Record>
struct Member {
  const char* name;
  std::function<std::string(const Record&)> write;
  std::function<void(Reader&, Record&)> read = nullptr;
  int since = 1;
};

// What a program's runs are read from, gathered member by member and made
// into runs at the end.
struct ProgramReading {
  ProgramResult result;
  std::vector<std::string> printed;
  std::vector<double> times_ms, wall_ms, user_ms, system_ms, peak_rss_kib;

  ProgramResult finish() && {
    const std::size_t n = times_ms.size();
    const bool measured = n > 0 && wall_ms.size() == n && user_ms.size() == n && system_ms.size() == n &&
                          peak_rss_kib.size() == n;
    for (std::size_t i = 0; i < n; ++i) {
      RunRecord run;
      run.milliseconds = times_ms[i];
      if (printed.size() == n) run.printed = printed[i];
      if (measured) {
        run.usage = process::Usage{wall_ms[i], user_ms[i], system_ms[i],
                                   static_cast<long>(std::clamp(peak_rss_kib[i], 0.0, 1e15))};
      }
      result.runs.push_back(std::move(run));
    }
    return std::move(result);
  }
};

const std::vector<Member<ProgramReading>>& program_members() {
  using P = ProgramReading;
  static const std::vector<Member<P>> members{
      // The keys of hyperfine's --export-json: the printed times in seconds,
      // and the mean user and system CPU times that the kernel counted.
      {"command", [](const P& p) { return json_string(p.result.program.name); }},
      {"mean", [](const P& p) { return number(mean_of(seconds(p.result.times_ms()))); }},
      {"stddev", [](const P& p) { return number(standard_deviation(seconds(p.result.times_ms()))); }},
      {"median", [](const P& p) { return number(seconds_or_nothing(p.result, p.result.summary.median)); }},
      {"min", [](const P& p) { return number(seconds_or_nothing(p.result, p.result.summary.minimum)); }},
      {"max", [](const P& p) { return number(seconds_or_nothing(p.result, p.result.summary.maximum)); }},
      {"times", [](const P& p) { return number_list(seconds(p.result.times_ms())); }},
      {"user", [](const P& p) { return number(mean_of(seconds(p.result.user_ms()))); }},
      {"system", [](const P& p) { return number(mean_of(seconds(p.result.system_ms()))); }},
      {"exit_codes", [](const P& p) { return exit_code_list(p.result.exit_codes); },
       [](Reader& r, P& p) { p.result.exit_codes = r.exit_codes("exit_codes"); }, 2},
      // The suite's own.
      {"program", [](const P& p) { return json_string(p.result.program.name); },
       [](Reader& r, P& p) { p.result.program.name = r.text("program"); }},
      {"workload", [](const P& p) { return json_string(p.result.program.workload); },
       [](Reader& r, P& p) { p.result.program.workload = r.text("workload"); }},
      {"build", [](const P& p) { return json_string(p.result.program.build); },
       [](Reader& r, P& p) { p.result.program.build = r.text("build"); }},
      {"work", [](const P& p) { return number(static_cast<double>(p.result.program.work)); },
       [](Reader& r, P& p) { p.result.program.work = r.whole("work", 0, 1'000'000'000'000'000); }},
      {"work_unit", [](const P& p) { return json_string(p.result.program.work_unit); },
       [](Reader& r, P& p) { p.result.program.work_unit = r.text("work_unit"); }},
      {"ok", [](const P& p) { return std::string(p.result.ok ? "true" : "false"); },
       [](Reader& r, P& p) { p.result.ok = r.boolean("ok"); }},
      {"failure", [](const P& p) { return json_string(p.result.failure); },
       [](Reader& r, P& p) { p.result.failure = r.text("failure"); }},
      {"printed", [](const P& p) { return string_list(p.result.printed()); },
       [](Reader& r, P& p) { p.printed = r.texts("printed"); }},
      {"times_ms", [](const P& p) { return number_list(p.result.times_ms()); },
       [](Reader& r, P& p) { p.times_ms = r.milliseconds_list("times_ms"); }},
      {"median_ms", [](const P& p) { return number(or_nothing(p.result, p.result.summary.median)); },
       [](Reader& r, P& p) { p.result.summary.median = r.milliseconds("median_ms"); }},
      {"min_ms", [](const P& p) { return number(or_nothing(p.result, p.result.summary.minimum)); },
       [](Reader& r, P& p) { p.result.summary.minimum = r.milliseconds("min_ms"); }},
      {"max_ms", [](const P& p) { return number(or_nothing(p.result, p.result.summary.maximum)); },
       [](Reader& r, P& p) { p.result.summary.maximum = r.milliseconds("max_ms"); }},
      {"mad_ms",
       [](const P& p) { return number(or_nothing(p.result, p.result.summary.median_absolute_deviation)); },
       [](Reader& r, P& p) { p.result.summary.median_absolute_deviation = r.milliseconds("mad_ms"); }},
      {"ns_per_unit",
       [](const P& p) { return number(or_nothing(p.result, p.result.nanoseconds_per_unit())); }},
      {"wall_ms", [](const P& p) { return number_list(p.result.wall_ms()); },
       [](Reader& r, P& p) { p.wall_ms = r.milliseconds_list("wall_ms"); }, 2},
      {"user_ms", [](const P& p) { return number_list(p.result.user_ms()); },
       [](Reader& r, P& p) { p.user_ms = r.milliseconds_list("user_ms"); }, 2},
      {"system_ms", [](const P& p) { return number_list(p.result.system_ms()); },
       [](Reader& r, P& p) { p.system_ms = r.milliseconds_list("system_ms"); }, 2},
      {"cpu_median_ms",
       [](const P& p) { return number(p.result.has_usage() ? cpu_median_ms(p.result) : nothing); }},
      {"peak_rss_kib", [](const P& p) { return number_list(p.result.peak_rss_kib()); },
       [](Reader& r, P& p) { p.peak_rss_kib = r.numbers("peak_rss_kib"); }, 2},
      {"resolution", [](const P& p) { return json_string(p.result.resolution); },
       [](Reader& r, P& p) { p.result.resolution = r.text("resolution"); }},
      {"step_ms", [](const P& p) { return number(p.result.step_ms); },
       [](Reader& r, P& p) { p.result.step_ms = r.milliseconds("step_ms"); }},
      {"warnings", [](const P& p) { return warning_list(p.result.warnings); },
       [](Reader& r, P& p) { p.result.warnings = read_warnings(r, p.result.program.name); }},
      {"median_ci_percent",
       [](const P& p) { return number(p.result.median_interval_percent.value_or(nothing)); },
       [](Reader& r, P& p) { p.result.median_interval_percent = r.optional_number("median_ci_percent"); }, 3},
      {"compare", [](const P& p) { return compare_list(p.result.compare); },
       [](Reader& r, P& p) { p.result.compare = read_compare_list(r, "compare", r.where(), r.error()); }, 3},
  };
  return members;
}

const std::vector<Member<RunContext>>& context_members() {
  using C = RunContext;
  static const std::vector<Member<C>> members{
      {"cpu", [](const C& c) { return json_string(c.cpu); }, [](Reader& r, C& c) { c.cpu = r.text("cpu"); }},
      {"cores", [](const C& c) { return std::to_string(c.cores); },
       [](Reader& r, C& c) { c.cores = static_cast<unsigned>(r.whole("cores", 0, 1'000'000)); }},
      {"compiler", [](const C& c) { return json_string(c.compiler); },
       [](Reader& r, C& c) { c.compiler = r.text("compiler"); }},
      {"flags", [](const C& c) { return json_string(c.flags); },
       [](Reader& r, C& c) { c.flags = r.text("flags"); }},
      {"build_type", [](const C& c) { return json_string(c.build_type); },
       [](Reader& r, C& c) { c.build_type = r.text("build_type"); }},
      {"commit", [](const C& c) { return json_string(c.commit); },
       [](Reader& r, C& c) { c.commit = r.text("commit"); }},
      {"date", [](const C& c) { return json_string(c.date); },
       [](Reader& r, C& c) { c.date = r.text("date"); }},
      {"governor", [](const C& c) { return json_string(c.governor); },
       [](Reader& r, C& c) { c.governor = r.text("governor"); }},
      {"kernel", [](const C& c) { return json_string(c.kernel); },
       [](Reader& r, C& c) { c.kernel = r.text("kernel"); }, 2},
      {"caches", [](const C& c) { return cache_list(c.caches); },
       [](Reader& r, C& c) {
         if (r.version < 5)
           c.caches_words = r.text("caches");
         else
           c.caches = read_caches(r);
       },
       2},
      {"load", [](const C& c) { return load_object(c); },
       [](Reader& r, C& c) {
         if (r.version < 5) {
           c.load_words = r.text("load");
         } else if (const Json* load = r.object("load")) {
           Reader loads(*load, "context.load", r.error());
           c.load_at_start = read_load(loads, "start");
           c.load_at_end = read_load(loads, "end");
         }
       },
       2},
      {"seed", [](const C& c) { return c.seed ? std::to_string(*c.seed) : std::string("null"); },
       [](Reader& r, C& c) {
         if (r.optional_number("seed")) c.seed = static_cast<std::uint32_t>(r.whole("seed", 0, 4294967295LL));
       },
       3},
      {"pinned_cpu",
       [](const C& c) { return c.pinned_cpu ? std::to_string(*c.pinned_cpu) : std::string("null"); },
       [](Reader& r, C& c) {
         if (r.optional_number("pinned_cpu"))
           c.pinned_cpu = static_cast<int>(r.whole("pinned_cpu", 0, 1'000'000));
       },
       3},
      {"host", [](const C& c) { return json_string(c.host); },
       [](Reader& r, C& c) { c.host = r.text("host"); }, 3},
      {"warnings", [](const C& c) { return warning_list(c.warnings); },
       [](Reader& r, C& c) { c.warnings = read_warnings(r, ""); }},
      {"added", [](const C& c) { return pairs_object(c.added); },
       [](Reader& r, C& c) {
         const Json* added = r.object("added");
         if (added == nullptr) return;
         for (const auto& [key, value] : added->items()) {
           if (value.is_string()) c.added.emplace_back(key, value.get<std::string>());
         }
       },
       3},
      {"hardened", [](const C& c) { return json_string(c.hardened); },
       [](Reader& r, C& c) { c.hardened = r.text("hardened"); }, 4},
      {"programs_folder", [](const C& c) { return json_string(c.programs_folder); },
       [](Reader& r, C& c) { c.programs_folder = r.text("programs_folder"); }, 4},
      {"machine", [](const C& c) { return machine_object(c.machine); },
       [](Reader& r, C& c) {
         if (const Json* machine = r.object("machine")) {
           Reader figures(*machine, "context.machine", r.error());
           c.machine = read_machine(figures);
         }
       },
       5},
  };
  return members;
}

// The Slurm job step of a run, as the context's member "slurm": an object of
// its own, written only for a run in a job, so that a run elsewhere has no
// such member and a reader that does not know it passes it by.
const std::vector<std::pair<const char*, std::string ClusterPlace::*>>& slurm_fields() {
  static const std::vector<std::pair<const char*, std::string ClusterPlace::*>> fields{
      {"cluster", &ClusterPlace::cluster},
      {"partition", &ClusterPlace::partition},
      {"job", &ClusterPlace::job},
      {"step", &ClusterPlace::step},
      {"node", &ClusterPlace::node}};
  return fields;
}

// `file`, which ends with the context's members as members_json wrote them,
// with the member "slurm" after them when the run was in a job.
void append_slurm_member(std::string& file, const RunContext& context) {
  if (!context.slurm || !file.ends_with("\n")) return;
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [name, field] : slurm_fields()) pairs.emplace_back(name, (*context.slurm).*field);
  file.insert(file.size() - 1, ",");  // after the last member's value
  file += "      \"slurm\": " + pairs_object(pairs) + "\n";
}

// The member "slurm" of the context read back, when there is one.
void read_slurm_member(Reader& context_reader, RunContext& context) {
  if (!context_reader.has("slurm")) return;
  const Json* slurm = context_reader.object("slurm");
  if (slurm == nullptr) return;
  Reader reader(*slurm, context_reader.where() + ".slurm", context_reader.error());
  ClusterPlace place;
  for (const auto& [name, field] : slurm_fields()) place.*field = reader.text(name);
  context.slurm = std::move(place);
}

// The members of a record, one a line at the file's indentation.
template <class Record>
std::string members_json(const std::vector<Member<Record>>& members, const Record& record) {
  std::string out;
  for (std::size_t i = 0; i < members.size(); ++i) {
    out += "      " + json_string(members[i].name) + ": " + members[i].write(record) +
           (i + 1 < members.size() ? ",\n" : "\n");
  }
  return out;
}

template <class Record>
void read_members(const std::vector<Member<Record>>& members, Reader& reader, Record& record) {
  for (const Member<Record>& member : members) {
    if (member.read == nullptr) continue;
    if (member.since > 1 && !reader.has(member.name)) continue;
    member.read(reader, record);
  }
}

}  // namespace

std::string results_to_json(const SuiteResults& results) {
  std::string out = "{\n  \"format\": " + json_string(results_format) +
                    ",\n  \"version\": " + std::to_string(results_version) +
                    ",\n  \"repeat\": " + std::to_string(results.repeat) + ",\n  \"context\": {\n";
  out += members_json(context_members(), results.context);
  append_slurm_member(out, results.context);
  out += "  },\n  \"results\": [\n";
  for (std::size_t i = 0; i < results.programs.size(); ++i) {
    ProgramReading program{results.programs[i], {}, {}, {}, {}, {}, {}};
    out += "    {\n" + members_json(program_members(), program) + "    }" +
           (i + 1 < results.programs.size() ? ",\n" : "\n");
  }
  return out + "  ]\n}\n";
}

std::optional<SuiteResults> results_from_json(std::string_view text, std::string& error) {
  error.clear();
  Json document;
  try {
    document = Json::parse(text);
  } catch (const Json::exception& e) {  // a syntax error, or a number beyond a double
    error = std::string("not JSON: ") + e.what();
    return std::nullopt;
  }
  if (!document.is_object()) {
    error = "not a results file: the document is not an object";
    return std::nullopt;
  }
  Reader top(document, "results file", error);
  if (top.text("format") != results_format) {
    if (error.empty())
      error = "not a results file: \"format\" is not \"" + std::string(results_format) + "\"";
    return std::nullopt;
  }
  // A later version may mean something else by the same keys.
  const long long version = top.has("version") ? top.whole("version", 1, 1'000'000) : 1;
  if (error.empty() && version > results_version) {
    error = "results file of version " + std::to_string(version) +
            ", newer than this suite reads (versions 1 to " + std::to_string(results_version) +
            "): compare it with the suite that wrote it";
    return std::nullopt;
  }
  SuiteResults results;
  results.repeat = static_cast<int>(top.whole("repeat", 0, 1'000'000));
  if (const Json* context = top.object("context")) {
    Reader reader(*context, "context", error);
    reader.version = static_cast<int>(version);
    read_members(context_members(), reader, results.context);
    read_slurm_member(reader, results.context);
  }
  const Json& programs = top.items("results");
  std::unordered_set<std::string> names;  // each program once
  for (std::size_t i = 0; i < programs.size() && error.empty(); ++i) {
    if (!programs[i].is_object()) {
      error = "results[" + std::to_string(i) + "] is not an object";
      break;
    }
    Reader reader(programs[i], "results[" + std::to_string(i) + "]", error);
    reader.version = static_cast<int>(version);
    ProgramReading program;
    read_members(program_members(), reader, program);
    const std::string& name = program.result.program.name;
    if (error.empty() && !names.insert(name).second) {
      error = "results[" + std::to_string(i) + "]: a second entry for \"" + name + "\"";
    }
    results.programs.push_back(std::move(program).finish());
  }
  if (!error.empty()) return std::nullopt;
  // The file names each comparison's baseline: their places are the order in
  // which the names first appear.
  std::vector<std::string> labels;
  for (ProgramResult& p : results.programs) {
    for (ComparisonRecord& c : p.compare) {
      const auto found = std::find(labels.begin(), labels.end(), c.baseline);
      c.against = static_cast<std::size_t>(found - labels.begin());
      if (found == labels.end()) labels.push_back(c.baseline);
    }
  }
  return results;
}

}  // namespace suite
