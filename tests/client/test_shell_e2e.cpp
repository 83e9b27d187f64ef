// SPDX-License-Identifier: Apache-2.0
// The network client against the real THLwebService over virtual keys of the
// real emulator daemon, all on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>

#include <array>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "dedi/ConvertorUnit.h"
#include "dedi/shell_client.h"
#include "live_service.h"

namespace dedi {
namespace {

using namespace std::chrono_literals;
using testing::LiveEmulator;
using testing::LiveService;
using testing::ServiceUser;
using testing::TempFolder;

constexpr std::u16string_view kVid = u"10.20.30.40";  // the virtual keys' factory vendor code
constexpr std::u16string_view kPwd = u"0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0";
constexpr std::u16string_view kFirstKey = u"10.27.44.61";      // 0A1B2C3D
constexpr std::u16string_view kSecondKey = u"94.111.122.139";  // 5E6F7A8B
// The AES-128 key is stored for the first key only. The second key has none, which is why
// encryption on it answers 51.
constexpr std::array<std::uint8_t, 16> kAesKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// The two accounts that every service started here accepts, used by LoggedIn and by the two-client
// test.
const std::vector<ServiceUser> kUsers = {{"bob", "bob-Pass1"}, {"carol", "carol-Pass2"}};

// Computes locally what the key should return. The 16 dotted bytes go through AES-128-ECB under
// kAesKey with padding off, so one block in gives one block out, written back in dotted form.
std::u16string ExpectedCipher(std::u16string_view dotted_block) {
  std::array<std::uint8_t, 16> block{};
  ParseDottedBytes(dotted_block, block);
  // Sized 32 because EVP_EncryptUpdate may write up to the input length plus one block; only the
  // first 16 bytes are kept.
  std::array<std::uint8_t, 32> out{};
  int length = 0;
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(context, EVP_aes_128_ecb(), nullptr, kAesKey.data(), nullptr);
  // With padding off and no final call, exactly the 16 bytes of the single block come out.
  EVP_CIPHER_CTX_set_padding(context, 0);
  EVP_EncryptUpdate(context, out.data(), &length, block.data(), static_cast<int>(block.size()));
  EVP_CIPHER_CTX_free(context);
  return BytesToDotted(std::span(out).first(16));
}

class ShellEndToEnd : public ::testing::Test {
 protected:
  // One emulator with two virtual keys and one service are shared by the whole suite, and the AES
  // key is stored before the service starts. The 600000 ms session time-out is ten minutes, so
  // sessions here end only by logout unless a test starts its own service with a shorter time-out.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TempFolder>("dedi-client-e2e-");
    emulator_ = std::make_unique<LiveEmulator>(folder_->path(), std::vector<std::string>{"0A1B2C3D", "5E6F7A8B"});
    testing::StoreAesKey(emulator_->address(), folder_->path(), kFirstKey, kVid, BytesToDotted(kAesKey));
    service_ = StartService("service", 600000ms);
  }
  static void TearDownTestSuite() {
    // Torn down in reverse order of creation, so the service stops before the emulator it uses,
    // and both stop before their folder is removed.
    service_.reset();
    emulator_.reset();
    folder_.reset();
  }

  static std::unique_ptr<LiveService> StartService(const std::string& name, std::chrono::milliseconds timeout,
                                                   const std::string& extra_settings = {}) {
    // Each service gets its own subfolder, so services started by single tests do not share files
    // with the suite's service.
    const std::filesystem::path folder = folder_->path() / name;
    std::filesystem::create_directories(folder);
    return std::make_unique<LiveService>(folder, emulator_->address(), kUsers, timeout, extra_settings);
  }

  // A client of `service` logged in as `user`.
  static std::unique_ptr<ShellClient> LoggedIn(const LiveService& service, const ServiceUser& user = kUsers[0],
                                               HttpTimeouts timeouts = {}) {
    // Default time-outs unless a test passes its own. The login must answer 0 for the returned
    // client to be usable.
    auto shell = std::make_unique<ShellClient>(timeouts);
    shell->SetPort(service.port());
    shell->init();
    shell->Login(FromUtf8(user.name), FromUtf8(user.password));
    EXPECT_EQ(shell->ErrNo(), 0);
    return shell;
  }

  static std::unique_ptr<TempFolder> folder_;
  static std::unique_ptr<LiveEmulator> emulator_;
  static std::unique_ptr<LiveService> service_;
};

// Out-of-class definitions of the static members declared above.
std::unique_ptr<TempFolder> ShellEndToEnd::folder_;
std::unique_ptr<LiveEmulator> ShellEndToEnd::emulator_;
std::unique_ptr<LiveService> ShellEndToEnd::service_;

// Commands without a session answer 29. A wrong password answers 4 and still leaves no session.
TEST_F(ShellEndToEnd, WithoutALoginEveryCommandIsAnswered29) {
  ShellClient shell;
  shell.SetPort(service_->port());
  shell.init();
  EXPECT_EQ(shell.GetDeviceCount(), 0);
  EXPECT_EQ(shell.ErrNo(), 29);
  EXPECT_EQ(shell.ErrDescr(), u"Not logged in webserver OR session timeout");
  shell.Login(u"bob", u"wrong");
  EXPECT_EQ(shell.ErrNo(), 4);
  shell.GetFirstDevice();
  EXPECT_EQ(shell.ErrNo(), 29);
  // The login renews the session id: the client follows the new cookie.
  shell.Login(u"bob", u"bob-Pass1");
  EXPECT_EQ(shell.ErrNo(), 0);
  // There are two virtual keys, so the count is 2.
  EXPECT_EQ(shell.GetDeviceCount(), 2);
  EXPECT_EQ(shell.ErrNo(), 0);
  shell.Logout();
  EXPECT_EQ(shell.ErrNo(), 0);
  // After Logout the old cookie no longer opens a session.
  shell.GetDeviceCount();
  EXPECT_EQ(shell.ErrNo(), 29);
}

// The loop runs while ErrNo stays 0 and ends on the 1 that follows the last key. That answer also
// clears the cached identity.
TEST_F(ShellEndToEnd, EnumerationListsTheServicesKeysAndCachesEach) {
  auto shell = LoggedIn(*service_);
  EXPECT_EQ(shell->GetDeviceCount(), 2);
  EXPECT_EQ(shell->ErrNo(), 0);
  std::set<std::u16string> serials;
  for (shell->GetFirstDevice(); shell->ErrNo() == 0; shell->GetNextDevice()) {
    serials.insert(shell->DeviceSerial());
    EXPECT_FALSE(shell->DeviceName().empty());
    EXPECT_FALSE(shell->DeviceVer().empty());
  }
  EXPECT_EQ(shell->ErrNo(), 1);
  EXPECT_EQ(serials, (std::set<std::u16string>{std::u16string(kFirstKey), std::u16string(kSecondKey)}));
  EXPECT_EQ(shell->DeviceSerial(), u"");
}

// A new session starts with nothing selected, so key commands answer 132 until SelectDevice
// succeeds. An unknown serial answers 1.
TEST_F(ShellEndToEnd, SelectionAnswers21AndBindsTheSession) {
  auto shell = LoggedIn(*service_);
  shell->GetSerial();
  EXPECT_EQ(shell->ErrNo(), 132);  // nothing selected in this session yet
  shell->SelectDevice(u"1.2.3.4");
  EXPECT_EQ(shell->ErrNo(), 1);
  shell->SelectDevice(kFirstKey);
  EXPECT_EQ(shell->ErrNo(), 21);
  EXPECT_EQ(shell->ErrDescr(), u"Net Client accepted");
  EXPECT_EQ(shell->SelectedSerial(), kFirstKey);
  EXPECT_FALSE(shell->SelectedName().empty());
  EXPECT_FALSE(shell->SelectedVer().empty());
  // The Selected queries leave 21 in place, and the next key command sets 0.
  EXPECT_EQ(shell->ErrNo(), 21);
  EXPECT_EQ(shell->GetSerial(), kFirstKey);
  EXPECT_EQ(shell->ErrNo(), 0);
  EXPECT_FALSE(shell->GetVersion().empty());
  // The virtual keys report 400 bytes of memory, the limit that the past-the-end read below relies
  // on.
  EXPECT_EQ(shell->GetMemorySize(), 400);
  EXPECT_FALSE(shell->GetMemorySizeEx().empty());
  shell->GetDeviceReady();
  EXPECT_EQ(shell->ErrNo(), 0);
  shell->GetDeviceStatus();
  EXPECT_EQ(shell->ErrNo(), 0);
  EXPECT_EQ(shell->GetPID(kVid, kPwd), u"0.0.0.0");
  EXPECT_EQ(shell->ErrNo(), 0);
}

TEST_F(ShellEndToEnd, DataWrittenOverTheNetworkReadsBackWhole) {
  auto shell = LoggedIn(*service_);
  shell->SelectDevice(kFirstKey);
  ASSERT_EQ(shell->ErrNo(), 21);

  // Characters a path cannot carry, a quote, a Latin-1 letter.
  const std::u16string text = u"a b%/?#\u00E9'x";
  // The length given is text.size(), nine UTF-16 units here.
  shell->SetDataBlockStr(kVid, kPwd, 100, static_cast<std::int32_t>(text.size()), text);
  EXPECT_EQ(shell->ErrNo(), 0);
  EXPECT_EQ(shell->GetDataBlockStr(kVid, kPwd, 100, static_cast<std::int32_t>(text.size())), text);
  EXPECT_EQ(shell->ErrNo(), 0);

  // A comma in the data comes back inside the quoted value.
  shell->SetDataHEXBlock(kVid, kPwd, 120, 3, u"612C62");
  EXPECT_EQ(shell->ErrNo(), 0);
  EXPECT_EQ(shell->GetDataBlockStr(kVid, kPwd, 120, 3), u"a,b");
  EXPECT_EQ(shell->GetDataChar(kVid, kPwd, 121), u",");
  // The quote overwrites b at offset 122, so the hex read shows 61 2C 27.
  shell->SetDataChar(kVid, kPwd, 122, u"'");
  EXPECT_EQ(shell->ErrNo(), 0);
  EXPECT_EQ(shell->GetDataChar(kVid, kPwd, 122), u"'");
  EXPECT_EQ(shell->GetDataHEXBlock(kVid, kPwd, 120, 3), u"612C27");

  // 200 is above 127 and still reads back as 200.
  shell->SetDataByte(kVid, kPwd, 130, 200);
  EXPECT_EQ(shell->ErrNo(), 0);
  EXPECT_EQ(shell->GetDataByte(kVid, kPwd, 130), 200);
  EXPECT_EQ(shell->ErrNo(), 0);

  // Defaults pad a short text with blanks.
  shell->SetDataBlockStr(kVid, kPwd, 140, 4, u"ab");
  // Writing two characters into a block of 4 leaves the last two as blanks.
  EXPECT_EQ(shell->GetDataBlockStr(kVid, kPwd, 140, 4), u"ab  ");
}

// Errors from the key reach ErrNo without ending the session. A wrong vendor code answers 12. A
// read of 4 bytes at 398 runs past the 400-byte memory and answers 4. This key has no AES key, so
// encryption answers 51. The last call shows that a good request sets 0 again.
TEST_F(ShellEndToEnd, TheKeysErrorsReachTheClient) {
  auto shell = LoggedIn(*service_);
  shell->SelectDevice(kSecondKey);
  ASSERT_EQ(shell->ErrNo(), 21);
  EXPECT_EQ(shell->GetDataBlockStr(u"1.1.1.1", kPwd, 0, 4), u"");
  EXPECT_EQ(shell->ErrNo(), 12);
  EXPECT_EQ(shell->ErrDescr(), u"Invalid VID or Password");
  EXPECT_EQ(shell->GetDataBlockStr(kVid, kPwd, 398, 4), u"");  // past the end of memory
  EXPECT_EQ(shell->ErrNo(), 4);
  EXPECT_EQ(shell->GetEncryption(kVid, kPwd, u"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16", 1), u"");
  EXPECT_EQ(shell->ErrNo(), 51);  // this key has no AES key
  shell->GetDataBlockStr(kVid, kPwd, 0, 4);
  EXPECT_EQ(shell->ErrNo(), 0);
}

// A count of 1 must match one local AES block, and a count of 2 must match encrypting that cipher
// again. Decrypting with the same count restores the plain text.
TEST_F(ShellEndToEnd, TheKeyEncryptsAndDecryptsWithItsAesKey) {
  auto shell = LoggedIn(*service_);
  shell->SelectDevice(kFirstKey);
  ASSERT_EQ(shell->ErrNo(), 21);
  const std::u16string plain = u"65.66.67.68.69.70.71.72.73.74.75.76.77.78.79.80";
  const std::u16string cipher = shell->GetEncryption(kVid, kPwd, plain, 1);
  EXPECT_EQ(shell->ErrNo(), 0);
  EXPECT_EQ(cipher, ExpectedCipher(plain));
  EXPECT_EQ(shell->GetDecryption(kVid, kPwd, cipher, 1), plain);
  EXPECT_EQ(shell->ErrNo(), 0);
  const std::u16string twice = shell->GetEncryption(kVid, kPwd, plain, 2);
  EXPECT_EQ(twice, ExpectedCipher(cipher));
  EXPECT_EQ(shell->GetDecryption(kVid, kPwd, twice, 2), plain);
}

// Each login has its own session bound to its own key, so the same offset 200 holds different data
// for each. Ending one session leaves the other working.
TEST_F(ShellEndToEnd, TwoClientsKeepTheirOwnSessionsAndKeys) {
  auto bob = LoggedIn(*service_, kUsers[0]);
  auto carol = LoggedIn(*service_, kUsers[1]);
  bob->SelectDevice(kFirstKey);
  carol->SelectDevice(kSecondKey);
  ASSERT_EQ(bob->ErrNo(), 21);
  ASSERT_EQ(carol->ErrNo(), 21);
  bob->SetDataBlockStr(kVid, kPwd, 200, 4, u"BOB1");
  carol->SetDataBlockStr(kVid, kPwd, 200, 4, u"CAR2");
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(bob->GetDataBlockStr(kVid, kPwd, 200, 4), u"BOB1");
    EXPECT_EQ(carol->GetDataBlockStr(kVid, kPwd, 200, 4), u"CAR2");
    EXPECT_EQ(bob->GetSerial(), kFirstKey);
    EXPECT_EQ(carol->GetSerial(), kSecondKey);
  }
  bob->Logout();
  EXPECT_EQ(bob->GetDataBlockStr(kVid, kPwd, 200, 4), u"");
  EXPECT_EQ(bob->ErrNo(), 29);
  EXPECT_EQ(carol->GetDataBlockStr(kVid, kPwd, 200, 4), u"CAR2");
  EXPECT_EQ(carol->ErrNo(), 0);
}

TEST_F(ShellEndToEnd, AnIdleSessionEndsAndALoginStartsAgain) {
  // Long enough that a loaded machine (a login's hash alone took seconds on
  // a busy two-core one) does not end the session between two requests; the
  // sleep is longer than the time-out and one sweep of the service.
  const auto service = StartService("short-sessions", 10000ms);
  auto shell = LoggedIn(*service);
  shell->SelectDevice(kFirstKey);
  ASSERT_EQ(shell->ErrNo(), 21);
  shell->GetDataBlockStr(kVid, kPwd, 0, 4);
  ASSERT_EQ(shell->ErrNo(), 0);
  // 12.5 s is more than the 10 s session time-out.
  std::this_thread::sleep_for(12500ms);
  shell->GetDataBlockStr(kVid, kPwd, 0, 4);
  EXPECT_EQ(shell->ErrNo(), 29);
  shell->GetSerial();
  // Once the session has ended, every command answers 29, not only the first.
  EXPECT_EQ(shell->ErrNo(), 29);
  shell->Login(u"bob", u"bob-Pass1");
  EXPECT_EQ(shell->ErrNo(), 0);
  // The new session has no selection, so the key is selected again.
  shell->SelectDevice(kFirstKey);
  EXPECT_EQ(shell->ErrNo(), 21);
  shell->GetDataBlockStr(kVid, kPwd, 0, 4);
  EXPECT_EQ(shell->ErrNo(), 0);
}

// The connect time-out is 30 s, but a stopped service refuses at once, so the call ends sooner. A
// login then fails with 30 as well.
TEST_F(ShellEndToEnd, AStoppedServiceGives30WithoutWaitingForTheTimeOut) {
  auto service = StartService("stopped", 600000ms);
  auto shell = LoggedIn(*service, kUsers[0], {30s, 60s, 60s});
  shell->SelectDevice(kFirstKey);
  ASSERT_EQ(shell->ErrNo(), 21);
  service->Stop();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(shell->GetDataBlockStr(kVid, kPwd, 0, 4), u"");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  EXPECT_EQ(shell->ErrNo(), 30);
  EXPECT_EQ(shell->ErrDescr(), u"Web Service is unreachable");
  shell->Login(u"bob", u"bob-Pass1");
  EXPECT_EQ(shell->ErrNo(), 30);
}

TEST_F(ShellEndToEnd, HttpsCarriesTheSessionOnlyToAVerifiedService) {
  const auto certificate = testing::MakeCertificate(folder_->path() / "tls-service");
  const auto stranger = testing::MakeCertificate(folder_->path() / "tls-stranger");
  const auto service = StartService("tls", 600000ms,
                                    "TLSCertificate=" + (certificate / "cert.pem").string() +
                                        "\nTLSKey=" + (certificate / "key.pem").string() + "\n");
  ShellClient shell({}, (certificate / "cert.pem").string());
  shell.SetHost(u"https://127.0.0.1");
  shell.SetPort(service->port());
  shell.init();
  shell.Login(u"bob", u"bob-Pass1");
  ASSERT_EQ(shell.ErrNo(), 0);
  shell.SelectDevice(kFirstKey);
  EXPECT_EQ(shell.ErrNo(), 21);
  shell.GetDataBlockStr(kVid, kPwd, 0, 4);
  EXPECT_EQ(shell.ErrNo(), 0);

  // A browser sends a Secure cookie over HTTPS only: the session id learnt
  // over TLS never travels in the clear. Over plain HTTP it cannot be Secure.
  const std::string login = "action=login2&usr=bob&pwd=bob-Pass1";
  const std::string form = "application/x-www-form-urlencoded";
  // A login's hash runs at the lowest priority: on a loaded machine it took
  // longer than the clients' default 5 s.
  httplib::SSLClient tls("127.0.0.1", service->port());
  tls.set_read_timeout(60s);
  tls.set_ca_cert_path((certificate / "cert.pem").string());
  tls.enable_server_certificate_verification(true);
  const auto over_tls = tls.Post("/act", login, form);
  ASSERT_TRUE(over_tls) << httplib::to_string(over_tls.error());
  EXPECT_EQ(over_tls->body, "{ErrNo : 0}");
  EXPECT_THAT(over_tls->get_header_value("Set-Cookie"),
              ::testing::MatchesRegex("IDHTTPSESSIONID=[0-9a-f]{32}; Path=/; HttpOnly; SameSite=Lax; Secure"));
  // Posts to the suite's plain-HTTP service_, whose cookie carries no Secure attribute.
  httplib::Client plain("127.0.0.1", service_->port());
  plain.set_read_timeout(60s);
  const auto over_plain = plain.Post("/act", login, form);
  ASSERT_TRUE(over_plain) << httplib::to_string(over_plain.error());
  EXPECT_EQ(over_plain->body, "{ErrNo : 0}");
  EXPECT_THAT(over_plain->get_header_value("Set-Cookie"),
              ::testing::MatchesRegex("IDHTTPSESSIONID=[0-9a-f]{32}; Path=/; HttpOnly; SameSite=Lax"));

  // Each case names why the connection must fail, and every one must end in 30.
  struct Refusal {
    const char* what;
    std::u16string host;
    std::string ca_file;
  };
  const std::vector<Refusal> refusals = {
      {"a certificate of another authority", u"https://127.0.0.1", (stranger / "cert.pem").string()},
      {"the system's store, which does not know it", u"https://127.0.0.1", ""},
      {"a name the certificate does not carry", u"https://localhost", (certificate / "cert.pem").string()},
      {"plain HTTP to the TLS port", u"127.0.0.1", (certificate / "cert.pem").string()},
  };
  // Each refused client is built fresh with its own host and CA file.
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    ShellClient refused({}, refusal.ca_file);
    refused.SetHost(refusal.host);
    refused.SetPort(service->port());
    refused.init();
    refused.Login(u"bob", u"bob-Pass1");
    EXPECT_EQ(refused.ErrNo(), 30);
  }
}

}  // namespace
}  // namespace dedi
