// The files of a run's results (--json, --csv, --svg, --html, --markdown
// FILE): one list of exporters, each a format and the one function that
// turns the run's results into the bytes of that format. A run asks for a
// list of exports, each a format and a target (a path, or standard output).
#pragma once

#include <string>       // the exported text and the target
#include <string_view>  // the options' names
#include <vector>       // the exporters

#include "suite/results/comparison.h"
#include "suite/results/records.h"

namespace suite {

enum class Format { json, csv, svg, html, markdown };

// A format asked for and where it goes: a file's path, or standard_output_name.
struct Export {
  Format format;
  std::string target;
  bool operator==(const Export&) const = default;
};

// What the exporters read: this run's results and the earlier runs
// compared with.
using ExportInput = ComparedRun;

struct Exporter {
  Format format;
  std::string_view option;  // "--json"
  std::string (*text)(const ExportInput& input);
};

// Every format, in the order --help lists their options.
const std::vector<Exporter>& exporters();

// The bytes of `format` for the run.
std::string exported_text(Format format, const ExportInput& input);

}  // namespace suite
