// SPDX-License-Identifier: Apache-2.0
#include "listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace dedi::emulator {
namespace {

constexpr int kBacklog = 64;

[[noreturn]] void Failed(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

sockaddr_un UnixAddress(const std::string& path) {
  sockaddr_un un{};
  if (path.size() >= sizeof un.sun_path) throw std::runtime_error("socket path is too long: " + path);
  un.sun_family = AF_UNIX;
  std::memcpy(un.sun_path, path.c_str(), path.size() + 1);
  return un;
}

// True when a daemon answers at `path`.
bool SomeoneListens(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const sockaddr_un un = UnixAddress(path);
  const bool live = ::connect(fd, reinterpret_cast<const sockaddr*>(&un), sizeof un) == 0;
  ::close(fd);
  return live;
}

}  // namespace

Listener::Listener(const EmulatorAddress& address) : address_(address) {
  try {
    if (is_unix()) {
      ListenUnix();
    } else {
      ListenTcp();
    }
  } catch (...) {
    if (fd_ >= 0) ::close(fd_);
    throw;
  }
}

Listener::~Listener() {
  if (fd_ >= 0) ::close(fd_);
  struct stat st {};
  if (is_unix() && ::lstat(address_.path.c_str(), &st) == 0 && st.st_ino == inode_) ::unlink(address_.path.c_str());
}

void Listener::ListenUnix() {
  const std::string& path = address_.path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) throw std::runtime_error(path + " exists and is not a socket");
    if (SomeoneListens(path)) throw std::runtime_error("another daemon is listening at " + path);
  }
  const std::string temp = path + ".listening." + std::to_string(::getpid());
  const sockaddr_un un = UnixAddress(temp);
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) Failed("cannot create a socket");
  ::unlink(temp.c_str());
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&un), sizeof un) != 0) Failed("cannot bind " + temp);
  // Only this user may talk to the keys, as only the seat's user may open a real key.
  if (::chmod(temp.c_str(), 0600) != 0 || ::listen(fd_, kBacklog) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    Failed("cannot listen at " + path);
  }
  if (::lstat(path.c_str(), &st) == 0) inode_ = st.st_ino;
}

void Listener::ListenTcp() {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(address_.port);
  // The address was checked to be loopback when it was parsed; check the bytes again here.
  if (::inet_pton(AF_INET, address_.host.c_str(), &in.sin_addr) != 1 ||
      (ntohl(in.sin_addr.s_addr) >> 24) != 127) {
    throw std::runtime_error("refusing to listen on " + address_.host + ": only loopback addresses 127.x.y.z");
  }
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) Failed("cannot create a socket");
  const int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&in), sizeof in) != 0 || ::listen(fd_, kBacklog) != 0) {
    Failed("cannot listen at " + address_.ToString());
  }
  socklen_t length = sizeof in;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&in), &length) == 0) address_.port = ntohs(in.sin_port);
}

}  // namespace dedi::emulator
