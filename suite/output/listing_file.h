// A listing of the store's commands (history, machines) as a file for
// scripts: --json and --csv of rows of named columns, one writer for both.
#pragma once

#include <cstdint>  // whole numbers in a cell
#include <string>   // names, texts
#include <variant>  // a cell's kind
#include <vector>   // columns and rows

#include "suite/output/exporters.h"  // the formats

namespace suite {

// One cell: nothing (JSON null, an empty CSV field), a yes or no, a whole
// number, a measure or a text.
using ListingCell = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

// Rows of the same columns, under one name: {"runs": [{...}, ...]} in JSON,
// a header and a row each in CSV.
struct Listing {
  std::string name;                  // "runs"
  std::vector<std::string> columns;  // "id", "date", ...
  std::vector<std::vector<ListingCell>> rows;
};

// The listing as JSON: an object holding `name` with one object per row,
// the columns its members; texts with invalid UTF-8 keep their valid parts.
std::string listing_json(const Listing& listing);

// The listing as CSV: the columns' row, then one row each, fields quoted
// where needed.
std::string listing_csv(const Listing& listing);

// The listing in `format` (json or csv).
std::string listing_text(Format format, const Listing& listing);

}  // namespace suite
