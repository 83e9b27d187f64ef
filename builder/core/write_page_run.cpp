// SPDX-License-Identifier: Apache-2.0
#include "keywright/write_page_run.h"

namespace keywright {

std::uint8_t WritePageRun::Prepare() {
  prepared_ = config_.Record();
  return sequence_.BeginWrite();
}

std::optional<ProgrammingOutcome> WritePageRun::Run(const QString& file_name, std::u16string_view file_password,
                                                    const StepCallback& on_step) {
  if (running_) return std::nullopt;
  running_ = true;
  struct Release {
    bool& flag;
    ~Release() { flag = false; }
  } release{running_};

  // A file removed or changed since it was opened must not leave the current
  // password that the previous run moved on.
  if (config_.OpenConfigFile(file_name, file_password) <= open_status::kRefused && prepared_)
    config_.Record() = *prepared_;
  return RunProgramming(sequence_, on_step);
}

}  // namespace keywright
