// SPDX-License-Identifier: Apache-2.0
// The cookies the service sets (its session cookie "IDHTTPSESSIONID"), kept
// per host so that a session id is only ever sent back to the host that gave it.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace dedi {

class CookieJar {
 public:
  // Takes one Set-Cookie header value: "name=value" and attributes after ";".
  void Store(const std::string& host, std::string_view set_cookie);

  // The Cookie header value for a request to `host`; empty when there is none.
  std::string HeaderFor(const std::string& host) const;

 private:
  std::map<std::string, std::map<std::string, std::string>> cookies_;  // host -> name -> value
};

}  // namespace dedi
