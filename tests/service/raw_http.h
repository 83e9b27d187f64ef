// SPDX-License-Identifier: Apache-2.0
// A minimal HTTP/1.1 client over a socket bound to a chosen loopback address,
// so tests can be "another computer" (127.0.0.2) and see the raw answer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <stdexcept>
#include <string>

namespace dedi::service::testing {

// A free loopback port: bind to 0 and give it back.
inline int FreePort() {
  // The kernel picks an unused port for a bind to port 0. getsockname reads it back, and the
  // socket is closed so the caller can bind that number itself.
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(sock);
  // sin_port is in network byte order: the bytes 0x1F 0x90 give 8080.
  return ntohs(address.sin_port);
}

struct RawAnswer {
  int status = 0;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
};

inline RawAnswer RawHttp(const std::string& from, int port, const std::string& method, const std::string& target,
                         const std::string& cookie = {}, const std::string& form = {}) {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  if (sock < 0) throw std::runtime_error("socket");
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
  if (::bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(sock, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
    ::close(sock);
    throw std::runtime_error("cannot connect from " + from + " to port " + std::to_string(port));
  }
  // "Connection: close" makes the server close the connection after its answer, and that close is
  // what ends the recv loop below.
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!cookie.empty()) request += "Cookie: IDHTTPSESSIONID=" + cookie + "\r\n";
  if (!form.empty())
    request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(form.size()) +
               "\r\n";
  request += "\r\n" + form;
  ::send(sock, request.data(), request.size(), MSG_NOSIGNAL);
  std::string raw;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(sock, buffer, sizeof buffer, 0)) > 0;) raw.append(buffer, static_cast<std::size_t>(n));
  ::close(sock);

  RawAnswer answer;
  const auto head_end = raw.find("\r\n\r\n");
  // Twelve characters is the shortest status line prefix that holds a status code, "HTTP/1.1 200".
  if (raw.size() < 12 || head_end == std::string::npos) throw std::runtime_error("no HTTP answer: " + raw);
  // "HTTP/1.1 " is nine characters, so "HTTP/1.1 404 Not Found" yields 404.
  answer.status = std::stoi(raw.substr(9, 3));
  std::size_t line = raw.find("\r\n") + 2;
  while (line < head_end) {
    const std::size_t end = raw.find("\r\n", line);
    const std::string header = raw.substr(line, end - line);
    const std::size_t colon = header.find(':');
    std::string name = header.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The value starts after the colon and any spaces. A header name that occurs twice keeps only
    // its last value.
    answer.headers[name] = header.substr(header.find_first_not_of(' ', colon + 1));
    line = end + 2;
  }
  answer.body = raw.substr(head_end + 4);
  return answer;
}

// The session id of a Set-Cookie header, empty when there is none.
inline std::string SetCookieId(const RawAnswer& answer) {
  auto it = answer.headers.find("set-cookie");
  if (it == answer.headers.end()) return {};
  const std::string prefix = "IDHTTPSESSIONID=";
  if (it->second.rfind(prefix, 0) != 0) return {};
  // Takes the id up to the first ';': "IDHTTPSESSIONID=abc; Path=/" gives "abc". With no ';', find
  // returns npos and substr takes the rest of the value.
  return it->second.substr(prefix.size(), it->second.find(';') - prefix.size());
}

}  // namespace dedi::service::testing
