// SPDX-License-Identifier: Apache-2.0
// The HTTP server: a few I/O threads carry every connection (Boost.Asio),
// Boost.Beast reads and writes the messages, and the handler runs on a
// bounded pool of its own threads. Portable: Linux and Windows (MinGW-w64).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/http_server_settings.h"
#include "http/web_types.h"

namespace dedi::service {

struct HttpAnswer {
  WebAnswer answer;        // a content type left empty sends none
  std::string set_cookie;  // the Set-Cookie header's value, none when empty
};

// Called on a handler thread with the request and its Cookie header.
using HttpHandler = std::function<HttpAnswer(const WebRequest&, const std::string& cookie_header)>;
// Called first, on an I/O thread, so it must never wait: it answers a request
// it can answer at once, or gives nothing and the handler gets the request.
// Spares the quick requests the hop to a handler thread and back.
using HttpQuickHandler =
    std::function<std::optional<HttpAnswer>(const WebRequest&, const std::string& cookie_header)>;

class HttpServer {
 public:
  HttpServer(HttpServerSettings settings, HttpHandler handler, HttpQuickHandler quick_handler = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds (port 0: any free port) and starts serving; throws
  // std::runtime_error when the address or the TLS files cannot be used.
  void Start(const std::string& address, int port);
  int Port() const;
  std::size_t OpenConnections() const;
  // Closes every connection; no handler runs afterwards.
  void Stop();

 private:
  struct Core;
  std::unique_ptr<Core> core_;
};

}  // namespace dedi::service
