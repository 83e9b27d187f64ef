// SPDX-License-Identifier: Apache-2.0
#include "hidraw_changes.h"

#include <libudev.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "hid_trace.h"

namespace dedi {
namespace {

// udev announces a device once its rules ran, so the node has its group and
// mode by the time the list is rebuilt.
class UdevChanges final : public HidrawChanges {
 public:
  // Takes ownership of the context and the monitor made from it; the destructor releases the
  // monitor first, then the context.
  UdevChanges(udev* context, udev_monitor* monitor) : udev_(context), monitor_(monitor) {}
  ~UdevChanges() override {
    udev_monitor_unref(monitor_);
    udev_unref(udev_);
  }

  bool take() override {
    bool changed = false;
    // The monitor's socket is non-blocking: drain what has arrived.
    while (udev_device* event = udev_monitor_receive_device(monitor_)) {
      changed = true;
      udev_device_unref(event);
    }
    return changed;
  }

 private:
  udev* udev_;
  udev_monitor* monitor_;
};

// devtmpfs creates and deletes the hidraw nodes itself, daemon or not.
class DevNodeChanges final : public HidrawChanges {
 public:
  explicit DevNodeChanges(int inotify) : inotify_(inotify) {}
  ~DevNodeChanges() override { ::close(inotify_); }

  bool take() override {
    bool changed = false;
    // Aligned because records are read in place through inotify_event pointers; 4096 bytes hold
    // several records with their names.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
      // The descriptor is non-blocking, so an empty queue ends the loop with -1 rather than
      // waiting.
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // A full queue may have dropped hidraw events among others.
        if ((event->mask & IN_Q_OVERFLOW) || (event->len > 0 && std::strncmp(event->name, "hidraw", 6) == 0)) {
          changed = true;
        }
        // Each record is the header plus len bytes of name, so this steps to the next one; for a
        // created hidraw3 the prefix check above matches.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return changed;
  }

 private:
  int inotify_;
};

// Used only when neither route can be set up.
class NoChanges final : public HidrawChanges {
 public:
  bool take() override { return false; }
};

bool UdevDaemonRuns(udev* context) {
  udev_queue* queue = udev_queue_new(context);
  if (!queue) return false;
  // Without an active daemon the udev netlink source stays silent, so a monitor would report
  // nothing.
  const bool active = udev_queue_get_udev_is_active(queue) != 0;
  udev_queue_unref(queue);
  return active;
}

std::unique_ptr<HidrawChanges> WatchUdev() {
  udev* context = udev_new();
  if (!context) return nullptr;
  udev_monitor* monitor = nullptr;
  if (UdevDaemonRuns(context)) monitor = udev_monitor_new_from_netlink(context, "udev");
  if (monitor && udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) >= 0 &&
      udev_monitor_enable_receiving(monitor) >= 0) {
    return std::make_unique<UdevChanges>(context, monitor);
  }
  // Either failure lands here with everything released, so the caller can try /dev instead.
  if (monitor) udev_monitor_unref(monitor);
  udev_unref(context);
  return nullptr;
}

std::unique_ptr<HidrawChanges> WatchDevNodes(std::string& why_not) {
  const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify >= 0 && ::inotify_add_watch(inotify, "/dev", IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) >= 0) {
    return std::make_unique<DevNodeChanges>(inotify);
  }
  // Taken before close, which may change errno; it names whichever of the two calls failed.
  why_not = std::strerror(errno);
  if (inotify >= 0) ::close(inotify);
  return nullptr;
}

}  // namespace

std::unique_ptr<HidrawChanges> watch_hidraw_changes() {
  // udev first, then inotify on /dev, and a watcher that never reports as the last resort.
  if (auto udev = WatchUdev()) {
    hid_trace("arrivals and removals: udev monitor");
    return udev;
  }
  std::string why_not;
  if (auto nodes = WatchDevNodes(why_not)) {
    hid_trace("arrivals and removals: inotify on /dev (no udev daemon runs)");
    return nodes;
  }
  hid_trace("arrivals and removals: none (no udev daemon runs, and /dev cannot be watched: " + why_not +
            "): the list follows no arrivals or removals");
  return std::make_unique<NoChanges>();
}

}  // namespace dedi
