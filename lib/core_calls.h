// SPDX-License-Identifier: Apache-2.0
// The exports' calls into the process core (dedi/process_core.h): the same
// registry, gate and mutex as the automation members, and the library's own
// rule for faults: one that escapes the core becomes error 16 and the
// fallback, so that no C++ exception reaches a C caller.
#pragma once

#include <utility>

#include "dedi/process_core.h"

namespace dedi::lib {

using process::ErrorNumber;
using process::SetErrorNumber;

// `op` with the library's rule for faults.
template <typename Result, typename Op>
auto Caught(Result fallback, Op& op) {
  return [fallback, &op](TclsHID& core) -> Result {
    try {
      return op(core);
    } catch (...) {
      core.SetLastError(err::kUnknown);
      return fallback;
    }
  };
}

template <typename Result, typename Op>
Result OnRegistry(Result fallback, Op&& op) {
  return process::OnRegistry(fallback, Caught(fallback, op));
}

template <typename Result, typename Op>
Result OnSelectedKey(Result fallback, Op&& op) {
  return process::OnSelectedKey(fallback, Caught(fallback, op));
}

template <typename Op>
void OnRegistry(Op&& op) {
  OnRegistry(0, [&](TclsHID& core) {
    op(core);
    return 0;
  });
}

template <typename Op>
void OnSelectedKey(Op&& op) {
  OnSelectedKey(0, [&](TclsHID& core) {
    op(core);
    return 0;
  });
}

// Text queries never change the error number: on a fault the result is empty.
template <typename Op>
auto QueryRegistry(Op&& op) noexcept -> decltype(op(std::declval<TclsHID&>())) {
  try {
    return process::QueryRegistry(op);
  } catch (...) {
    return {};
  }
}

}  // namespace dedi::lib
