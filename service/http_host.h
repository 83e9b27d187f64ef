// The HTTP server: cpp-httplib with one thread per connection (up to 1024),
// every request handed to the dispatcher, and a sweeper that ends idle sessions.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace dedi::service {

class RequestDispatcher;

inline constexpr std::size_t kMaxConnections = 1024;
// Requests one kept-alive connection may carry before the server closes it.
inline constexpr std::size_t kKeepAliveRequests = 1000000;

class HttpHost {
 public:
  explicit HttpHost(RequestDispatcher& dispatcher);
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
  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;
  std::thread sweeper_;
  std::mutex sweeper_mutex_;
  std::condition_variable sweeper_wake_;
  bool stopping_ = false;
  int listening_socket_ = -1;
  std::atomic<bool> listener_done_{false};
};

}  // namespace dedi::service
