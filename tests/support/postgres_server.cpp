/*
 * Builds a throwaway PostgreSQL cluster in a temporary folder, reached through a Unix socket, with
 * an administrator, a writer and a reader. The constructor makes the folders and password files,
 * runs initdb, starts the server, waits until it answers and then creates the roles and the
 * database, each step relying on the one before. Queries open a connection of their own as the
 * given role, while dumps run pg_dump with the password file. When the tests run as root, the
 * server's programs run as another user, so whatever they read or write must be handed to that
 * user first.
 */
#include "tests/support/postgres_server.h"

#include <libpq-fe.h>  // the roles and the database, made as the administrator
#include <pwd.h>       // getpwnam: the postgres user
#include <unistd.h>    // chown, geteuid, access

#include <fstream>    // the password files
#include <random>     // the passwords
#include <stdexcept>  // std::runtime_error

#include "process/find_program.h"  // runuser
#include "tests/support/files.h"
#include "tests/support/process.h"  // initdb, run to its end

namespace test_support {

namespace {

using namespace std::chrono_literals;

const std::filesystem::path server_programs = "/usr/lib/postgresql/15/bin";

// 24 letters and digits from the system's random source.
std::string random_password() {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;
  // The array's size counts the closing NUL: 62 characters make 63, so the last index picked is
  // 61. Both bounds are included.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
  std::string password;
  for (int i = 0; i < 24; ++i) password += alphabet[pick(source)];
  return password;
}

// A field of a libpq password file: ':' and '\' escaped with '\'.
std::string password_file_field(const std::string& text) {
  std::string field;
  for (const char c : text) {
    // A bare ':' would end the field early: "a:b" is written as "a\:b".
    if (c == ':' || c == '\\') field += '\\';
    field += c;
  }
  return field;
}

// The stars match any host, port and database, so the role's name alone picks the line. libpq
// ignores a password file that group or others can access, hence the permissions for the owner
// only.
void write_password_file(const std::filesystem::path& path, const std::vector<PostgresRole>& roles) {
  std::string lines;
  for (const PostgresRole& role : roles) {
    lines += "*:*:*:" + password_file_field(role.name) + ":" + password_file_field(role.password) + "\n";
  }
  write_file(path, lines);
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The server refuses root: as root, the server's programs run as the
// postgres user, which then owns the folders they write.
bool as_root() { return geteuid() == 0; }

std::vector<std::string> as_server_user(std::vector<std::string> command) {
  if (!as_root()) return command;
  const std::string runuser = process::find_program("runuser").value_or("/usr/sbin/runuser");
  // The "--" ends runuser's own options, so that a "-D" further on reaches the server's program.
  // The command keeps its order behind this prefix.
  command.insert(command.begin(), {runuser, "-u", "postgres", "--"});
  return command;
}

void give_to_server_user(const std::filesystem::path& path) {
  if (!as_root()) return;
  const passwd* user = getpwnam("postgres");
  if (user == nullptr || chown(path.c_str(), user->pw_uid, user->pw_gid) != 0) {
    throw std::runtime_error("cannot give " + path.string() + " to the postgres user");
  }
}

// The parent folder must exist already, as create_directory makes one level only.
std::filesystem::path make_server_folder(const std::filesystem::path& path, std::filesystem::perms mode) {
  std::filesystem::create_directory(path);
  std::filesystem::permissions(path, mode);
  give_to_server_user(path);
  return path;
}

// The postmaster's process id: the first line of its lock file.
pid_t postmaster_pid(const std::filesystem::path& data) {
  const std::string lock = read_file(data / "postmaster.pid");
  try {
    // stoi stops at the end of the first line. A missing file reads as empty text, which makes
    // stoi throw and gives -1; stop() then signals the process it started instead.
    return static_cast<pid_t>(std::stoi(lock));
  } catch (const std::exception&) {
    return -1;
  }
}

// One statement with its values bound: the first column of its first row,
// "" when it returns none; throws with the server's words.
std::string run_sql(PGconn* connection, const std::string& sql, const std::vector<std::string>& values = {}) {
  // These point into `values`, which must stay unchanged until the call returns.
  std::vector<const char*> pointers;
  for (const std::string& value : values) pointers.push_back(value.c_str());
  // Without types the server infers them from the statement; without lengths and formats the
  // values are NUL-terminated text, and the final 0 asks for text back.
  PGresult* result = PQexecParams(connection, sql.c_str(), static_cast<int>(pointers.size()), nullptr,
                                  pointers.data(), nullptr, nullptr, 0);
  const ExecStatusType status = PQresultStatus(result);
  // The message and the value belong to the result, so both are copied before PQclear frees them.
  const std::string why = PQresultErrorMessage(result);
  const std::string first =
      status == PGRES_TUPLES_OK && PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
  PQclear(result);
  // Statements without rows end with PGRES_COMMAND_OK and queries with PGRES_TUPLES_OK, even when
  // they find no row.
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw std::runtime_error("the test server refused \"" + sql + "\": " + why);
  }
  return first;
}

// A connection as `role` to `database`, its password handed to libpq in
// memory; throws with libpq's reason when it fails.
class Connection {
 public:
  Connection(const PostgresServer& server, const PostgresRole& role, const char* database) {
    // Named strings, because the arrays below keep only pointers to their text while connecting.
    const std::string port = std::to_string(server.port());
    const std::string socket = server.socket_folder().string();
    const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
    // A host that begins with a slash is taken by libpq as the folder of a Unix socket. The null
    // pointers end both lists.
    const char* values[] = {socket.c_str(),    port.c_str(),          database,
                            role.name.c_str(), role.password.c_str(), nullptr};
    handle_ = PQconnectdbParams(keys, values, 0);
    if (PQstatus(handle_) != CONNECTION_OK) {
      // The message lives in the handle, so it is copied first. The destructor does not run for a
      // constructor that throws, so the handle must be released here.
      const std::string why = PQerrorMessage(handle_);
      PQfinish(handle_);
      throw std::runtime_error("cannot connect to the test server as " + role.name + ": " + why);
    }
  }
  ~Connection() { PQfinish(handle_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  PGconn* get() const { return handle_; }

 private:
  PGconn* handle_;
};

}  // namespace

// An empty answer means that nothing was found missing; otherwise it is a reason a test can show.
// The user is looked up only for root, since otherwise the programs run as the current user.
std::string postgres_missing() {
  for (const char* program : {"initdb", "postgres"}) {
    if (access((server_programs / program).c_str(), X_OK) != 0) {
      return (server_programs / program).string() + " is missing (install the Debian package postgresql)";
    }
  }
  if (as_root() && getpwnam("postgres") == nullptr) {
    return "the tests run as root and there is no postgres user to run the server (install postgresql)";
  }
  return {};
}

// The folder's mode is 0711, so that the postgres user can pass through to the folders below
// without listing it. The password file's path is built from folder_, which therefore has to exist
// first.
PostgresServer::PostgresServer()
    : folder_("pg", std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                        std::filesystem::perms::others_exec),
      port_(free_loopback_ports()),
      admin_{"bench_admin", random_password()},
      writer_{"bench_writer", random_password()},
      reader_{"bench_reader", random_password()},
      password_file_(folder_.path() / "passfile") {
  using std::filesystem::perms;
  // PostgreSQL refuses to start on a data folder that others may enter.
  const std::filesystem::path data = make_server_folder(folder() / "data", perms::owner_all);
  // Mode 0755 lets the test's own user reach the socket when the server runs as another one.
  make_server_folder(socket_folder(), perms::owner_all | perms::group_read | perms::group_exec |
                                          perms::others_read | perms::others_exec);
  // The administrator's password reaches initdb in a file that only the
  // server's user reads, removed once the cluster is made.
  const std::filesystem::path init = make_server_folder(folder() / "init", perms::owner_all);
  // This file stays with the test's user, for clients such as pg_dump; only the one below goes to
  // the server's user.
  write_password_file(password_file_, {admin_, writer_, reader_});
  write_file(init / "password", admin_.password + "\n");
  // The file was written by the current user, so under root initdb could not be sure of reading it
  // without this.
  give_to_server_user(init / "password");
  // Password login with SCRAM is demanded of every role, also over the socket. Skipping the sync
  // saves time, and a cluster that is deleted afterwards needs no protection from a crash.
  const std::vector<std::string> initdb =
      as_server_user({(server_programs / "initdb").string(), "-D", data.string(), "-U", admin_.name, "-A",
                      "scram-sha-256", "--pwfile=" + (init / "password").string(), "-E", "UTF8",
                      "--locale=C.UTF-8", "--no-sync", "--no-instructions"});
  const RunResult made = run_program(initdb.front(), {initdb.begin() + 1, initdb.end()}, std::nullopt);
  // Comes before the exit status is checked, so the password file also goes when initdb has
  // failed.
  std::filesystem::remove_all(init);
  if (!made.exit.exited_with(0)) {
    throw std::runtime_error("initdb failed (" + process::describe(made.exit) + "):\n" + made.out + made.err);
  }
  // The empty listen_addresses turns TCP off; the port still matters because it is part of the
  // socket's file name.
  server_ = std::make_unique<ServerProcess>(
      as_server_user({(server_programs / "postgres").string(), "-D", data.string(), "-k",
                      socket_folder().string(), "-p", std::to_string(port_), "-c", "listen_addresses="}),
      folder() / "server.log");
  const std::string ping = "host=" + socket_folder().string() + " port=" + std::to_string(port_) +
                           " dbname=postgres connect_timeout=5";
  // An early end of the server stops the wait at once instead of using up the 60 s. The result is
  // true in that case too, which is why ended() is asked again below. PQping needs no valid
  // password to tell whether connections are accepted.
  const bool up = wait_until([&] { return server_->ended() || PQping(ping.c_str()) == PQPING_OK; }, 60s);
  if (!up || server_->ended()) {
    throw std::runtime_error("the PostgreSQL server did not come up within 60 s:\n" + log_tail());
  }
  // Read once the server answers, since the postmaster writes this file while starting. Under root
  // the process started above is runuser, so the postmaster's id differs from it.
  postmaster_ = postmaster_pid(data);
  make_roles();
}

// Runs only for a fully constructed object. If the constructor throws after the start, the
// ServerProcess in server_ ends the process by its own destructor.
PostgresServer::~PostgresServer() { stop(); }

void PostgresServer::make_roles() {
  // Connects to the database that initdb creates, because the tests' own one does not exist yet.
  const Connection server(*this, admin_, "postgres");
  for (const PostgresRole* role : {&writer_, &reader_}) {
    // The password is hashed here (the server never sees it) and reaches
    // the statement through settings with bound values, since CREATE ROLE
    // takes no parameters.
    char* verifier =
        PQencryptPasswordConn(server.get(), role->password.c_str(), role->name.c_str(), "scram-sha-256");
    if (verifier == nullptr) throw std::runtime_error("cannot hash a test role's password");
    const std::string hashed = verifier;
    PQfreemem(verifier);
    // The false keeps the settings for the whole session instead of one transaction, so the next
    // statement can read them. Both must use the same connection.
    run_sql(server.get(),
            "SELECT set_config('bench_test.role', $1, false), set_config('bench_test.verifier', $2, false)",
            {role->name, hashed});
    run_sql(server.get(),
            "DO $$BEGIN EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', "
            "current_setting('bench_test.role'), current_setting('bench_test.verifier')); END$$");
  }
  run_sql(server.get(), "CREATE DATABASE cpubench OWNER bench_writer");
  // By default every role may connect to a new database. Once that is revoked, the reader needs
  // the grant that follows, while the writer keeps its rights as owner.
  run_sql(server.get(), "REVOKE ALL ON DATABASE cpubench FROM PUBLIC");
  run_sql(server.get(), "GRANT CONNECT ON DATABASE cpubench TO bench_reader");
  // Takes effect in the role's later sessions, and a session can switch it off again; what the
  // reader may change rests on the grants.
  run_sql(server.get(), "ALTER ROLE bench_reader SET default_transaction_read_only = on");
  // Whatever the writer makes, the reader may read and nothing more.
  const Connection store(*this, admin_, database);
  // Default privileges apply within one database and only to objects made later, so this needs a
  // connection to `database` and must come before the writer creates its tables.
  run_sql(store.get(),
          "ALTER DEFAULT PRIVILEGES FOR ROLE bench_writer IN SCHEMA public GRANT SELECT ON TABLES TO "
          "bench_reader");
  run_sql(store.get(),
          "ALTER DEFAULT PRIVILEGES FOR ROLE bench_writer IN SCHEMA public GRANT SELECT ON SEQUENCES TO "
          "bench_reader");
}

std::string PostgresServer::query(const PostgresRole& role, const std::string& sql,
                                  const std::vector<std::string>& values) const {
  // A fresh connection each time, so session settings and temporary tables do not carry over to
  // the next query.
  const Connection connection(*this, role, database);
  return run_sql(connection.get(), sql, values);
}

std::string PostgresServer::dump() const {
  RunOptions options;
  // libpq takes PGPASSWORD before the file named by PGPASSFILE, so both variables matter here.
  options.env = {"PGPASSFILE=" + password_file_.string(), "PGPASSWORD"};
  const RunResult dumped =
      run_program((server_programs / "pg_dump").string(), {"--no-password", "--dbname=" + address(admin_)},
                  std::nullopt, options);
  if (!dumped.exit.exited_with(0)) {
    throw std::runtime_error("pg_dump failed (" + process::describe(dumped.exit) + "): " + dumped.err);
  }
  return dumped.out;
}

std::string PostgresServer::address(const PostgresRole& role) const {
  // Carries no password, so the client has to get it elsewhere, as dump() does. The socket folder
  // is passed as a parameter because its slashes would end the host part of the address.
  return "postgresql://" + role.name + "@/" + database + "?host=" + socket_folder().string() +
         "&port=" + std::to_string(port_);
}

std::filesystem::path PostgresServer::password_file_with(const PostgresRole& role,
                                                         const std::string& password) const {
  std::vector<PostgresRole> roles{admin_, writer_, reader_};
  for (PostgresRole& listed : roles) {
    // Only the named role gets the other password; the remaining lines stay valid. A second call
    // for the same role overwrites the same file.
    if (listed.name == role.name) listed.password = password;
  }
  const std::filesystem::path path = folder() / ("passfile-" + role.name + "-other");
  write_password_file(path, roles);
  return path;
}

void PostgresServer::stop() {
  // SIGINT asks PostgreSQL for a fast shutdown, which disconnects clients, whereas SIGTERM would
  // wait for them to leave. It goes to the postmaster itself, not to a runuser in front of it.
  if (server_) server_->stop(SIGINT, postmaster_);
}

bool PostgresServer::running() { return server_ && !server_->ended(); }

std::string PostgresServer::log_tail() const { return server_ ? server_->log_tail() : std::string(); }

}  // namespace test_support
