// SPDX-License-Identifier: Apache-2.0
// The client's members on the wire, against a scripted loopback server:
// settings, requests, cookies, answers the service rarely gives, failures.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dedi/ConvertorUnit.h"
#include "dedi/shell_client.h"
#include "scripted_service.h"
#include "silent_sockets.h"

namespace dedi {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedAnswer;
using testing::ScriptedService;

// The description ErrDescr gives for error 30, which these tests expect wherever the client cannot
// reach the service.
constexpr std::u16string_view kUnreachable = u"Web Service is unreachable";

class ShellClientTest : public ::testing::Test {
 protected:
  ShellClientTest() {
    shell.SetPort(service.port());
    shell.init();
  }

  // Returns the request targets in order of arrival, so a test can compare the whole sequence of
  // paths with one vector.
  std::vector<std::string> Targets() const {
    std::vector<std::string> targets;
    for (const auto& r : service.Received()) targets.push_back(r.target);
    return targets;
  }

  // Declared before shell, so the client is destroyed before the service it talks to.
  ScriptedService service;
  ShellClient shell;
};

// Setting host and port is not enough. Until init runs, every call fails locally with 30, returns
// its empty value (0 for the count) and leaves the service's log empty.
TEST(ShellClientSettings, BeforeInitNothingIsSentAndEveryRequestFailsWith30) {
  ScriptedService service;
  ShellClient shell;
  // Before anything is set, host is empty and port is 0; init is what fills them.
  EXPECT_EQ(shell.Host(), u"");
  EXPECT_EQ(shell.Port(), 0);
  shell.SetHost(u"127.0.0.1");
  shell.SetPort(service.port());
  EXPECT_EQ(shell.GetDeviceCount(), 0);
  EXPECT_EQ(shell.ErrNo(), 30);
  EXPECT_EQ(shell.ErrDescr(), kUnreachable);
  // "وب سرويس از دسترس خارج شده است", with the Arabic yeh the texts carry.
  EXPECT_EQ(shell.ErrDescrFA(),
            u"\u0648\u0628 \u0633\u0631\u0648\u064A\u0633 \u0627\u0632 \u062F\u0633\u062A\u0631\u0633 "
            u"\u062E\u0627\u0631\u062C \u0634\u062F\u0647 \u0627\u0633\u062A");
  // Login fails the same way before init, not only the /cmd commands.
  shell.Login(u"bob", u"secret");
  EXPECT_EQ(shell.ErrNo(), 30);
  EXPECT_TRUE(service.Received().empty());
}

TEST(ShellClientSettings, InitFillsOnlyTheEmptySettings) {
  ShellClient defaults;
  defaults.init();
  EXPECT_EQ(defaults.Host(), u"127.0.0.1");
  EXPECT_EQ(defaults.Port(), 8074);

  ShellClient preset;
  preset.SetHost(u"127.0.0.2");
  preset.init();
  EXPECT_EQ(preset.Host(), u"127.0.0.2");
  EXPECT_EQ(preset.Port(), 8074);
  // With both settings set, a second init changes neither.
  preset.SetPort(8080);
  preset.SetHost(u"localhost");
  preset.init();
  EXPECT_EQ(preset.Port(), 8080);
  EXPECT_EQ(preset.Host(), u"localhost");
  // SetPort stores an out-of-range value as given. Such a port fails only when a call is made,
  // with 30, as APortOutOfRangeFailsWith30 shows.
  preset.SetPort(-1);
  EXPECT_EQ(preset.Port(), -1);
  preset.SetPSK(u"shared");  // kept, never sent
}

TEST(ShellClientSettings, InitResetsTheErrorNumber) {
  ShellClient shell;
  // A call before init sets 30, and init clears it back to 0.
  shell.GetSerial();
  EXPECT_EQ(shell.ErrNo(), 30);
  shell.init();
  EXPECT_EQ(shell.ErrNo(), 0);
}

// The converters are static and leave the instance's error number alone: it is still 30 from the
// GetSerial before them. A bad input gives an empty string rather than an error number.
TEST(ShellClientSettings, ConversionsNeedNoServiceAndLeaveTheErrorNumber) {
  ShellClient shell;
  shell.GetSerial();
  // "AB" is the bytes 65 and 66; asking for 4 fields pads with zeros to 65.66.0.0.
  EXPECT_EQ(ShellClient::ConvStringToDelimiteredString(u"AB", 4), u"65.66.0.0");
  EXPECT_EQ(ShellClient::ConvDelimiteredStringToString(u"65.66.67", 0), u"ABC");
  EXPECT_EQ(ShellClient::ConvStringToHEXString(u"AB", 0), u"41 42");
  // A length of 2 keeps only the first two of the three hex bytes.
  EXPECT_EQ(ShellClient::ConvHEXStringToString(u"41 42 43", 2), u"AB");
  // "10.27" is bytes 10 and 27, padded to four and written as two-digit upper-case hex joined by
  // the given "-".
  EXPECT_EQ(ShellClient::ConvDelimiteredStringToHEXString(u"10.27", 4, u".", u"-"), u"0A-1B-00-00");
  EXPECT_EQ(ShellClient::ConvHEXStringToDelimiteredString(u"0A-1B-2C-3D", 4), u"10.27.44.61");
  // Only four bytes are present, so asking for five yields an empty string.
  EXPECT_EQ(ShellClient::ConvHEXStringToDelimiteredString(u"0A-1B-2C-3D", 5), u"");
  EXPECT_EQ(ShellClient::ConvDelimiteredStringToString(u"65.x", 0), u"");
  EXPECT_EQ(shell.ErrNo(), 30);
}

// Each command becomes a GET to /cmd/ followed by the name and its comma-joined arguments, with
// integers in signed decimal, as -7 shows.
TEST_F(ShellClientTest, CommandsGoOutAsGetRequestsWithTheArgumentsInThePath) {
  service.Answer("{  ErrNo : 0 , Result : 'A' }");
  EXPECT_EQ(shell.GetDataChar(u"V", u"P", 5), u"A");
  // Five arguments are passed but the path carries six: the client adds a single blank after the
  // text, sent as %20.
  shell.SetDataBlockStr(u"10.20.30.40", u"0.0.0.0", 0, 9, u"a b%/?#\u00E9");
  shell.SetDataByte(u"V", u"P", -7, 255);
  shell.GetFirstDevice();
  const auto received = service.Received();
  ASSERT_EQ(received.size(), 4u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].target, "/cmd/GetDataChar(V,P,5)");
  // Accept and User-Agent are fixed strings checked byte for byte; with no login yet there is no
  // cookie.
  EXPECT_EQ(received[0].accept, "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
  EXPECT_EQ(received[0].user_agent, "Mozilla/3.0 (compatible; Indy Library)");
  EXPECT_EQ(received[0].cookie, "");
  // Space, %, /, ? and # are percent-encoded so the text stays inside one path segment, and é
  // travels as its UTF-8 bytes C3 A9.
  EXPECT_EQ(received[1].target, "/cmd/SetDataBlockStr(10.20.30.40,0.0.0.0,0,9,a%20b%25%2F%3F%23%C3%A9,%20)");
  EXPECT_EQ(received[2].target, "/cmd/SetDataByte(V,P,-7,255)");
  EXPECT_EQ(received[3].target, "/cmd/GetFirstDevice()");
}

// One queued answer serves every call here, so only the paths matter. The Selected queries go out
// as commands like any other.
TEST_F(ShellClientTest, EveryMemberSendsItsCommand) {
  service.Answer("{  ErrNo : 0 }");
  shell.GetNextDevice();
  shell.GetDeviceCount();
  shell.SelectDevice(u"10.27.44.61");
  shell.GetDeviceReady();
  shell.GetDeviceStatus();
  shell.GetSerial();
  shell.GetVersion();
  shell.GetMemorySize();
  shell.GetMemorySizeEx();
  shell.GetDataBlockStr(u"V", u"P", 1, 2);
  shell.SetDataChar(u"V", u"P", 3, u"x");
  shell.GetDataByte(u"V", u"P", 4);
  shell.GetDataHEXBlock(u"V", u"P", 5, 6);
  shell.SetDataHEXBlock(u"V", u"P", 7, 2, u"4142");
  shell.GetDecryption(u"V", u"P", u"1.2", 1);
  shell.GetEncryption(u"V", u"P", u"3.4", 2);
  shell.GetPID(u"V", u"P");
  shell.SelectedName();
  shell.SelectedVer();
  shell.SelectedSerial();
  const std::vector<std::string> expected = {
      "/cmd/GetNextDevice()",          "/cmd/GetDeviceCount()",
      "/cmd/SelectDevice(10.27.44.61)", "/cmd/GetDeviceReady()",
      "/cmd/GetDeviceStatus()",        "/cmd/GetSerial()",
      "/cmd/GetVersion()",             "/cmd/GetMemorySize()",
      "/cmd/GetMemorySizeEx()",        "/cmd/GetDataBlockStr(V,P,1,2)",
      "/cmd/SetDataChar(V,P,3,x)",     "/cmd/GetDataByte(V,P,4)",
      "/cmd/GetDataHEXBlock(V,P,5,6)", "/cmd/SetDataHEXBlock(V,P,7,2,4142)",
      "/cmd/GetDecryption(V,P,1.2,1)", "/cmd/GetEncryption(V,P,3.4,2)",
      "/cmd/GetPID(V,P)",              "/cmd/SelectedName()",
      "/cmd/SelectedVer()",            "/cmd/SelectedSerial()"};
  EXPECT_EQ(Targets(), expected);
}

// Answers are used in the order queued, one per call. Result may be a bare number or a
// single-quoted text, in which a doubled quote stands for one quote and a comma does not end the
// value.
TEST_F(ShellClientTest, ResultsAreReadFromTheAnswers) {
  service.Answer("{  ErrNo : 0 , Result : 400 }");
  service.Answer("{  ErrNo : 0 , Result : '400 Bytes' }");
  service.Answer("{  ErrNo : 0 , Result : 321 }");
  service.Answer("{  ErrNo : 0 , Result : 'It''s, here' }");
  service.Answer("{  ErrNo : 12 }");
  EXPECT_EQ(shell.GetMemorySize(), 400);
  EXPECT_EQ(shell.GetMemorySizeEx(), u"400 Bytes");
  // 321 is 256 + 65, so keeping the low 8 bits yields 65.
  EXPECT_EQ(shell.GetDataByte(u"V", u"P", 0), 65);  // the low 8 bits
  EXPECT_EQ(shell.GetDataBlockStr(u"V", u"P", 0, 10), u"It's, here");
  // An answer with ErrNo 12 and no Result gives an empty text and leaves 12 with its description.
  EXPECT_EQ(shell.GetDataBlockStr(u"V", u"P", 0, 10), u"");
  EXPECT_EQ(shell.ErrNo(), 12);
  EXPECT_EQ(shell.ErrDescr(), u"Invalid VID or Password");
}

// GetFirstDevice keeps the name, version and serial from a successful answer. An answer with a
// nonzero ErrNo clears all three.
TEST_F(ShellClientTest, EnumerationCachesTheDeviceIdentity) {
  service.Answer("{ ErrNo : 0 , DeviceName : 'Key' , DeviceVer : '1.0' , DeviceSerial : '01.02.03.04' }");
  service.Answer("{ ErrNo : 1 }");
  shell.GetFirstDevice();
  EXPECT_EQ(shell.ErrNo(), 0);
  EXPECT_EQ(shell.DeviceName(), u"Key");
  EXPECT_EQ(shell.DeviceVer(), u"1.0");
  EXPECT_EQ(shell.DeviceSerial(), u"01.02.03.04");
  shell.GetNextDevice();
  EXPECT_EQ(shell.ErrNo(), 1);
  EXPECT_EQ(shell.DeviceName(), u"");
  EXPECT_EQ(shell.DeviceVer(), u"");
  EXPECT_EQ(shell.DeviceSerial(), u"");
}

// 21 is what a successful selection answers. SelectedSerial reads Result from an answer that has
// no ErrNo and keeps the 21 from before.
TEST_F(ShellClientTest, SelectionAnswers21AndTheSelectedQueriesLeaveTheErrorNumber) {
  service.Answer("{  ErrNo : 21 }");
  service.Answer("{  Result : '01.02.03.04' }");
  shell.SelectDevice(u"01.02.03.04");
  EXPECT_EQ(shell.ErrNo(), 21);
  EXPECT_EQ(shell.ErrDescr(), u"Net Client accepted");
  EXPECT_EQ(shell.SelectedSerial(), u"01.02.03.04");
  EXPECT_EQ(shell.ErrNo(), 21);
}

// A body not wrapped in braces, an empty one included, gives 11. A brace answer whose ErrNo is not
// a number gives 4. Any status other than 200 gives 30, even when the body is a valid answer.
TEST_F(ShellClientTest, AnswersThatAreNotBraceAnswersGive11AndHttpErrorsGive30) {
  service.Answer(ScriptedAnswer{200, "<html><body>Home</body></html>", {}});
  service.Answer(ScriptedAnswer{200, "", {}});
  service.Answer(ScriptedAnswer{200, "{ErrNo : x}", {}});
  service.Answer(ScriptedAnswer{500, "'x' is not a valid integer value", {}});
  service.Answer(ScriptedAnswer{302, "{  ErrNo : 0 , Result : 'moved' }", {}});
  // One expected number per queued answer, in the same order.
  const std::int32_t expected[] = {11, 11, 4, 30, 30};
  for (const std::int32_t number : expected) {
    EXPECT_EQ(shell.GetSerial(), u"");
    EXPECT_EQ(shell.ErrNo(), number);
  }
}

// Login posts a form to /act. Each Set-Cookie replaces the stored session id, and only its
// name=value part is sent back, without Path.
TEST_F(ShellClientTest, LoginPostsTheFormAndTheSessionCookieTravelsBack) {
  service.Answer(ScriptedAnswer{200, "{ErrNo : 0}", "IDHTTPSESSIONID=abc123; Path=/"});
  service.Answer(ScriptedAnswer{200, "{ ErrNo : 29 }", "IDHTTPSESSIONID=def456; Path=/"});
  service.Answer("{ErrNo : 0}");
  shell.Login(u"bob", u"p a&s=s");
  EXPECT_EQ(shell.ErrNo(), 0);
  shell.GetDeviceCount();  // the session has ended: a new one starts
  EXPECT_EQ(shell.ErrNo(), 29);
  shell.Logout();
  EXPECT_EQ(shell.ErrNo(), 0);
  const auto received = service.Received();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].target, "/act");
  EXPECT_EQ(received[0].content_type, "application/x-www-form-urlencoded");
  // The password's space becomes + and its & and = are percent-encoded, so the form keeps exactly
  // three fields.
  EXPECT_EQ(received[0].body, "action=login2&usr=bob&pwd=p+a%26s%3Ds");
  EXPECT_EQ(received[0].cookie, "");
  // The cookie from the login answer rides on the next request, and the renewal in that request's
  // answer is the one Logout carries.
  EXPECT_EQ(received[1].cookie, "IDHTTPSESSIONID=abc123");
  EXPECT_EQ(received[2].method, "GET");
  // Logout is a GET with its action in the query, unlike the form post of Login.
  EXPECT_EQ(received[2].target, "/act?action=logout2");
  EXPECT_EQ(received[2].cookie, "IDHTTPSESSIONID=def456");
}

TEST_F(ShellClientTest, ASessionCookieIsSentOnlyToTheHostThatSetIt) {
  ScriptedService other("127.0.0.2");
  service.Answer(ScriptedAnswer{200, "{ErrNo : 0}", "IDHTTPSESSIONID=abc123; Path=/"});
  shell.Login(u"bob", u"secret");
  shell.SetHost(u"127.0.0.2");
  shell.SetPort(other.port());
  shell.GetDeviceCount();
  shell.SetHost(u"127.0.0.1");
  shell.SetPort(service.port());
  shell.GetDeviceCount();
  ASSERT_EQ(other.Received().size(), 1u);
  EXPECT_EQ(other.Received()[0].cookie, "");
  ASSERT_EQ(service.Received().size(), 2u);
  EXPECT_EQ(service.Received()[1].cookie, "IDHTTPSESSIONID=abc123");
}

// Twenty commands and a login all arrive from one client port, so one TCP connection carries the
// GETs and the POST alike.
TEST_F(ShellClientTest, OneKeptAliveConnectionCarriesEveryRequest) {
  for (int i = 0; i < 20; ++i) shell.GetDeviceCount();
  shell.Login(u"bob", u"secret");
  std::set<int> client_ports;
  for (const auto& r : service.Received()) client_ports.insert(r.remote_port);
  EXPECT_EQ(service.Received().size(), 21u);
  EXPECT_EQ(client_ports.size(), 1u);
}

// In a command of several arguments, a comma inside a text argument would split it in two, so the
// client sets 2 and sends nothing. This holds for the data and for the vendor code alike.
TEST_F(ShellClientTest, ArgumentsTheServiceWouldMisreadAreRefusedUnsent) {
  service.Answer("{  ErrNo : 0 }");
  shell.SetDataBlockStr(u"10.20.30.40", u"0.0.0.0", 0, 3, u"a,b");
  EXPECT_EQ(shell.ErrNo(), 2);
  EXPECT_EQ(shell.GetDataBlockStr(u"10,20,30,40", u"0.0.0.0", 0, 3), u"");
  EXPECT_EQ(shell.ErrNo(), 2);
  EXPECT_TRUE(service.Received().empty());
  shell.SelectDevice(u"1,2");  // one argument: the whole text, commas and all
  EXPECT_EQ(Targets(), std::vector<std::string>{"/cmd/SelectDevice(1,2)"});
}

// 4 threads times 50 calls make the 200 requests counted below. A call that picked up another
// call's answer or cookie would not read ABCD and would count as wrong.
TEST_F(ShellClientTest, CallsFromSeveralThreadsRunOneAtATime) {
  // Every answer renews the cookie, so every call writes the client's state.
  service.Answer(ScriptedAnswer{200, "{  ErrNo : 0 , Result : 'ABCD' }", "IDHTTPSESSIONID=abc123; Path=/"});
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        if (shell.GetDataBlockStr(u"V", u"P", 0, 4) != u"ABCD") ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(service.Received().size(), 200u);
}

// ---- a dead or silent service ----------------------------------------------

class DeadServiceTest : public ::testing::Test {
 protected:
  // Measures one failing call of a client with the given time-outs.
  std::chrono::steady_clock::duration TimeGetSerial(int port, HttpTimeouts timeouts) {
    // The time-outs are passed in the constructor. The tests below show that the first is the
    // connect time-out and the second the read time-out.
    ShellClient shell(timeouts);
    shell.SetPort(port);
    shell.init();
    // Only the failing call is timed, not the setup.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(shell.GetSerial(), u"");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(shell.ErrNo(), 30);
    EXPECT_EQ(shell.ErrDescr(), kUnreachable);
    return elapsed;
  }
};

// A closed port is refused at once, so the call ends well before its 60 s connect time-out.
TEST_F(DeadServiceTest, ARefusedConnectionFailsWithoutWaitingForTheTimeOut) {
  EXPECT_LT(TimeGetSerial(testing::ClosedPort(), {60s, 60s, 60s}), 60s);
}

// The 290 ms lower bound leaves 10 ms of slack on the 300 ms connect time-out. Staying under 60 s
// shows the other time-outs did not decide the result.
TEST_F(DeadServiceTest, AHostThatNeverAnswersTheConnectionFailsAfterTheConnectTimeOut) {
  testing::FullListener listener;
  const auto elapsed = TimeGetSerial(listener.port(), {300ms, 60s, 60s});
  EXPECT_GE(elapsed, 290ms);
  EXPECT_LT(elapsed, 60s);
}

// The listener never answers the request, so only the 300 ms read time-out can end the call.
TEST_F(DeadServiceTest, AServiceThatNeverAnswersTheRequestFailsAfterTheReadTimeOut) {
  testing::UnansweringListener listener;
  const auto elapsed = TimeGetSerial(listener.port(), {60s, 300ms, 60s});
  EXPECT_GE(elapsed, 290ms);
  EXPECT_LT(elapsed, 60s);
}

// Reads one request head (a GET has no body); false when the peer left.
bool ReadRequestHead(int fd) {
  std::string head;
  char c = 0;
  // Reads one byte at a time so nothing past the blank line is consumed. recv returns 0 when the
  // peer has closed and a negative value on error, and both give false.
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (::recv(fd, &c, 1, 0) != 1) return false;
    head += c;
  }
  return true;
}

// The first connection answers one request, then reads the second and closes without answering.
// The client must open a new connection and resend, so both calls end with 7.
TEST(StaleConnection, ARequestOnAConnectionTheServiceJustClosedIsSentAgain) {
  testing::Socket listener;
  const int port = listener.BindLoopback();
  listener.Listen(4);
  std::thread service([&listener] {
    // Content-Length 11 matches the eleven bytes of "{ErrNo : 7}".
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{ErrNo : 7}";
    // The first connection answers once, then closes as the second request arrives.
    const int first = listener.Accept(5000);
    // A negative value means no connection came; the thread returns so that join still completes.
    if (first < 0) return;
    // MSG_NOSIGNAL keeps a send to a peer that already left from raising SIGPIPE in the test
    // process.
    if (ReadRequestHead(first)) ::send(first, answer.data(), answer.size(), MSG_NOSIGNAL);
    ReadRequestHead(first);
    ::close(first);
    // The second connection receives the resent request.
    const int second = listener.Accept(5000);
    if (second < 0) return;
    if (ReadRequestHead(second)) ::send(second, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::close(second);
  });
  ShellClient shell;
  shell.SetPort(port);
  shell.init();
  shell.GetSerial();
  EXPECT_EQ(shell.ErrNo(), 7);
  shell.GetSerial();
  EXPECT_EQ(shell.ErrNo(), 7);
  service.join();
}

// Port 0 and port 70000 lie outside 1 to 65535. Both calls fail with 30 and with the unreachable
// text that TimeGetSerial checks.
TEST_F(DeadServiceTest, APortOutOfRangeFailsWith30) {
  TimeGetSerial(0, {});
  TimeGetSerial(70000, {});
}

}  // namespace
}  // namespace dedi
