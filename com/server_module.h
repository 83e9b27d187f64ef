// What the in-process server keeps per process: its module handle, the count
// of live objects and server locks that decides unloading, and its type
// library (the embedded TYPELIB 1) with the type infos it describes.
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
  ITypeInfo* interface_info = nullptr;  // _clsHIDLock
  ITypeInfo* class_info = nullptr;      // clsHIDLock
  TLIBATTR attributes{};
  std::wstring prog_id;  // type library name "." coclass name
};

// The types, loaded from this module on first use. Fails (with the
// loader's HRESULT) only when the resource cannot be read.
HRESULT GetServerTypes(const ServerTypes** types);

}  // namespace dedi::com
