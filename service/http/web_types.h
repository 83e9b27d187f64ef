// SPDX-License-Identifier: Apache-2.0
// A request and its answer as the service's handlers see them, apart from the
// HTTP library, so the handlers can be driven directly in tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dedi::service {

inline constexpr const char* kLatin1Html = "text/html; charset=ISO-8859-1";
inline constexpr const char* kArabicHtml = "text/html; charset=windows-1256";

struct WebRequest {
  std::string method = "GET";
  std::string path;  // percent-decoded, in the letter case it was sent
  std::vector<std::pair<std::string, std::string>> params;  // query and form, decoded bytes
  std::string remote_addr;
  std::string local_addr;
  int local_port = 0;
  bool secure = false;  // arrived over TLS
  // Headers that show where a form was sent from; empty when absent.
  std::string host;
  std::string origin;
  std::string referer;

  bool HasParam(const std::string& name) const;
  // The first value of `name`, empty when absent.
  std::string Param(const std::string& name) const;
};

struct WebAnswer {
  int status = 200;
  std::string body;  // bytes as they go on the wire
  std::string content_type = kLatin1Html;
  std::string location;  // for redirects
  // Further header fields, in order.
  std::vector<std::pair<std::string, std::string>> headers;

  static WebAnswer Redirect(std::string location);
  static WebAnswer Html(std::string body);
};

}  // namespace dedi::service
