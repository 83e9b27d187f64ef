// SPDX-License-Identifier: Apache-2.0
#include "platform/config_db.h"

#include <sqlite3.h>

#include <utility>

#include "login/password_hash.h"
#include "platform/utf8_path.h"

namespace dedi::service {
namespace {

// Another connection's lock is waited on for up to 5 seconds before a statement fails with
// SQLITE_BUSY and so throws DatabaseError.
constexpr int kBusyTimeoutMs = 5000;

// User names are unique regardless of case through COLLATE NOCASE, which folds ASCII letters only.
// Admin defaults to 0.
const char* const kSchema =
    "CREATE TABLE tbCfg (TCPport INTEGER NOT NULL, RemoteWeb INTEGER NOT NULL);"
    "CREATE TABLE tbUsers (Username TEXT NOT NULL UNIQUE COLLATE NOCASE, Password TEXT NOT NULL,"
    " Admin INTEGER NOT NULL DEFAULT 0);";

// Owns one prepared statement and finalizes it when destroyed, which is why copying is deleted.
// Every failing call throws DatabaseError with the connection's message. If prepare fails, stmt_
// stays null, and sqlite3_finalize(nullptr) does nothing.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail();
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string may be bound.
  Statement& Bind(int index, const std::string& text) {
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
      Fail();
    return *this;
  }
  Statement& Bind(int index, int value) {
    if (sqlite3_bind_int(stmt_, index, value) != SQLITE_OK) Fail();
    return *this;
  }
  // True while a row is available.
  bool Step() {
    // Returns true for SQLITE_ROW and false for SQLITE_DONE; any other code throws. An INSERT or
    // UPDATE needs a single Step.
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    return false;
  }
  int Int(int column) { return sqlite3_column_int(stmt_, column); }
  // A NULL column gives an empty string. The length comes from sqlite3_column_bytes, so the text
  // is not cut at an embedded NUL.
  std::string Text(int column) {
    const auto* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
  }
  // Counts the rows changed by the connection's most recent INSERT, UPDATE or DELETE. An UPDATE
  // matching a row counts it even when the value was already the same.
  int Changes() { return sqlite3_changes(db_); }

 private:
  [[noreturn]] void Fail() { throw DatabaseError(sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// The install folder belongs to the service's user: a link put there in the
// database's place must not make the service (or root, running the
// administration commands) open another file. SQLite refuses a link anywhere
// in the name, so the folder's own path is resolved first: a Path that
// reaches the folder through a link keeps working.
#ifdef SQLITE_OPEN_NOFOLLOW
constexpr int kNoFollow = SQLITE_OPEN_NOFOLLOW;
#else
constexpr int kNoFollow = 0;  // SQLite before 3.31
#endif

// An error, or an empty parent (a bare file name), leaves the path as given.
std::filesystem::path WithResolvedFolder(const std::filesystem::path& file) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::weakly_canonical(file.parent_path(), ec);
  return ec || folder.empty() ? file : folder / file.filename();
}

sqlite3* OpenConnection(const std::filesystem::path& file, int flags) {
  flags |= kNoFollow;
  sqlite3* db = nullptr;
  const std::u8string name = WithResolvedFolder(file).u8string();  // SQLite takes UTF-8 names on every platform
  const int rc = sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &db, flags, nullptr);
  // On failure SQLite may still have allocated a handle, which carries the better message. It is
  // closed before the throw; sqlite3_close(nullptr) does nothing.
  if (rc != SQLITE_OK) {
    std::string message = "cannot open the database " + Utf8Text(file) + ": " +
                          (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    throw DatabaseError(message);
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return db;
}

}  // namespace

bool IsAdminName(const std::string& username) { return sqlite3_stricmp(username.c_str(), kAdminUserName) == 0; }

// Opens without SQLITE_OPEN_CREATE, so a missing file fails here instead of creating an empty
// database.
ConfigDb ConfigDb::Open(const std::filesystem::path& file) {
  ConfigDb db(OpenConnection(file, SQLITE_OPEN_READWRITE));
  // A file that is not a database only shows itself at the first read.
  db.Execute("SELECT count(*) FROM sqlite_schema");
  // The first look at other processes' changes, taken now: a change made
  // before the sweeper's first look must count as a change, not as the start.
  db.NoticeChangesByOthers();
  return db;
}

// Builds the database as file + ".new" and renames it into place only after COMMIT, so the final
// name never holds a half-built file. A leftover ".new" from an earlier attempt is removed first.
// The connection closes when the try block ends, before the rename, and on any failure the
// temporary file is deleted and the exception is passed on.
void ConfigDb::Create(const std::filesystem::path& file) {
  if (std::filesystem::exists(file)) throw DatabaseError("the database " + Utf8Text(file) + " already exists");
  std::filesystem::path temporary = file;
  temporary += ".new";
  std::filesystem::remove(temporary);
  try {
    ConfigDb db(OpenConnection(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    // It holds password hashes. (Windows keeps only the read-only bit here; the
    // install folder's access list guards the file there.)
    std::filesystem::permissions(temporary, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    db.Execute("BEGIN");
    db.Execute(kSchema);
    // The single config row: port kDefaultPort with RemoteWeb off. ReadConfig throws when this row
    // is missing.
    Statement(db.db_, "INSERT INTO tbCfg (TCPport, RemoteWeb) VALUES (?1, 0)").Bind(1, kDefaultPort).Step();
    db.Execute("COMMIT");
  } catch (...) {
    std::filesystem::remove(temporary);
    throw;
  }
  std::filesystem::rename(temporary, file);
}

// The moved-from object's db_ is set to null, so its destructor closes nothing.
ConfigDb::ConfigDb(ConfigDb&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      mutex_(std::move(other.mutex_)),
      users_version_(std::move(other.users_version_)),
      others_data_version_(other.others_data_version_) {}

// Closes this object's own connection before taking over the other one's.
ConfigDb& ConfigDb::operator=(ConfigDb&& other) noexcept {
  if (this != &other) {
    sqlite3_close(db_);
    db_ = std::exchange(other.db_, nullptr);
    mutex_ = std::move(other.mutex_);
    users_version_ = std::move(other.users_version_);
    others_data_version_ = other.others_data_version_;
  }
  return *this;
}

ConfigDb::~ConfigDb() { sqlite3_close(db_); }

// sqlite3_exec runs every ';'-separated statement in the text, which is how kSchema creates both
// tables in one call. The error message is freed with sqlite3_free.
void ConfigDb::Execute(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw DatabaseError(text);
  }
}

ServerConfig ConfigDb::ReadConfig() {
  std::lock_guard guard(*mutex_);
  Statement select(db_, "SELECT TCPport, RemoteWeb FROM tbCfg LIMIT 1");
  if (!select.Step()) throw DatabaseError("the table tbCfg has no row");
  return ServerConfig{select.Int(0), select.Int(1) != 0};
}

void ConfigDb::SaveRemoteWeb(bool remote_web) {
  std::lock_guard guard(*mutex_);
  Statement(db_, "UPDATE tbCfg SET RemoteWeb = ?1").Bind(1, remote_web ? 1 : 0).Step();
}

void ConfigDb::SaveConfig(int port, bool remote_web) {
  std::lock_guard guard(*mutex_);
  Statement(db_, "UPDATE tbCfg SET TCPport = ?1, RemoteWeb = ?2").Bind(1, port).Bind(2, remote_web ? 1 : 0).Step();
}

// Returns a vector, but the UNIQUE NOCASE column allows at most one match; an empty vector means
// the user does not exist.
std::vector<UserRow> ConfigDb::FindUsers(const std::string& username) {
  std::lock_guard guard(*mutex_);
  Statement select(db_, "SELECT Username, Password, Admin FROM tbUsers WHERE Username = ?1 COLLATE NOCASE");
  select.Bind(1, username);
  std::vector<UserRow> rows;
  while (select.Step()) rows.push_back(UserRow{select.Text(0), select.Text(1), select.Int(2) != 0});
  return rows;
}

// Password is left empty: the list is only for display.
std::vector<UserRow> ConfigDb::ListUsers() {
  std::lock_guard guard(*mutex_);
  Statement select(db_, "SELECT Username, Admin FROM tbUsers ORDER BY Username COLLATE NOCASE");
  std::vector<UserRow> rows;
  while (select.Step()) rows.push_back(UserRow{select.Text(0), {}, select.Int(1) != 0});
  return rows;
}

void ConfigDb::NoticeChangesByOthers() {
  std::lock_guard guard(*mutex_);
  Statement pragma(db_, "PRAGMA data_version");
  if (!pragma.Step()) return;
  const long long data_version = pragma.Int(0);
  if (others_data_version_ != -1 && data_version != others_data_version_) ++*users_version_;
  others_data_version_ = data_version;
}

// Returns the hash of any one user, or nullopt when the table is empty.
std::optional<std::string> ConfigDb::AnyPasswordHash() {
  std::lock_guard guard(*mutex_);
  Statement select(db_, "SELECT Password FROM tbUsers LIMIT 1");
  if (!select.Step()) return std::nullopt;
  return select.Text(0);
}

// Takes no lock: its callers already hold mutex_. It returns the user's Admin flag and throws
// NoSuchUser when the name is unknown.
bool ConfigDb::RequireUser(const std::string& username) {
  Statement select(db_, "SELECT Admin FROM tbUsers WHERE Username = ?1 COLLATE NOCASE");
  select.Bind(1, username);
  if (!select.Step()) throw UserChangeRefused(UserChangeRefused::Reason::NoSuchUser, "no user " + username);
  return select.Int(0) != 0;
}

// A non-administrator returns at once. For an administrator, the change is refused when at most
// one administrator exists; with two administrators, one may still go.
void ConfigDb::RefuseLastAdministrator(const std::string& username) {
  if (!RequireUser(username)) return;
  Statement count(db_, "SELECT count(*) FROM tbUsers WHERE Admin <> 0");
  count.Step();
  if (count.Int(0) <= 1)
    throw UserChangeRefused(UserChangeRefused::Reason::LastAdministrator,
                            "the user " + username + " is the last administrator");
}

void ConfigDb::AddUser(const std::string& username, const std::string& password, bool admin) {
  if (username.empty()) throw UserChangeRefused(UserChangeRefused::Reason::EmptyName, "a user name must not be empty");
  const std::string hash = HashPassword(password);  // slow: before taking the lock
  std::lock_guard guard(*mutex_);
  // The duplicate check runs under the same lock as the INSERT, so an existing name gets the
  // Exists refusal instead of a constraint error from SQLite.
  Statement select(db_, "SELECT 1 FROM tbUsers WHERE Username = ?1 COLLATE NOCASE");
  if (select.Bind(1, username).Step())
    throw UserChangeRefused(UserChangeRefused::Reason::Exists, "the user " + username + " already exists");
  // The name kAdminUserName is always stored with Admin set, whatever admin says.
  Statement(db_, "INSERT INTO tbUsers (Username, Password, Admin) VALUES (?1, ?2, ?3)")
      .Bind(1, username)
      .Bind(2, hash)
      .Bind(3, admin || IsAdminName(username) ? 1 : 0)
      .Step();
}

void ConfigDb::SetPassword(const std::string& username, const std::string& password) {
  const std::string hash = HashPassword(password);
  std::lock_guard guard(*mutex_);
  Statement update(db_, "UPDATE tbUsers SET Password = ?1 WHERE Username = ?2 COLLATE NOCASE");
  update.Bind(1, hash).Bind(2, username).Step();
  // No changed row means no such user. Only a real change raises users_version_.
  if (update.Changes() == 0) throw UserChangeRefused(UserChangeRefused::Reason::NoSuchUser, "no user " + username);
  ++*users_version_;
}

bool ConfigDb::ReplacePasswordHash(const std::string& username, const std::string& old_hash,
                                   const std::string& new_hash) {
  std::lock_guard guard(*mutex_);
  // Replaces the hash only while the stored one still equals old_hash. It returns false when the
  // hash was changed in the meantime or the user is gone, and then leaves users_version_ alone.
  Statement update(db_, "UPDATE tbUsers SET Password = ?1 WHERE Username = ?2 COLLATE NOCASE AND Password = ?3");
  update.Bind(1, new_hash).Bind(2, username).Bind(3, old_hash).Step();
  if (update.Changes() != 1) return false;
  ++*users_version_;
  return true;
}

void ConfigDb::SetAdmin(const std::string& username, bool admin) {
  std::lock_guard guard(*mutex_);
  // Only demotion is checked: first the admin name, then the last administrator, which also throws
  // NoSuchUser for an unknown name. A promotion of an unknown name is caught by the Changes check
  // below.
  if (!admin) {
    if (IsAdminName(username))
      throw UserChangeRefused(UserChangeRefused::Reason::AdminIsAlwaysAdministrator,
                              "the user admin is always an administrator");
    RefuseLastAdministrator(username);
  }
  Statement update(db_, "UPDATE tbUsers SET Admin = ?1 WHERE Username = ?2 COLLATE NOCASE");
  update.Bind(1, admin ? 1 : 0).Bind(2, username).Step();
  if (update.Changes() == 0) throw UserChangeRefused(UserChangeRefused::Reason::NoSuchUser, "no user " + username);
  ++*users_version_;
}

void ConfigDb::RemoveUser(const std::string& username) {
  std::lock_guard guard(*mutex_);
  // RefuseLastAdministrator throws NoSuchUser for an unknown name, so the DELETE runs only for an
  // existing user and users_version_ is raised after it.
  RefuseLastAdministrator(username);
  Statement(db_, "DELETE FROM tbUsers WHERE Username = ?1 COLLATE NOCASE").Bind(1, username).Step();
  ++*users_version_;
}

}  // namespace dedi::service
