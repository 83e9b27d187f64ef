// SPDX-License-Identifier: Apache-2.0
// Logins: the hash runs outside the request lock within a bounded number of
// hashes, a login renews the session id, failures are throttled per address
// and logged, and the session table and log stay within their bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <optional>
#include <thread>

#include "login/hash_gate.h"
#include "login/thread_priority.h"
#include "login/login_throttle.h"
#include "program/http_host.h"
#include "raw_http.h"
#include "service_fixture.h"

namespace dedi::service {
namespace {

using namespace std::chrono_literals;
using testing::kBobPassword;
using testing::kCarolPassword;

class Logins : public testing::ServiceFixture {
 protected:
  // A program login sent at `now` from `address`, without a cookie.
  std::string Login2At(const std::string& address, const std::string& password, SessionClock::time_point now) {
    WebRequest request;
    request.path = "/act";
    request.params = {{"action", "login2"}, {"usr", "bob"}, {"pwd", password}};
    request.remote_addr = address;
    return dispatcher_.Handle(request, "", now).answer.body;
  }
};

TEST_F(Logins, ALoginRenewsTheSessionIdAndEndsTheOldSession) {
  Client client = NewClient();
  EXPECT_EQ(client.Body("/cmd/get_errno()"), "{ ErrNo : 29 }");
  const std::string before = client.cookie;
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(client.Login2("bob", kBobPassword), "{ErrNo : 0}");
  EXPECT_NE(client.cookie, before);
  EXPECT_EQ(client.Body("/cmd/get_errno()"), "{  ErrNo : 0 }");
  // The id known before the login is worth nothing now.
  Client stale{this, "127.0.0.1", before};
  EXPECT_EQ(stale.Body("/cmd/get_errno()"), "{ ErrNo : 29 }");
  EXPECT_NE(stale.cookie, before);
  EXPECT_EQ(state_.session_count, 2);  // the renewed one and the stale client's new one
  EXPECT_EQ(state_.logged_in_count, 1);

  // A failed login leaves the session and its id as they were.
  const std::string logged_in = client.cookie;
  EXPECT_EQ(client.Login2("bob", "wrong"), "{ErrNo : 4}");
  EXPECT_EQ(client.cookie, logged_in);
  EXPECT_EQ(client.Body("/cmd/get_errno()"), "{  ErrNo : 0 }");
  // A browser login renews the id too.
  const WebAnswer browser = client.Send("/act", {{"action", "login"}, {"usr", "carol"}, {"pwd", kCarolPassword}});
  EXPECT_EQ(browser.location, "/home?err=0");
  EXPECT_NE(client.cookie, logged_in);
  EXPECT_EQ(state_.logged_in_count, 1);
}

TEST_F(Logins, FailuresFromOneAddressAreThrottledAndLogged) {
  const auto t0 = SessionClock::now();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Login2At("127.0.0.5", "wrong", t0 + i * 1s), "{ErrNo : 4}");
  // Failures older than the window do not count.
  EXPECT_EQ(Login2At("127.0.0.5", kBobPassword, t0 + 70s), "{ErrNo : 0}");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Login2At("127.0.0.5", "wrong", t0 + 71s), "{ErrNo : 4}");
  // Locked out: even the right password is refused, unchecked, for 30 s.
  EXPECT_EQ(Login2At("127.0.0.5", kBobPassword, t0 + 72s), "{ErrNo : 4}");
  EXPECT_EQ(Login2At("127.0.0.5", kBobPassword, t0 + 100s), "{ErrNo : 4}");
  EXPECT_EQ(Login2At("127.0.0.6", kBobPassword, t0 + 72s), "{ErrNo : 0}");  // other addresses are not
  EXPECT_EQ(Login2At("127.0.0.5", kBobPassword, t0 + 101s + 1ms), "{ErrNo : 0}");

  const std::string log = testing::ReadFile(folder_ / kErrorLogFileName);
  std::size_t lines = 0;
  for (auto at = log.find("\tLogin failed\t127.0.0.5\tbob\n"); at != std::string::npos;
       at = log.find("\tLogin failed\t127.0.0.5\tbob\n", at + 1))
    ++lines;
  EXPECT_EQ(lines, 9u);  // the checked failures only
  EXPECT_EQ(log.find("wrong"), std::string::npos);
}

TEST_F(Logins, AFailureLogLineCannotBeForgedByTheUserName) {
  Client client = NewClient("127.0.0.9");
  client.Send("/act", {{"action", "login2"}, {"usr", "x\n2026-01-01\tDoing Start stage 3"}, {"pwd", "p"}});
  const std::string log = testing::ReadFile(folder_ / kErrorLogFileName);
  EXPECT_NE(log.find("\tLogin failed\t127.0.0.9\tx?2026-01-01?Doing Start stage 3\n"), std::string::npos) << log;
}

TEST(LoginThrottle, AddressTableIsBounded) {
  LoginLimits limits;
  limits.tracked_addresses = 100;
  limits.failures_allowed = 1;
  LoginThrottle throttle(limits);
  const auto now = LoginThrottle::Clock::now();
  for (int i = 0; i < 1000; ++i) throttle.RecordFailure("10.0.0." + std::to_string(i), now);
  EXPECT_EQ(throttle.TrackedAddresses(), 100u);
  EXPECT_TRUE(throttle.Blocked("10.0.0.999", now));  // the newest are kept
  EXPECT_FALSE(throttle.Blocked("10.0.0.0", now));
}

TEST_F(Logins, RequestsRunWhileAPasswordIsBeingHashed) {
  Client waiting = LoggedIn("carol", kCarolPassword);
  std::atomic<bool> login_done{false};
  auto login = std::async(std::launch::async, [&] {
    Client client = NewClient();
    const std::string answer = client.Login2("bob", kBobPassword);
    login_done = true;
    return answer;
  });
  // Under the lock a login would hold every request back for the whole hash.
  int answered_meanwhile = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!login_done && std::chrono::steady_clock::now() < deadline) {
    EXPECT_EQ(waiting.Body("/cmd/convstringtohexstring(A,1,)"), "{  ErrNo : 0 , Result : '41' }");
    ++answered_meanwhile;
  }
  EXPECT_EQ(login.get(), "{ErrNo : 0}");
  EXPECT_GE(answered_meanwhile, 5);
}

TEST_F(Logins, HashesRunAtMostTheBoundAtOnceAndLoginsBeyondItWait) {
  // Hashes run at the lowest priority: beside other busy tests they may take
  // long, so the wait only catches a hang.
  state_.hash_gate.Configure(2, 300s, 4);
  std::vector<std::future<std::string>> logins;
  for (int i = 0; i < 6; ++i)
    logins.push_back(std::async(std::launch::async, [this, i] {
      return NewClient("127.0.1." + std::to_string(i)).Login2("bob", kBobPassword);
    }));
  for (auto& login : logins) EXPECT_EQ(login.get(), "{ErrNo : 0}");
  EXPECT_EQ(state_.hash_gate.PeakInUse(), 2u);

  // With no slot coming free in time, the login is refused, not queued for ever.
  state_.hash_gate.Configure(1, 1ms, 1);
  HashGate::Slot held(state_.hash_gate);
  ASSERT_TRUE(held);
  EXPECT_EQ(NewClient().Login2("bob", kBobPassword), "{ErrNo : 4}");
}

// Logins waiting for a password-hash slot each hold a handler thread; beyond
// MaxWaitingLogins they are refused at once, so a flood from many addresses
// (each under the per-address throttle) leaves threads to everyone else.
TEST_F(Logins, AFloodOfLoginsLeavesHandlerThreadsToOtherClients) {
  const int port = testing::FreePort();
  HttpHost host(dispatcher_);  // 4 handler threads
  host.Start("127.0.0.1", port);
  const std::string login = std::string("action=login2&usr=bob&pwd=") + kBobPassword;
  const std::string id = testing::SetCookieId(testing::RawHttp("127.0.0.1", port, "POST", "/act", "", login));
  ASSERT_FALSE(id.empty());
  state_.hash_gate.Configure(2, 30s, 1);
  std::optional<HashGate::Slot> first(std::in_place, state_.hash_gate);  // every hash slot taken
  HashGate::Slot second(state_.hash_gate);

  constexpr int kLogins = 12;  // three times the handler threads
  std::vector<std::future<std::string>> logins;
  for (int i = 0; i < kLogins; ++i)
    logins.push_back(std::async(std::launch::async, [&, i] {
      return testing::RawHttp("127.0.1." + std::to_string(i + 1), port, "POST", "/act", "", login).body;
    }));
  // The slots are still held, so the logins answered now did not wait for one.
  const auto answered = [&] {
    return std::count_if(logins.begin(), logins.end(),
                         [](const auto& f) { return f.wait_for(0s) == std::future_status::ready; });
  };
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (answered() < kLogins - 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(answered(), kLogins - 1);
  for (auto& f : logins) {
    if (f.wait_for(0s) == std::future_status::ready) {
      EXPECT_EQ(f.get(), "{ErrNo : 4}");
    }
  }

  // Meanwhile another client is answered, though one login still waits.
  for (int i = 0; i < 10; ++i) {
    auto answer = std::async(std::launch::async, [&] {
      return testing::RawHttp("127.0.0.1", port, "GET", "/cmd/get_errno()", id).body;
    });
    ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(answer.get(), "{  ErrNo : 0 }");
  }
  std::future<std::string>& waiting = *std::find_if(logins.begin(), logins.end(), [](const auto& f) { return f.valid(); });
  first.reset();
  EXPECT_EQ(waiting.get(), "{ErrNo : 0}");

  const std::string log = testing::ReadFile(folder_ / kErrorLogFileName);
  std::size_t busy = 0;
  const std::string line = "\tbob\tbusy: too many logins at once\n";
  for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++busy;
  EXPECT_EQ(busy, static_cast<std::size_t>(kLogins - 1));
}

TEST(HashGate, AHashRunsInASlotOrNotAtAll) {
  HashGate gate(1, 10ms);
  bool ran = false;
  EXPECT_TRUE(gate.Run([&] { ran = true; }));
  EXPECT_TRUE(ran);
  EXPECT_THROW(gate.Run([] { throw std::runtime_error("no memory"); }), std::runtime_error);
  HashGate::Slot held(gate);  // the failed run gave its slot back
  ASSERT_TRUE(held);
  ran = false;
  EXPECT_FALSE(gate.Run([&] { ran = true; }));
  EXPECT_FALSE(ran);
}

// A burst of logins must not take the cores from the requests of others.
TEST(HashGate, HashesRunOnThreadsOfTheLowestPriority) {
  HashGate gate(2, 10ms);
  bool lowest = false;
  ASSERT_TRUE(gate.Run([&] { lowest = ThisThreadHasLowestPriority(); }));
  EXPECT_TRUE(lowest);
  EXPECT_FALSE(ThisThreadHasLowestPriority());  // the caller, a request thread, keeps its own
}

TEST_F(Logins, SessionTableAndLogStayWithinTheirBounds) {
  Client kept = LoggedIn();  // a logged-in session outlives a flood of anonymous ones
  for (int i = 0; i < 500; ++i) NewClient("127.0.2.1").Body("/tmlp");
  EXPECT_EQ(state_.sessions.Count(), 50u);
  EXPECT_EQ(state_.session_count, 50);
  EXPECT_EQ(state_.logged_in_count, 1);
  EXPECT_EQ(kept.Body("/cmd/get_errno()"), "{  ErrNo : 0 }");
  ASSERT_EQ(state_.session_log.Lines().size(), 20u);
  Client newest = NewClient("127.0.2.2");
  newest.Body("/tmlp");
  EXPECT_EQ(state_.session_log.Lines().back(), newest.cookie + "@127.0.2.2");

  // With every session logged in, the longest idle one makes room.
  std::vector<Client> clients;
  for (int i = 0; i < 49; ++i) {
    clients.push_back(NewClient("127.0.3.1"));
    clients.back().Body("/tmlp");
  }
  for (Client& client : clients)  // logged in without a password hash each
    LogIn(state_, *state_.sessions.Find(client.cookie, client.address, SessionClock::now()), u"carol", true);
  ASSERT_EQ(state_.logged_in_count, 50);
  clients.front().Body("/tmlp");  // used after `kept`
  NewClient("127.0.3.2").Body("/tmlp");
  EXPECT_EQ(state_.logged_in_count, 49);
  EXPECT_EQ(kept.Body("/cmd/get_errno()"), "{ ErrNo : 29 }");  // ended for room
  EXPECT_EQ(clients.front().Body("/cmd/get_errno()").find("29"), std::string::npos);
}

}  // namespace
}  // namespace dedi::service
