#include "http_host.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <stdexcept>

#include "request_dispatcher.h"

namespace dedi::service {
namespace {

WebRequest ToWebRequest(const httplib::Request& req) {
  WebRequest request;
  request.method = req.method;
  request.path = req.path;
  request.params.assign(req.params.begin(), req.params.end());
  request.remote_addr = req.remote_addr;
  request.local_addr = req.local_addr;
  request.local_port = req.local_port;
  request.host = req.get_header_value("Host");
  request.origin = req.get_header_value("Origin");
  request.referer = req.get_header_value("Referer");
  return request;
}

void FillResponse(const DispatchResult& result, httplib::Response& res) {
  const WebAnswer& answer = result.answer;
  res.status = answer.status;
  if (!answer.location.empty()) res.set_header("Location", answer.location);
  if (!result.new_session_id.empty())
    res.set_header("Set-Cookie", SessionCookie(result.new_session_id, false));  // no TLS here
  res.set_content(answer.body, answer.content_type.c_str());
}

}  // namespace

HttpHost::HttpHost(RequestDispatcher& dispatcher)
    : dispatcher_(dispatcher), server_(std::make_unique<httplib::Server>()) {}

HttpHost::~HttpHost() { Stop(); }

void HttpHost::Start(const std::string& address, int port) {
  if (port < 1 || port > 65535) throw std::runtime_error("the port " + std::to_string(port) + " is not valid");
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    const std::string cookie_id = SessionIdFromCookieHeader(req.get_header_value("Cookie"));
    FillResponse(dispatcher_.Handle(ToWebRequest(req), cookie_id), res);
  };
  server_->Get(".*", handle);
  server_->Post(".*", handle);
  server_->new_task_queue = [] { return new httplib::ThreadPool(kMaxConnections); };
  server_->set_keep_alive_max_count(kKeepAliveRequests);
  // Answers go out in two writes (head, body); without this, Nagle's
  // algorithm and delayed acknowledgements hold every answer back ~40 ms.
  server_->set_tcp_nodelay(true);
  // The library listens with a tiny backlog; widen it so a burst of clients is
  // not refused before the connection threads take them.
  // Only SO_REUSEADDR: the library's default also sets SO_REUSEPORT, which
  // would let a second service share the port instead of failing to start.
  server_->set_socket_options([this](socket_t sock) {
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening_socket_ = sock;
  });
  if (!server_->bind_to_port(address, port))
    throw std::runtime_error("Could not bind socket. Address " + address + " port " + std::to_string(port) +
                             " is not available");
  if (listening_socket_ >= 0) ::listen(listening_socket_, SOMAXCONN);
  listener_ = std::thread([this] {
    server_->listen_after_bind();
    listener_done_ = true;
  });
  // Stopping is only safe once the accept loop runs.
  while (!server_->is_running() && !listener_done_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  sweeper_ = std::thread([this] { Sweep(); });
}

void HttpHost::Stop() {
  {
    std::lock_guard guard(sweeper_mutex_);
    stopping_ = true;
  }
  sweeper_wake_.notify_all();
  if (sweeper_.joinable()) sweeper_.join();
  server_->stop();
  if (listener_.joinable()) listener_.join();
}

void HttpHost::Sweep() {
  const auto interval = std::clamp(dispatcher_.SessionTimeout() / 4, std::chrono::milliseconds(10),
                                   std::chrono::milliseconds(1000));
  std::unique_lock guard(sweeper_mutex_);
  while (!sweeper_wake_.wait_for(guard, interval, [this] { return stopping_; })) {
    guard.unlock();
    dispatcher_.EndIdleSessions();
    guard.lock();
  }
}

}  // namespace dedi::service
