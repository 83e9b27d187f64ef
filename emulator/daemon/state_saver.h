// SPDX-License-Identifier: Apache-2.0
// Keeps the state file up to date: a change is saved within a short delay, so
// that a burst of writes to a key costs one file write and not one per report.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "key_table.h"

namespace dedi::emulator {

class StateSaver {
 public:
  StateSaver(const KeyTable& table, std::filesystem::path path,
             std::chrono::milliseconds delay = std::chrono::milliseconds(200));
  // Saves what is still pending.
  ~StateSaver();
  StateSaver(const StateSaver&) = delete;
  StateSaver& operator=(const StateSaver&) = delete;

  // From any thread: a key's state changed.
  void Changed();
  // Saves at once; throws std::runtime_error when the file cannot be written.
  void SaveNow();
  const std::filesystem::path& path() const { return path_; }

 private:
  void Loop();

  const KeyTable& table_;
  const std::filesystem::path path_;
  const std::chrono::milliseconds delay_;
  std::mutex mutex_;
  std::mutex save_mutex_;  // one writer of the file at a time
  std::condition_variable wake_;
  bool pending_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace dedi::emulator
