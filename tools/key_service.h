// SPDX-License-Identifier: Apache-2.0
// The keys a sharing service (THLwebService) shares, for dedi-key --server:
// the members of KeyLibrary, each done by the network client over HTTP.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dedi/shell_client.h"
#include "key_library.h"

namespace dedi::tools {

// "HOST:PORT" (an IPv6 address in brackets); throws UsageError otherwise.
struct ServiceAddress {
  std::string host;
  std::int32_t port = 0;
  static ServiceAddress Parse(const std::string& text);
};

// Logs in on construction (ErrorNumber() tells whether that worked) and out
// on destruction.
class KeyService {
 public:
  KeyService(const ServiceAddress& address, std::u16string_view user, std::u16string_view password);
  ~KeyService();
  KeyService(const KeyService&) = delete;
  KeyService& operator=(const KeyService&) = delete;

  // The service confirms a selection with 21 ("Net Client accepted"); that is
  // success here, as 0 is for a local selection.
  unsigned ErrorNumber() const;
  std::u16string ErrorText() const { return shell_.ErrDescr(); }

  std::vector<ListedKey> ListKeys();
  void Select(std::u16string_view serial) { shell_.SelectDevice(serial); }
  // The service's current selection, which is this session's key once a
  // command has run for it.
  ListedKey Selected();

  // The service lists only keys with eight-digit serials, whose brief serial
  // is the whole serial.
  std::u16string BriefSerial() { return shell_.GetSerial(); }
  std::u16string Version() { return shell_.GetVersion(); }
  std::u16string MemorySizeText() { return shell_.GetMemorySizeEx(); }
  void Ready() { shell_.GetDeviceReady(); }
  void Status() { shell_.GetDeviceStatus(); }
  std::u16string Pid(const Credentials& c) { return shell_.GetPID(c.vid, c.pwd); }

  std::u16string ReadText(const Credentials& c, std::uint16_t start, std::uint16_t length);
  std::u16string ReadHex(const Credentials& c, std::uint16_t start, std::uint16_t length);
  void WriteText(const Credentials& c, std::uint16_t start, std::u16string_view data);
  void WriteHex(const Credentials& c, std::uint16_t start, std::u16string_view hex_digits);

  std::u16string Encrypt(const Credentials& c, std::u16string_view dotted_block, std::uint16_t repetition);
  std::u16string Decrypt(const Credentials& c, std::u16string_view dotted_block, std::uint16_t repetition);

  // The service has no secret commands: both throw UsageError.
  void SetSecret(std::u16string_view current, std::u16string_view next);
  void ClearSecret(std::u16string_view current);

 private:
  ShellClient shell_;
};

}  // namespace dedi::tools
