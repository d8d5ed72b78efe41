/*
 * Reads JSON text into a tree of Value, and writes strings and numbers as JSON tokens. For each
 * text, parse makes a new Parser, whose document method reads one value by recursive descent; the
 * functions share the position pos_ and leave it after what they have read. A failure travels up
 * as nullopt while its message waits in error_, from which document builds the caller's text.
 */
#include "suite/json.h"

#include <charconv>  // std::to_chars / from_chars: exact, locale-independent
#include <cmath>     // std::isfinite
#include <cstdio>    // std::snprintf for \u escapes

#include "cp866/cp866.h"  // append_utf8

namespace suite::json {

// Gives nullptr both for a value that is not an object and for a missing name. The pointer leads
// into this Value's own object, so it must not outlive it.
const Value* Value::member(std::string_view name) const {
  const auto* object = std::get_if<Object>(&data);
  if (object == nullptr) return nullptr;
  const auto found = object->find(name);
  return found == object->end() ? nullptr : &found->second;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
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

std::string number(double value) {
  // JSON has no infinity or NaN, so a reader finds null where a number was.
  if (!std::isfinite(value)) return "null";
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  // to_chars writes the shortest text that reads back as the same double, 0.1 as "0.1", and adds
  // no terminating zero; the end has to come from result.ptr.
  return std::string(text, result.ptr);
}

namespace {

// A recursive-descent reader over the whole text.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<Value> document(std::string& error) {
    std::optional<Value> value = parse_value(0);
    skip_space();
    // Checked only after a value was read, so an earlier failure keeps its own message. The offset
    // reported below is in bytes and may lie past blanks skipped after the failure.
    if (value && pos_ != text_.size()) fail("text after the end of the document");
    if (!error_.empty()) {
      error = error_ + " at offset " + std::to_string(pos_);
      return std::nullopt;
    }
    return value;
  }

 private:
  // Bounds the recursion, and with it the stack that nested input can use. The outermost value has
  // depth 0; one at depth 201 is refused.
  static constexpr int max_depth = 200;

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;

  std::nullopt_t fail(const std::string& what) {
    // The first message stays, since it is the one nearest the cause. Returning nullopt lets parse
    // functions of different result types end with `return fail(...)`.
    if (error_.empty()) error_ = what;
    return std::nullopt;
  }

  void skip_space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool take(char c) {
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool take_word(std::string_view word) {
    // Near the end substr gives a shorter piece, which simply does not match. What follows the
    // word is not looked at: in "truex" the x is left for the caller, which reports it.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  std::optional<Value> parse_value(int depth) {
    if (depth > max_depth) return fail("nesting too deep");
    skip_space();
    if (pos_ >= text_.size()) return fail("unexpected end of text");
    const char c = text_[pos_];
    if (c == '{') return parse_object(depth);
    if (c == '[') return parse_array(depth);
    if (c == '"') {
      auto text = parse_string();
      if (!text) return std::nullopt;
      return Value{std::move(*text)};
    }
    if (take_word("true")) return Value{true};
    if (take_word("false")) return Value{false};
    if (take_word("null")) return Value{nullptr};
    return parse_number();
  }

  std::optional<Value> parse_object(int depth) {
    ++pos_;  // '{'
    Object object;
    // The empty object is settled here, so after a comma the loop can insist on a name: {"a":1,}
    // fails with "expected a member name".
    if (take('}')) return Value{std::move(object)};
    do {
      skip_space();
      if (pos_ >= text_.size() || text_[pos_] != '"') return fail("expected a member name");
      auto name = parse_string();
      if (!name) return std::nullopt;
      if (!take(':')) return fail("expected ':'");
      auto value = parse_value(depth + 1);
      if (!value) return std::nullopt;
      // When a name is repeated, the last value wins.
      object.insert_or_assign(std::move(*name), std::move(*value));
    } while (take(','));
    if (!take('}')) return fail("expected ',' or '}'");
    // Filled in place: moving a Value of an object into the optional makes
    // GCC 12 at -O3 warn falsely that the variant may be used uninitialized.
    std::optional<Value> parsed = Value{};
    parsed->data = std::move(object);
    return parsed;
  }

  std::optional<Value> parse_array(int depth) {
    ++pos_;  // '['
    Array array;
    if (take(']')) return Value{std::move(array)};
    do {
      auto value = parse_value(depth + 1);
      if (!value) return std::nullopt;
      array.push_back(std::move(*value));
    } while (take(','));
    if (!take(']')) return fail("expected ',' or ']'");
    return Value{std::move(array)};
  }

  // JSON's number grammar, checked before from_chars reads the value.
  std::optional<Value> parse_number() {
    // The checks come first because from_chars has a grammar of its own and takes forms such as
    // "inf" or "01". The value is a double, so whole numbers beyond 2^53 may be rounded.
    const std::size_t start = pos_;
    auto digits = [&] {
      const std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    const std::size_t first = pos_;
    const std::size_t whole = digits();
    if (whole == 0) return fail("expected a value");
    // `first` lies after the minus sign, so -01 is refused like 01, while 0 and -0.5 pass.
    if (whole > 1 && text_[first] == '0') return fail("leading zero in a number");
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) return fail("expected digits after '.'");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (digits() == 0) return fail("expected exponent digits");
    }
    double value = 0;
    const auto result = std::from_chars(text_.data() + start, text_.data() + pos_, value);
    // A well-formed number can still be too large for a double, such as 1e999.
    if (result.ec != std::errc{}) return fail("number out of range");
    return Value{value};
  }

  std::optional<unsigned> hex4() {
    if (pos_ + 4 > text_.size()) return std::nullopt;
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      code <<= 4;
      if (c >= '0' && c <= '9') code |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') code |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') code |= static_cast<unsigned>(c - 'A' + 10);
      else return std::nullopt;
    }
    return code;
  }

  // \uXXXX, with a surrogate pair read as one code point.
  bool unicode_escape(std::string& out) {
    const auto high = hex4();
    if (!high) return false;
    unsigned code = *high;
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (!take_word("\\u")) return false;
      const auto low = hex4();
      if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      return false;
    }
    cp866::append_utf8(out, code);
    return true;
  }

  std::optional<std::string> parse_string() {
    ++pos_;  // '"'
    std::string out;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      // The text ended right after a backslash, so this leaves the loop and is reported as an
      // unterminated string.
      if (pos_ >= text_.size()) break;
      const char e = text_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
          if (!unicode_escape(out)) return fail("bad \\u escape");
          break;
        default: return fail("unknown escape in a string");
      }
    }
    return fail("unterminated string");
  }
};

}  // namespace

std::optional<Value> parse(std::string_view text, std::string& error) {
  Parser parser(text);
  return parser.document(error);
}

}  // namespace suite::json
