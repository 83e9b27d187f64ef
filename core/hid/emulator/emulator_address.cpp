// SPDX-License-Identifier: Apache-2.0
// The daemon's address as DEDI_EMULATOR and the daemon's --listen give it.
#include <charconv>
#include <string>

#include "dedi/emulator_connection.h"

namespace dedi {
namespace {

// The whole field must be an unsigned decimal no larger than max. "80x" fails because from_chars
// stops before the x, and an empty field fails too.
std::optional<unsigned> Number(std::string_view text, unsigned max) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

// Four decimal fields, the first 127.
bool IsLoopbackIpv4(std::string_view host) {
  int fields = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = host.find('.', start);
    const std::string_view field = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
    const auto value = Number(field, 255);
    if (!value || field.size() > 3 || (fields == 0 && *value != 127)) return false;
    ++fields;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return fields == 4;
}

}  // namespace

std::string EmulatorAddress::ToString() const {
  // Any kind other than kUnix prints in the tcp form with its host and port.
  return kind == Kind::kUnix ? "unix:" + path : "tcp:" + host + ":" + std::to_string(port);
}

std::optional<EmulatorAddress> ParseEmulatorAddress(std::string_view text, std::string* error) {
  const auto fail = [&](std::string why) -> std::optional<EmulatorAddress> {
    if (error) *error = "emulator address \"" + std::string(text) + "\": " + std::move(why);
    return std::nullopt;
  };
  EmulatorAddress address;
  if (text.starts_with("unix:")) {
    // The path after "unix:" is taken as it stands; only an empty path is refused.
    address.path = std::string(text.substr(5));
    if (address.path.empty()) return fail("the socket path is empty");
    return address;
  }
  if (text.starts_with("tcp:")) {
    address.kind = EmulatorAddress::Kind::kTcp;
    const std::string_view rest = text.substr(4);
    // The split uses the last colon, so the host part cannot contain one, and it must then pass
    // the loopback check.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return fail("expected tcp:127.0.0.1:PORT");
    address.host = std::string(rest.substr(0, colon));
    if (!IsLoopbackIpv4(address.host)) return fail("only loopback addresses 127.x.y.z are allowed");
    const auto port = Number(rest.substr(colon + 1), 65535);
    if (!port) return fail("the port must be a number from 0 to 65535");
    // Any value from 0 to 65535 is accepted, including 0.
    address.port = static_cast<std::uint16_t>(*port);
    return address;
  }
  return fail("expected unix:/path or tcp:127.0.0.1:PORT");
}

}  // namespace dedi
