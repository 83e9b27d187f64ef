// SPDX-License-Identifier: Apache-2.0
#include "keywright/token_detail.h"

namespace keywright {

void ResetConfig(TokenDetail& detail) {
  detail.VID = kZeroQuad;
  detail.CurrPWD = kZeroSixteen;
  detail.AdminPWD = kZeroSixteen;
  detail.DevPWD = kZeroSixteen;
  detail.PID = kZeroQuad;
  detail.MainKEY = kZeroSixteen;
  detail.DataHEXStr.clear();
  // Each data byte is written as two hex digits, so this fills the block with kDataBlockSize bytes
  // of 0x20.
  for (std::size_t i = 0; i < kDataBlockSize; ++i) detail.DataHEXStr += u"20";
  // Only the first kEatGroupsUsed groups of three get 4, 2, 2; any later entries of EAT keep their
  // values.
  for (std::size_t group = 0; group < kEatGroupsUsed; ++group) {
    detail.EAT[3 * group] = 4;
    detail.EAT[3 * group + 1] = 2;
    detail.EAT[3 * group + 2] = 2;
  }
  detail.RWProtect = false;
}

std::u16string CutText(std::u16string_view text, std::size_t length) {
  // substr clamps the length, so a shorter text comes back whole.
  return std::u16string(text.substr(0, length));
}

}  // namespace keywright
