// SPDX-License-Identifier: Apache-2.0
// The daemon's accept loop: listeners, one thread per client session, and
// device events fanned out to the sessions that subscribed.
#pragma once

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "client_session.h"
#include "control.h"
#include "key_table.h"
#include "listener.h"

namespace dedi::emulator {

class Server {
 public:
  Server(KeyTable& table, ControlHandler& control, std::size_t max_clients);
  // Ends every session and closes the listeners.
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Throws std::runtime_error when the address cannot be listened on.
  // Returns the address as bound.
  EmulatorAddress Listen(const EmulatorAddress& address);
  // Accepts clients until Stop().
  void Run();
  // From any thread.
  void Stop();
  // From any thread: sends the event to every subscribed session.
  void Broadcast(const DeviceEvent& event);

 private:
  struct Running {
    std::shared_ptr<ClientSession> session;
    std::thread thread;
  };
  void Accept(const Listener& listener);
  // Joins the threads of sessions that ended; all of them when `everyone`.
  void Reap(bool everyone);

  KeyTable& table_;
  ControlHandler& control_;
  const std::size_t max_clients_;
  std::vector<std::unique_ptr<Listener>> listeners_;
  int wake_[2] = {-1, -1};
  std::mutex sessions_mutex_;
  std::vector<Running> sessions_;
};

}  // namespace dedi::emulator
