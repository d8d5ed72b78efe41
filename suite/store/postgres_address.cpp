/*
 * Recognises PostgreSQL addresses, finds a password in them and builds a form without it for
 * messages. The scheme test comes first; split then cuts the address into views, and both the
 * password check and the shown form work from those parts. Parameters are walked piece by piece,
 * with only their names decoded for comparison, so kept text stays as it was written.
 */
#include "suite/store/postgres_address.h"

#include <cctype>  // std::isxdigit: %-escapes

namespace suite::store {

namespace {

constexpr std::string_view long_scheme = "postgresql://";
constexpr std::string_view short_scheme = "postgres://";

// 0 means no known scheme. Neither prefix begins the other, so the order of the tests is free.
std::size_t scheme_length(std::string_view text) {
  if (text.starts_with(long_scheme)) return long_scheme.size();
  if (text.starts_with(short_scheme)) return short_scheme.size();
  return 0;
}

// Expects a hex digit, which decoded checks first. Setting bit 0x20 lowers a letter: 'F' becomes
// 'f', giving 15.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// `text` with its %-escapes decoded (a broken one is kept as it is).
std::string decoded(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%4" is copied literally.
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      plain += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

// The parts of an address that may hold a password, found as libpq finds
// them: the user part runs from the scheme to the first '@' met before any
// '/' (the password follows its first ':'), and the parameters follow the
// first '?' after it.
struct Parts {
  // Views into the caller's address, which must outlive them.
  std::string_view scheme, user, password, rest, parameters;
  bool has_user = false, has_password = false, has_parameters = false;
};

Parts split(std::string_view address) {
  Parts parts;
  const std::size_t length = scheme_length(address);
  parts.scheme = address.substr(0, length);
  std::string_view after = address.substr(length);
  const std::size_t stop = after.find_first_of("@/");
  if (stop != std::string_view::npos && after[stop] == '@') {
    const std::string_view user_part = after.substr(0, stop);
    const std::size_t colon = user_part.find(':');
    parts.has_user = true;
    parts.user = user_part.substr(0, colon);
    if (colon != std::string_view::npos) {
      // Set even for an empty password, as in "user:@host".
      parts.has_password = true;
      parts.password = user_part.substr(colon + 1);
    }
    after = after.substr(stop + 1);
  }
  // Searched only after the user part, so a '?' within "u:a?b@h" stays in the password.
  const std::size_t question = after.find('?');
  parts.rest = after.substr(0, question);
  if (question != std::string_view::npos) {
    parts.has_parameters = true;
    parts.parameters = after.substr(question + 1);
  }
  return parts;
}

bool is_password_parameter(std::string_view parameter) {
  // Without '=' the whole piece is the name. "pass%77ord=x" matches, since %77 is 'w'.
  return decoded(parameter.substr(0, parameter.find('='))) == "password";
}

// Calls `each` with every "name=value" piece of the parameters.
template <class Each>
void for_each_parameter(std::string_view parameters, Each each) {
  // Runs at least once: empty parameters give one empty piece.
  while (true) {
    const std::size_t amp = parameters.find('&');
    each(parameters.substr(0, amp));
    if (amp == std::string_view::npos) return;
    parameters = parameters.substr(amp + 1);
  }
}

}  // namespace

bool is_postgres_address(std::string_view text) { return scheme_length(text) > 0; }

bool address_holds_password(std::string_view address) {
  if (!is_postgres_address(address)) return false;
  const Parts parts = split(address);
  bool found = parts.has_password;
  if (parts.has_parameters) {
    for_each_parameter(parts.parameters,
                       [&](std::string_view p) { found = found || is_password_parameter(p); });
  }
  return found;
}

std::string address_without_password(std::string_view address) {
  if (!is_postgres_address(address)) return std::string(address);
  const Parts parts = split(address);
  std::string shown(parts.scheme);
  if (parts.has_user) shown.append(parts.user).append("@");
  shown.append(parts.rest);
  if (parts.has_parameters) {
    std::string kept;
    for_each_parameter(parts.parameters, [&](std::string_view p) {
      if (is_password_parameter(p)) return;
      kept.append(kept.empty() ? "" : "&").append(p);
    });
    // The '?' goes too when nothing is kept; "?a=1&password=x&b=2" becomes "?a=1&b=2".
    if (!kept.empty()) shown.append("?").append(kept);
  }
  return shown;
}

std::string password_in_address_message(std::string_view address) {
  return "the address " + address_without_password(address) +
         " holds a password, which would show in process lists and shell histories; leave it out and put "
         "it in ~/.pgpass (or the file PGPASSFILE names), in a service of pg_service.conf named by "
         "PGSERVICE, or in PGPASSWORD";
}

}  // namespace suite::store
