// The device access core of this process as the automation members reach
// it: one registry (variant Library) between Init and Finalize, shared by
// every object, and the error number, which lives on while there is no
// registry. Nothing here catches: a fault that escapes the core reaches the
// member's boundary (E_UNEXPECTED) and leaves the error number as it was.
#pragma once

#include <cstdint>
#include <utility>

#include "dedi/device_registry.h"
#include "dedi/errors.h"

namespace dedi::com {

// Init: creates the registry, or keeps the one that exists.
void StartCore();
// Finalize: destroys it; without one, nothing happens.
void StopCore();
// Whether a registry exists (the server stays loaded while it does).
bool CoreRunning();

std::uint8_t CoreErrorNumber();

// Runs `op` on the registry; without one the error becomes 1 ("Device not
// found") and `fallback` is the result, as the native library does.
template <typename Result, typename Op>
Result OnRegistry(Result fallback, Op&& op);

// The same behind the gate of the device members: with nothing selected
// the error becomes 132 and `op` does not run.
template <typename Result, typename Op>
Result OnSelectedKey(Result fallback, Op&& op);

// For operations without a result.
template <typename Op>
void OnRegistry(Op&& op);
template <typename Op>
void OnSelectedKey(Op&& op);

// Name, version and serial queries: never change the error number; empty
// without a registry.
template <typename Op>
auto QueryRegistry(Op&& op) -> decltype(op(std::declval<TclsHID&>()));

// ---- implementation ---------------------------------------------------------

TclsHID* CoreRegistry();
void SetCoreErrorNumber(std::uint8_t number);

template <typename Result, typename Op>
Result OnRegistry(Result fallback, Op&& op) {
  TclsHID* core = CoreRegistry();
  if (!core) {
    SetCoreErrorNumber(err::kDeviceNotFound);
    return fallback;
  }
  return std::forward<Op>(op)(*core);
}

template <typename Result, typename Op>
Result OnSelectedKey(Result fallback, Op&& op) {
  return OnRegistry(fallback, [&](TclsHID& core) {
    if (!core.RequireSelection()) return fallback;
    return std::forward<Op>(op)(core);
  });
}

template <typename Op>
void OnRegistry(Op&& op) {
  OnRegistry(0, [&](TclsHID& core) {
    std::forward<Op>(op)(core);
    return 0;
  });
}

template <typename Op>
void OnSelectedKey(Op&& op) {
  OnSelectedKey(0, [&](TclsHID& core) {
    std::forward<Op>(op)(core);
    return 0;
  });
}

template <typename Op>
auto QueryRegistry(Op&& op) -> decltype(op(std::declval<TclsHID&>())) {
  TclsHID* core = CoreRegistry();
  if (!core) return {};
  return std::forward<Op>(op)(*core);
}

}  // namespace dedi::com
