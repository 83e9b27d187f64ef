// SPDX-License-Identifier: Apache-2.0
// The device lock on Linux: flock on a file in the user's runtime folder.
// Every wait opens its own file description, so threads of one process
// exclude each other as processes do, and the kernel drops the lock of a
// holder that dies. Threads that share one lock object each keep their own
// holding (frames never nest, so a thread holds at most one): no thread can
// close or overwrite the description another one holds the lock with.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "dedi/device_lock.h"

namespace dedi {
namespace {

// A private folder of this user's: XDG_RUNTIME_DIR, else /tmp/dedi-<uid>.
std::string DefaultLockDirectory() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    struct stat st {};
    if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) return runtime;
  }
  const std::string dir = "/tmp/dedi-" + std::to_string(::getuid());
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  // Someone else's folder or a link planted there is not ours to lock in.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
  return dir;
}

class FlockDeviceLock final : public DeviceLock {
 public:
  explicit FlockDeviceLock(std::string path) : path_(std::move(path)) {}
  ~FlockDeviceLock() override {
    for (const auto& holding : held_) Release(holding.second);
  }

  bool wait(std::chrono::milliseconds timeout) override {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A lock that cannot be opened cannot be waited for; go on unserialised.
    if (fd < 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::microseconds(50);
    for (;;) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        std::lock_guard guard(mutex_);
        held_[std::this_thread::get_id()] = fd;
        return true;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) {
        ::close(fd);
        return true;
      }
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) {
        ::close(fd);
        return false;
      }
      // Bounded back-off: short waits stay short, long ones cost little.
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
      pause = std::min(pause * 2, std::chrono::microseconds(2000));
    }
  }

  // Releases this thread's holding; without one, nothing happens.
  void signal() override {
    int fd = -1;
    {
      std::lock_guard guard(mutex_);
      const auto holding = held_.find(std::this_thread::get_id());
      if (holding == held_.end()) return;
      fd = holding->second;
      held_.erase(holding);
    }
    Release(fd);
  }

 private:
  static void Release(int fd) {
    ::flock(fd, LOCK_UN);
    ::close(fd);
  }

  const std::string path_;
  std::mutex mutex_;
  std::unordered_map<std::thread::id, int> held_;  // holding thread -> its file description
};

}  // namespace

std::unique_ptr<DeviceLock> create_or_open_device_lock(const std::string& name, const std::string& directory) {
  const std::string dir = directory.empty() ? DefaultLockDirectory() : directory;
  const std::string path = (dir.empty() ? std::string("/nonexistent") : dir) + "/" + name + ".lock";
  return std::make_unique<FlockDeviceLock>(path);
}

}  // namespace dedi
