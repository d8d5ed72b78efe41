// A small JSON value with a writer's helpers and a parser: enough for the
// results file the suite writes and reads back (objects, arrays, strings with
// every escape, numbers, true, false, null, any JSON whitespace).
#pragma once

#include <map>          // object members by name
#include <memory>       // the recursive parts
#include <optional>     // lookups
#include <string>       // strings and errors
#include <string_view>  // parser input
#include <variant>      // the kinds of value
#include <vector>       // arrays

namespace suite::json {

struct Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value, std::less<>>;

struct Value {
  std::variant<std::nullptr_t, bool, double, std::string, Array, Object> data = nullptr;

  bool is_object() const { return std::holds_alternative<Object>(data); }
  // The member of that name, if this is an object that has it.
  const Value* member(std::string_view name) const;
  // This value as a kind, or nothing when it is of another kind.
  const std::string* string() const { return std::get_if<std::string>(&data); }
  const double* number() const { return std::get_if<double>(&data); }
  const bool* boolean() const { return std::get_if<bool>(&data); }
  const Array* array() const { return std::get_if<Array>(&data); }
};

// The parsed document, or nothing with `error` saying where it went wrong.
std::optional<Value> parse(std::string_view text, std::string& error);

// A string as a JSON string literal, quotes included; control characters
// as escapes, other bytes as they are.
std::string quoted(std::string_view text);

// A number in the shortest form that reads back as the same double; JSON has
// no infinity or NaN, so those are written as null.
std::string number(double value);

}  // namespace suite::json
