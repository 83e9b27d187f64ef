// SPDX-License-Identifier: Apache-2.0
#include "server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace dedi::emulator {
namespace {

// Control is for this user only, whatever the socket's mode says.
bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

}  // namespace

Server::Server(KeyTable& table, ControlHandler& control, std::size_t max_clients)
    : table_(table), control_(control), max_clients_(max_clients) {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
  }
}

Server::~Server() {
  {
    std::lock_guard lock(sessions_mutex_);
    for (Running& running : sessions_) running.session->Shutdown();
  }
  Reap(true);
  listeners_.clear();
  ::close(wake_[0]);
  ::close(wake_[1]);
}

EmulatorAddress Server::Listen(const EmulatorAddress& address) {
  listeners_.push_back(std::make_unique<Listener>(address));
  return listeners_.back()->address();
}

void Server::Stop() {
  const char byte = 0;
  // The pipe is non-blocking; a full pipe already says "stop".
  [[maybe_unused]] const ssize_t ignored = ::write(wake_[1], &byte, 1);
}

void Server::Broadcast(const DeviceEvent& event) {
  const std::vector<std::uint8_t> frame = Encode(event);
  std::vector<std::shared_ptr<ClientSession>> subscribers;
  {
    std::lock_guard lock(sessions_mutex_);
    for (const Running& running : sessions_) {
      if (running.session->subscribed() && !running.session->finished()) subscribers.push_back(running.session);
    }
  }
  for (const auto& session : subscribers) session->SendEvent(frame);
}

void Server::Accept(const Listener& listener) {
  const int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    // Out of descriptors: the pending client stays queued; pause rather than spin on it.
    if (errno == EMFILE || errno == ENFILE) ::usleep(100000);
    return;
  }
  if (!listener.is_unix()) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  std::lock_guard lock(sessions_mutex_);
  if (sessions_.size() >= max_clients_) {
    const auto refusal = Encode(ErrorReply{ErrorCode::kTooManyClients, "the daemon serves too many clients"});
    [[maybe_unused]] const ssize_t ignored = ::send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
    return;
  }
  auto session = std::make_shared<ClientSession>(fd, listener.is_unix() && PeerIsThisUser(fd), table_, control_);
  sessions_.push_back(Running{session, std::thread([session] { session->Run(); })});
}

void Server::Reap(bool everyone) {
  std::vector<Running> ended;
  {
    std::lock_guard lock(sessions_mutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      if (everyone || it->session->finished()) {
        ended.push_back(std::move(*it));
        it = sessions_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Running& running : ended) running.thread.join();
}

void Server::Run() {
  for (;;) {
    std::vector<pollfd> fds{{wake_[0], POLLIN, 0}};
    for (const auto& listener : listeners_) fds.push_back({listener->fd(), POLLIN, 0});
    // Wakes now and then to join the threads of clients that left.
    const int ready = ::poll(fds.data(), fds.size(), 1000);
    if (ready < 0 && errno != EINTR) {
      std::fprintf(stderr, "dedi-emulator: poll failed: %s\n", std::strerror(errno));
      return;
    }
    if (fds[0].revents != 0) return;
    // Clients that left make room before new ones are counted.
    Reap(false);
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents & POLLIN) Accept(*listeners_[i - 1]);
    }
  }
}

}  // namespace dedi::emulator
