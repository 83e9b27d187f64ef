// SPDX-License-Identifier: Apache-2.0
// What an in-process server keeps per process: its module handle, the count
// of live objects and server locks that decides unloading, and its type
// library (the embedded TYPELIB 1) with the type infos it describes. The
// entry points are shared by every server; each names its class below.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

namespace dedi::com {

HMODULE ServerModule();
std::wstring ServerModulePath();

// Live objects and class-factory references, and IClassFactory::LockServer.
void AddServerReference();
void ReleaseServerReference();

struct ServerTypes {
  ITypeLib* library = nullptr;
  ITypeInfo* interface_info = nullptr;  // the dual interface
  ITypeInfo* class_info = nullptr;      // the coclass
  TLIBATTR attributes{};
  IID interface_id{};
  std::wstring prog_id;  // type library name "." coclass name
};

// ---- supplied by each server (one creatable class per DLL) ----

struct ServerIdentity {
  IID interface_id;            // the class's dual default interface
  CLSID class_id;
  const wchar_t* description;  // written at registration
  // A new object of the class, asked for `iid`.
  HRESULT (*create_object)(const ServerTypes& types, REFIID iid, void** object);
  // Whether process state of the server (beyond its objects) forbids unloading.
  bool (*holds_state)();
};
const ServerIdentity& ThisServer();

// The types, loaded from this module on first use. Fails (with the
// loader's HRESULT) only when the resource cannot be read.
HRESULT GetServerTypes(const ServerTypes** types);

}  // namespace dedi::com
