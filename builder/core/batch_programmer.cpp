// SPDX-License-Identifier: Apache-2.0
#include "keywright/batch_programmer.h"

#include <algorithm>

namespace keywright {

namespace {
const TextPair kSelectFailed = {u"خطا در انتخاب قفل:", u"Error in selecting device:"};
}

// Counts only results with ok set, out of every ProgramKey call, including selections that failed.
std::size_t BatchSummary::Succeeded() const {
  return static_cast<std::size_t>(std::count_if(results.begin(), results.end(), [](const KeyResult& r) { return r.ok; }));
}

// Members are initialized in declaration order. config_ is built from last_error_ and sequence_
// from config_, so these members must stay declared in this order.
BatchProgrammer::BatchProgrammer(dedi::TclsHID& core, const TokenDetail& loaded, BatchListener& listener)
    : core_(core), loaded_(loaded), listener_(listener), last_error_(core), config_(last_error_), sequence_(core, config_) {}

std::vector<std::u16string> BatchProgrammer::PluggedSerials() {
  std::vector<std::u16string> serials;
  if (core_.GetDeviceCount() == 0) return serials;
  // Enumeration runs until GetFirstDevice or GetNextDevice leaves a nonzero LastError. A count of
  // zero returns the empty list without enumerating.
  for (core_.GetFirstDevice(); core_.LastError() == 0; core_.GetNextDevice()) serials.push_back(core_.Get_CurrDevSerial());
  return serials;
}

KeyResult BatchProgrammer::ProgramKey(const std::u16string& serial) {
  KeyResult result;
  result.serial = serial;
  core_.SelectDevice(serial);
  if (core_.LastError() != 0) {
    // Unplugged between the poll and the selection.
    result.last_text = WithErrorText(kSelectFailed, core_.Get_ErrDescrFA(), core_.Get_ErrDescr());
    summary_.results.push_back(result);
    listener_.KeyFinished(result);
    return result;
  }
  listener_.KeyStarted(serial, core_.Get_SelectedDevVer());
  // Each key starts from the same loaded record, whatever the previous key's run did to config_.
  config_.Record() = loaded_;
  const ProgrammingOutcome outcome = RunProgramming(sequence_, [&](std::uint8_t level, const TextPair& text) {
    listener_.KeyStep(serial, level, ProgrammingSequence::kStepTotal, text);
  });
  result.ok = !outcome.failed;
  result.last_text = outcome.last_text;
  result.levels = outcome.levels;
  // Only successes are remembered, so Watch programs a failed key again when it reappears.
  if (result.ok) programmed_.insert(serial);
  summary_.results.push_back(result);
  listener_.KeyFinished(result);
  return result;
}

void BatchProgrammer::ProgramAll() {
  for (const auto& serial : PluggedSerials()) ProgramKey(serial);
}

// Polls at least once. A serial is handled only on the first poll where it appears: serials still
// present from the previous poll are ignored, and serials already programmed are reported as
// skipped. The loop ends when wait_for_next_poll returns false.
void BatchProgrammer::Watch(std::chrono::milliseconds poll_interval,
                            const std::function<bool(std::chrono::milliseconds)>& wait_for_next_poll) {
  std::set<std::u16string> present;
  do {
    const auto serials = PluggedSerials();
    for (const auto& serial : serials) {
      if (present.contains(serial)) continue;
      if (programmed_.contains(serial)) {
        listener_.KeySkipped(serial);
      } else {
        ProgramKey(serial);
      }
    }
    // Replaced on every poll, so a key that is unplugged and plugged in again counts as new.
    present = std::set<std::u16string>(serials.begin(), serials.end());
  } while (wait_for_next_poll(poll_interval));
}

}  // namespace keywright
