// The library's process-wide state: the registry between _Init and
// _Finalize, and the error number while there is none. Every export reaches
// the registry through the helpers here, so that no call faults without one
// and no C++ exception reaches a C caller.
#pragma once

#include <cstdint>
#include <utility>

#include "dedi/device_registry.h"
#include "dedi/errors.h"

namespace dedi::lib {

// The registry, or null before _Init and after _Finalize.
TclsHID* Registry();

void StartRegistry();
void StopRegistry();

std::uint8_t ErrorNumber();
void SetErrorNumber(std::uint8_t number);

// Runs `op` on the registry and returns its result; without a registry the
// error becomes 1 and `fallback` is returned, an escaping fault gives 16.
template <typename Result, typename Op>
Result OnRegistry(Result fallback, Op&& op) {
  TclsHID* core = Registry();
  if (!core) {
    SetErrorNumber(err::kDeviceNotFound);
    return fallback;
  }
  try {
    return std::forward<Op>(op)(*core);
  } catch (...) {
    SetErrorNumber(err::kUnknown);
    return fallback;
  }
}

template <typename Op>
void OnRegistry(Op&& op) {
  OnRegistry(0, [&](TclsHID& core) {
    std::forward<Op>(op)(core);
    return 0;
  });
}

// As OnRegistry, behind the gate of the device operations: with nothing
// selected the error becomes 132 and `op` does not run.
template <typename Result, typename Op>
Result OnSelectedKey(Result fallback, Op&& op) {
  return OnRegistry(fallback, [&](TclsHID& core) {
    if (!core.RequireSelection()) return fallback;
    return std::forward<Op>(op)(core);
  });
}

template <typename Op>
void OnSelectedKey(Op&& op) {
  OnSelectedKey(0, [&](TclsHID& core) {
    std::forward<Op>(op)(core);
    return 0;
  });
}

// Text queries that never change the error number: with no registry, or on
// a fault, the result is empty.
template <typename Op>
auto QueryRegistry(Op&& op) noexcept -> decltype(op(std::declval<TclsHID&>())) {
  TclsHID* core = Registry();
  if (!core) return {};
  try {
    return std::forward<Op>(op)(*core);
  } catch (...) {
    return {};
  }
}

}  // namespace dedi::lib
