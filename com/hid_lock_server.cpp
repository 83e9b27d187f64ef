// SPDX-License-Identifier: Apache-2.0
// What makes this DLL the XTarskHIDLock server: its class clsHIDLock, and the
// device registry that keeps it loaded (the registry and the selection live
// in this module).
#include "dedi/process_core.h"
#include "hid_lock_object.h"
#include "server_module.h"

namespace dedi::com {

const ServerIdentity& ThisServer() {
  static const ServerIdentity identity{__uuidof(_clsHIDLock), __uuidof(clsHIDLock),
                                       L"Tarsk HID Dedi key automation object",
                                       CreateAutomationObject<TclsHIDLock>, process::Running};
  return identity;
}

}  // namespace dedi::com
