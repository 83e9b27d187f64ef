// SPDX-License-Identifier: Apache-2.0
#include "state_saver.h"

#include <cstdio>
#include <stdexcept>

#include "state_file.h"

namespace dedi::emulator {

StateSaver::StateSaver(const KeyTable& table, std::filesystem::path path, std::chrono::milliseconds delay)
    : table_(table), path_(std::move(path)), delay_(delay), thread_([this] { Loop(); }) {}

StateSaver::~StateSaver() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void StateSaver::Changed() {
  {
    std::lock_guard lock(mutex_);
    pending_ = true;
  }
  wake_.notify_all();
}

void StateSaver::SaveNow() {
  {
    std::lock_guard lock(mutex_);
    pending_ = false;
  }
  std::lock_guard lock(save_mutex_);
  SaveStateFile(path_, table_.Snapshot());
}

void StateSaver::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return pending_ || stopping_; });
    // Let a burst of changes settle, unless the daemon is stopping.
    if (!stopping_) wake_.wait_for(lock, delay_, [&] { return stopping_; });
    if (!pending_ && stopping_) return;
    lock.unlock();
    try {
      SaveNow();
    } catch (const std::exception& e) {
      // The old file stays whole; the next change tries again.
      std::fprintf(stderr, "dedi-emulator: cannot save the key state: %s\n", e.what());
    }
    lock.lock();
    if (stopping_ && !pending_) return;
  }
}

}  // namespace dedi::emulator
