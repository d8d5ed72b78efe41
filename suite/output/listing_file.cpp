/*
 * Writes rows of typed cells as JSON or CSV text, choosing each cell's form by the type its
 * variant holds. Cells belong to column names by position alone, so a row has to follow the order
 * of the columns.
 */
#include "suite/output/listing_file.h"

#include <nlohmann/json.hpp>  // the JSON form

#include "suite/output/csv.h"     // the CSV fields
#include "suite/output/layout.h"  // a measure in fixed digits

namespace suite {

std::string listing_json(const Listing& listing) {
  // The ordered form keeps members as they were inserted, so they follow the columns; the plain
  // json type would sort them by name.
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const std::vector<ListingCell>& row : listing.rows) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    // Stops at the shorter of the two: a cell without a column name is left out, and a short row
    // lacks the last members.
    for (std::size_t i = 0; i < row.size() && i < listing.columns.size(); ++i) {
      std::visit(
          [&](const auto& value) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, std::monostate>) {
              object[listing.columns[i]] = nullptr;
            } else {
              object[listing.columns[i]] = value;
            }
          },
          row[i]);
    }
    rows.push_back(std::move(object));
  }
  nlohmann::ordered_json file = nlohmann::ordered_json::object();
  file[listing.name] = std::move(rows);
  // The replace handler writes U+FFFD for invalid UTF-8, where the default one would throw.
  return file.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string listing_csv(const Listing& listing) {
  std::string text;
  for (std::size_t i = 0; i < listing.columns.size(); ++i)
    text += (i == 0 ? "" : ",") + csv_field(listing.columns[i]);
  text += "\n";
  for (const std::vector<ListingCell>& row : listing.rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      // An empty cell matches none of the tests below and leaves the field empty.
      std::string field;
      if (const auto* flag = std::get_if<bool>(&row[i])) field = *flag ? "true" : "false";
      if (const auto* whole = std::get_if<std::int64_t>(&row[i])) field = std::to_string(*whole);
      if (const auto* measure = std::get_if<double>(&row[i])) field = fixed(*measure, 3);
      if (const auto* words = std::get_if<std::string>(&row[i])) field = csv_field(*words);
      text += (i == 0 ? "" : ",") + field;
    }
    text += "\n";
  }
  return text;
}

std::string listing_text(Format format, const Listing& listing) {
  // Any format other than csv gives JSON.
  return format == Format::csv ? listing_csv(listing) : listing_json(listing);
}

}  // namespace suite
