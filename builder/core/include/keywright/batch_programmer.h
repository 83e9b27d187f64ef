// SPDX-License-Identifier: Apache-2.0
// Programming a box of keys from one configuration: the selected key, every
// key plugged in, and optionally each key plugged in later. Every key starts
// from the configuration as it was loaded, so the sequence's change of the
// current password never carries over to the next key.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dedi/device_registry.h"
#include "keywright/error_number.h"
#include "keywright/programming_sequence.h"
#include "keywright/text_pair.h"
#include "keywright/token_detail.h"
#include "keywright/working_config.h"

namespace keywright {

struct KeyResult {
  std::u16string serial;
  bool ok = false;
  TextPair last_text;
  std::uint8_t levels = 0;
};

class BatchListener {
 public:
  virtual ~BatchListener() = default;
  virtual void KeyStarted(const std::u16string& serial, const std::u16string& version) = 0;
  virtual void KeyStep(const std::u16string& serial, std::uint8_t level, std::uint8_t total, const TextPair& text) = 0;
  virtual void KeyFinished(const KeyResult& result) = 0;
  // A key plugged in again after it was programmed in this session.
  virtual void KeySkipped(const std::u16string& serial) = 0;
};

struct BatchSummary {
  std::vector<KeyResult> results;
  std::size_t Succeeded() const;
  std::size_t Failed() const { return results.size() - Succeeded(); }
};

class BatchProgrammer {
 public:
  BatchProgrammer(dedi::TclsHID& core, const TokenDetail& loaded, BatchListener& listener);

  // Serials of the keys plugged in now, in the registry's order.
  std::vector<std::u16string> PluggedSerials();

  // Selects the key and programs it.
  KeyResult ProgramKey(const std::u16string& serial);

  // Every key plugged in now.
  void ProgramAll();

  // Programs every key that is plugged in, then waits and polls again,
  // programming each key as it arrives, until `wait_for_next_poll` (given the
  // poll interval) returns false. Keys programmed successfully earlier are
  // skipped when they come back; keys that failed are tried again.
  void Watch(std::chrono::milliseconds poll_interval,
             const std::function<bool(std::chrono::milliseconds)>& wait_for_next_poll);

  const BatchSummary& Summary() const { return summary_; }

 private:
  dedi::TclsHID& core_;
  const TokenDetail loaded_;
  BatchListener& listener_;
  CoreErrorNumber last_error_;
  WorkingConfig config_;
  ProgrammingSequence sequence_;
  std::set<std::u16string> programmed_;
  BatchSummary summary_;
};

}  // namespace keywright
