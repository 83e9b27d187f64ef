// SPDX-License-Identifier: Apache-2.0
// The HTTP exchange under the network client, one implementation per
// platform (cpp-httplib on Linux, WinHTTP on Windows), chosen in CMake. Both
// speak HTTPS when the endpoint asks for it and then verify the service's
// certificate and name; a certificate that does not verify fails the request.
//
// What an implementation must do:
// - keep one connection open to the service and carry every request on it,
//   reconnecting when the service has closed it; switching to another host or
//   port closes the old connection;
// - send exactly the headers given here plus Host, Connection and
//   Content-Length; handle no cookies itself (the client keeps them, so
//   WinHTTP's automatic cookies must be off) and follow no redirects;
// - give up after the time-outs below, so that a dead or silent service
//   ends a request instead of hanging it;
// - never throw: every failure (bad port, refused, reset, time-out, malformed
//   answer) returns nothing.
// The client serialises its calls; an implementation needs no lock.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dedi {

struct HttpTimeouts {
  // Short: on a dead host this is what the caller waits for error 30.
  std::chrono::milliseconds connect{3000};
  // Long enough for a device operation that waits 20 s for a busy key.
  std::chrono::milliseconds read{30000};
  std::chrono::milliseconds write{30000};
};

struct HttpEndpoint {
  std::string host;     // name or address, without a scheme
  int port = 0;         // 1 to 65535
  bool secure = false;  // HTTPS

  bool operator==(const HttpEndpoint&) const = default;
};

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string target;  // path and query, already percent-encoded: "/cmd/GetSerial()"
  std::vector<HttpHeader> headers;
  std::string body;    // POST only; its Content-Type is among the headers
};

struct HttpResponse {
  int status = 0;
  std::vector<std::string> set_cookies;  // every Set-Cookie header value, in order
  std::string body;                      // the raw bytes
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual std::optional<HttpResponse> Send(const HttpEndpoint& endpoint, const HttpRequest& request) = 0;
};

// The platform's implementation. `ca_file`: a PEM file of the authorities
// that may sign the service's certificate; empty for the system's store.
// (WinHTTP verifies against the system's store only and ignores it.)
std::unique_ptr<HttpTransport> CreateHttpTransport(const HttpTimeouts& timeouts, const std::string& ca_file);

}  // namespace dedi
