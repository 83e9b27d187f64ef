// SPDX-License-Identifier: Apache-2.0
// The shapes of a member with an output: the output pointer is checked,
// cleared before the work (a text output stays NULL when the work stores
// nothing), then set from the work's result inside GuardMember.
#pragma once

#include <windows.h>

#include <utility>

#include "bstr_text.h"
#include "member_guard.h"
#include "server_module.h"

namespace dedi::com {

// `work` returns the text (std::u16string, or std::optional of it when the
// work may leave the output unset).
template <typename Work>
HRESULT TextMember(const ServerTypes& types, BSTR* Value, Work&& work) {
  if (!Value) return E_POINTER;
  *Value = nullptr;
  return GuardMember(types, [&] { Store(Value, work()); });
}

// The work's number, converted to the member's type (the core's unsigned
// results widen without sign).
template <typename Result, typename Work>
HRESULT NumberMember(const ServerTypes& types, Result* Value, Work&& work) {
  if (!Value) return E_POINTER;
  return GuardMember(types, [&] { *Value = static_cast<Result>(work()); });
}

}  // namespace dedi::com
