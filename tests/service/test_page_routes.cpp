// SPDX-License-Identifier: Apache-2.0
// Routing, the browser actions and the pages that read the registry.
#include <gtest/gtest.h>

#include <regex>

#include "service_fixture.h"

namespace dedi::service {
namespace {

using testing::kAdminPassword;
using testing::kBobPassword;

// Shared helpers for the page tests: browser login, reading the form token, saving the
// configuration, an administrator client and building credential command paths.
class PageRoutesBase : public testing::ServiceFixture {
 protected:
  // Uses Send rather than Post, so the login action is expected to work this way, while the
  // administration forms below answer 403 to it.
  WebAnswer BrowserLogin(Client& client, const std::string& user, const std::string& password) {
    return client.Send("/act", {{"action", "login"}, {"usr", user}, {"pwd", password}, {"B1", "Login"}});
  }
  // The form token that the administration pages embed for this client's session.
  static std::string TokenOf(Client& client) {
    const std::string page = client.Body("/cfg");
    const std::string field = "name=\"token\" value=\"";
    const auto at = page.find(field);
    return at == std::string::npos ? "" : page.substr(at + field.size(), 32);
  }
  // A checkbox that is not ticked sends no field at all, so leaving out "remoteweb" is how
  // RemoteWeb is switched off. Each call fetches a fresh token through TokenOf.
  WebAnswer SaveConfig(Client& client, const std::string& port, bool remote) {
    std::vector<std::pair<std::string, std::string>> params = {
        {"action", "savecfg"}, {"Portnum", port}, {"token", TokenOf(client)}};
    if (remote) params.emplace_back("remoteweb", "ON");
    return client.Post("/act", params);
  }
  // EXPECT rather than ASSERT, so a failed login is reported but the calling test carries on with
  // a client that is not logged in.
  Client Admin() {
    Client admin = NewClient();
    EXPECT_EQ(BrowserLogin(admin, "admin", kAdminPassword).location, "/home?err=0");
    return admin;
  }
  // "/cmd/" + name + "(" + vendor code, zero password and `rest` + ")".
  static std::string Credential(const std::string& name, const std::string& vid, const std::string& rest) {
    return "/cmd/" + name + "(" + vid + "," + testing::kZeroPwd + "," + rest + ")";
  }
};

class PageRoutes : public PageRoutesBase {};

// Paths are lower-cased before matching. "/Status", "/users" and "/cfg" need an administrator, so
// this new client is redirected to err=2. "/action", "/cmd", "/" and "/home/" are no exact routes
// and fall back to "/home".
TEST_F(PageRoutes, PathsRouteByTheirLowerCasedForm) {
  Client client = NewClient();
  struct Case {
    const char* path;
    int status;
    const char* location;
  };
  const Case cases[] = {
      {"/HOME", 200, ""},      {"/Status", 302, "/home?err=2"}, {"/users", 302, "/home?err=2"},
      {"/tmlp", 200, ""},      {"/action", 302, "/home"},   {"/cmd", 302, "/home"},
      {"/", 302, "/home"},     {"/home/", 302, "/home"},    {"/cfg", 302, "/home?err=2"},
  };
  for (const auto& c : cases) {
    const WebAnswer answer = client.Send(c.path);
    EXPECT_EQ(answer.status, c.status) << c.path;
    EXPECT_EQ(answer.location, c.location) << c.path;
    // A redirect carries no body.
    if (c.status == 302) {
      EXPECT_EQ(answer.body, "") << c.path;
    }
  }
  // Any lower-cased path that starts with "/sample" is answered with sample.htm from the install
  // folder, so "/SampleXYZ" gets the same file.
  testing::WriteFile(folder_ / "sample.htm", "<p>sample</p>");
  EXPECT_EQ(client.Body("/sample.htm"), "<p>sample</p>");
  EXPECT_EQ(client.Body("/SampleXYZ"), "<p>sample</p>");
  // A backslash with ".." in an image path must not reach a file outside the image folder. It gets
  // the 503 page instead.
  EXPECT_EQ(client.Send("/img/..\\dbNetServer.db").status, 503);
}

// The first plugged key has markup in its name, to check that the home page escapes key names. Bob
// selects the second key by its serial.
TEST_F(PageRoutes, HomePageListsKeysAndClientsAndEscapesThem) {
  Plug(u"0A1B2C3D", u"Tarsk <b>HID</b> FULL");
  Plug(u"01020304", u"Tarsk HID Dedi", 0x0F01);
  Client bob = LoggedIn();
  bob.Body("/cmd/SelectDevice(1.2.3.4)");
  Client browser = NewClient("127.0.0.2");
  const std::string page = browser.Body("/home");
  // rfind with position 0 checks that the page starts with the shared header.
  EXPECT_EQ(page.rfind(state_.page_header, 0), 0u);
  // Keys are listed in the order they were plugged, each as its serial with a value in parentheses
  // and a <br> after it.
  EXPECT_NE(page.find("10.27.44.61(9.2F)<br>1.2.3.4(15.1)<br>"), std::string::npos) << page;
  EXPECT_NE(page.find("Last selected device serial:</font></td><td><b>1.2.3.4</b>"), std::string::npos);
  // Bob and this browser make two clients, and only bob is logged in.
  EXPECT_NE(page.find("All: 2 / logged in: 1"), std::string::npos);
  EXPECT_NE(page.find("Please login by administrator user to more options!"), std::string::npos);
  // The raw tag from the key name must not appear, only its escaped form.
  EXPECT_EQ(page.find("<b>HID</b>"), std::string::npos);
  EXPECT_NE(page.find("<form method=\"POST\" action=\"/act\">"), std::string::npos);
  EXPECT_EQ(page.find("Login Succeed!"), std::string::npos);  // no err parameter, no message
  // Building the page left the enumeration cursor at the end.
  EXPECT_EQ(bob.Body("/cmd/get_errno()"), "{  ErrNo : 1 }");
}

// A wrong password and an unknown user both give err=3, so the answer does not tell which of the
// two failed.
TEST_F(PageRoutes, BrowserLoginRedirectsWithTheMessageNumber) {
  Client browser = NewClient();
  EXPECT_EQ(BrowserLogin(browser, "admin", "wrong").location, "/home?err=3");
  EXPECT_EQ(BrowserLogin(browser, "nobody", "x").location, "/home?err=3");
  Client remote = NewClient("127.0.0.2");
  EXPECT_EQ(BrowserLogin(remote, "admin", kAdminPassword).location, "/home?err=4");
  // None of the three attempts above counts as a login.
  EXPECT_EQ(state_.logged_in_count, 0);

  // A user that is not "admin" sees the login form again, with the message.
  EXPECT_EQ(BrowserLogin(browser, "bob", kBobPassword).location, "/home?err=0");
  // Passing err=0 by hand shows the message with that number. The login form stays on the page
  // because bob is no administrator.
  const std::string bob_home = browser.Send("/home", {{"err", "0"}}).body;
  EXPECT_NE(bob_home.find("Login Succeed!"), std::string::npos);
  EXPECT_NE(bob_home.find("name=\"pwd\""), std::string::npos);
  // Bob's browser session is logged in but is no administrator, so /cfg is still refused.
  EXPECT_EQ(browser.Send("/cfg").location, "/home?err=2");

  Client admin = Admin();
  const std::string admin_home = admin.Body("/home");
  EXPECT_NE(admin_home.find("You are logged in as administrator."), std::string::npos);
  EXPECT_NE(admin_home.find("value=\"logout\""), std::string::npos);
  // Logging out redirects home and drops the administrator rights, as the refused /cfg that
  // follows shows.
  EXPECT_EQ(admin.Send("/act", {{"action", "logout"}}).location, "/home");
  EXPECT_EQ(admin.Send("/cfg").location, "/home?err=2");
  // An unknown action also just redirects home.
  EXPECT_EQ(admin.Send("/act", {{"action", "whatever"}}).location, "/home");
}

// A non-administrator cannot save, whatever token it sends.
TEST_F(PageRoutes, SavingTheConfiguration) {
  Client bob = LoggedIn();
  EXPECT_EQ(SaveConfig(bob, "9000", true).location, "/home?err=2");
  Client admin = Admin();
  // Every one of these is refused with err=1: zero, values above 65535, a sign, trailing letters
  // and an empty value.
  for (const char* bad : {"0", "65536", "-5", "80a", ""}) EXPECT_EQ(SaveConfig(admin, bad, true).location, "/cfg?err=1");
  // The running port: only RemoteWeb changes.
  EXPECT_EQ(SaveConfig(admin, "8074", true).location, "/cfg?err=0");
  EXPECT_EQ(db_->ReadConfig().TCPport, 8074);
  EXPECT_TRUE(db_->ReadConfig().RemoteWeb);
  // Another port: stored at once, used at the next start.
  EXPECT_EQ(SaveConfig(admin, "9000", false).location, "/cfg?err=3");
  EXPECT_EQ(db_->ReadConfig().TCPport, 9000);
  EXPECT_FALSE(db_->ReadConfig().RemoteWeb);
  // Saving the running port again keeps the stored new one.
  EXPECT_EQ(SaveConfig(admin, "8074", true).location, "/cfg?err=0");
  EXPECT_EQ(db_->ReadConfig().TCPport, 9000);
  const std::string page = admin.Send("/cfg", {{"err", "3"}}).body;
  EXPECT_NE(page.find("value=\"9000\""), std::string::npos);
  EXPECT_NE(page.find("to apply new port please restart the service."), std::string::npos);
  // " checked" comes from the RemoteWeb value stored by the save just before.
  EXPECT_NE(page.find(" checked"), std::string::npos);
  // The value is read as hexadecimal, and 0x2000 is 8192.
  EXPECT_EQ(SaveConfig(admin, "$2000", false).location, "/cfg?err=3");  // the platform's integer syntax
  EXPECT_EQ(db_->ReadConfig().TCPport, 8192);
}

}  // namespace
}  // namespace dedi::service

namespace dedi::service {
namespace {

using testing::kAdminPassword;
using testing::kBobPassword;

class AdminForms : public PageRoutesBase {};

// Only a POST with this session's token, and an Origin or Referer that is absent or matches the
// host, saves the configuration.
TEST_F(AdminForms, ConfigurationIsSavedOnlyByAPostWithTheTokenFromThisSite) {
  Client admin = Admin();
  const std::string token = TokenOf(admin);
  ASSERT_EQ(token.size(), 32u);
  auto save = [&](const std::string& method, const std::string& sent_token, const std::string& origin,
                  const std::string& referer) {
    WebRequest request;
    request.method = method;
    request.path = "/act";
    request.params = {{"action", "savecfg"}, {"Portnum", "8074"}, {"remoteweb", "ON"}, {"token", sent_token}};
    request.remote_addr = "127.0.0.1";
    request.host = "127.0.0.1:8074";
    request.origin = origin;
    request.referer = referer;
    return dispatcher_.Handle(request, admin.cookie).answer;
  };
  struct Case {
    const char* what;
    const char* method;
    std::string token;
    const char* origin;
    const char* referer;
    int status;
  };
  // Each refusal is a 403 and each accepted save is a 302. The forged token has the right length,
  // 32, so only its value differs. An Origin of "null" and an Origin on another port are both
  // refused.
  const Case cases[] = {
      {"GET", "GET", token, "", "", 403},
      {"no token", "POST", "", "", "", 403},
      {"another session's token", "POST", std::string(32, 'a'), "", "", 403},
      {"cross-site origin", "POST", token, "http://evil.example", "", 403},
      {"cross-site referer", "POST", token, "", "http://evil.example/page", 403},
      {"opaque origin", "POST", token, "null", "", 403},
      {"origin on another port", "POST", token, "http://127.0.0.1:9999", "", 403},
      {"same-site origin", "POST", token, "http://127.0.0.1:8074", "", 302},
      {"same-site referer", "POST", token, "", "http://127.0.0.1:8074/cfg?err=0", 302},
      {"a program sends neither", "POST", token, "", "", 302},
  };
  for (const Case& c : cases) {
    // RemoteWeb is reset before each case, so the check below sees whether this case alone saved
    // it: it must be true exactly when the answer was 302.
    db_->SaveRemoteWeb(false);
    const WebAnswer answer = save(c.method, c.token, c.origin, c.referer);
    EXPECT_EQ(answer.status, c.status) << c.what;
    EXPECT_EQ(db_->ReadConfig().RemoteWeb, c.status == 302) << c.what;
  }
}

// A non-administrator is redirected to err=2 both for the users page and for a user action.
TEST_F(AdminForms, UsersAreAddedChangedAndRemovedThroughTheirForms) {
  Client bob = LoggedIn();
  EXPECT_EQ(bob.Send("/users").location, "/home?err=2");
  EXPECT_EQ(bob.Post("/act", {{"action", "adduser"}, {"name", "x"}, {"pwd", "y"}}).location, "/home?err=2");
  Client admin = Admin();
  const std::string token = TokenOf(admin);
  // Adds the administrator's token to every action, posts it and returns only the redirect target.
  auto act = [&](std::vector<std::pair<std::string, std::string>> params) {
    params.emplace_back("token", token);
    return admin.Post("/act", std::move(params)).location;
  };
  // Even with the right token, a non-POST request to add a user is refused with 403.
  EXPECT_EQ(admin.Send("/act", {{"action", "adduser"}, {"name", "dave"}, {"pwd", "p"}, {"token", token}}).status, 403);
  EXPECT_EQ(act({{"action", "adduser"}, {"name", "dave"}, {"pwd", "dave-Pass"}}), "/users?err=0");
  // "DAVE" clashes with "dave", so names are compared without regard to letter case and the
  // duplicate gets err=3.
  EXPECT_EQ(act({{"action", "adduser"}, {"name", "DAVE"}, {"pwd", "x"}}), "/users?err=3");
  // An empty password is refused with err=1.
  EXPECT_EQ(act({{"action", "adduser"}, {"name", "erin"}, {"pwd", ""}}), "/users?err=1");
  // Login2 logs in through the command route, which proves the stored password works.
  EXPECT_EQ(NewClient().Login2("dave", "dave-Pass"), "{ErrNo : 0}");
  EXPECT_EQ(act({{"action", "setpassword"}, {"name", "dave"}, {"pwd", "new-Pass"}}), "/users?err=0");
  EXPECT_EQ(NewClient().Login2("dave", "new-Pass"), "{ErrNo : 0}");
  // An unknown user gives err=4, both here and when deleting dave a second time.
  EXPECT_EQ(act({{"action", "setpassword"}, {"name", "nobody"}, {"pwd", "x"}}), "/users?err=4");
  EXPECT_EQ(act({{"action", "setadmin"}, {"name", "dave"}, {"admin", "ON"}}), "/users?err=0");
  EXPECT_TRUE(db_->FindUsers("dave")[0].Admin);
  // Leaving out the "admin" field demotes dave.
  EXPECT_EQ(act({{"action", "setadmin"}, {"name", "dave"}}), "/users?err=0");
  // "admin" can be neither demoted nor deleted, and both attempts get err=6.
  EXPECT_EQ(act({{"action", "setadmin"}, {"name", "admin"}}), "/users?err=6");
  EXPECT_EQ(act({{"action", "deluser"}, {"name", "admin"}}), "/users?err=6");
  EXPECT_EQ(act({{"action", "deluser"}, {"name", "dave"}}), "/users?err=0");
  EXPECT_EQ(act({{"action", "deluser"}, {"name", "dave"}}), "/users?err=4");
  EXPECT_TRUE(db_->FindUsers("dave").empty());

  // The list shows the remaining users but never a password or an Argon2 hash.
  const std::string page = admin.Send("/users", {{"err", "0"}}).body;
  EXPECT_NE(page.find("Changes saved!"), std::string::npos);
  EXPECT_NE(page.find("data-user=\"bob\""), std::string::npos);
  EXPECT_EQ(page.find("data-user=\"dave\""), std::string::npos);
  EXPECT_EQ(page.find(kBobPassword), std::string::npos);
  EXPECT_EQ(page.find("$argon2"), std::string::npos);
}

TEST_F(AdminForms, TheLastAdministratorStaysAndAdminIsAlwaysOne) {
  using Reason = UserChangeRefused::Reason;
  // Runs the change and returns the reason of a thrown UserChangeRefused, or nullopt when the
  // change went through.
  auto refusal = [](const std::function<void()>& change) -> std::optional<Reason> {
    try {
      change();
      return std::nullopt;
    } catch (const UserChangeRefused& refused) {
      return refused.reason;
    }
  };
  db_->AddUser("root", "root-Pass", true);
  // Demoting root is allowed because "admin" is still an administrator.
  EXPECT_EQ(refusal([&] { db_->SetAdmin("root", false); }), std::nullopt);
  // With root demoted, "admin" is the last administrator and cannot be removed.
  EXPECT_EQ(refusal([&] { db_->RemoveUser("admin"); }), Reason::LastAdministrator);
  // "ADMIN" matches "admin" whatever the letter case, and it is refused for its own reason, not as
  // the last administrator.
  EXPECT_EQ(refusal([&] { db_->SetAdmin("ADMIN", false); }), Reason::AdminIsAlwaysAdministrator);
  db_->SetAdmin("root", true);
  // Once root is an administrator again, "admin" can be removed, which leaves root as the last
  // one.
  EXPECT_EQ(refusal([&] { db_->RemoveUser("admin"); }), std::nullopt);
  EXPECT_EQ(refusal([&] { db_->RemoveUser("root"); }), Reason::LastAdministrator);
  EXPECT_EQ(refusal([&] { db_->SetAdmin("root", false); }), Reason::LastAdministrator);
  EXPECT_EQ(refusal([&] { db_->RemoveUser("nobody"); }), Reason::NoSuchUser);
  // "admin" in any letter case is added as an administrator, whatever was asked.
  db_->AddUser("Admin", "admin-Pass", false);
  EXPECT_TRUE(db_->FindUsers("admin")[0].Admin);
  // Re-adding "Admin" made it an administrator, so root is no longer the last one and can be
  // removed.
  EXPECT_EQ(refusal([&] { db_->RemoveUser("root"); }), std::nullopt);
}

// The second key is disabled through its lock flag, so the status page shows a different state for
// it.
TEST_F(AdminForms, StatusListsKeysSessionsAndTheLogAndLeavesTheSelection) {
  Plug(u"0A1B2C3D");
  auto disabled = Plug(u"01020304", u"Tarsk HID Dedi", 0x0F01);
  disabled->SetLockFlag(state_flag::kDisabled, true);
  Client bob = LoggedIn();
  // Bob's selection is recorded before the status page is built, so the end of the test can check
  // it is unchanged.
  EXPECT_EQ(bob.Body("/cmd/SelectDevice(10.27.44.61)"), "{  ErrNo : 21 }");
  // A read for a serial that is not plugged fails and leaves a non-zero error number in bob's
  // session.
  bob.Body(Credential("getdatabyte", "1.1.1.1", "0"));  // a failed read: its error number is bob's to read
  const std::string errno_before = bob.Body("/cmd/get_errno()");
  ASSERT_NE(errno_before, "{  ErrNo : 0 }");
  EXPECT_EQ(bob.Send("/status").location, "/home?err=2");
  Client admin = Admin();
  const std::string page = admin.Body("/status");
  // Each key row shows its serial, a second value and its state text.
  EXPECT_NE(page.find("<td><font face=\"Verdana\" size=\"2\">10.27.44.61</font></td><td><font face=\"Verdana\" "
                      "size=\"2\">9.2</font></td><td><font face=\"Verdana\" size=\"2\">Ready</font></td>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("15.1</font></td><td><font face=\"Verdana\" size=\"2\">Device has been Disabled</font>"),
            std::string::npos)
      << page;
  // The logged-in user's name appears in the session list.
  EXPECT_NE(page.find(">bob<"), std::string::npos);
  // The idle time is whole seconds since bob's last request: a slow machine may show more than 0.
  EXPECT_TRUE(std::regex_search(
      page, std::regex(R"(>10\.27\.44\.61</font></td><td><font face="Verdana" size="2">\d+ s)")))
      << page;
  // The log names sessions by the first digits of their ids: a whole id
  // shown would let whoever sees the page take that session.
  const std::string& last_line = state_.session_log.Lines().back();
  // The last log line's session id appears only as its first 8 characters, followed by "...@" and
  // the address.
  EXPECT_NE(page.find(last_line.substr(0, 8) + "...@127.0.0.1"), std::string::npos) << page;
  // Neither session cookie nor the whole logged id may appear anywhere on the page.
  for (const std::string& id : {bob.cookie, admin.cookie, last_line.substr(0, last_line.find('@'))})
    EXPECT_EQ(page.find(id), std::string::npos) << id;
  // Building the status page leaves bob's selected serial and his error number as they were.
  EXPECT_EQ(bob.Body("/cmd/selectedserial()"), "{  Result : '10.27.44.61' }");
  EXPECT_EQ(bob.Body("/cmd/get_errno()"), errno_before);
}

}  // namespace
}  // namespace dedi::service
