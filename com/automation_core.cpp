#include "automation_core.h"

#include <memory>

#include "dedi/hid.h"

namespace dedi::com {
namespace {

// A plain pointer: loading and unloading the server run no code.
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

void StartCore() {
  if (registry) return;
  CoreOptions options;
  options.variant = CoreVariant::Library;
  registry = new TclsHID(DefaultController(), options);
  registry->SetLastError(error_without_registry);
}

void StopCore() {
  if (!registry) return;
  error_without_registry = registry->LastError();
  delete registry;
  registry = nullptr;
}

bool CoreRunning() { return registry != nullptr; }

TclsHID* CoreRegistry() { return registry; }

std::uint8_t CoreErrorNumber() { return registry ? registry->LastError() : error_without_registry; }

void SetCoreErrorNumber(std::uint8_t number) {
  if (registry) {
    registry->SetLastError(number);
  } else {
    error_without_registry = number;
  }
}

}  // namespace dedi::com
