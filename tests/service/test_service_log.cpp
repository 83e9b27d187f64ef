// SPDX-License-Identifier: Apache-2.0
// The settings file, the install folder lookup and the log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <thread>

#include "dedi/device_registry.h"
#include "platform/service_log.h"
#include "platform/service_settings.h"
#include "program/service_host.h"
#include "temp_folder.h"

namespace dedi::service {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Matches a log line's date and time prefix: a four-digit year down to the seconds, with one blank
// between date and time. It is checked against the first prefix captured from the main log.
const std::regex kDateTime(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");

// Without a settings file, every lookup fails again and writes its own line to the fallback log.
// Two calls therefore leave exactly two lines, and the regex requires the whole file to be those
// two lines, each a date, a time, a tab and the message.
TEST(InstallFolderLookup, MissingSettingsLogEveryLookupToTheFallbackLog) {
  TempFolder temp;
  // Takes the settings path and the fallback log path; the tests only see effects once
  // ExtractServicePath is called.
  InstallFolder folder(temp / "none.conf", temp / "fallback.txt");
  EXPECT_EQ(folder.ExtractServicePath(), "");
  EXPECT_EQ(folder.ExtractServicePath(), "");
  const std::string log = ReadFile(temp / "fallback.txt");
  EXPECT_TRUE(std::regex_match(log, std::regex(R"((\S+ \S+\tDoing Registery key not exist\n){2})"))) << log;
}

TEST(InstallFolderLookup, UnreadableSettingsAreLoggedAsSuch) {
  TempFolder temp;
  std::filesystem::create_directories(temp / "s.conf");  // a folder cannot be read as settings
  InstallFolder folder(temp / "s.conf", temp / "fallback.txt");
  EXPECT_EQ(folder.ExtractServicePath(), "");
  // A settings path that exists but cannot be opened gets a different message from a missing one,
  // so the two failures can be told apart in the fallback log.
  EXPECT_NE(ReadFile(temp / "fallback.txt").find("\tDoing Could not open registery key\n"), std::string::npos);
}

TEST(InstallFolderLookup, FolderIsReadOnceAndEndsInASeparator) {
  TempFolder temp;
  // A comment line and blanks around the key, the "=" and the value must all be tolerated. The
  // value "/opt/dedi" comes back with a trailing "/" added.
  WriteFile(temp / "s.conf", "# settings\n  Path = /opt/dedi  \nListen=127.0.0.1\n");
  InstallFolder folder(temp / "s.conf", temp / "fallback.txt");
  EXPECT_EQ(folder.ExtractServicePath(), "/opt/dedi/");
  // The settings are rewritten after the first lookup, and the answer must not change: the folder
  // found first is kept.
  WriteFile(temp / "s.conf", "Path=/elsewhere/\n");
  EXPECT_EQ(folder.ExtractServicePath(), "/opt/dedi/");  // kept for the life of the process
  // A successful lookup writes nothing to the fallback log, so that file is never created.
  EXPECT_FALSE(std::filesystem::exists(temp / "fallback.txt"));
}

TEST(HostSettingsFile, DefaultsAndOverrides) {
  TempFolder temp;
  // A missing settings file reads as empty, so every value checked below is a default.
  const HostSettings defaults = HostSettings::From(SettingsFile::Read(temp / "none.conf"));
  EXPECT_EQ(defaults.listen_address, "0.0.0.0");
  EXPECT_EQ(defaults.session_timeout, std::chrono::milliseconds(600000));
  EXPECT_EQ(defaults.limits.sessions.max_sessions, 10000u);
  EXPECT_EQ(defaults.limits.logins.failures_allowed, 5);
  EXPECT_EQ(defaults.limits.logins.lockout, std::chrono::milliseconds(30000));
  EXPECT_EQ(defaults.http.max_connections_per_address, 256u);
  // The default hash concurrency is half the hardware threads, but never below one. If
  // hardware_concurrency reports 0 or 1, the result is still 1.
  EXPECT_EQ(defaults.limits.logins.concurrent_hashes, std::max(1u, std::thread::hardware_concurrency() / 2));
  EXPECT_EQ(defaults.limits.sessions.max_lifetime, std::chrono::hours(12));
  // Each key sets exactly one field, and the checks below read those fields back one by one.
  WriteFile(temp / "s.conf",
            "Listen=127.0.0.1\nSessionTimeoutMs=1500\nMaxSessions=20\nSessionLogLines=7\nLoginFailuresAllowed=3\n"
            "LoginFailureWindowMs=1000\nLoginLockoutMs=2000\nMaxConcurrentPasswordHashes=1\nPasswordHashWaitMs=50\n"
            "MaxWaitingLogins=3\nMaxConnectionsPerAddress=9\nSessionMaxLifetimeMs=60000\n");
  const HostSettings set = HostSettings::From(SettingsFile::Read(temp / "s.conf"));
  EXPECT_EQ(set.listen_address, "127.0.0.1");
  EXPECT_EQ(set.session_timeout, std::chrono::milliseconds(1500));
  EXPECT_EQ(set.limits.sessions.max_sessions, 20u);
  EXPECT_EQ(set.limits.sessions.session_log_lines, 7u);
  EXPECT_EQ(set.limits.logins.failures_allowed, 3);
  EXPECT_EQ(set.limits.logins.failure_window, std::chrono::milliseconds(1000));
  EXPECT_EQ(set.limits.logins.lockout, std::chrono::milliseconds(2000));
  EXPECT_EQ(set.limits.logins.concurrent_hashes, 1u);
  EXPECT_EQ(set.limits.logins.hash_wait, std::chrono::milliseconds(50));
  EXPECT_EQ(set.limits.logins.waiting_logins, 3u);
  EXPECT_EQ(set.http.max_connections_per_address, 9u);
  EXPECT_EQ(set.limits.sessions.max_lifetime, std::chrono::milliseconds(60000));
  // The bad values are a non-number, a zero maximum, a negative count and a value with a unit
  // suffix. Each one must make From throw rather than fall back to a default.
  for (const char* bad : {"SessionTimeoutMs=soon\n", "MaxSessions=0\n", "MaxConcurrentPasswordHashes=-1\n",
                          "LoginLockoutMs=30s\n"}) {
    WriteFile(temp / "s.conf", bad);
    EXPECT_THROW(HostSettings::From(SettingsFile::Read(temp / "s.conf")), std::runtime_error) << bad;
  }
}

TEST(HostSettingsFile, TlsFromPemFilesOrOnePfxFile) {
  TempFolder temp;
  // A certificate and a key given as two PEM files together turn TLS on.
  WriteFile(temp / "pem.conf", "TLSCertificate=c.pem\nTLSKey=k.pem\n");
  const HttpServerSettings pem = HostSettings::From(SettingsFile::Read(temp / "pem.conf")).http;
  EXPECT_EQ(pem.tls_certificate, "c.pem");
  EXPECT_EQ(pem.tls_key, "k.pem");
  EXPECT_TRUE(pem.UsesTls());
  // Only the first "=" splits the key from the value, so the password keeps its own "=" and its
  // inner blank.
  WriteFile(temp / "pfx.conf", "TLSCertificatePfx=site.pfx\nTLSCertificatePfxPassword=p=w 1\n");
  const HttpServerSettings pfx = HostSettings::From(SettingsFile::Read(temp / "pfx.conf")).http;
  EXPECT_EQ(pfx.tls_pfx, "site.pfx");
  EXPECT_EQ(pfx.tls_pfx_password, "p=w 1");
  EXPECT_TRUE(pfx.UsesTls());
  EXPECT_FALSE(HostSettings::From(SettingsFile::Read(temp / "none.conf")).http.UsesTls());
  // Each refused combination pairs its settings lines with a fragment the error message must
  // contain.
  const struct {
    const char* lines;
    const char* message;
  } refused[] = {
      {"TLSCertificate=c.pem\n", "only one of TLSCertificate and TLSKey"},
      {"TLSKey=k.pem\n", "only one of TLSCertificate and TLSKey"},
      {"TLSCertificatePfx=s.pfx\nTLSCertificate=c.pem\nTLSKey=k.pem\n", "both TLSCertificatePfx and"},
      {"TLSCertificatePfxPassword=secret-1\n", "TLSCertificatePfxPassword without TLSCertificatePfx"},
  };
  for (const auto& c : refused) {
    WriteFile(temp / "s.conf", c.lines);
    try {
      HostSettings::From(SettingsFile::Read(temp / "s.conf"));
      ADD_FAILURE() << c.lines;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
      // The error text must never echo the PFX password, even when that password is the reason the
      // settings were refused.
      EXPECT_EQ(std::string(error.what()).find("secret-1"), std::string::npos) << error.what();
    }
  }
}

TEST(ServiceLogLines, ProgressAndFailureLinesAreTabSeparated) {
  TempFolder temp;
  // The install folder is the temporary folder itself, so the main log file is created inside it.
  WriteFile(temp / "s.conf", "Path=" + temp.prefix() + "\n");
  InstallFolder folder(temp / "s.conf", temp / "fallback.txt");
  ServiceLog log(folder);
  log.LogDoing("Start stage 1");
  log.LogFailure("Start", "cannot open the database");
  // With false as the second argument, the line goes to the fallback log instead of the main log,
  // as the last check shows.
  log.LogDoing("Shutdown", false);
  const std::string main_log = ReadFile(temp / kErrorLogFileName);
  std::smatch m;
  // A progress line reads "Doing " plus its text. A failure line instead carries the stage and the
  // message as two tab-separated fields, without "Doing".
  ASSERT_TRUE(std::regex_match(main_log, m, std::regex(R"((.+)\tDoing Start stage 1\n(.+)\tStart\tcannot open the database\n)")))
      << main_log;
  EXPECT_TRUE(std::regex_match(m[1].str(), kDateTime));
  EXPECT_NE(ReadFile(temp / "fallback.txt").find("\tDoing Shutdown\n"), std::string::npos);
}

TEST(ServiceLogLines, AnUnwritableLogIsAnError) {
  TempFolder temp;
  // The named install folder does not exist, so the main log cannot be created; the write must
  // throw rather than silently go elsewhere.
  WriteFile(temp / "s.conf", "Path=" + (temp / "no-such-folder").string() + "\n");
  InstallFolder folder(temp / "s.conf", temp / "fallback.txt");
  ServiceLog log(folder);
  EXPECT_THROW(log.LogDoing("Starting..."), std::runtime_error);
}

TEST(ServiceLogLines, ShutdownIsLoggedThenStopsTheService) {
  TempFolder temp;
  WriteFile(temp / "s.conf", "Path=" + temp.prefix() + "\n");
  InstallFolder folder(temp / "s.conf", temp / "fallback.txt");
  // The factory hands back an empty pointer, and the settings are all defaults.
  ServiceHost host(folder, HostSettings{}, [] { return std::unique_ptr<TclsHID>(); });
  host.ServiceStart();  // no database: nothing is served, the stop still runs
  host.ServiceShutdown();
  const std::string log = ReadFile(temp / kErrorLogFileName);
  // After the start's failure line come, in order: the shutdown line, "Stopping...", and four
  // stop-stage lines. The trailing "$" requires that nothing follows the last stage.
  EXPECT_TRUE(std::regex_search(log, std::regex("\tStart\t[^\n]+\n"
                                                "\\S+ \\S+\tDoing Shutdown\n"
                                                "\\S+ \\S+\tDoing Stopping...\n"
                                                "(\\S+ \\S+\tDoing Stop stage [1-4]\n){4}$")))
      << log;
}

}  // namespace
}  // namespace dedi::service
