// The address of a shared store on a PostgreSQL server, as libpq reads it:
// "postgresql://[user@][host][:port][/database][?name=value&...]" (or
// "postgres://"). Its credentials never belong in it: libpq finds them in
// ~/.pgpass, the file PGPASSFILE names, a service (PGSERVICE) or
// PGPASSWORD. Plain text functions, so that any input can be checked
// before anything connects.
#pragma once

#include <string>       // the address shown
#include <string_view>  // the address given

namespace suite::store {

// Whether `text` names a PostgreSQL server rather than a file: it begins
// with "postgresql://" or "postgres://", exactly as libpq takes them.
bool is_postgres_address(std::string_view text);

// The address as it may be shown: a password written after the user name
// and a "password" parameter taken out, everything else as given. Safe on
// any text.
std::string address_without_password(std::string_view address);

// Whether the address holds a password (after the user name, or as a
// "password" parameter, its name spelt with %-escapes or not).
bool address_holds_password(std::string_view address);

// The message that refuses such an address: it names the address without
// the password and says where the password goes instead.
std::string password_in_address_message(std::string_view address);

}  // namespace suite::store
