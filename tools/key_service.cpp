// SPDX-License-Identifier: Apache-2.0
#include "key_service.h"

#include <charconv>

#include "dedi/ConvertorUnit.h"
#include "dedi/errors.h"
#include "key_arguments.h"

namespace dedi::tools {

// Splits at the last colon, so colons inside a bracketed IPv6 host stay in the host: "[::1]:8080"
// gives host "::1" and port 8080, while ":80" is rejected because the host would be empty.
ServiceAddress ServiceAddress::Parse(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) throw UsageError("--server needs HOST:PORT, not \"" + text + "\"");
  ServiceAddress address;
  address.host = text.substr(0, colon);
  // Brackets are removed only when something lies between them, so "[]" stays as the host text.
  if (address.host.size() > 2 && address.host.front() == '[' && address.host.back() == ']') {
    address.host = address.host.substr(1, address.host.size() - 2);
  }
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, address.port);
  // Rejects trailing characters ("80x"), an empty port ("host:") and values outside 1 to 65535.
  if (error != std::errc() || end != last || first == last || address.port < 1 || address.port > 65535) {
    throw UsageError("the port in --server " + text + " is not a number from 1 to 65535");
  }
  return address;
}

// Host and port must be set before init() and Login(); a failed login does not throw and is seen
// only through ErrorNumber().
KeyService::KeyService(const ServiceAddress& address, std::u16string_view user, std::u16string_view password) {
  shell_.SetHost(FromUtf8(address.host));
  shell_.SetPort(address.port);
  shell_.init();
  shell_.Login(user, password);
}

KeyService::~KeyService() {
  // Logout is skipped only when the service could not be reached.
  if (shell_.ErrNo() != err::kServiceUnreachable) shell_.Logout();
}

unsigned KeyService::ErrorNumber() const {
  const std::int32_t number = shell_.ErrNo();
  // The service's selection acknowledgement counts as success, so callers can test ErrorNumber()
  // against 0 for both the library and the service.
  return number == err::kNetClientAccepted ? 0u : static_cast<unsigned>(number);
}

std::vector<ListedKey> KeyService::ListKeys() {
  std::vector<ListedKey> keys;
  // Enumeration stops at the first nonzero error, so a failing first call returns an empty list.
  for (shell_.GetFirstDevice(); shell_.ErrNo() == 0; shell_.GetNextDevice()) {
    keys.push_back({shell_.DeviceSerial(), shell_.DeviceName(), shell_.DeviceVer()});
  }
  return keys;
}

ListedKey KeyService::Selected() {
  return {shell_.SelectedSerial(), shell_.SelectedName(), shell_.SelectedVer()};
}

std::u16string KeyService::ReadText(const Credentials& c, std::uint16_t start, std::uint16_t length) {
  return shell_.GetDataBlockStr(c.vid, c.pwd, start, length);
}

std::u16string KeyService::ReadHex(const Credentials& c, std::uint16_t start, std::uint16_t length) {
  return shell_.GetDataHEXBlock(c.vid, c.pwd, start, length);
}

void KeyService::WriteText(const Credentials& c, std::uint16_t start, std::u16string_view data) {
  // The length passed is the count of UTF-16 code units in data.
  shell_.SetDataBlockStr(c.vid, c.pwd, start, static_cast<std::int32_t>(data.size()), data);
}

void KeyService::WriteHex(const Credentials& c, std::uint16_t start, std::u16string_view hex_digits) {
  // The length is in bytes, two hex digits each: "0A1B" gives 2, and an odd trailing digit is not
  // counted.
  shell_.SetDataHEXBlock(c.vid, c.pwd, start, static_cast<std::int32_t>(hex_digits.size() / 2), hex_digits);
}

std::u16string KeyService::Encrypt(const Credentials& c, std::u16string_view dotted_block,
                                   std::uint16_t repetition) {
  return shell_.GetEncryption(c.vid, c.pwd, dotted_block, repetition);
}

std::u16string KeyService::Decrypt(const Credentials& c, std::u16string_view dotted_block,
                                   std::uint16_t repetition) {
  return shell_.GetDecryption(c.vid, c.pwd, dotted_block, repetition);
}

// Always throws; there is no service call for changing the secret.
void KeyService::SetSecret(std::u16string_view, std::u16string_view) {
  throw UsageError("the sharing service cannot change a key's secret; use the key on its own computer");
}

void KeyService::ClearSecret(std::u16string_view) {
  throw UsageError("the sharing service cannot change a key's secret; use the key on its own computer");
}

}  // namespace dedi::tools
