// SPDX-License-Identifier: Apache-2.0
// One press of the write page's button: the configuration file is opened
// again, so every key of a batch starts from the file's settings, and the
// selected key is programmed step by step. The window processes its
// messages between steps; a second press in that time must not start a run
// inside the running one.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "dedi/device_registry.h"
#include "keywright/programming_sequence.h"
#include "keywright/working_config.h"

namespace keywright {

class WritePageRun {
 public:
  using StepCallback = std::function<void(std::uint8_t level, const TextPair& text)>;

  WritePageRun(dedi::TclsHID& core, WorkingConfig& config) : config_(config), sequence_(core, config) {}

  // The page is shown with a configuration just opened: keep it for runs
  // whose file can no longer be opened. Gives the step total.
  std::uint8_t Prepare();

  bool Running() const { return running_; }

  // Nullopt, doing nothing, while a run is in progress.
  std::optional<ProgrammingOutcome> Run(const QString& file_name, std::u16string_view file_password,
                                        const StepCallback& on_step);

 private:
  WorkingConfig& config_;
  ProgrammingSequence sequence_;
  std::optional<TokenDetail> prepared_;
  bool running_ = false;
};

}  // namespace keywright
