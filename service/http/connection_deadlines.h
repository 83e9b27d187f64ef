// SPDX-License-Identifier: Apache-2.0
// The time limits of one I/O thread's connections. A connection only writes
// down when its current step must be over; one timer per thread looks at all
// of them a few times a second and ends the late ones. So a request arms and
// cancels no timer of its own, which would cost a queued handler each time.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <list>
#include <memory>

namespace dedi::service {

using DeadlineClock = std::chrono::steady_clock;

// What the sweep can end. Touched only on its I/O thread.
class Expiring {
 public:
  virtual ~Expiring() = default;
  // Called on the I/O thread once the deadline has passed.
  virtual void Expire() = 0;

  void ExpireAfter(DeadlineClock::duration limit) { deadline_ = DeadlineClock::now() + limit; }
  void NeverExpire() { deadline_ = DeadlineClock::time_point::max(); }
  bool ExpiredAt(DeadlineClock::time_point now) const { return now >= deadline_; }

 private:
  DeadlineClock::time_point deadline_ = DeadlineClock::time_point::max();
};

class DeadlineSweep {
 public:
  // Looks every `tick`: a deadline is kept to within one tick.
  DeadlineSweep(boost::asio::io_context& io, std::chrono::milliseconds tick);
  DeadlineSweep(const DeadlineSweep&) = delete;
  DeadlineSweep& operator=(const DeadlineSweep&) = delete;

  // On the I/O thread. The sweep holds the connection weakly and forgets it
  // once it is gone, whichever thread let it go.
  void Watch(const std::shared_ptr<Expiring>& connection);
  void Start();

  // A tick fine enough for the shortest limit, coarse enough to cost nothing.
  static std::chrono::milliseconds TickFor(std::chrono::milliseconds shortest_limit);

 private:
  void Arm();
  void Sweep();

  boost::asio::steady_timer timer_;
  const std::chrono::milliseconds tick_;
  std::list<std::weak_ptr<Expiring>> watched_;
};

}  // namespace dedi::service
