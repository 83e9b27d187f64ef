// SPDX-License-Identifier: Apache-2.0
// The service's HTTP side: the HTTP server with every request handed to the
// dispatcher, and a sweeper that ends idle and old sessions and lets the
// logins see the users' changes made by other processes.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "http/http_server.h"
#include "http/http_server_settings.h"

namespace dedi::service {

class RequestDispatcher;

class HttpHost {
 public:
  explicit HttpHost(RequestDispatcher& dispatcher, const HttpServerSettings& settings = {});
  ~HttpHost();
  HttpHost(const HttpHost&) = delete;
  HttpHost& operator=(const HttpHost&) = delete;

  // Binds and starts serving; throws std::runtime_error when the port cannot be bound.
  void Start(const std::string& address, int port);
  // Stops the session sweeper and the server; no handler runs afterwards.
  void Stop();

 private:
  void Sweep();

  RequestDispatcher& dispatcher_;
  HttpServer server_;
  std::thread sweeper_;
  std::mutex sweeper_mutex_;
  std::condition_variable sweeper_wake_;
  bool stopping_ = false;
};

}  // namespace dedi::service
