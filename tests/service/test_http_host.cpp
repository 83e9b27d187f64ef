// SPDX-License-Identifier: Apache-2.0
// The HTTP layer on loopback: cookies, decoding, addresses, status codes, and
// the staged start and stop of the service host.
#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <thread>

#include "dedi/device_registry.h"
#include "program/http_host.h"
#include "program/request_dispatcher.h"
#include "program/service_host.h"
#include "raw_http.h"
#include "temp_folder.h"

namespace dedi::service {
namespace {

using testing::RawHttp;
using testing::FreePort;
using testing::ReadFile;
using testing::SetCookieId;
using testing::TempFolder;
using testing::WriteFile;

// Settings naming the test's own folder as the install folder, so that what
// the service logs (errlog.txt) stays there and not in the current folder.
std::filesystem::path SettingsFileIn(const TempFolder& temp) {
  // The Path= line is the folder with its trailing separator, from prefix().
  WriteFile(temp / "settings.conf", "Path=" + temp.prefix() + "\n");
  return temp / "settings.conf";
}

// Runs a real HttpHost on a free loopback port over a fresh database holding bob and admin, and
// sends raw requests to it.
class HttpHostTest : public ::testing::Test {
 protected:
  // The state is filled before Start, since the host may take requests as soon as it listens.
  void SetUp() override {
    ConfigDb::Create(temp_ / kDatabaseFileName);
    db_.emplace(ConfigDb::Open(temp_ / kDatabaseFileName));
    db_->AddUser("bob", "bob-Pass1", false);
    db_->AddUser("admin", "admin-Pass3", true);
    state_.db = &*db_;
    state_.folder = &folder_;
    state_.running_port = port_;
    host_.Start("127.0.0.1", port_);
  }
  void TearDown() override { host_.Stop(); }

  TempFolder temp_;
  InstallFolder folder_{SettingsFileIn(temp_), temp_ / "fallback.txt"};
  std::optional<ConfigDb> db_;
  ServiceState state_;
  // Members are built in declaration order, so state_ exists before the dispatcher that refers to
  // it, and the dispatcher before host_; one minute of idle time keeps sessions alive through a
  // test.
  RequestDispatcher dispatcher_{state_, std::chrono::milliseconds(60000)};
  int port_ = FreePort();
  HttpHost host_{dispatcher_};
};

TEST_F(HttpHostTest, SessionCookieIsIssuedOnceAndKeptByItsAddress) {
  const auto first = RawHttp("127.0.0.1", port_, "POST", "/act", "", "action=login2&usr=bob&pwd=bob-Pass1");
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.body, "{ErrNo : 0}");
  EXPECT_EQ(first.headers.at("content-type"), "text/html; charset=ISO-8859-1");
  const std::string id = SetCookieId(first);
  // The session id is 32 characters long.
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(first.headers.at("set-cookie"), "IDHTTPSESSIONID=" + id + "; Path=/; HttpOnly; SameSite=Lax");

  const auto again = RawHttp("127.0.0.1", port_, "GET", "/act?action=logout2", id);
  EXPECT_EQ(again.body, "{ErrNo : 0}");
  EXPECT_EQ(SetCookieId(again), "");  // the session was found: no new cookie
  const auto elsewhere = RawHttp("127.0.0.2", port_, "GET", "/act?action=logout2", id);
  EXPECT_NE(SetCookieId(elsewhere), "");  // another address starts its own session
  // The host's threads use state_ too, so it is read under the dispatcher's lock.
  std::lock_guard guard(dispatcher_.Lock());
  EXPECT_EQ(state_.session_count, 2);
  // Each new session appends "<id>@<address>" to the session log.
  EXPECT_EQ(state_.session_log.Lines().back(), SetCookieId(elsewhere) + "@127.0.0.2");
}

TEST_F(HttpHostTest, RemoteAdministratorIsRefusedAtLogin) {
  const std::string form = "action=login2&usr=admin&pwd=admin-Pass3";
  EXPECT_EQ(RawHttp("127.0.0.2", port_, "POST", "/act", "", form).body, "{ErrNo : 4}");
  EXPECT_EQ(RawHttp("127.0.0.1", port_, "POST", "/act", "", form).body, "{ErrNo : 0}");
  // The browser form action "login" answers a 302 redirect carrying the number in the query
  // instead of a body, and the refusal is logged with address and name separated by tabs.
  const auto browser = RawHttp("127.0.0.2", port_, "POST", "/act", "", "action=login&usr=admin&pwd=admin-Pass3");
  EXPECT_EQ(browser.status, 302);
  EXPECT_EQ(browser.headers.at("location"), "/home?err=4");
  EXPECT_NE(ReadFile(temp_ / kErrorLogFileName).find("Login failed\t127.0.0.2\tadmin"), std::string::npos);
}

TEST_F(HttpHostTest, PathsArePercentDecodedBeforeParsing) {
  const std::string id =
      SetCookieId(RawHttp("127.0.0.1", port_, "POST", "/act", "", "action=login2&usr=bob&pwd=bob-Pass1"));
  // %2C, %20 and %27 become a comma, a blank and a quote before the command is split, so the comma
  // stays inside the one value.
  EXPECT_EQ(RawHttp("127.0.0.1", port_, "GET", "/cmd/set_userpwd(a%2Cb%20c%27)", id).body, "{ }");
  // %28%29 decode to "()", which makes this a command call.
  EXPECT_EQ(RawHttp("127.0.0.1", port_, "GET", "/cmd/get_userpwd%28%29", id).body, "{  Result : a,b c' }");
  EXPECT_EQ(RawHttp("127.0.0.1", port_, "GET", "/cmd/nosuch()", id).body, "");
}

TEST_F(HttpHostTest, RedirectsAndErrorPagesKeepTheirStatus) {
  const auto root = RawHttp("127.0.0.1", port_, "GET", "/");
  EXPECT_EQ(root.status, 302);
  EXPECT_EQ(root.headers.at("location"), "/home");
  EXPECT_EQ(root.body, "");
  // The encoded "../" parts reach no file: the answer is 503 with a page naming the address and
  // port.
  const auto missing = RawHttp("127.0.0.1", port_, "GET", "/img/..%2F..%2Fetc%2Fpasswd");
  EXPECT_EQ(missing.status, 503);
  EXPECT_NE(missing.body.find("<address> at 127.0.0.1 Port " + std::to_string(port_) + "</address>"),
            std::string::npos);
  // HEAD keeps status 200 and sends no body.
  const auto head = RawHttp("127.0.0.1", port_, "HEAD", "/tmlp");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
}

// Only the path and remote address are set; every other field keeps its default.
WebRequest RequestFrom(const std::string& remote_addr, const std::string& path) {
  WebRequest request;
  request.path = path;
  request.remote_addr = remote_addr;
  return request;
}

TEST_F(HttpHostTest, OnlyKeylessCommandsOfALiveSessionAreAnsweredAtOnce) {
  const std::string id =
      SetCookieId(RawHttp("127.0.0.1", port_, "POST", "/act", "", "action=login2&usr=bob&pwd=bob-Pass1"));
  // A logged-in session at its own address asking for a command that needs no key is answered at
  // once, with no new session id.
  const auto at_once = dispatcher_.TryHandleAtOnce(RequestFrom("127.0.0.1", "/cmd/Set_UserPwd(shared)"), id);
  ASSERT_TRUE(at_once);
  EXPECT_EQ(at_once->answer.body, "{ }");
  EXPECT_EQ(at_once->new_session_id, "");
  const WebRequest get = RequestFrom("127.0.0.1", "/cmd/get_userpwd()");
  // The quick path answers what Handle answers for the same request.
  EXPECT_EQ(dispatcher_.TryHandleAtOnce(get, id)->answer.body, dispatcher_.Handle(get, id).answer.body);

  const struct {
    const char* remote_addr;
    const char* path;
    std::string session_id;
  } declined[] = {
      {"127.0.0.1", "/cmd/get_userpwd()", ""},                  // a new session: its bookkeeping
      {"127.0.0.1", "/cmd/get_userpwd()", std::string(32, 'f')},  // unknown session
      {"127.0.0.2", "/cmd/get_userpwd()", id},                  // another address
      {"127.0.0.1", "/cmd/GetDeviceCount()", id},               // asks the keys
      {"127.0.0.1", "/cmd/GetSerial()", id},
      {"127.0.0.1", "/cmd/nosuch()", id},
      {"127.0.0.1", "/act", id},
      {"127.0.0.1", "/home", id},
  };
  // Each declined case returns an empty optional, leaving the request to Handle.
  for (const auto& request : declined)
    EXPECT_FALSE(dispatcher_.TryHandleAtOnce(RequestFrom(request.remote_addr, request.path), request.session_id))
        << request.remote_addr << " " << request.path;

  // While another request holds the lock it declines rather than waits.
  std::promise<void> held, release;
  // The holder takes the lock and signals held; waiting on held makes sure the lock is taken
  // before the check, and release lets the holder finish only afterwards.
  std::thread holder([&] {
    std::lock_guard guard(dispatcher_.Lock());
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  EXPECT_FALSE(dispatcher_.TryHandleAtOnce(get, id));
  release.set_value();
  holder.join();
  // With the lock free again, the same request is answered.
  EXPECT_TRUE(dispatcher_.TryHandleAtOnce(get, id));
}

TEST(HttpHostSweeper, IdleSessionsAreEndedWithTheirBookkeeping) {
  TempFolder temp;
  ConfigDb::Create(temp / kDatabaseFileName);
  ConfigDb db = ConfigDb::Open(temp / kDatabaseFileName);
  db.AddUser("bob", "bob-Pass1", false);
  InstallFolder folder(SettingsFileIn(temp), temp / "fallback.txt");
  ServiceState state;
  state.db = &db;
  state.folder = &folder;
  // With 300 ms of idle time the host's own sweeping must end the session, since the test never
  // calls EndIdleSessions.
  RequestDispatcher dispatcher(state, std::chrono::milliseconds(300));
  HttpHost host(dispatcher);
  const int port = FreePort();
  host.Start("127.0.0.1", port);
  const auto login = RawHttp("127.0.0.1", port, "POST", "/act", "", "action=login2&usr=bob&pwd=bob-Pass1");
  ASSERT_EQ(login.body, "{ErrNo : 0}");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every 20 ms, reading the count under the lock, and fails after 10 seconds.
  for (;;) {
    {
      std::lock_guard guard(dispatcher.Lock());
      if (state.session_count == 0) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the idle session was never ended";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  {
    std::lock_guard guard(dispatcher.Lock());
    // The logged-in count falls with the session.
    EXPECT_EQ(state.logged_in_count, 0);
  }
  host.Stop();
}

TEST(ServiceHostStart, MissingDatabaseIsLoggedAndNothingIsServed) {
  TempFolder temp;
  WriteFile(temp / "s.conf", "Path=" + temp.prefix() + "\n");
  InstallFolder folder(temp / "s.conf", temp / "fallback.txt");
  bool registry_made = false;
  {
    // The factory only records that it was called; it is expected never to be, since the start
    // stops at the missing database.
    ServiceHost host(folder, HostSettings{}, [&] {
      registry_made = true;
      return std::unique_ptr<TclsHID>();
    });
    host.ServiceStart();
    host.ServiceStop();
  }
  EXPECT_FALSE(registry_made);
  const std::string log = ReadFile(temp / kErrorLogFileName);
  // Each line begins with two fields, a blank between them and a tab after; the start line and
  // stage 1 come first, then a Start failure naming the database file, then the stop line and four
  // stop stages.
  const std::regex expected(
      "\\S+ \\S+\tDoing Starting...\n"
      "\\S+ \\S+\tDoing Start stage 1\n"
      "\\S+ \\S+\tStart\tcannot open the database [^\n]*dbNetServer.db: [^\n]+\n"
      "\\S+ \\S+\tDoing Stopping...\n"
      "(\\S+ \\S+\tDoing Stop stage [1-4]\n){4}");
  EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

TEST(ServiceHostStart, PortInUseIsLoggedAsAStartFailure) {
  TempFolder temp;
  WriteFile(temp / "s.conf", "Path=" + temp.prefix() + "\n");
  ConfigDb::Create(temp / kDatabaseFileName);
  const int port = FreePort();
  // The saved port is the one the blocker listens on, so the service reads a port already taken.
  ConfigDb::Open(temp / kDatabaseFileName).SaveConfig(port, false);
  ServiceState blocker_state;
  RequestDispatcher blocker_dispatcher(blocker_state, std::chrono::milliseconds(1000));
  HttpHost blocker(blocker_dispatcher);
  blocker.Start("127.0.0.1", port);
  InstallFolder folder(temp / "s.conf", temp / "fallback.txt");
  HostSettings settings;
  settings.listen_address = "127.0.0.1";
  ServiceHost host(folder, settings, [] { return std::unique_ptr<TclsHID>(); });
  host.ServiceStart();
  // The bind failure shows in the error log as a Start line.
  EXPECT_NE(ReadFile(temp / kErrorLogFileName).find("\tStart\tCould not bind socket."), std::string::npos);
  // The service is stopped before the blocker releases the port.
  host.ServiceStop();
  blocker.Stop();
}

}  // namespace
}  // namespace dedi::service
