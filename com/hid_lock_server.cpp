// What makes this DLL the XTarskHIDLock server: its class clsHIDLock, and the
// device registry that keeps it loaded.
#include "dedi/process_core.h"
#include "hid_lock_object.h"
#include "server_module.h"

namespace dedi::com {

const ServerIdentity& ThisServer() {
  static const ServerIdentity identity{__uuidof(_clsHIDLock), __uuidof(clsHIDLock),
                                       L"Tarsk HID Dedi key automation object"};
  return identity;
}

HRESULT CreateServerObject(const ServerTypes& types, REFIID iid, void** object) {
  return CreateAutomationObject<TclsHIDLock>(types, iid, object);
}

// The registry and the selection live in this module.
bool ServerHoldsState() { return process::Running(); }

}  // namespace dedi::com
