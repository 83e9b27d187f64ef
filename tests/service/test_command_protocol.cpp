// SPDX-License-Identifier: Apache-2.0
// The device command protocol over in-process virtual keys: login gate,
// device binding, the command table and its answers.
#include <gtest/gtest.h>

#include "service_fixture.h"

namespace dedi::service {
namespace {

using testing::kAdminPassword;
using testing::kBobPassword;
using testing::kCarolPassword;
using testing::kVid;
using testing::kZeroPwd;

// Each test plugs virtual keys, logs clients in through the fixture and compares whole answers
// byte for byte, so the blanks inside the braces are checked too: gate answers carry one blank
// after "{", most command answers two.
class CommandProtocol : public testing::ServiceFixture {
 protected:
  // "/cmd/" + name + "(" + vendor code, zero password and `rest` + ")".
  static std::string Credentialed(const std::string& name, const std::string& rest) {
    // For example Credentialed("getdatabyte", "5") gives "/cmd/getdatabyte(" + kVid + "," +
    // kZeroPwd + ",5)"; an empty rest adds no trailing comma.
    return "/cmd/" + name + "(" + kVid + "," + kZeroPwd + (rest.empty() ? "" : "," + rest) + ")";
  }
};

TEST_F(CommandProtocol, LoginGateRefusesAnonymousAndAdminSessions) {
  Plug(u"0A1B2C3D");
  Client anonymous = NewClient();
  EXPECT_EQ(anonymous.Body("/cmd/GetDeviceCount()"), "{ ErrNo : 29 }");
  EXPECT_EQ(anonymous.Body("/cmd/nosuchcommand()"), "{ ErrNo : 29 }");  // the gate comes before parsing
  Client admin = LoggedIn("admin", kAdminPassword);
  // A session logged in as "admin" is held at the gate for every command, whether or not the
  // command needs a key.
  for (const char* path : {"/cmd/GetDeviceCount()", "/cmd/get_errno()", "/cmd/SelectDevice(10.27.44.61)"})
    EXPECT_EQ(admin.Body(path), "{ ErrNo : 29 }") << path;
  // The same row matched in another letter case is no longer the reserved name.
  Client upper = LoggedIn("ADMIN", kAdminPassword);
  // Login matched the "admin" row without regard to case, yet the gate compares the session's name
  // exactly, so this session passes.
  EXPECT_EQ(upper.Body("/cmd/GetDeviceCount()"), "{  ErrNo : 0 , Result : 1 }");
}

TEST_F(CommandProtocol, LoginAndLogoutAnswers) {
  Client client = NewClient();
  EXPECT_EQ(client.Login2("bob", "wrong"), "{ErrNo : 4}");
  EXPECT_EQ(client.Login2("nobody", kBobPassword), "{ErrNo : 4}");
  EXPECT_EQ(client.Login2("bob", kBobPassword), "{ErrNo : 0}");
  EXPECT_EQ(client.Body("/cmd/get_errno()"), "{  ErrNo : 0 }");
  EXPECT_EQ(client.Body("/act?action=logout2"), "{ErrNo : 0}");
  EXPECT_EQ(client.Body("/cmd/get_errno()"), "{ ErrNo : 29 }");
  EXPECT_EQ(client.Body("/act?action=logout2"), "{ErrNo : 0}");  // also when not logged in
  // A failed login leaves an earlier login in place.
  Client carol = LoggedIn("carol", kCarolPassword);
  EXPECT_EQ(carol.Login2("carol", "wrong"), "{ErrNo : 4}");
  EXPECT_EQ(carol.Body("/cmd/get_errno()"), "{  ErrNo : 0 }");
}

TEST_F(CommandProtocol, RemoteAdministratorNeedsRemoteWeb) {
  // An administrator who is not "admin" by name may send commands, so the
  // remote rule shows in the login answer.
  db_->AddUser("root", "root-Pass", true);
  Client remote = NewClient("127.0.0.2");
  EXPECT_EQ(remote.Login2("root", "root-Pass"), "{ErrNo : 4}");
  EXPECT_EQ(NewClient("127.0.0.1").Login2("root", "root-Pass"), "{ErrNo : 0}");
  EXPECT_EQ(NewClient("127.0.0.2").Login2("bob", kBobPassword), "{ErrNo : 0}");
  db_->SaveRemoteWeb(true);
  // The same client is accepted once the setting is saved, so the setting is read at each login,
  // not when the client was made.
  EXPECT_EQ(remote.Login2("root", "root-Pass"), "{ErrNo : 0}");
}

TEST_F(CommandProtocol, EnumerationAnswersFormFThenAWhenExhausted) {
  Plug(u"0A1B2C3D", u"Tarsk HID Dedi FULL");
  Client client = LoggedIn();
  const std::string first =
      "{ ErrNo : 0 , DeviceName : 'Tarsk HID Dedi FULL' , DeviceVer : '9.2F' , DeviceSerial : '10.27.44.61' }";
  EXPECT_EQ(client.Body("/cmd/GetFirstDevice()"), first);
  // Command names match without regard to letter case.
  EXPECT_EQ(client.Body("/cmd/getfirstdevice()"), first);
  EXPECT_EQ(client.Body("/cmd/DeviceName()"), "{  Result : 'Tarsk HID Dedi FULL' }");
  // With one key plugged the next device answers 1, after which DeviceSerial answers an empty
  // string.
  EXPECT_EQ(client.Body("/cmd/GetNextDevice()"), "{ ErrNo : 1 }");
  EXPECT_EQ(client.Body("/cmd/deviceserial()"), "{  Result : '' }");
  // The count does not follow the enumeration: the key is still counted.
  EXPECT_EQ(client.Body("/cmd/GetDeviceCount()"), "{  ErrNo : 0 , Result : 1 }");
}

TEST_F(CommandProtocol, DeviceCommandsNeedABoundKey) {
  Plug(u"0A1B2C3D");
  Client client = LoggedIn();
  EXPECT_EQ(client.Body("/cmd/GetSerial()"), "{ ErrNo : 132 }");
  // The binding is checked before the integer fields are read.
  EXPECT_EQ(client.Body(Credentialed("getdatablockstr", "x,16")), "{ ErrNo : 132 }");
  // An unknown serial answers 1 and binds nothing.
  EXPECT_EQ(client.Body("/cmd/SelectDevice(99.99.99.99)"), "{  ErrNo : 1 }");
  EXPECT_EQ(client.Body("/cmd/GetSerial()"), "{ ErrNo : 132 }");
  // A successful selection answers 21, not 0.
  EXPECT_EQ(client.Body("/cmd/SelectDevice(10.27.44.61)"), "{  ErrNo : 21 }");
  EXPECT_EQ(client.Body("/cmd/GetSerial()"), "{  ErrNo : 0 , Result : '10.27.44.61' }");
  EXPECT_EQ(client.Body("/cmd/SelectedSerial()"), "{  Result : '10.27.44.61' }");
  // A failed selection keeps the session's earlier binding.
  EXPECT_EQ(client.Body("/cmd/SelectDevice(1.1.1.1)"), "{  ErrNo : 1 }");
  EXPECT_EQ(client.Body("/cmd/GetSerial()"), "{  ErrNo : 0 , Result : '10.27.44.61' }");
}

TEST_F(CommandProtocol, DataCommandsAnswerInTheirForms) {
  Plug(u"0A1B2C3D");
  Client client = LoggedIn();
  client.Body("/cmd/SelectDevice(10.27.44.61)");
  EXPECT_EQ(client.Body(Credentialed("setdatabyte", "5,65")), "{  ErrNo : 0 }");
  EXPECT_EQ(client.Body(Credentialed("getdatabyte", "5")), "{  ErrNo : 0 , Result : 65 }");
  // The byte 65 written above reads back as the character 'A'.
  EXPECT_EQ(client.Body(Credentialed("getdatachar", "5")), "{  ErrNo : 0 , Result : 'A' }");
  EXPECT_EQ(client.Body(Credentialed("setdatablockstr", "0,6,it's,*")), "{  ErrNo : 0 }");
  // The six-byte block is "it's" padded with '*' to "it's**"; inside the single-quoted answer the
  // quote is doubled.
  EXPECT_EQ(client.Body(Credentialed("getdatablockstr", "0,6")), "{  ErrNo : 0 , Result : 'it''s**' }");
  // Five fields: no pad character, the core pads with blanks.
  EXPECT_EQ(client.Body(Credentialed("setdatablockstr", "10,4,ab")), "{  ErrNo : 0 }");
  EXPECT_EQ(client.Body(Credentialed("getdatablockstr", "10,4")), "{  ErrNo : 0 , Result : 'ab  ' }");
  // The bytes at offset 10 are 'a' and 'b', answered as hex 61 and 62.
  EXPECT_EQ(client.Body(Credentialed("getdatahexblock", "10,2")), "{  ErrNo : 0 , Result : '6162' }");
  EXPECT_EQ(client.Body("/cmd/GetMemorySize()"), "{  ErrNo : 0 , Result : 400 }");
  // GetDeviceReady answers in the one-blank form even on success.
  EXPECT_EQ(client.Body("/cmd/GetDeviceReady()"), "{ ErrNo : 0 }");
}

TEST_F(CommandProtocol, FailuresAnswerTheCoreErrorNumber) {
  Plug(u"0A1B2C3D");
  Client client = LoggedIn();
  client.Body("/cmd/SelectDevice(10.27.44.61)");
  const std::string wrong_vid = "/cmd/getdatablockstr(9.9.9.9," + std::string(kZeroPwd) + ",0,4)";
  // A vendor code other than kVid fails with 12, in the two-blank form.
  EXPECT_EQ(client.Body(wrong_vid), "{  ErrNo : 12 }");
  EXPECT_EQ(client.Body("/cmd/get_errno()"), "{  ErrNo : 12 }");
  EXPECT_EQ(client.Body("/cmd/get_errdescr()"), "{  ErrNo : 12 , Result : 'Invalid VID or Password' }");
  // Offset 398 plus 4 bytes runs past the 400 bytes GetMemorySize answers for a key plugged this
  // way, and the core's own number comes back.
  EXPECT_EQ(client.Body(Credentialed("getdatablockstr", "398,4")), "{  ErrNo : 4 }");
}

TEST_F(CommandProtocol, IntegerFieldThatIsNotANumberFailsTheRequest) {
  Plug(u"0A1B2C3D");
  Client client = LoggedIn();
  client.Body("/cmd/SelectDevice(10.27.44.61)");
  const WebAnswer answer = client.Send(Credentialed("getdatablockstr", "x,16"));
  EXPECT_EQ(answer.status, 500);
  // No answer in braces: the request fails with status 500 and a plain message naming the field.
  EXPECT_EQ(answer.body, "'x' is not a valid integer value");
  EXPECT_EQ(client.Send(Credentialed("getdatablockstr", "0")).status, 500);  // missing field
  EXPECT_EQ(client.Send("/cmd/convhexstringtostring(4142,)").status, 500);
}

TEST_F(CommandProtocol, UnknownCommandsAnswerAnEmptyBody) {
  Client client = LoggedIn();
  // A name without parentheses, or no name at all, is unknown too; such paths answer status 200
  // with an empty body, not an error.
  for (const char* path : {"/cmd/nosuch()", "/cmd/GetFirstDevice", "/cmd/"}) {
    const WebAnswer answer = client.Send(path);
    EXPECT_EQ(answer.status, 200) << path;
    EXPECT_EQ(answer.body, "") << path;
  }
}

TEST_F(CommandProtocol, SharedUserValueKeepsCommasAndIsAnsweredUnquoted) {
  Client bob = LoggedIn();
  Client carol = LoggedIn("carol", kCarolPassword);
  // The whole text between the parentheses is one value, commas included, and the answer is an
  // empty pair of braces.
  EXPECT_EQ(bob.Body("/cmd/set_userpwd(a,b'c)"), "{ }");
  // Another session reads what bob stored, so the value is shared; it comes back without quotes
  // and its quote is not doubled.
  EXPECT_EQ(carol.Body("/cmd/Get_UserPwd()"), "{  Result : a,b'c }");
}

TEST_F(CommandProtocol, ConversionsAndTheirEncodings) {
  Client client = LoggedIn();
  // Each character becomes two hex digits: A→41, B→42.
  EXPECT_EQ(client.Body("/cmd/convstringtohexstring(AB,2,)"), "{  ErrNo : 0 , Result : '4142' }");
  // Each byte of 0A1B is written in decimal and joined with the dot: 10.27.
  EXPECT_EQ(client.Body("/cmd/convhexstringtodelimiteredstring(0A1B,2,.)"), "{  ErrNo : 0 , Result : '10.27' }");
  EXPECT_EQ(client.Body("/cmd/convhexstringtostring(E9,1)"), "{  ErrNo : 0 , Result : '\xE9' }");  // ISO-8859-1
  const WebAnswer farsi = client.Send("/cmd/get_errdescrfa()");
  // The Farsi description is sent as windows-1256, the other answers here as ISO-8859-1.
  EXPECT_EQ(farsi.content_type, "text/html; charset=windows-1256");
  EXPECT_EQ(farsi.body, "{  ErrNo : 0 , Result : '\xCA\xC7\xED\xED\xCF' }");  // the Farsi "OK" in windows-1256
  EXPECT_EQ(client.Send("/cmd/get_errdescr()").content_type, "text/html; charset=ISO-8859-1");

  // Another client's failed read leaves an error number behind; a conversion
  // still answers its own result.
  Plug(u"0A1B2C3D");
  Client other = LoggedIn("carol", kCarolPassword);
  other.Body("/cmd/SelectDevice(10.27.44.61)");
  EXPECT_EQ(other.Body("/cmd/getdatabyte(1.1.1.1," + std::string(kZeroPwd) + ",0)"), "{  ErrNo : 12 }");
  EXPECT_EQ(client.Body("/cmd/convstringtohexstring(AB,2,)"), "{  ErrNo : 0 , Result : '4142' }");
  // Digits that are not hex give an empty result, still with ErrNo 0.
  EXPECT_EQ(client.Body("/cmd/convhexstringtostring(zz,1)"), "{  ErrNo : 0 , Result : '' }");
  // This client never failed, yet get_errno shows carol's 12: the last error number is shared by
  // all sessions.
  EXPECT_EQ(client.Body("/cmd/get_errno()"), "{  ErrNo : 12 }");  // conversions leave it alone
}

TEST_F(CommandProtocol, TwoClientsBoundToTwoKeysInterleave) {
  Plug(u"0A1B2C3D");
  Plug(u"01020304");
  Client bob = LoggedIn();
  Client carol = LoggedIn("carol", kCarolPassword, "127.0.0.2");
  EXPECT_EQ(bob.Body("/cmd/SelectDevice(10.27.44.61)"), "{  ErrNo : 21 }");
  EXPECT_EQ(carol.Body("/cmd/SelectDevice(01020304)"), "{  ErrNo : 21 }");  // hexadecimal notation
  for (int round = 0; round < 3; ++round) {
    // Writes alternate between the clients; the last round leaves 3 on bob's key and 103 on
    // carol's, so each write reached its own session's key.
    EXPECT_EQ(bob.Body(Credentialed("setdatabyte", "0," + std::to_string(round + 1))), "{  ErrNo : 0 }");
    EXPECT_EQ(carol.Body(Credentialed("setdatabyte", "0," + std::to_string(round + 101))), "{  ErrNo : 0 }");
    EXPECT_EQ(bob.Body("/cmd/GetSerial()"), "{  ErrNo : 0 , Result : '10.27.44.61' }");
    EXPECT_EQ(carol.Body("/cmd/GetSerial()"), "{  ErrNo : 0 , Result : '1.2.3.4' }");
  }
  EXPECT_EQ(bob.Body(Credentialed("getdatabyte", "0")), "{  ErrNo : 0 , Result : 3 }");
  EXPECT_EQ(carol.Body(Credentialed("getdatabyte", "0")), "{  ErrNo : 0 , Result : 103 }");
  // One row per selecting session in the connection table.
  int rows = 0;
  for (const auto& row : state_.connections.Rows()) rows += !row.IsCleared();
  EXPECT_EQ(rows, 2);
}

TEST_F(CommandProtocol, UnpluggedKeyAnswers132InTheCommandsErrorForm) {
  Plug(u"0A1B2C3D");
  Plug(u"01020304");
  Client client = LoggedIn();
  client.Body("/cmd/SelectDevice(1.2.3.4)");
  // Unplugged after the selection, so the session stays bound to a key that is gone.
  bus_->Unplug(u"01020304");
  EXPECT_EQ(client.Body("/cmd/GetSerial()"), "{  ErrNo : 132 }");
  // GetDeviceReady keeps its one-blank form for the same 132.
  EXPECT_EQ(client.Body("/cmd/GetDeviceReady()"), "{ ErrNo : 132 }");
  EXPECT_EQ(client.Body("/cmd/get_errno()"), "{  ErrNo : 132 }");
}

TEST_F(CommandProtocol, SelectingTwiceLeavesOneRowAndLogoutForgetsIt) {
  Plug(u"0A1B2C3D");
  Client client = LoggedIn();
  client.Body("/cmd/SelectDevice(10.27.44.61)");
  // The second selection names the same key in hex notation.
  client.Body("/cmd/SelectDevice(0A1B2C3D)");
  auto rows_in_use = [this] {
    std::vector<ConnectionRow> used;
    for (const auto& row : state_.connections.Rows())
      if (!row.IsCleared()) used.push_back(row);
    return used;
  };
  const auto rows = rows_in_use();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].client_ip, "127.0.0.1");
  EXPECT_EQ(rows[0].session_id, client.cookie);
  // The row keeps the hex serial, whichever notation selected the key.
  EXPECT_EQ(rows[0].serial, u"0A1B2C3D");
  client.Body("/act?action=logout2");
  // Logout clears the row and lowers the logged-in count.
  EXPECT_TRUE(rows_in_use().empty());
  EXPECT_EQ(state_.logged_in_count, 0);
}

TEST_F(CommandProtocol, SessionsAreBoundToTheirAddress) {
  Client bob = LoggedIn();
  Client thief{this, "127.0.0.2", bob.cookie};  // the same cookie from another address
  EXPECT_EQ(thief.Body("/cmd/get_errno()"), "{ ErrNo : 29 }");
  EXPECT_NE(thief.cookie, bob.cookie);  // it was given a session of its own
  // The attempt from the other address leaves bob's own session logged in.
  EXPECT_EQ(bob.Body("/cmd/get_errno()"), "{  ErrNo : 0 }");
}

TEST_F(CommandProtocol, IdleSessionsEndWithTheirBookkeeping) {
  Client stays = LoggedIn();
  Client leaves = LoggedIn("carol", kCarolPassword);
  Client logged_out = LoggedIn();
  logged_out.Body("/act?action=logout2");
  // The logged-out session still counts as a session, not as a logged-in one.
  EXPECT_EQ(state_.session_count, 3);
  EXPECT_EQ(state_.logged_in_count, 2);
  // One millisecond past ten minutes from now; EndIdleSessions takes the time as an argument, so
  // the test does not wait.
  const auto later = SessionClock::now() + std::chrono::milliseconds(600001);
  dispatcher_.EndIdleSessions(later);
  EXPECT_EQ(state_.session_count, 0);
  EXPECT_EQ(state_.logged_in_count, 0);
  EXPECT_EQ(stays.Body("/cmd/get_errno()"), "{ ErrNo : 29 }");  // a new session, not logged in
  // The stale cookie started a fresh session, the only one counted.
  EXPECT_EQ(state_.session_count, 1);
}

}  // namespace
}  // namespace dedi::service
