// SPDX-License-Identifier: Apache-2.0
#include "http/connection_deadlines.h"

#include <algorithm>

namespace dedi::service {

DeadlineSweep::DeadlineSweep(boost::asio::io_context& io, std::chrono::milliseconds tick) : timer_(io), tick_(tick) {}

std::chrono::milliseconds DeadlineSweep::TickFor(std::chrono::milliseconds shortest_limit) {
  // A tenth of the shortest limit, kept between 10 and 250 ms: a 30 s limit gives 250 ms, and a
  // 500 ms limit gives 50 ms.
  return std::clamp(shortest_limit / 10, std::chrono::milliseconds{10}, std::chrono::milliseconds{250});
}

void DeadlineSweep::Watch(const std::shared_ptr<Expiring>& connection) { watched_.push_back(connection); }

void DeadlineSweep::Start() { Arm(); }

void DeadlineSweep::Arm() {
  timer_.expires_after(tick_);
  // Each wait rearms after its sweep, so one handler is queued per tick; an error, as when the
  // timer is cancelled, ends the chain.
  timer_.async_wait([this](const boost::system::error_code& ec) {
    if (ec) return;  // the server stops
    Sweep();
    Arm();
  });
}

void DeadlineSweep::Sweep() {
  const DeadlineClock::time_point now = DeadlineClock::now();
  for (auto it = watched_.begin(); it != watched_.end();) {
    std::shared_ptr<Expiring> connection = it->lock();
    if (!connection) {
      // Connections already destroyed are dropped here, so watched_ shrinks only during a sweep.
      it = watched_.erase(it);
      continue;
    }
    if (connection->ExpiredAt(now)) {
      connection->NeverExpire();  // ended once; it leaves the list when it is gone
      connection->Expire();
    }
    ++it;
  }
}

}  // namespace dedi::service
