// SPDX-License-Identifier: Apache-2.0
#include "dedi/process_core.h"

#include <memory>
#include <new>

#include "dedi/hid.h"

namespace dedi::process {
namespace {

// Plain pointers: loading and unloading the library run no code, and a
// thread still calling while the process ends finds the mutex alive.
TclsHID* registry = nullptr;
std::uint8_t error_without_registry = 0;

std::unique_ptr<HidController> DefaultController() {
  // A backend that cannot start leaves a registry with no keys.
  try {
    return make_default_hid_controller();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

std::recursive_mutex& Mutex() {
  // Built in static storage and never destroyed: it outlives every caller, and
  // a library unloaded with dlclose leaves no heap block behind.
  alignas(std::recursive_mutex) static unsigned char storage[sizeof(std::recursive_mutex)];
  static auto* mutex = new (storage) std::recursive_mutex;
  return *mutex;
}

TclsHID* Registry() { return registry; }

void Start() {
  std::lock_guard lock(Mutex());
  if (registry) return;
  CoreOptions options;
  options.variant = CoreVariant::Library;
  registry = new TclsHID(DefaultController(), options);
  registry->SetLastError(error_without_registry);
}

void Stop() {
  std::lock_guard lock(Mutex());
  if (!registry) return;
  error_without_registry = registry->LastError();
  delete registry;
  registry = nullptr;
}

bool Running() {
  std::lock_guard lock(Mutex());
  return registry != nullptr;
}

std::uint8_t ErrorNumber() {
  std::lock_guard lock(Mutex());
  return registry ? registry->LastError() : error_without_registry;
}

void SetErrorNumber(std::uint8_t number) {
  std::lock_guard lock(Mutex());
  if (registry) {
    registry->SetLastError(number);
  } else {
    error_without_registry = number;
  }
}

}  // namespace dedi::process
