// SPDX-License-Identifier: Apache-2.0
// Sessions, their bookkeeping, and the connection table.
#include <gtest/gtest.h>

#include <set>

#include "login/connection_table.h"
#include "login/service_state.h"
#include "login/session_store.h"

namespace dedi::service {
namespace {

using namespace std::chrono_literals;

TEST(SessionStore, SessionIsFoundOnlyFromItsAddressAndOnlyWhileNotIdleTooLong) {
  SessionStore store(600000ms);
  const auto t0 = SessionClock::now();
  Session& session = store.Start("127.0.0.1", t0);
  const std::string id = session.id;
  EXPECT_EQ(store.Find(id, "127.0.0.1", t0 + 1s), &session);
  EXPECT_EQ(store.Find(id, "127.0.0.2", t0 + 1s), nullptr);  // bound to the address that started it
  EXPECT_EQ(store.Find("not-an-id", "127.0.0.1", t0), nullptr);
  EXPECT_EQ(store.Find("", "127.0.0.1", t0), nullptr);
  // Every request restarts the idle time.
  EXPECT_NE(store.Find(id, "127.0.0.1", t0 + 599s), nullptr);
  EXPECT_NE(store.Find(id, "127.0.0.1", t0 + 1198s), nullptr);
  EXPECT_TRUE(store.TakeExpired(t0 + 1198s + 600000ms).empty());
  EXPECT_EQ(store.Find(id, "127.0.0.1", t0 + 1198s + 600001ms), nullptr);
  const auto expired = store.TakeExpired(t0 + 1198s + 600001ms);
  ASSERT_EQ(expired.size(), 1u);
  EXPECT_EQ(expired[0].id, id);
  EXPECT_EQ(store.Count(), 0u);
}

TEST(SessionStore, EvenABusySessionEndsAfterItsLifetime) {
  SessionStore store(3000s, 100, 3600s);
  const auto t0 = SessionClock::now();
  const std::string busy = store.Start("127.0.0.1", t0).id;
  const std::string later = store.Start("127.0.0.1", t0 + 1800s).id;
  for (auto t = t0; t < t0 + 3600s; t += 300s) ASSERT_NE(store.Find(busy, "127.0.0.1", t), nullptr);
  EXPECT_NE(store.Find(later, "127.0.0.1", t0 + 3400s), nullptr);
  EXPECT_NE(store.Find(busy, "127.0.0.1", t0 + 3600s), nullptr);
  EXPECT_EQ(store.Find(busy, "127.0.0.1", t0 + 3600s + 1ms), nullptr);
  // Swept although it was used last: the sweep goes past the sessions still in use.
  const auto expired = store.TakeExpired(t0 + 3600s + 1ms);
  ASSERT_EQ(expired.size(), 1u);
  EXPECT_EQ(expired[0].id, busy);
  EXPECT_EQ(store.Count(), 1u);
}

TEST(SessionStore, IdsAreRandomHexAndNeverRepeat) {
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = NewSessionId();
    ASSERT_EQ(id.size(), 32u);
    ASSERT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 1000u);
}

TEST(SessionStore, CookieIsHiddenFromScriptsAndOtherSitesAndSecureOverTls) {
  EXPECT_EQ(SessionCookie("abc", false), "IDHTTPSESSIONID=abc; Path=/; HttpOnly; SameSite=Lax");
  EXPECT_EQ(SessionCookie("abc", true), "IDHTTPSESSIONID=abc; Path=/; HttpOnly; SameSite=Lax; Secure");
}

TEST(SessionStore, CookieHeaderYieldsTheSessionId) {
  EXPECT_EQ(SessionIdFromCookieHeader("IDHTTPSESSIONID=abc"), "abc");
  EXPECT_EQ(SessionIdFromCookieHeader("a=1; IDHTTPSESSIONID=abc; b=2"), "abc");
  EXPECT_EQ(SessionIdFromCookieHeader("XIDHTTPSESSIONID=abc"), "");
  EXPECT_EQ(SessionIdFromCookieHeader(""), "");
}

TEST(ConnectionTable, RowsGrowClearedRowsStayAndOnlyTheLastRowIsReused) {
  ConnectionTable table;
  table.Record("127.0.0.1", "s1", u"10.27.44.61");
  ASSERT_EQ(table.Rows().size(), 1u);  // the empty row as built is used first
  table.Record("127.0.0.2", "s2", u"1.2.3.4");
  // Selecting again from the same session: its old row is cleared, a new one added.
  table.ForgetClient("127.0.0.1", "s1");
  table.Record("127.0.0.1", "s1", u"1.2.3.4");
  ASSERT_EQ(table.Rows().size(), 3u);
  EXPECT_TRUE(table.Rows()[0].IsCleared());
  EXPECT_EQ(table.Rows()[2].session_id, "s1");
  int rows_of_s1 = 0;
  for (const auto& row : table.Rows()) rows_of_s1 += row.session_id == "s1";
  EXPECT_EQ(rows_of_s1, 1);
  table.ForgetClient("127.0.0.9", "s2");  // another address: nothing cleared
  EXPECT_EQ(table.Rows()[1].session_id, "s2");
  table.ForgetSession("s1");
  EXPECT_TRUE(table.Rows()[2].IsCleared());
  table.Record("127.0.0.3", "s3", u"5.6.7.8");  // the cleared last row is reused
  EXPECT_EQ(table.Rows().size(), 3u);
}

TEST(SessionBookkeeping, CountersFollowStartLoginLogoutAndEnd) {
  ServiceState state;
  SessionStore store(1000ms);
  const auto t0 = SessionClock::now();
  Session& a = store.Start("127.0.0.1", t0);
  Session& b = store.Start("127.0.0.2", t0);
  OnSessionStart(state, a);
  OnSessionStart(state, b);
  EXPECT_EQ(state.session_count, 2);
  ASSERT_EQ(state.session_log.Lines().size(), 2u);
  EXPECT_EQ(state.session_log.Lines()[0], a.id + "@127.0.0.1");

  LogIn(state, a, u"bob", true);
  LogIn(state, a, u"bob", true);  // a second login of the same session counts once
  EXPECT_EQ(state.logged_in_count, 1);
  EXPECT_EQ(a.Value(kSerialValue), u"0.0.0.0");
  LogIn(state, b, u"carol", false);
  EXPECT_EQ(b.Value(kSerialValue), u"");  // browsers get no serial
  EXPECT_EQ(state.logged_in_count, 2);
  LogOut(state, b);  // logged out earlier: the end lowers only the session count
  EXPECT_EQ(state.logged_in_count, 1);
  LogOut(state, b);
  EXPECT_EQ(state.logged_in_count, 1);

  a.values[kSerialValue] = u"10.27.44.61";
  state.connections.Record("127.0.0.1", a.id, u"10.27.44.61");
  for (const Session& ended : store.TakeExpired(t0 + 1001ms)) OnSessionEnd(state, ended);
  EXPECT_EQ(state.session_count, 0);
  EXPECT_EQ(state.logged_in_count, 0);
  EXPECT_TRUE(state.connections.Rows().back().IsCleared());
}

}  // namespace
}  // namespace dedi::service
