// SPDX-License-Identifier: Apache-2.0
// A loopback HTTP server that answers with scripted bodies and records what
// it received: the wire side of the network client, for the answers and
// failures a real service rarely gives.
#pragma once

#include <httplib.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dedi::testing {

struct ReceivedRequest {
  std::string method;
  std::string target;  // as sent, still percent-encoded
  std::string body;
  std::string cookie;
  std::string accept;
  std::string user_agent;
  std::string content_type;
  int remote_port = 0;
};

struct ScriptedAnswer {
  int status = 200;
  std::string body = "{ErrNo : 0}";
  std::string set_cookie;
};

class ScriptedService {
 public:
  explicit ScriptedService(const std::string& address = "127.0.0.1") {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
    server_.Get(".*", handle);
    server_.Post(".*", handle);
    // As the service does: one connection may carry any number of requests.
    server_.set_keep_alive_max_count(1000000);
    server_.set_tcp_nodelay(true);
    port_ = server_.bind_to_any_port(address);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~ScriptedService() {
    server_.stop();
    thread_.join();
  }
  ScriptedService(const ScriptedService&) = delete;
  ScriptedService& operator=(const ScriptedService&) = delete;

  int port() const { return port_; }

  // Queues the next answers; the last one given keeps answering.
  void Answer(ScriptedAnswer answer) {
    std::lock_guard guard(mutex_);
    answers_.push_back(std::move(answer));
  }
  void Answer(std::string body) { Answer(ScriptedAnswer{200, std::move(body), {}}); }

  std::vector<ReceivedRequest> Received() const {
    std::lock_guard guard(mutex_);
    return received_;
  }

 private:
  void Handle(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard guard(mutex_);
    received_.push_back({req.method, req.target, req.body, req.get_header_value("Cookie"),
                         req.get_header_value("Accept"), req.get_header_value("User-Agent"),
                         req.get_header_value("Content-Type"), req.remote_port});
    ScriptedAnswer answer = answers_.empty() ? ScriptedAnswer{} : answers_.front();
    if (answers_.size() > 1) answers_.pop_front();
    res.status = answer.status;
    if (!answer.set_cookie.empty()) res.set_header("Set-Cookie", answer.set_cookie);
    res.set_content(answer.body, "text/html; charset=ISO-8859-1");
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::deque<ScriptedAnswer> answers_;
  std::vector<ReceivedRequest> received_;
};

}  // namespace dedi::testing
