// SPDX-License-Identifier: Apache-2.0
#include "http/http_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "http/connection_deadlines.h"
#include "http/handler_pool.h"
#include "http/http_connection.h"
#include "http/tls_context.h"

namespace dedi::service {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// When the process runs out of descriptors, accepting pauses this long
// rather than spinning.
constexpr std::chrono::milliseconds kAcceptPause{100};
// Descriptors beside the connections: the database, logs, devices, sockets.
constexpr std::size_t kSpareDescriptors = 128;
// At most this many connections are taken from the backlog in one go (a
// full backlog holds 4096 on Linux), so the others are served in between.
constexpr std::size_t kAcceptsPerTurn = 4096;

unsigned IoThreadCount(unsigned setting) {
  return setting != 0 ? setting : std::max(1u, std::thread::hardware_concurrency());
}

// The default soft limit (often 1024 descriptors) is below MaxConnections'
// default; raise it toward the hard limit.
void AllowOpenFiles(std::size_t wanted) {
#ifndef _WIN32
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= wanted) return;
  limit.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(wanted), limit.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &limit);
#else
  (void)wanted;
#endif
}

}  // namespace

// One I/O thread with a context of its own, like a worker process of its
// own: a connection is served by one thread from start to end, so nothing of
// it needs a lock or a strand, and the thread sleeps in its own poller.
struct IoThread {
  explicit IoThread(std::chrono::milliseconds deadline_tick) : deadlines(io, deadline_tick) {}

  asio::io_context io{1};
  DeadlineSweep deadlines;
  std::thread thread;
};

std::vector<std::unique_ptr<IoThread>> MakeIoThreads(const HttpServerSettings& settings) {
  const auto tick = DeadlineSweep::TickFor(std::min(settings.request_timeout, settings.keep_alive_idle));
  std::vector<std::unique_ptr<IoThread>> io_threads;
  for (unsigned i = 0; i < IoThreadCount(settings.io_threads); ++i) io_threads.push_back(std::make_unique<IoThread>(tick));
  return io_threads;
}

// Declared in the order they must be destroyed last-first: the connections
// that an I/O context still holds use everything declared before it.
struct HttpServer::Core {
  Core(HttpServerSettings server_settings, HttpHandler request_handler, HttpQuickHandler quick_request_handler)
      : settings(std::move(server_settings)),
        handler(std::move(request_handler)),
        quick_handler(std::move(quick_request_handler)),
        pool(settings.handler_threads, settings.max_connections),
        io_threads(MakeIoThreads(settings)) {}

  void Accept();
  void OnAcceptError(const boost::system::error_code& ec);
  void AcceptWaiting();
  void Admit(ConnectionSocket socket, IoThread& owner);
  IoThread& NextOwner() { return *io_threads[next_owner++ % io_threads.size()]; }

  HttpServerSettings settings;
  HttpHandler handler;
  HttpQuickHandler quick_handler;
  ConnectionAdmission admission{settings.max_connections, settings.max_connections_per_address};
  HandlerPool pool;
  ConnectionShared shared{settings, handler, quick_handler, pool, admission};
  std::unique_ptr<asio::ssl::context> tls;
  std::vector<std::unique_ptr<IoThread>> io_threads;
  // Accepting runs on the first I/O thread; each connection goes to the next
  // thread in turn.
  tcp::acceptor acceptor{io_threads.front()->io};
  asio::steady_timer accept_pause{io_threads.front()->io};
  std::size_t next_owner = 0;
  int port = 0;
};

void HttpServer::Core::Accept() {
  IoThread& owner = NextOwner();
  acceptor.async_accept(owner.io, [this, &owner](const boost::system::error_code& ec, ConnectionSocket socket) {
    if (ec) return OnAcceptError(ec);
    Admit(std::move(socket), owner);
    AcceptWaiting();
    Accept();
  });
}

// Out of descriptors, or the client left before it was accepted.
void HttpServer::Core::OnAcceptError(const boost::system::error_code& ec) {
  if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
  accept_pause.expires_after(kAcceptPause);
  accept_pause.async_wait([this](const boost::system::error_code& wait_error) {
    if (!wait_error) Accept();
  });
}

// A client's first request is on its way once the kernel has completed the
// handshake, and the client counts its wait from there. One accept per turn
// of the I/O threads leaves a burst of connections in the backlog for
// seconds; taking all that wait at once does not.
void HttpServer::Core::AcceptWaiting() {
  boost::system::error_code ec;
  acceptor.non_blocking(true, ec);
  for (std::size_t i = 0; !ec && i < kAcceptsPerTurn; ++i) {
    IoThread& owner = NextOwner();
    ConnectionSocket socket(owner.io);
    acceptor.accept(socket, ec);
    if (!ec) Admit(std::move(socket), owner);
  }
}

void HttpServer::Core::Admit(ConnectionSocket socket, IoThread& owner) {
  boost::system::error_code ec;
  const tcp::endpoint remote = socket.remote_endpoint(ec);
  std::string remote_addr = ec ? std::string() : remote.address().to_string();
  // Over a limit: closed at once, so it costs nothing and waits nowhere.
  if (ec || !admission.Admit(remote_addr)) {
    socket.close(ec);
    return;
  }
  socket.set_option(tcp::no_delay(true), ec);  // an answer's last write never waits for an ACK
  asio::post(owner.io, [this, &owner, socket = std::move(socket), remote_addr = std::move(remote_addr)]() mutable {
    if (tls)
      ServeTlsConnection(std::move(socket), std::move(remote_addr), shared, owner.deadlines, *tls);
    else
      ServePlainConnection(std::move(socket), std::move(remote_addr), shared, owner.deadlines);
  });
}

HttpServer::HttpServer(HttpServerSettings settings, HttpHandler handler, HttpQuickHandler quick_handler)
    : core_(std::make_unique<Core>(std::move(settings), std::move(handler), std::move(quick_handler))) {}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Start(const std::string& address, int port) {
  Core& core = *core_;
  if (core.settings.UsesTls()) core.tls = MakeTlsContext(core.settings);
  boost::system::error_code ec;
  const asio::ip::address ip = asio::ip::make_address(address, ec);
  if (ec) throw std::runtime_error("the listen address " + address + " is not an IP address");
  const tcp::endpoint endpoint(ip, static_cast<std::uint16_t>(port));
  core.acceptor.open(endpoint.protocol());
#ifdef _WIN32
  // Windows' SO_REUSEADDR would let a second service take the same port.
  core.acceptor.set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true));
#else
  core.acceptor.set_option(tcp::acceptor::reuse_address(true));
#endif
  core.acceptor.bind(endpoint, ec);
  if (!ec) core.acceptor.listen(tcp::acceptor::max_listen_connections, ec);
  if (ec) {
    core.acceptor.close();
    throw std::runtime_error("Could not bind socket. Address " + address + " port " + std::to_string(port) +
                             " is not available");
  }
  core.port = core.acceptor.local_endpoint().port();
  AllowOpenFiles(core.settings.max_connections + kSpareDescriptors);
  core.Accept();
  for (const auto& io_thread : core.io_threads) {
    io_thread->deadlines.Start();
    io_thread->thread = std::thread([&io = io_thread->io] {
      for (;;) {
        try {
          io.run();
          return;
        } catch (const std::exception&) {
          // One connection's failure (out of memory) must not end the server.
        }
      }
    });
  }
}

int HttpServer::Port() const { return core_ ? core_->port : 0; }

std::size_t HttpServer::OpenConnections() const { return core_ ? core_->admission.Open() : 0; }

void HttpServer::Stop() {
  if (!core_) return;
  for (const auto& io_thread : core_->io_threads) io_thread->io.stop();
  for (const auto& io_thread : core_->io_threads)
    if (io_thread->thread.joinable()) io_thread->thread.join();
  core_->pool.Stop();
  core_.reset();  // closes the connections the I/O contexts still hold
}

}  // namespace dedi::service
