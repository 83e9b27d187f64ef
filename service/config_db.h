// The configuration database: a SQLite file with the tables tbCfg (one row:
// TCPport, RemoteWeb) and tbUsers (Username, Password hash, Admin). Every
// statement binds its values as parameters.
#pragma once

#include <filesystem>
#include <memory>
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
  // Opens an existing database; throws DatabaseError when it is missing or unreadable.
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
  void AddUser(const std::string& username, const std::string& password, bool admin);
  void SetPassword(const std::string& username, const std::string& password);
  void SetAdmin(const std::string& username, bool admin);

 private:
  explicit ConfigDb(sqlite3* db) : db_(db) {}
  void Execute(const char* sql);
  sqlite3* db_ = nullptr;
};

}  // namespace dedi::service
