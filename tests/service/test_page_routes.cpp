// Routing, the browser actions and the pages that read the registry.
#include <gtest/gtest.h>

#include "service_fixture.h"

namespace dedi::service {
namespace {

using testing::kAdminPassword;
using testing::kBobPassword;

class PageRoutes : public testing::ServiceFixture {
 protected:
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
  WebAnswer SaveConfig(Client& client, const std::string& port, bool remote) {
    std::vector<std::pair<std::string, std::string>> params = {
        {"action", "savecfg"}, {"Portnum", port}, {"token", TokenOf(client)}};
    if (remote) params.emplace_back("remoteweb", "ON");
    return client.Post("/act", params);
  }
  Client Admin() {
    Client admin = NewClient();
    EXPECT_EQ(BrowserLogin(admin, "admin", kAdminPassword).location, "/home?err=0");
    return admin;
  }
};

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
    if (c.status == 302) {
      EXPECT_EQ(answer.body, "") << c.path;
    }
  }
  testing::WriteFile(folder_ / "sample.htm", "<p>sample</p>");
  EXPECT_EQ(client.Body("/sample.htm"), "<p>sample</p>");
  EXPECT_EQ(client.Body("/SampleXYZ"), "<p>sample</p>");
  EXPECT_EQ(client.Send("/img/..\\dbNetServer.db").status, 503);
}

TEST_F(PageRoutes, HomePageListsKeysAndClientsAndEscapesThem) {
  Plug(u"0A1B2C3D", u"Tarsk <b>HID</b> FULL");
  Plug(u"01020304", u"Tarsk HID Dedi", 0x0F01);
  Client bob = LoggedIn();
  bob.Body("/cmd/SelectDevice(1.2.3.4)");
  Client browser = NewClient("127.0.0.2");
  const std::string page = browser.Body("/home");
  EXPECT_EQ(page.rfind(state_.page_header, 0), 0u);
  EXPECT_NE(page.find("10.27.44.61(9.2F)<br>1.2.3.4(15.1)<br>"), std::string::npos) << page;
  EXPECT_NE(page.find("Last selected device serial:</font></td><td><b>1.2.3.4</b>"), std::string::npos);
  EXPECT_NE(page.find("All: 2 / logged in: 1"), std::string::npos);
  EXPECT_NE(page.find("Please login by administrator user to more options!"), std::string::npos);
  EXPECT_EQ(page.find("<b>HID</b>"), std::string::npos);
  EXPECT_NE(page.find("<form method=\"POST\" action=\"/act\">"), std::string::npos);
  EXPECT_EQ(page.find("Login Succeed!"), std::string::npos);  // no err parameter, no message
  // Building the page left the enumeration cursor at the end.
  EXPECT_EQ(bob.Body("/cmd/get_errno()"), "{  ErrNo : 1 }");
}

TEST_F(PageRoutes, BrowserLoginRedirectsWithTheMessageNumber) {
  Client browser = NewClient();
  EXPECT_EQ(BrowserLogin(browser, "admin", "wrong").location, "/home?err=3");
  EXPECT_EQ(BrowserLogin(browser, "nobody", "x").location, "/home?err=3");
  Client remote = NewClient("127.0.0.2");
  EXPECT_EQ(BrowserLogin(remote, "admin", kAdminPassword).location, "/home?err=4");
  EXPECT_EQ(state_.logged_in_count, 0);

  // A user that is not "admin" sees the login form again, with the message.
  EXPECT_EQ(BrowserLogin(browser, "bob", kBobPassword).location, "/home?err=0");
  const std::string bob_home = browser.Send("/home", {{"err", "0"}}).body;
  EXPECT_NE(bob_home.find("Login Succeed!"), std::string::npos);
  EXPECT_NE(bob_home.find("name=\"pwd\""), std::string::npos);
  EXPECT_EQ(browser.Send("/cfg").location, "/home?err=2");

  Client admin = Admin();
  const std::string admin_home = admin.Body("/home");
  EXPECT_NE(admin_home.find("You are logged in as administrator."), std::string::npos);
  EXPECT_NE(admin_home.find("value=\"logout\""), std::string::npos);
  EXPECT_EQ(admin.Send("/act", {{"action", "logout"}}).location, "/home");
  EXPECT_EQ(admin.Send("/cfg").location, "/home?err=2");
  EXPECT_EQ(admin.Send("/act", {{"action", "whatever"}}).location, "/home");
}

TEST_F(PageRoutes, SavingTheConfiguration) {
  Client bob = LoggedIn();
  EXPECT_EQ(SaveConfig(bob, "9000", true).location, "/home?err=2");
  Client admin = Admin();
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
  EXPECT_NE(page.find(" checked"), std::string::npos);
  EXPECT_EQ(SaveConfig(admin, "$2000", false).location, "/cfg?err=3");  // the platform's integer syntax
  EXPECT_EQ(db_->ReadConfig().TCPport, 8192);
}

}  // namespace
}  // namespace dedi::service
