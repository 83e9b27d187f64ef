// SPDX-License-Identifier: Apache-2.0
// The configuration database and the login rule over it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "login/pbkdf2_password.h"
#include "platform/config_db.h"
#include "program/user_check.h"
#include "temp_folder.h"

namespace dedi::service {
namespace {

using testing::ReadFile;
using testing::TempFolder;

class ConfigDbTest : public ::testing::Test {
 protected:
  ConfigDb& Db() {
    if (!db_) {
      ConfigDb::Create(file_);
      db_.emplace(ConfigDb::Open(file_));
    }
    return *db_;
  }

  TempFolder folder_;
  std::filesystem::path file_ = folder_ / kDatabaseFileName;
  std::optional<ConfigDb> db_;
};

TEST_F(ConfigDbTest, NewDatabaseHasPort8074AndRemoteAdministrationOff) {
  const ServerConfig config = Db().ReadConfig();
  EXPECT_EQ(config.TCPport, 8074);
  EXPECT_FALSE(config.RemoteWeb);
  struct stat info {};
  ASSERT_EQ(::stat(file_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);  // it holds password hashes
}

TEST_F(ConfigDbTest, CreateNeverReplacesAnExistingFileAndOpenNeverCreates) {
  Db().SaveConfig(9000, true);
  EXPECT_THROW(ConfigDb::Create(file_), DatabaseError);
  EXPECT_EQ(ConfigDb::Open(file_).ReadConfig().TCPport, 9000);
  EXPECT_THROW(ConfigDb::Open(folder_ / "missing.db"), DatabaseError);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "missing.db"));
  testing::WriteFile(folder_ / "junk.db", "this is not a database at all, not even close to one");
  EXPECT_THROW(ConfigDb::Open(folder_ / "junk.db"), DatabaseError);
}

TEST_F(ConfigDbTest, SavingChangesOnlyWhatItNames) {
  Db().SaveRemoteWeb(true);
  EXPECT_EQ(Db().ReadConfig().TCPport, 8074);
  EXPECT_TRUE(Db().ReadConfig().RemoteWeb);
  Db().SaveConfig(8080, false);
  EXPECT_EQ(Db().ReadConfig().TCPport, 8080);
  EXPECT_FALSE(Db().ReadConfig().RemoteWeb);
}

TEST_F(ConfigDbTest, PasswordsAreStoredOnlyAsSaltedHashes) {
  Db().AddUser("alice", "s3cret-pass", false);
  Db().AddUser("carol", "s3cret-pass", false);
  const auto alice = Db().FindUsers("alice");
  ASSERT_EQ(alice.size(), 1u);
  EXPECT_EQ(alice[0].PasswordHash.rfind("$argon2", 0), 0u);
  EXPECT_NE(alice[0].PasswordHash, Db().FindUsers("carol")[0].PasswordHash);  // salted
  db_.reset();
  EXPECT_EQ(ReadFile(file_).find("s3cret-pass"), std::string::npos);
}

TEST_F(ConfigDbTest, UserNamesMatchWithoutRegardToCaseAndAreUnique) {
  Db().AddUser("Admin", "pw", true);
  EXPECT_EQ(Db().FindUsers("admin").size(), 1u);
  EXPECT_EQ(Db().FindUsers("ADMIN").size(), 1u);
  EXPECT_THROW(Db().AddUser("ADMIN", "other", false), DatabaseError);
  EXPECT_THROW(Db().AddUser("", "pw", false), DatabaseError);
}

TEST_F(ConfigDbTest, ValuesAreDataNeverStatementText) {
  Db().AddUser("bob", "pw", false);
  EXPECT_TRUE(Db().FindUsers("x' OR '1'='1").empty());
  Db().AddUser("eve'); DROP TABLE tbUsers; --", "pw", false);
  EXPECT_EQ(Db().FindUsers("eve'); DROP TABLE tbUsers; --").size(), 1u);
  EXPECT_EQ(Db().FindUsers("bob").size(), 1u);
}

TEST_F(ConfigDbTest, PasswordAndAdministratorFlagCanBeChanged) {
  Db().AddUser("bob", "old", false);
  Db().SetPassword("BOB", "new");
  Db().SetAdmin("bob", true);
  EXPECT_EQ(CheckUser(Db(), "bob", "new", "127.0.0.1"), LoginVerdict::Accepted);
  EXPECT_EQ(CheckUser(Db(), "bob", "old", "127.0.0.1"), LoginVerdict::Refused);
  EXPECT_TRUE(Db().FindUsers("bob")[0].Admin);
  EXPECT_THROW(Db().SetPassword("nobody", "x"), DatabaseError);
  EXPECT_THROW(Db().SetAdmin("nobody", true), DatabaseError);
}

TEST_F(ConfigDbTest, LoginRuleOfUsersPasswordsAndAddresses) {
  Db().AddUser("admin", "Adm1n", true);
  Db().AddUser("bob", "Secret", false);
  struct Case {
    const char *user, *password, *address;
    LoginVerdict verdict;
  };
  const Case remote_off[] = {
      {"bob", "Secret", "127.0.0.1", LoginVerdict::Accepted},
      {"BOB", "Secret", "127.0.0.1", LoginVerdict::Accepted},  // the row matches whatever the case
      {"bob", "secret", "127.0.0.1", LoginVerdict::Refused},   // passwords compare exactly
      {"bob", "Secret ", "127.0.0.1", LoginVerdict::Refused},
      {"bob", "", "127.0.0.1", LoginVerdict::Refused},
      {"nobody", "Secret", "127.0.0.1", LoginVerdict::Refused},
      {"bob", "Secret", "127.0.0.2", LoginVerdict::Accepted},  // not an administrator
      {"admin", "Adm1n", "127.0.0.1", LoginVerdict::Accepted},
      {"admin", "Adm1n", "127.0.0.2", LoginVerdict::RemoteAdminRefused},
      {"admin", "Adm1n", "::1", LoginVerdict::RemoteAdminRefused},  // only 127.0.0.1 is local
      {"admin", "wrong", "127.0.0.2", LoginVerdict::Refused},
  };
  for (const auto& c : remote_off)
    EXPECT_EQ(CheckUser(Db(), c.user, c.password, c.address), c.verdict) << c.user << " " << c.address;
  Db().SaveRemoteWeb(true);
  EXPECT_EQ(CheckUser(Db(), "admin", "Adm1n", "127.0.0.2"), LoginVerdict::Accepted);
}

// Databases of earlier Windows services hold PBKDF2 hashes: they still log
// in, and the first successful login stores Argon2id in their place.
TEST_F(ConfigDbTest, Pbkdf2HashesLogInAndAreReplacedByArgon2idAtTheNextLogin) {
  Db().AddUser("bob", "placeholder", false);
  const std::string old_hash = HashPbkdf2Password("Secret", 1000);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
  sqlite3_stmt* update = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "UPDATE tbUsers SET Password = ?1", -1, &update, nullptr), SQLITE_OK);
  sqlite3_bind_text(update, 1, old_hash.c_str(), -1, SQLITE_TRANSIENT);
  ASSERT_EQ(sqlite3_step(update), SQLITE_DONE);
  sqlite3_finalize(update);
  sqlite3_close(other);

  EXPECT_EQ(CheckUser(Db(), "bob", "secret", "127.0.0.1"), LoginVerdict::Refused);
  EXPECT_EQ(Db().FindUsers("bob")[0].PasswordHash, old_hash);  // a failed login changes nothing
  EXPECT_EQ(CheckUser(Db(), "BOB", "Secret", "127.0.0.1"), LoginVerdict::Accepted);
  const std::string new_hash = Db().FindUsers("bob")[0].PasswordHash;
  EXPECT_EQ(new_hash.rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << new_hash;
  EXPECT_EQ(CheckUser(Db(), "bob", "Secret", "127.0.0.1"), LoginVerdict::Accepted);
  EXPECT_EQ(Db().FindUsers("bob")[0].PasswordHash, new_hash);  // made once
  // A password changed between the check and the replacement stays.
  EXPECT_FALSE(Db().ReplacePasswordHash("bob", old_hash, HashPbkdf2Password("Other", 1000)));
  EXPECT_EQ(Db().FindUsers("bob")[0].PasswordHash, new_hash);
}

// The service's user owns the install folder: a link put there in the
// database's place must not make the service open another file.
TEST_F(ConfigDbTest, ADatabaseReachedThroughALinkIsNotOpened) {
  Db().SaveConfig(9000, false);
  std::filesystem::create_symlink(file_, folder_ / "link.db");
  EXPECT_THROW(ConfigDb::Open(folder_ / "link.db"), DatabaseError);
  EXPECT_EQ(ConfigDb::Open(file_).ReadConfig().TCPport, 9000);
  // A folder reached through a link is no such link.
  std::filesystem::create_directory_symlink(folder_.path(), folder_ / "folder-link");
  EXPECT_EQ(ConfigDb::Open(folder_ / "folder-link" / kDatabaseFileName).ReadConfig().TCPport, 9000);
}

double ThreadSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A database written by the Windows service holds PBKDF2 hashes: a login with
// an unknown name must cost what one with a known name costs, whatever the
// hashes of new passwords are here.
TEST_F(ConfigDbTest, UnknownNamesTakeAsLongAsKnownOnesOnAPbkdf2Database) {
  Db();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
  const std::string insert = "INSERT INTO tbUsers (Username, Password, Admin) VALUES ('bob', '" +
                             HashPbkdf2Password("Secret", 10000) + "', 0)";
  ASSERT_EQ(sqlite3_exec(other, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // The processor time of the fastest of several tries: what the work costs,
  // whatever else the machine runs.
  const auto fastest = [&](const char* user) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
      const double started = ThreadSeconds();
      EXPECT_EQ(CheckUser(Db(), user, "wrong", "127.0.0.1"), LoginVerdict::Refused);
      best = std::min(best, ThreadSeconds() - started);
    }
    return best;
  };
  const double known = fastest("bob");
  const double unknown = fastest("nobody");
  EXPECT_LT(unknown / known, 3.0) << "known " << known * 1000 << " ms, unknown " << unknown * 1000 << " ms";
  EXPECT_GT(unknown / known, 1 / 3.0) << "known " << known * 1000 << " ms, unknown " << unknown * 1000 << " ms";
}

// A login is looked at again whenever the users version moves: at once for
// this object's own changes, and for another process's once it was noticed.
TEST_F(ConfigDbTest, TheUsersVersionMovesWithEveryChangeOfTheUsers) {
  Db().AddUser("bob", "Secret", false);
  Db().AddUser("carol", "Secret", false);
  Db().NoticeChangesByOthers();
  std::uint64_t seen = Db().UsersVersion();
  const auto moved = [&] {
    const bool changed = Db().UsersVersion() != seen;
    seen = Db().UsersVersion();
    return changed;
  };
  Db().SetPassword("bob", "Other");
  EXPECT_TRUE(moved());
  Db().SetAdmin("bob", true);
  EXPECT_TRUE(moved());
  Db().RemoveUser("carol");
  EXPECT_TRUE(moved());
  Db().NoticeChangesByOthers();
  EXPECT_FALSE(moved());  // nothing from elsewhere

  // The administration commands are another process with a connection of their own.
  ConfigDb other = ConfigDb::Open(file_);
  other.SetPassword("bob", "Third");
  EXPECT_FALSE(moved());
  Db().NoticeChangesByOthers();
  EXPECT_TRUE(moved());
  Db().NoticeChangesByOthers();
  EXPECT_FALSE(moved());
}

// The service opens its database at start; the administration commands may
// change the users before its first look, which must count as a change.
TEST_F(ConfigDbTest, AChangeByAnotherProcessBeforeTheFirstLookIsNoticed) {
  Db().AddUser("bob", "Secret", false);
  ConfigDb service = ConfigDb::Open(file_);
  const std::uint64_t at_open = service.UsersVersion();
  ConfigDb::Open(file_).RemoveUser("bob");
  service.NoticeChangesByOthers();
  EXPECT_NE(service.UsersVersion(), at_open);
}

TEST_F(ConfigDbTest, DatabaseErrorAtLoginIsARefusal) {
  Db().AddUser("bob", "Secret", false);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "DROP TABLE tbUsers", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_THROW(Db().FindUsers("bob"), DatabaseError);
  EXPECT_EQ(CheckUser(Db(), "bob", "Secret", "127.0.0.1"), LoginVerdict::Refused);
}

}  // namespace
}  // namespace dedi::service
