// SPDX-License-Identifier: Apache-2.0
// Programming one key from the working configuration: passwords, product
// identity, main key, data permission table (keys that have one) and the
// default data memory, one command per step, each authenticated with the
// vendor code and the current administrator password as they stand then.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dedi/device_registry.h"
#include "keywright/text_pair.h"
#include "keywright/working_config.h"

namespace keywright {

class ProgrammingSequence {
 public:
  static constexpr std::uint8_t kStepTotal = 7;
  static constexpr std::uint8_t kFinished = 8;

  ProgrammingSequence(dedi::TclsHID& core, WorkingConfig& config) : core_(core), config_(config) {}

  // Back to step 1; gives the step total.
  std::uint8_t BeginWrite();

  // Performs the current step and writes the texts to show next. True while
  // the sequence goes on; false once it finished or failed.
  bool WriteStep(std::u16string& farsi, std::u16string& english);

  std::uint8_t NextStepNumber() const { return step_; }

 private:
  bool Fail(const TextPair& prefix, std::u16string& farsi, std::u16string& english);

  dedi::TclsHID& core_;
  WorkingConfig& config_;
  std::uint8_t step_ = 1;
};

// A version text ending in "DP": the key has a data permission table.
bool HasPermissionTable(std::u16string_view version);

struct ProgrammingOutcome {
  bool failed = false;     // the last text reports an error
  TextPair last_text;      // what the page shows in its closing box
  std::uint8_t levels = 0; // steps announced
};

// One programming run on the selected key: begins the sequence and steps it
// to the end, calling `on_step` with each level and the text announced.
ProgrammingOutcome RunProgramming(ProgrammingSequence& sequence,
                                  const std::function<void(std::uint8_t level, const TextPair& text)>& on_step);

}  // namespace keywright
