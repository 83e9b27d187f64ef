// SPDX-License-Identifier: Apache-2.0
// The configuration database: a SQLite file with the tables tbCfg (one row:
// TCPport, RemoteWeb) and tbUsers (Username, Password hash, Admin). Every
// statement binds its values as parameters. One object may be used from
// several threads: logins read it outside the service's request lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace dedi::service {

inline constexpr const char* kDatabaseFileName = "dbNetServer.db";
inline constexpr int kDefaultPort = 8074;

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A change of the users that the rules refuse; what() says why.
class UserChangeRefused : public DatabaseError {
 public:
  enum class Reason { Exists, NoSuchUser, EmptyName, LastAdministrator, AdminIsAlwaysAdministrator };
  UserChangeRefused(Reason why, const std::string& message) : DatabaseError(message), reason(why) {}
  Reason reason;
};

// The user name that the administration pages reserve for the administrator.
inline constexpr const char* kAdminUserName = "admin";
// True for "admin" in any letter case: the rows such a login matches.
bool IsAdminName(const std::string& username);

struct ServerConfig {
  int TCPport = kDefaultPort;
  bool RemoteWeb = false;
};

struct UserRow {
  std::string Username;
  std::string PasswordHash;
  bool Admin = false;
};

class ConfigDb {
 public:
  // Opens an existing database; throws DatabaseError when it is missing or
  // unreadable.
  static ConfigDb Open(const std::filesystem::path& file);
  // Makes a new database with the port 8074 and remote administration off.
  // Refuses to replace an existing file; the file appears complete or not at all.
  static void Create(const std::filesystem::path& file);

  ConfigDb(ConfigDb&&) noexcept;
  ConfigDb& operator=(ConfigDb&&) noexcept;
  ~ConfigDb();

  // The first row of tbCfg.
  ServerConfig ReadConfig();
  // Both change every row of tbCfg.
  void SaveRemoteWeb(bool remote_web);
  void SaveConfig(int port, bool remote_web);

  // Rows whose user name matches without regard to letter case.
  std::vector<UserRow> FindUsers(const std::string& username);
  // Every user, by name; the password hashes are left empty.
  std::vector<UserRow> ListUsers();
  // The stored password hash of one user, if there is any user.
  std::optional<std::string> AnyPasswordHash();
  // The user "admin" (in any letter case) is always an administrator, so the
  // pages' rule (the name) and the login rule (the flag) agree. The last
  // administrator can be neither removed nor demoted.
  void AddUser(const std::string& username, const std::string& password, bool admin);
  void SetPassword(const std::string& username, const std::string& password);
  // Replaces the user's hash by `new_hash` only while it is still `old_hash`
  // (a password changed meanwhile stays); false when it was not replaced.
  bool ReplacePasswordHash(const std::string& username, const std::string& old_hash, const std::string& new_hash);
  void SetAdmin(const std::string& username, bool admin);
  void RemoveUser(const std::string& username);

  // Changes whenever the users may have changed: at once for the changes
  // made through this object, and for those of other processes (the
  // administration commands) once NoticeChangesByOthers has run.
  std::uint64_t UsersVersion() const { return users_version_->load(); }
  // Looks whether another connection changed the database since the last look.
  void NoticeChangesByOthers();

 private:
  explicit ConfigDb(sqlite3* db)
      : db_(db), mutex_(std::make_unique<std::mutex>()), users_version_(std::make_unique<std::atomic<std::uint64_t>>(0)) {}
  void Execute(const char* sql);
  // The user's Admin flag; throws UserChangeRefused when there is no such user.
  bool RequireUser(const std::string& username);
  void RefuseLastAdministrator(const std::string& username);
  sqlite3* db_ = nullptr;
  std::unique_ptr<std::mutex> mutex_;
  std::unique_ptr<std::atomic<std::uint64_t>> users_version_;
  long long others_data_version_ = -1;  // SQLite's data_version at the last look
};

}  // namespace dedi::service
