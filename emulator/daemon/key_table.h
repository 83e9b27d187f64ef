// SPDX-License-Identifier: Apache-2.0
// The keys one daemon hosts, plugged or not, and every transfer to them.
//
// Threads: any number of client sessions and control requests at once. The
// table's mutex guards the list and the handles; each key has its own mutex,
// held for a whole transfer (latency included) since a key answers one
// transfer at a time. Plugging, unplugging and faults never wait for a
// transfer: a key unplugged during one makes it fail.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "dedi/emulator_protocol.h"
#include "dedi/key_firmware.h"

namespace dedi::emulator {

// A control request that cannot be carried out; the message is for the user.
class ControlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HostedKeyState {
  KeyState state;
  bool plugged = false;
  std::uint32_t handle = 0;  // 0 when unplugged
  bool fail_next_read = false;
  std::chrono::milliseconds busy_for{0};  // how much of a busy hold is left
};

class KeyTable {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kMaxLatency{1000};

  // `transfer_timeout`: how long a transfer to a key that does not answer (or
  // stays busy) takes to fail, as the USB stack gives up on a silent device.
  explicit KeyTable(std::chrono::milliseconds transfer_timeout);

  // Listeners are set before the table is shared between threads.
  // Called after every plug and unplug, outside the table's locks.
  void OnDeviceEvent(std::function<void(const DeviceEvent&)> listener);
  // Called after a key's stored state changed (for saving), outside the table's mutex.
  void OnStateChange(std::function<void()> listener);

  // Adds a key. ControlError when a key with its serial is hosted already.
  void Add(KeyFirmware key, bool plugged);

  // Plugged keys in plug order.
  std::vector<DeviceInfo> Enumerate() const;
  bool IsPlugged(std::uint32_t handle) const;

  // When a transfer's time began: the host's submission stamp (nanoseconds of
  // the monotonic clock) when it is plausible, else now. A stamp of another
  // clock, or one more than a second old, is not trusted.
  static Clock::time_point TransferStart(std::uint64_t submitted_ns);

  // A transfer that began at `start`; nullopt for success. It is answered when
  // the latency has passed since `start`, or since the key answered the
  // transfer before it, whichever is later.
  std::optional<ProtocolError> SetFeature(std::uint32_t handle, std::span<const std::uint8_t> report,
                                          Clock::time_point start);
  std::variant<std::vector<std::uint8_t>, ProtocolError> GetFeature(std::uint32_t handle, std::uint8_t report_id,
                                                                   std::uint8_t length, Clock::time_point start);

  // Control. Unknown serials and impossible requests throw ControlError.
  std::uint32_t Plug(const std::u16string& serial);
  void Unplug(const std::u16string& serial);
  void SetLatency(std::chrono::microseconds per_transfer);
  std::chrono::microseconds latency() const;
  void FailNextRead(const std::u16string& serial);
  void HoldBusy(const std::u16string& serial, std::chrono::milliseconds duration);
  void ClearFaults(const std::u16string& serial);
  void ForceLockFlag(const std::u16string& serial, std::uint16_t flag, bool on);
  bool Hosts(const std::u16string& serial) const;
  HostedKeyState StateOf(const std::u16string& serial) const;
  // Every key, in the order they were added.
  std::vector<HostedKeyState> Snapshot() const;

 private:
  struct HostedKey;
  std::shared_ptr<HostedKey> FindPlugged(std::uint32_t handle) const;
  std::shared_ptr<HostedKey> FindSerial(const std::u16string& serial) const;
  static HostedKeyState StateOfKey(HostedKey& key);
  // Waits until the latency has passed since `start`, under the key's mutex.
  void AnswerWhenDue(HostedKey& key, Clock::time_point start) const;
  // Waits out a busy hold; false when it lasts past the transfer time-out.
  bool WaitWhileBusy(HostedKey& key, Clock::time_point start) const;
  void Announce(DeviceEventKind kind, std::uint32_t handle);
  void StateChanged();

  const std::chrono::milliseconds transfer_timeout_;
  std::atomic<std::int64_t> latency_us_{0};
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<HostedKey>> keys_;
  std::uint32_t next_handle_ = 1;
  std::function<void(const DeviceEvent&)> device_listener_;
  std::function<void()> state_listener_;
};

// Waits until `deadline` and not noticeably longer, so that a modelled latency
// of 1 ms costs 1 ms: it sleeps until shortly before and spins the rest, by a
// margin that follows how late the timer has been waking up.
void SleepUntil(std::chrono::steady_clock::time_point deadline);

}  // namespace dedi::emulator
