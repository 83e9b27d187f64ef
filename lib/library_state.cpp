#include "library_state.h"

#include <memory>

#include "dedi/hid.h"

namespace dedi::lib {
namespace {

// One registry per process, made by _Init; plain pointers so that loading
// and unloading the library run no code.
TclsHID* registry = nullptr;
// The error number lives on while no registry exists (it starts at 0 with
// the process, not with _Init).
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

TclsHID* Registry() { return registry; }

void StartRegistry() {
  if (registry) return;
  CoreOptions options;
  options.variant = CoreVariant::Library;
  registry = new TclsHID(DefaultController(), options);
  registry->SetLastError(error_without_registry);
}

void StopRegistry() {
  if (!registry) return;
  error_without_registry = registry->LastError();
  delete registry;
  registry = nullptr;
}

std::uint8_t ErrorNumber() { return registry ? registry->LastError() : error_without_registry; }

void SetErrorNumber(std::uint8_t number) {
  if (registry) {
    registry->SetLastError(number);
  } else {
    error_without_registry = number;
  }
}

}  // namespace dedi::lib
