// SPDX-License-Identifier: Apache-2.0
// The sharing service's HTTP server as the Windows builds have it, run under
// Wine on 127.0.0.1: a request and its answer, the head limit, a handler that
// blocks while another connection is answered, and the connection limit.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <string>
#include <thread>

#include "checks.h"
#include "http/http_server.h"

using dedi::service::HttpAnswer;
using dedi::service::HttpServer;
using dedi::service::HttpServerSettings;
using dedi::service::WebRequest;

namespace {

constexpr int kMaxConnections = 4;

// A blocking client socket with a receive time-out, so no check can hang.
class Client {
 public:
  explicit Client(int port) : socket_(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
    const DWORD timeout_ms = 5000;
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms), sizeof timeout_ms);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { ::closesocket(socket_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void Send(const std::string& bytes) { ::send(socket_, bytes.data(), static_cast<int>(bytes.size()), 0); }

  // One answer's head and body (by Content-Length); empty when the server
  // closed the connection without one.
  std::string Receive() {
    std::string raw;
    char buffer[4096];
    for (;;) {
      const auto head_end = raw.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        const auto length_at = raw.find("Content-Length: ");
        const std::size_t length = length_at < head_end ? std::stoul(raw.substr(length_at + 16)) : 0;
        if (raw.size() >= head_end + 4 + length) return raw;
      }
      const int n = ::recv(socket_, buffer, sizeof buffer, 0);
      if (n <= 0) return raw;
      raw.append(buffer, static_cast<std::size_t>(n));
    }
  }

  std::string Get(const std::string& target) {
    Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return Receive();
  }

  bool Connected() const { return connected_; }

 private:
  SOCKET socket_;
  bool connected_ = false;
};

HttpAnswer Answer(const WebRequest& request) {
  if (request.path == "/slow") std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  HttpAnswer answer;
  answer.answer.body = request.method + " " + request.path + " x=" + request.Param("x");
  answer.set_cookie = "IDHTTPSESSIONID=abc; Path=/";
  return answer;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main() {
  WSADATA wsa;
  ::WSAStartup(MAKEWORD(2, 2), &wsa);
  HttpServerSettings settings;
  settings.max_connections = kMaxConnections;
  settings.io_threads = 2;
  settings.handler_threads = 2;
  HttpServer server(settings, [](const WebRequest& request, const std::string&) { return Answer(request); });
  server.Start("127.0.0.1", 0);
  const int port = server.Port();
  CHECK(port > 0);

  {  // a request and its answer, kept alive for a second one
    Client client(port);
    const std::string answer = client.Get("/hello%20there?x=a+b");
    CHECK(answer.rfind("HTTP/1.1 200 OK\r\n", 0) == 0);
    CHECK(answer.find("Set-Cookie: IDHTTPSESSIONID=abc; Path=/\r\n") != std::string::npos);
    CHECK(EndsWith(answer, "\r\n\r\nGET /hello there x=a b"));
    CHECK(EndsWith(client.Get("/again"), "GET /again x="));
  }
  {  // a head past the limit: 431, then the connection closes
    Client client(port);
    client.Send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n");
    CHECK(client.Receive().rfind("HTTP/1.1 431 ", 0) == 0);
    CHECK_EQ(client.Receive(), std::string());
  }
  {  // a blocked handler does not hold up another connection's answer
    Client slow(port);
    slow.Send("GET /slow HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto started = std::chrono::steady_clock::now();
    Client quick(port);
    CHECK(EndsWith(quick.Get("/quick"), "GET /quick x="));
    CHECK(std::chrono::steady_clock::now() - started < std::chrono::milliseconds(1000));
    CHECK(EndsWith(slow.Receive(), "GET /slow x="));
  }
  {  // one connection past the limit is closed; the others keep working
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the closed ones above are gone
    Client first(port), second(port), third(port), fourth(port);
    CHECK(EndsWith(fourth.Get("/4"), "GET /4 x="));
    Client fifth(port);
    CHECK(fifth.Connected());
    CHECK_EQ(fifth.Get("/5"), std::string());
    CHECK(EndsWith(first.Get("/1"), "GET /1 x="));
    CHECK(EndsWith(third.Get("/3"), "GET /3 x="));
  }
  server.Stop();
  ::WSACleanup();
  return dedi::wintest::Finish("http_server_test");
}
