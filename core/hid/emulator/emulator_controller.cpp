// SPDX-License-Identifier: Apache-2.0
// Virtual keys served by the emulator daemon. One connection per controller,
// subscribed to device events; the events are taken in without waiting when
// the registry asks for a device change, so no thread of ours runs.
//
// A set-feature is pipelined with the get-feature after it (see set_feature).
//
// A lost connection counts as a device change (its keys are gone for us), and
// so does a new one: the registry then rebuilds its list from what the daemon
// has now. Device objects belong to the connection they were listed on; after
// it is lost they keep their identity but their transfers fail.
#include <cstdio>
#include <utility>

#include "dedi/emulator_backend.h"
#include "dedi/emulator_connection.h"
#include "stream_socket.h"

namespace dedi {
namespace {

using namespace emulator;

class EmulatorHidController;

class EmulatorHidDevice final : public HidDevice {
 public:
  EmulatorHidDevice(EmulatorHidController& controller, DeviceInfo info, std::uint64_t generation)
      : controller_(controller), info_(std::move(info)), generation_(generation) {}

  std::u16string serial_number() override { return info_.serial; }
  std::u16string product_string() override { return info_.product; }
  std::uint16_t vendor_id() const override { return info_.vendor_id; }
  std::uint16_t product_id() const override { return info_.product_id; }
  std::uint16_t release_number() const override { return info_.release_number; }
  // The daemon answers one transfer at a time; there is no queue to size.
  void set_buffer_counts(int, int) override {}

  bool set_feature(const std::uint8_t* report, std::size_t length) override;
  bool get_feature(std::uint8_t* report, std::size_t length) override;

 private:
  // This device's connection with the key opened on it; nullptr when either failed.
  EmulatorConnection* OpenedConnection();

  EmulatorHidController& controller_;
  DeviceInfo info_;
  std::uint64_t generation_;
  bool opened_ = false;
};

class EmulatorHidController final : public HidController {
 public:
  EmulatorHidController(std::optional<EmulatorAddress> address, EmulatorTimeouts timeouts)
      : address_(std::move(address)), timeouts_(timeouts) {
    Connect();
  }

  std::vector<HidDevice*> check_out(std::uint16_t vendor_id, std::uint16_t product_id) override {
    // One listing per rebuild, so both product ids come from the same moment.
    if (!listing_) {
      if (!connection_) Connect();
      listing_ = List();
    }
    std::vector<HidDevice*> found;
    for (const DeviceInfo& info : *listing_) {
      if (info.vendor_id != vendor_id || info.product_id != product_id) continue;
      devices_.push_back(std::make_unique<EmulatorHidDevice>(*this, info, generation_));
      found.push_back(devices_.back().get());
    }
    return found;
  }

  void check_in_all() override {
    devices_.clear();
    listing_.reset();
  }

  bool take_device_change() override {
    if (connection_ && (!connection_->Poll() || connection_->TakeEvents() > 0)) change_pending_ = true;
    if (connection_ && !connection_->is_open()) connection_.reset();
    if (!connection_ && std::chrono::steady_clock::now() >= next_connect_ && Connect()) change_pending_ = true;
    return std::exchange(change_pending_, false);
  }

  // The daemon reports failed transfers per call; there is no separate data-error event.
  bool take_data_error() override { return false; }

  // The connection a device listed on `generation` may use; nullptr once that one is gone.
  EmulatorConnection* ConnectionOf(std::uint64_t generation) {
    return connection_ && generation == generation_ && connection_->is_open() ? connection_.get() : nullptr;
  }
  std::chrono::milliseconds reply_timeout() const { return timeouts_.reply; }

 private:
  bool Connect() {
    if (!address_) return false;
    next_connect_ = std::chrono::steady_clock::now() + timeouts_.reconnect_interval;
    connection_ = EmulatorConnection::Connect(*address_, timeouts_.connect, true, nullptr);
    if (connection_) ++generation_;
    return connection_ != nullptr;
  }

  std::vector<DeviceInfo> List() {
    if (!connection_) return {};
    const auto reply = connection_->Call(EnumerateRequest{}, timeouts_.reply);
    const auto* list = reply ? std::get_if<DeviceListReply>(&*reply) : nullptr;
    return list ? list->devices : std::vector<DeviceInfo>{};
  }

  std::optional<EmulatorAddress> address_;
  EmulatorTimeouts timeouts_;
  std::unique_ptr<EmulatorConnection> connection_;
  std::uint64_t generation_ = 0;  // counts connections made
  bool change_pending_ = false;
  std::chrono::steady_clock::time_point next_connect_{};
  std::optional<std::vector<DeviceInfo>> listing_;
  std::vector<std::unique_ptr<EmulatorHidDevice>> devices_;
};

EmulatorConnection* EmulatorHidDevice::OpenedConnection() {
  EmulatorConnection* connection = controller_.ConnectionOf(generation_);
  if (!connection || opened_) return connection;
  const auto opened = connection->Call(OpenRequest{info_.handle}, controller_.reply_timeout());
  opened_ = opened && std::holds_alternative<OkReply>(*opened);
  return opened_ ? connection : nullptr;
}

// The report is handed over without waiting for the key to take it: the
// get-feature that follows waits for both, so a request/answer pair costs one
// round trip to the daemon and not two. A report the key refused fails that
// get-feature.
bool EmulatorHidDevice::set_feature(const std::uint8_t* report, std::size_t length) {
  if (!report || length == 0 || length > kMaxReportLength) return false;
  EmulatorConnection* connection = OpenedConnection();
  if (!connection) return false;
  const SetFeatureRequest request{info_.handle, SubmissionTimestamp(),
                                  std::vector<std::uint8_t>(report, report + length)};
  connection->TakeRefusal(info_.handle);  // an older refusal was about an older request
  return connection->Submit(request, info_.handle, controller_.reply_timeout());
}

bool EmulatorHidDevice::get_feature(std::uint8_t* report, std::size_t length) {
  if (!report || length == 0 || length > kMaxReportLength) return false;
  EmulatorConnection* connection = OpenedConnection();
  if (!connection) return false;
  const GetFeatureRequest request{info_.handle, SubmissionTimestamp(), report[0], static_cast<std::uint8_t>(length)};
  const auto reply = connection->Call(request, controller_.reply_timeout());
  const bool request_refused = connection->TakeRefusal(info_.handle);
  const auto* answer = reply ? std::get_if<FeatureReportReply>(&*reply) : nullptr;
  if (request_refused || !answer || answer->report.size() != length) return false;
  std::copy(answer->report.begin(), answer->report.end(), report);
  return true;
}

}  // namespace

std::unique_ptr<HidController> make_emulator_controller(std::string_view address, EmulatorTimeouts timeouts) {
  std::string error;
  auto parsed = ParseEmulatorAddress(address, &error);
  // A wrong setting must not pass for "no keys plugged in" unnoticed.
  if (!parsed) std::fprintf(stderr, "dedi: %s; no virtual keys\n", error.c_str());
  return std::make_unique<EmulatorHidController>(std::move(parsed), timeouts);
}

}  // namespace dedi
