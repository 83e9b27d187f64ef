// SPDX-License-Identifier: Apache-2.0
#include "http/allowed_hosts.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/host_name.hpp>

#include <algorithm>
#include <cctype>

namespace dedi::service {
namespace {

// Lowers byte by byte with tolower; the unsigned char cast keeps bytes above 0x7F valid arguments.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// "name", "name.", "name:8074" -> "name"; "[::1]:8074" -> "::1"; empty when malformed.
std::string HostName(std::string_view host) {
  // A bracketed IPv6 literal: anything after ']' must be empty or a port, and the address inside
  // is returned as written, not lowered.
  if (host.starts_with('[')) {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return {};
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return {};
    return std::string(host.substr(1, close - 1));
  }
  // Only the first colon splits off a port, so an unbracketed IPv6 address such as ::1 fails the
  // digit check and yields empty; an empty port, as in "name:", passes.
  const auto colon = host.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view port = host.substr(colon + 1);
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
    host = host.substr(0, colon);
  }
  if (host.ends_with('.')) host.remove_suffix(1);
  return Lower(host);
}

bool IsIpAddress(const std::string& name) {
  boost::system::error_code ec;
  boost::asio::ip::make_address(name, ec);
  return !ec;
}

}  // namespace

AllowedHosts AllowedHosts::FromSetting(const std::optional<std::string>& setting) {
  AllowedHosts hosts;
  hosts.any_ = false;
  // A missing setting, or one of only separators, falls back to localhost plus this computer's
  // name; a failed host-name lookup leaves just localhost.
  if (!setting || setting->find_first_not_of(" \t,") == std::string::npos) {
    hosts.names_.push_back("localhost");
    boost::system::error_code ec;
    const std::string own = boost::asio::ip::host_name(ec);
    if (!ec && !own.empty()) hosts.names_.push_back(HostName(own));
    return hosts;
  }
  std::size_t pos = 0;
  // Tokens are split on blanks, tabs and commas; when end is npos, substr takes the rest and the
  // next search stops the loop.
  while ((pos = setting->find_first_not_of(" \t,", pos)) != std::string::npos) {
    const std::size_t end = setting->find_first_of(" \t,", pos);
    const std::string name = setting->substr(pos, end - pos);
    if (name == "*") hosts.any_ = true;
    hosts.names_.push_back(HostName(name));
    pos = end;
  }
  return hosts;
}

bool AllowedHosts::Allows(std::string_view host) const {
  if (any_ || host.empty()) return true;  // without Host, it was no browser
  const std::string name = HostName(host);
  // A malformed Host, such as one with a non-numeric port, is refused.
  if (name.empty()) return false;
  if (IsIpAddress(name)) return true;
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

}  // namespace dedi::service
