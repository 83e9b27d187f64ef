// SPDX-License-Identifier: Apache-2.0
// The names under which the service may be reached (the Host header): a page
// of another site whose name has been pointed at this computer (DNS
// rebinding) must not be served as if it were this service's own. IP
// addresses are always accepted, since a rebinding needs a name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dedi::service {

class AllowedHosts {
 public:
  // Setting AllowedHosts: names separated by commas or blanks; "*" accepts
  // any. Absent: "localhost" and this computer's name.
  static AllowedHosts FromSetting(const std::optional<std::string>& setting);
  // Any host (what a dispatcher without settings uses).
  AllowedHosts() = default;

  // `host` as the Host header gives it: name or address, with or without a port.
  bool Allows(std::string_view host) const;

 private:
  bool any_ = true;
  std::vector<std::string> names_;  // lower case, without a trailing dot
};

}  // namespace dedi::service
