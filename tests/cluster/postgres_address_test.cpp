// The shared store's address as text: what names a server, what is shown of
// it and which addresses hold a password, over a table of addresses.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include "suite/store/postgres_address.h"

namespace {

using testing::HasSubstr;
using testing::Not;

struct AddressCase {
  const char* address;
  bool is_address;
  const char* shown;
  bool holds_password;
};

class PostgresAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(PostgresAddressTest, ShowsItWithoutItsPassword) {
  const AddressCase& c = GetParam();
  EXPECT_EQ(suite::store::is_postgres_address(c.address), c.is_address) << c.address;
  EXPECT_EQ(suite::store::address_without_password(c.address), c.shown) << c.address;
  EXPECT_EQ(suite::store::address_holds_password(c.address), c.holds_password) << c.address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PostgresAddressTest,
    testing::Values(
        AddressCase{"postgresql://writer@/cpubench?host=/tmp/s&port=5432", true,
                    "postgresql://writer@/cpubench?host=/tmp/s&port=5432", false},
        AddressCase{"postgres://db.example:5433/results", true, "postgres://db.example:5433/results", false},
        AddressCase{"postgresql://writer:s3cret@db.example/cpubench", true,
                    "postgresql://writer@db.example/cpubench", true},
        AddressCase{"postgresql://writer:@db.example/cpubench", true,
                    "postgresql://writer@db.example/cpubench", true},
        AddressCase{"postgresql://w:a:b@c@h/db", true, "postgresql://w@c@h/db", true},
        AddressCase{"postgresql://db.example/cpubench?password=s3cret&sslmode=require", true,
                    "postgresql://db.example/cpubench?sslmode=require", true},
        AddressCase{"postgresql://h/db?sslmode=require&pass%77ord=s3cret", true,
                    "postgresql://h/db?sslmode=require", true},
        AddressCase{"postgresql://u:p@h/db?password=x", true, "postgresql://u@h/db", true},
        AddressCase{"postgresql://h/db?passfile=/home/me/pgpass", true,
                    "postgresql://h/db?passfile=/home/me/pgpass", false},
        AddressCase{"postgresql://user%3Aname@h/db", true, "postgresql://user%3Aname@h/db", false},
        AddressCase{"postgresql://h/a:b@c", true, "postgresql://h/a:b@c", false},
        AddressCase{"postgresql://", true, "postgresql://", false},
        AddressCase{"postgresql://h/db?", true, "postgresql://h/db", false},
        AddressCase{"postgresql://h/db?password=%zz", true, "postgresql://h/db", true},
        AddressCase{"results.sqlite", false, "results.sqlite", false},
        AddressCase{"postgresql:results.sqlite", false, "postgresql:results.sqlite", false},
        AddressCase{"POSTGRESQL://u:p@h/db", false, "POSTGRESQL://u:p@h/db", false},
        AddressCase{"", false, "", false}),
    [](const auto& row) { return "address_" + std::to_string(row.index); });

TEST(PostgresAddressTest, TheRefusalSaysWhereThePasswordGoes) {
  const std::string message =
      suite::store::password_in_address_message("postgresql://writer:s3cret@db.example/runs");
  EXPECT_THAT(message, HasSubstr("postgresql://writer@db.example/runs"));
  EXPECT_THAT(message, Not(HasSubstr("s3cret")));
  for (const char* place : {"~/.pgpass", "PGPASSFILE", "PGSERVICE", "PGPASSWORD"}) {
    EXPECT_THAT(message, HasSubstr(place));
  }
}

}  // namespace
