// SPDX-License-Identifier: Apache-2.0
// Baseline for the service's load benchmark: the same HTTP library, thread
// pool and keep-alive settings, answering a fixed body of the given size.
#include <httplib.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_httplib_trivial PORT BODY_SIZE\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const std::string body(static_cast<std::size_t>(std::atoi(argv[2])), 'x');
  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(1024); };
  server.set_keep_alive_max_count(1000000);
  server.set_tcp_nodelay(true);
  // The same listen backlog as the service's host.
  int listening_socket = -1;
  server.set_socket_options([&listening_socket](socket_t sock) {
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening_socket = sock;
  });
  server.Get(".*", [&body](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "text/html; charset=ISO-8859-1");
  });
  if (!server.bind_to_port("127.0.0.1", port)) return 1;
  ::listen(listening_socket, SOMAXCONN);
  return server.listen_after_bind() ? 0 : 1;
}
