// SPDX-License-Identifier: Apache-2.0
#include "uhid_device.h"

#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "dedi/ConvertorUnit.h"
#include "dedi/key_protocol.h"

namespace dedi::emulator {
namespace {

// A vendor-defined collection with feature reports 1 to 4 of the key's
// lengths (the id byte not counted, as descriptors count).
std::vector<std::uint8_t> ReportDescriptor() {
  std::vector<std::uint8_t> d = {
      0x06, 0x00, 0xFF,  // Usage Page (vendor defined 0xFF00)
      0x09, 0x01,        // Usage (1)
      0xA1, 0x01,        // Collection (Application)
      0x15, 0x00,        //   Logical Minimum (0)
      0x26, 0xFF, 0x00,  //   Logical Maximum (255)
      0x75, 0x08,        //   Report Size (8 bits)
  };
  for (std::uint8_t id = 1; id < ReportLengthTable.size(); ++id) {
    const auto count = static_cast<std::uint8_t>(report_length(id) - 1);
    for (const std::uint8_t byte : std::initializer_list<std::uint8_t>{
             0x85, id,     //   Report ID
             0x95, count,  //   Report Count
             0x09, 0x01,   //   Usage (1)
             0xB1, 0x02,   //   Feature (Data, Variable, Absolute)
         }) {
      // One at a time: GCC 12 at -O3 misreads a range insert here as an overflow.
      d.push_back(byte);
    }
  }
  d.push_back(0xC0);  // End Collection
  return d;
}

// The kernel reads these fields as C strings.
void CopyText(std::uint8_t* field, std::size_t field_size, const std::string& text) {
  const std::size_t n = std::min(text.size(), field_size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

}  // namespace

std::string UhidOpenError(int error_number) {
  const std::string path = kUhidPath;
  switch (error_number) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return path + " does not exist: this kernel offers no UHID (load it with `modprobe uhid` as root, "
                    "or use a kernel built with CONFIG_UHID)";
    case EACCES:
    case EPERM:
      return "no permission to open " + path + " for reading and writing: run as root, or give this user access "
             "to it (for example a udev rule: KERNEL==\"uhid\", GROUP=\"<group>\", MODE=\"0660\")";
    default:
      return "cannot open " + path + ": " + std::strerror(error_number);
  }
}

UhidDevice::UhidDevice(KeyTable& table, const DeviceInfo& key)
    : table_(table), handle_(key.handle), serial_(ToUtf8(key.serial)) {
  uhid_ = ::open(kUhidPath, O_RDWR | O_CLOEXEC);
  if (uhid_ < 0) throw std::runtime_error(UhidOpenError(errno));
  stop_ = ::eventfd(0, EFD_CLOEXEC);
  if (stop_ < 0) {
    ::close(uhid_);
    throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
  }

  uhid_event create{};
  create.type = UHID_CREATE2;
  CopyText(create.u.create2.name, sizeof create.u.create2.name, ToUtf8(key.product));
  CopyText(create.u.create2.uniq, sizeof create.u.create2.uniq, ToUtf8(key.serial));
  CopyText(create.u.create2.phys, sizeof create.u.create2.phys, "dedi-emulator");
  const std::vector<std::uint8_t> descriptor = ReportDescriptor();
  std::memcpy(create.u.create2.rd_data, descriptor.data(), descriptor.size());
  create.u.create2.rd_size = static_cast<std::uint16_t>(descriptor.size());
  create.u.create2.bus = BUS_USB;
  create.u.create2.vendor = key.vendor_id;
  create.u.create2.product = key.product_id;
  create.u.create2.version = key.release_number;
  if (::write(uhid_, &create, sizeof create) != static_cast<ssize_t>(sizeof create)) {
    const int error = errno;
    ::close(stop_);
    ::close(uhid_);
    throw std::runtime_error("the kernel refused the UHID device of key " + serial_ + ": " + std::strerror(error));
  }
  thread_ = std::thread([this] { Serve(); });
}

UhidDevice::~UhidDevice() {
  Remove();
  thread_.join();
  ::close(uhid_);
  ::close(stop_);
}

void UhidDevice::Remove() {
  if (removed_.exchange(true)) return;
  // The kernel serialises writes to the device: this one may overtake the
  // serving thread's answer, which then finds the device gone.
  uhid_event destroy{};
  destroy.type = UHID_DESTROY;
  Send(destroy);
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
}

void UhidDevice::Serve() {
  pollfd fds[2] = {{uhid_, POLLIN, 0}, {stop_, POLLIN, 0}};
  const char* failure = nullptr;
  int error = 0;
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      failure = "poll";
      error = errno;
      break;
    }
    if (fds[1].revents != 0) break;
    if (fds[0].revents & (POLLERR | POLLHUP)) {
      failure = "poll";
      error = EIO;
      break;
    }
    if (!(fds[0].revents & POLLIN)) continue;
    uhid_event request{};
    const ssize_t got = ::read(uhid_, &request, sizeof request);
    if (got < static_cast<ssize_t>(sizeof request.type)) {
      if (got < 0 && errno == EINTR) continue;
      failure = "read";
      error = got < 0 ? errno : EIO;
      break;
    }
    Answer(request);
  }
  // A device whose requests can no longer be read would stay present but
  // silent, every transfer waiting out the kernel's time-out: it goes.
  if (failure && !removed_) {
    std::fprintf(stderr, "dedi-emulator: key %s: %s on %s failed (%s); its kernel device is removed until the key is "
                 "unplugged and plugged in again\n", serial_.c_str(), failure, kUhidPath, std::strerror(error));
    Remove();
  }
  ended_ = true;
}

// Transfers take their time from the key table (latency, busy holds, faults);
// a failed one is answered with EIO, which hidraw passes on to the caller.
void UhidDevice::Answer(const uhid_event& request) {
  const auto start = KeyTable::Clock::now();
  uhid_event reply{};
  if (request.type == UHID_GET_REPORT) {
    const auto& get = request.u.get_report;
    reply.type = UHID_GET_REPORT_REPLY;
    reply.u.get_report_reply.id = get.id;
    reply.u.get_report_reply.err = EIO;
    const std::size_t length = report_length(get.rnum);
    if (get.rtype == UHID_FEATURE_REPORT && length != 0) {
      auto answer = table_.GetFeature(handle_, get.rnum, static_cast<std::uint8_t>(length), start);
      if (const auto* report = std::get_if<std::vector<std::uint8_t>>(&answer)) {
        // The report id byte comes first, as hidraw hands the reply on unchanged.
        std::memcpy(reply.u.get_report_reply.data, report->data(), report->size());
        reply.u.get_report_reply.size = static_cast<std::uint16_t>(report->size());
        reply.u.get_report_reply.err = 0;
      }
    }
    Send(reply);
  } else if (request.type == UHID_SET_REPORT) {
    const auto& set = request.u.set_report;
    reply.type = UHID_SET_REPORT_REPLY;
    reply.u.set_report_reply.id = set.id;
    reply.u.set_report_reply.err = EIO;
    const std::size_t size = std::min<std::size_t>(set.size, UHID_DATA_MAX);
    if (set.rtype == UHID_FEATURE_REPORT &&
        !table_.SetFeature(handle_, std::span<const std::uint8_t>(set.data, size), start)) {
      reply.u.set_report_reply.err = 0;
    }
    Send(reply);
  }
  // UHID_START, UHID_OPEN, UHID_CLOSE, UHID_STOP and output reports need no answer.
}

void UhidDevice::Send(const uhid_event& event) {
  // Answers after the device's removal have nobody to go to.
  if (::write(uhid_, &event, sizeof event) < 0 && (event.type == UHID_DESTROY || !removed_)) {
    std::fprintf(stderr, "dedi-emulator: writing to %s: %s\n", kUhidPath, std::strerror(errno));
  }
}

}  // namespace dedi::emulator
