// SPDX-License-Identifier: Apache-2.0
// A service over in-process virtual keys: the request dispatcher with a real
// configuration database (users "bob", "carol" and "admin") in a fresh install
// folder, and clients that keep their session cookie like a program would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "dedi/device_registry.h"
#include "dedi/in_process_hid.h"
#include "dedi/key_firmware.h"
#include "pages/pages.h"
#include "platform/config_db.h"
#include "platform/service_log.h"
#include "program/request_dispatcher.h"
#include "temp_folder.h"

namespace dedi::service::testing {

// Passwords of the three users that SetUpTestSuite adds; LoggedIn uses bob's by default.
inline constexpr const char* kBobPassword = "bob-Pass1";
inline constexpr const char* kCarolPassword = "carol-Pass2";
inline constexpr const char* kAdminPassword = "admin-Pass3";
// The same vendor code in two forms: the numbers that Plug gives each key, and the dotted text
// that requests carry.
inline constexpr VendorCode kVendorCode{10, 20, 30, 40};
inline constexpr const char* kVid = "10.20.30.40";
inline constexpr const char* kZeroPwd = "0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0";

// Each test gets its own folder holding a copy of the suite's database, plus a fresh virtual bus
// and a fresh core. SetUp fills state_, through which the dispatcher reaches them.
class ServiceFixture : public ::testing::Test {
 protected:
  // Hashing is slow on purpose: the users are made once and the file copied.
  static void SetUpTestSuite() {
    // The template folder lives for the whole suite. Only "admin" is added with the last flag set
    // to true.
    template_ = std::make_unique<TempFolder>();
    const auto file = *template_ / kDatabaseFileName;
    ConfigDb::Create(file);
    ConfigDb db = ConfigDb::Open(file);
    db.AddUser("bob", kBobPassword, false);
    db.AddUser("carol", kCarolPassword, false);
    db.AddUser("admin", kAdminPassword, true);
  }
  static void TearDownTestSuite() { template_.reset(); }

  void SetUp() override {
    // Copying the prepared file avoids hashing the three passwords again for every test.
    std::filesystem::copy_file(*template_ / kDatabaseFileName, folder_ / kDatabaseFileName);
    WriteFile(folder_ / "settings.conf", "Path=" + folder_.prefix() + "\n");
    db_.emplace(ConfigDb::Open(folder_ / kDatabaseFileName));
    CoreOptions options;
    options.variant = CoreVariant::Service;
    // Lock files go into this test's own folder, so tests running side by side do not share them.
    options.lock_directory = folder_.path().string();
    core_ = std::make_unique<TclsHID>(std::make_unique<InProcessHidController>(bus_), options);
    // state_ holds raw pointers to core_, db_ and install_, so those members must stay alive as
    // long as the dispatcher can use state_.
    state_.registry = core_.get();
    state_.db = &*db_;
    state_.folder = &install_;
    state_.running_port = kDefaultPort;
    state_.page_header = BuildPageHeader();
    state_.page_footer = BuildPageFooter();
  }

  // Builds a standard-product key with 400 bytes and the fixture's vendor code, then plugs it into
  // bus_. The returned pointer lets a test reach that key's firmware afterwards.
  std::shared_ptr<KeyFirmware> Plug(const std::u16string& serial, const std::u16string& product = u"Tarsk HID Dedi",
                                    std::uint16_t release = 0x0902) {
    KeyIdentity id;
    id.serial = serial;
    id.product = product;
    id.product_id = kProductIdStandard;
    id.release_number = release;
    id.memory_size = 400;
    id.vendor_code = kVendorCode;
    auto key = std::make_shared<KeyFirmware>(id);
    bus_->Plug(key);
    return key;
  }

  // One HTTP client: its address and the session cookie it keeps.
  struct Client {
    ServiceFixture* fixture;
    std::string address;
    std::string cookie;

    WebAnswer Send(const std::string& path, std::vector<std::pair<std::string, std::string>> params = {},
                   const std::string& method = "GET") {
      WebRequest request;
      request.method = method;
      request.path = path.substr(0, path.find('?'));
      request.params = std::move(params);
      // The query string, as the HTTP layer would split it (tests use no escapes).
      if (const auto query = path.find('?'); query != std::string::npos) {
        std::stringstream pairs(path.substr(query + 1));
        for (std::string pair; std::getline(pairs, pair, '&');) {
          const auto equals = pair.find('=');
          request.params.emplace_back(pair.substr(0, equals),
                                      equals == std::string::npos ? "" : pair.substr(equals + 1));
        }
      }
      request.remote_addr = address;
      request.local_addr = "127.0.0.1";
      request.local_port = kDefaultPort;
      DispatchResult result = fixture->dispatcher_.Handle(request, cookie);
      // A new session id from the dispatcher replaces the stored cookie, so later Sends carry it
      // the way a browser would.
      if (!result.new_session_id.empty()) cookie = result.new_session_id;
      return result.answer;
    }
    std::string Body(const std::string& path) { return Send(path).body; }
    WebAnswer Post(const std::string& path, std::vector<std::pair<std::string, std::string>> params) {
      return Send(path, std::move(params), "POST");
    }
    std::string Login2(const std::string& user, const std::string& password) {
      return Send("/act", {{"action", "login2"}, {"usr", user}, {"pwd", password}}).body;
    }
  };

  Client NewClient(const std::string& address = "127.0.0.1") { return Client{this, address, {}}; }
  // Fails the current test unless the login answer is exactly "{ErrNo : 0}", then hands back the
  // client with its session cookie.
  Client LoggedIn(const std::string& user = "bob", const std::string& password = kBobPassword,
                  const std::string& address = "127.0.0.1") {
    Client client = NewClient(address);
    EXPECT_EQ(client.Login2(user, password), "{ErrNo : 0}");
    return client;
  }

  static inline std::unique_ptr<TempFolder> template_;
  TempFolder folder_;
  // Built from folder_, which must be declared before it: members are initialised in declaration
  // order.
  InstallFolder install_{folder_ / "settings.conf", folder_ / "fallback.txt"};
  std::optional<ConfigDb> db_;
  std::shared_ptr<VirtualKeyBus> bus_ = VirtualKeyBus::Create();
  std::unique_ptr<TclsHID> core_;
  ServiceState state_;
  // Constructed before SetUp fills state_. The 600000 ms session timeout is ten minutes, far
  // longer than any single test.
  RequestDispatcher dispatcher_{state_, std::chrono::milliseconds(600000), Limits()};

  // Small enough to push past in a test.
  static DispatcherLimits Limits() {
    DispatcherLimits limits;
    limits.sessions.max_sessions = 50;
    limits.sessions.session_log_lines = 20;
    return limits;
  }
};

}  // namespace dedi::service::testing
