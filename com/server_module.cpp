// SPDX-License-Identifier: Apache-2.0
// The server's per-process state and the COM entry points that read it:
// DllMain, DllGetClassObject and DllCanUnloadNow.
#include "server_module.h"

#include <atomic>
#include <mutex>

#include "class_factory.h"

namespace dedi::com {
namespace {

// Set in DllMain on process attach; ServerModulePath reads it to find this DLL's file and thereby
// its embedded type library.
HMODULE module_handle = nullptr;
// Live objects, class-factory references and server locks; ServerCanUnload refuses unloading while
// it is not zero.
std::atomic<long> server_references{0};

std::mutex types_mutex;
// Loaded by GetServerTypes on first use and freed by ServerCanUnload, both under types_mutex;
// stays null after a failed load, so the next call tries again.
ServerTypes* types_loaded = nullptr;

void ReleaseTypes(ServerTypes* types) {
  // Each pointer is tested because a load that failed part way leaves the later ones null.
  if (types->class_info) types->class_info->Release();
  if (types->interface_info) types->interface_info->Release();
  if (types->library) types->library->Release();
  delete types;
}

HRESULT LoadTypes(ServerTypes** out) {
  auto* types = new ServerTypes;
  // REGKIND_NONE loads the embedded library without registering it; DllRegisterServer registers it
  // itself.
  HRESULT hr = LoadTypeLibEx(ServerModulePath().c_str(), REGKIND_NONE, &types->library);
  if (SUCCEEDED(hr)) hr = types->library->GetTypeInfoOfGuid(ThisServer().interface_id, &types->interface_info);
  if (SUCCEEDED(hr)) hr = types->library->GetTypeInfoOfGuid(ThisServer().class_id, &types->class_info);
  types->interface_id = ThisServer().interface_id;
  TLIBATTR* attributes = nullptr;
  if (SUCCEEDED(hr)) hr = types->library->GetLibAttr(&attributes);
  if (SUCCEEDED(hr)) {
    types->attributes = *attributes;
    types->library->ReleaseTLibAttr(attributes);
    BSTR library_name = nullptr;
    BSTR class_name = nullptr;
    // Index -1 asks for the library's own name, MEMBERID_NIL for the coclass's: a library Lib with
    // coclass Cls gives the ProgID Lib.Cls.
    hr = types->library->GetDocumentation(-1, &library_name, nullptr, nullptr, nullptr);
    if (SUCCEEDED(hr)) hr = types->class_info->GetDocumentation(MEMBERID_NIL, &class_name, nullptr, nullptr, nullptr);
    if (SUCCEEDED(hr)) types->prog_id = std::wstring(library_name) + L"." + class_name;
    SysFreeString(library_name);
    SysFreeString(class_name);
  }
  if (FAILED(hr)) {
    ReleaseTypes(types);
    return hr;
  }
  *out = types;
  return S_OK;
}

// Unloading is allowed once nothing refers to the server any more and the
// server keeps no process state that unloading would lose between two
// objects' lives.
bool ServerCanUnload() {
  const std::lock_guard<std::mutex> lock(types_mutex);
  // The tests and the release share the types lock, so GetServerTypes cannot hand out types that
  // are being freed here.
  if (server_references.load() != 0 || ThisServer().holds_state()) return false;
  if (types_loaded) {
    ReleaseTypes(types_loaded);
    types_loaded = nullptr;
  }
  return true;
}

}  // namespace

HMODULE ServerModule() { return module_handle; }

std::wstring ServerModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // When the path does not fit, GetModuleFileNameW truncates and returns the buffer size, so
    // only a smaller length proves the path whole; otherwise the buffer doubles, 260, 520, 1040,
    // and 0 gives an empty path.
    const DWORD length = GetModuleFileNameW(module_handle, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

void AddServerReference() { ++server_references; }
void ReleaseServerReference() { --server_references; }

HRESULT GetServerTypes(const ServerTypes** types) {
  const std::lock_guard<std::mutex> lock(types_mutex);
  if (!types_loaded) {
    const HRESULT hr = LoadTypes(&types_loaded);
    if (FAILED(hr)) return hr;
  }
  *types = types_loaded;
  return S_OK;
}

}  // namespace dedi::com

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    dedi::com::module_handle = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Only this server's one class is served; the class factory then answers the requested
  // interface.
  if (!IsEqualCLSID(clsid, dedi::com::ThisServer().class_id)) return CLASS_E_CLASSNOTAVAILABLE;
  return dedi::com::ServerClassFactory().QueryInterface(iid, object);
}

STDAPI DllCanUnloadNow() { return dedi::com::ServerCanUnload() ? S_OK : S_FALSE; }

}  // extern "C"
