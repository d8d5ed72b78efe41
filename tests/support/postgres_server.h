// A PostgreSQL 15 server of the test's own: a new cluster in a temporary
// folder, with passwords (scram-sha-256) for every role, reached only
// through a Unix socket in that folder (no TCP at all), and three roles: an
// administrator, a writer that owns the database "cpubench", and a reader
// that may only read what the writer makes. The server refuses to run as
// root, so a test that runs as root runs it as the postgres user.
#pragma once

#include <sys/types.h>  // pid_t

#include <filesystem>  // the folders
#include <memory>      // the server's process
#include <string>      // names, passwords, addresses
#include <vector>      // bound values

#include "tests/support/local_server.h"

namespace test_support {

// Why a PostgreSQL server cannot be started on this machine (the programs
// missing, named with the package that brings them), or empty when it can.
std::string postgres_missing();

struct PostgresRole {
  std::string name;
  std::string password;  // random, made for this server
};

class PostgresServer {
 public:
  // Makes the cluster, starts the server and makes the database and the
  // roles; throws std::runtime_error with what the server said when any of
  // that fails.
  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  static constexpr const char* database = "cpubench";

  const PostgresRole& admin() const { return admin_; }
  const PostgresRole& writer() const { return writer_; }
  const PostgresRole& reader() const { return reader_; }

  // "postgresql://ROLE@/cpubench?host=SOCKET_FOLDER&port=PORT": the role's
  // address, without its password.
  std::string address(const PostgresRole& role) const;
  // A libpq password file (for PGPASSFILE) with a line for every role.
  const std::filesystem::path& password_file() const { return password_file_; }
  // The same with `role`'s password replaced by `password`.
  std::filesystem::path password_file_with(const PostgresRole& role, const std::string& password) const;

  // Runs one statement as `role` in the database "cpubench", with `values`
  // bound to $1, $2, ...: the first column of its first row ("" when it
  // returns none). Throws std::runtime_error with the server's reason.
  std::string query(const PostgresRole& role, const std::string& sql,
                    const std::vector<std::string>& values = {}) const;

  // The database "cpubench" as pg_dump writes it (schema and rows, as
  // SQL), for tests that search everything stored. Throws
  // std::runtime_error with what pg_dump said when it fails.
  std::string dump() const;

  const std::filesystem::path& folder() const { return folder_.path(); }
  std::filesystem::path socket_folder() const { return folder_.path() / "socket"; }
  int port() const { return port_; }
  // The server's own process (the postmaster).
  pid_t pid() const { return postmaster_; }

  // Stops the server by its process id (a fast shutdown: clients are cut
  // off), as a test of a server lost does. Safe to call twice.
  void stop();
  bool running();
  // The end of the server's log, for failure messages.
  std::string log_tail() const;

 private:
  void make_roles();

  ServerFolder folder_;
  int port_ = 0;
  PostgresRole admin_, writer_, reader_;
  std::filesystem::path password_file_;
  std::unique_ptr<ServerProcess> server_;
  pid_t postmaster_ = -1;
};

}  // namespace test_support
