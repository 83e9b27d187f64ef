// SPDX-License-Identifier: Apache-2.0
// The device access core of a process as the native library's exports and
// the automation members reach it: one registry (variant Library) between
// Init and Finalize, shared by every caller, and the error number, which
// lives on while there is no registry.
//
// Callers of several threads share it (the automation object is registered
// "Both"), so one mutex serialises every operation on it, the rebuild of the
// device list at the start of an operation included: no thread can free a
// device object another one is using. Nothing here catches; faults reach the
// caller's boundary after the mutex is released.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>

#include "dedi/device_registry.h"
#include "dedi/errors.h"

namespace dedi::process {

// Init: creates the registry, or keeps the one that exists.
void Start();
// Finalize: destroys it; without one, nothing happens.
void Stop();
// Whether a registry exists.
bool Running();

std::uint8_t ErrorNumber();
void SetErrorNumber(std::uint8_t number);

// Runs `op` on the registry; without one the error becomes 1 ("Device not
// found") and `fallback` is the result.
template <typename Result, typename Op>
Result OnRegistry(Result fallback, Op&& op);

// The same behind the gate of the device operations: with nothing selected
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

// Recursive: an operation may read the error number while it holds it.
std::recursive_mutex& Mutex();
// Only with Mutex() held.
TclsHID* Registry();

template <typename Result, typename Op>
Result OnRegistry(Result fallback, Op&& op) {
  std::lock_guard lock(Mutex());
  TclsHID* core = Registry();
  if (!core) {
    SetErrorNumber(err::kDeviceNotFound);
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
  std::lock_guard lock(Mutex());
  TclsHID* core = Registry();
  if (!core) return {};
  return std::forward<Op>(op)(*core);
}

}  // namespace dedi::process
