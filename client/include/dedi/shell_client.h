// SPDX-License-Identifier: Apache-2.0
// The network client of the sharing service THLwebService: the members of the
// automation class WSshell as a C++ class. Device members send a command to
// the service and read its answer; conversions and error texts are local.
//
//   dedi::ShellClient shell;
//   shell.SetHost(u"127.0.0.1");
//   shell.init();
//   shell.Login(u"bob", password);
//   shell.SelectDevice(u"10.27.44.61");          // ErrNo() == 21 on success
//   std::u16string data = shell.GetDataBlockStr(vid, pwd, 0, 16);
//   if (shell.ErrNo() != 0) std::cerr << dedi::ToUtf8(shell.ErrDescr());
//   shell.Logout();
//
// Every member reports its outcome through ErrNo() (Login and device members)
// and never throws for a failed request: 30 when the service cannot be
// reached or answers with an HTTP error, 29 when the session is not logged in
// or has timed out, 11 for an answer that is not a brace answer, otherwise the
// number the service answered. One object is one session with its own
// connection, cookie, settings and error number; the members of one object may
// be called from several threads, one call running at a time.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "dedi/http_transport.h"
#include "dedi/shell_requests.h"

namespace dedi {

class CookieJar;

class ShellClient {
 public:
  // `ca_file`: a PEM file of the authorities that may sign an HTTPS service's
  // certificate; empty for DEDI_CA_FILE, or else the system's store.
  explicit ShellClient(const HttpTimeouts& timeouts = {}, std::string ca_file = {});
  ~ShellClient();
  ShellClient(const ShellClient&) = delete;
  ShellClient& operator=(const ShellClient&) = delete;

  // ---- settings and session ----
  // Creates the HTTP client and fills the settings still empty with the
  // defaults (host "127.0.0.1", port 8074); sets the error number to 0. Until
  // then every request fails with 30. A second call keeps client and settings.
  void init();
  // A name or address; "https://" in front asks for HTTPS, and a service whose
  // certificate does not verify then answers nothing (30).
  std::u16string Host() const;
  void SetHost(std::u16string_view value);
  // 0 while no port is set.
  std::int32_t Port() const;
  void SetPort(std::int32_t value);
  // Kept only; no request carries it.
  void SetPSK(std::u16string_view value);

  // Logs in with a user of the service (ErrNo 0) or fails (4, or 30).
  void Login(std::u16string_view Username, std::u16string_view Password);
  void Logout();

  // ---- device members: one command each ----
  // On success (ErrNo 0) the device's identity is cached for DeviceName(),
  // DeviceVer() and DeviceSerial(); otherwise (1 past the last key) cleared.
  void GetFirstDevice();
  void GetNextDevice();
  std::int32_t GetDeviceCount();
  // Binds the session to the key: ErrNo 21 ("Net Client accepted") on success.
  void SelectDevice(std::u16string_view SerialNo);
  void GetDeviceReady();
  void GetDeviceStatus();
  std::u16string GetSerial();
  std::u16string GetVersion();
  std::int32_t GetMemorySize();
  std::u16string GetMemorySizeEx();
  std::u16string GetDataBlockStr(std::u16string_view sVID, std::u16string_view sPWD, std::int32_t Start,
                                 std::int32_t DataLen);
  void SetDataBlockStr(std::u16string_view sVID, std::u16string_view sPWD, std::int32_t Start, std::int32_t DataLen,
                       std::u16string_view DataBlockStr, std::u16string_view defChar = u" ");
  std::u16string GetDataChar(std::u16string_view sVID, std::u16string_view sPWD, std::int32_t Index);
  void SetDataChar(std::u16string_view sVID, std::u16string_view sPWD, std::int32_t Index,
                   std::u16string_view DataChar);
  std::uint8_t GetDataByte(std::u16string_view sVID, std::u16string_view sPWD, std::int32_t Address);
  void SetDataByte(std::u16string_view sVID, std::u16string_view sPWD, std::int32_t Address, std::uint8_t DataByte);
  std::u16string GetDataHEXBlock(std::u16string_view sVID, std::u16string_view sPWD, std::int32_t Start,
                                 std::int32_t DataLen);
  void SetDataHEXBlock(std::u16string_view sVID, std::u16string_view sPWD, std::int32_t Start, std::int32_t DataLen,
                       std::u16string_view DataHEXBlock);
  std::u16string GetDecryption(std::u16string_view sVID, std::u16string_view sPWD, std::u16string_view sCData,
                               std::int32_t Repetition);
  std::u16string GetEncryption(std::u16string_view sVID, std::u16string_view sPWD, std::u16string_view sPData,
                               std::int32_t Repetition);
  std::u16string GetPID(std::u16string_view sVID, std::u16string_view sPWD);
  // The service's current selection; these leave ErrNo() as it was.
  std::u16string SelectedName();
  std::u16string SelectedVer();
  std::u16string SelectedSerial();

  // ---- local: no request, error number unchanged ----
  // Empty when the text cannot be converted.
  static std::u16string ConvStringToDelimiteredString(std::u16string_view strCnv, std::int32_t ALen = 16,
                                                      std::u16string_view DSep = u".");
  static std::u16string ConvDelimiteredStringToString(std::u16string_view strDCnv, std::int32_t ALen = 16,
                                                      std::u16string_view DSep = u".");
  static std::u16string ConvStringToHEXString(std::u16string_view strCnv, std::int32_t ALen = 16,
                                              std::u16string_view HSep = u" ");
  static std::u16string ConvHEXStringToString(std::u16string_view strHCnv, std::int32_t ALen = 16);
  static std::u16string ConvDelimiteredStringToHEXString(std::u16string_view strDCnv, std::int32_t ALen = 16,
                                                         std::u16string_view DSep = u".",
                                                         std::u16string_view HSep = u" ");
  static std::u16string ConvHEXStringToDelimiteredString(std::u16string_view strHCnv, std::int32_t ALen = 16,
                                                         std::u16string_view DSep = u".");

  std::int32_t ErrNo() const;
  std::u16string ErrDescr() const;
  std::u16string ErrDescrFA() const;
  std::u16string DeviceName() const;
  std::u16string DeviceVer() const;
  std::u16string DeviceSerial() const;

 private:
  // The answer text of one exchange; "{ErrNo : 30}" when it failed.
  std::u16string Send(HttpRequest request);
  // Sends a device command and takes the error number from its answer.
  std::u16string DeviceCommand(std::u16string_view name, std::initializer_list<CommandArgument> arguments = {});
  void CacheDeviceIdentity(std::u16string_view answer);
  // A command answered with a result alone; the error number stays.
  std::u16string ResultOnlyCommand(std::u16string_view name);

  HttpTimeouts timeouts_;
  std::string ca_file_;
  mutable std::mutex mutex_;
  std::unique_ptr<HttpTransport> transport_;
  std::unique_ptr<CookieJar> cookies_;
  std::u16string host_;
  std::u16string port_;
  std::u16string psk_;
  std::int32_t last_error_ = 0;
  std::u16string device_serial_;
  std::u16string device_name_;
  std::u16string device_version_;
};

}  // namespace dedi
