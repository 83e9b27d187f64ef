// SPDX-License-Identifier: Apache-2.0
// DllRegisterServer and DllUnregisterServer: the embedded type library and
// the class keys under HKEY_CLASSES_ROOT.
#include <windows.h>
#include <oleauto.h>
#include <olectl.h>

#include <string>

#include "server_module.h"

namespace dedi::com {
namespace {

// Written as the InprocServer32 ThreadingModel, so COM may load the object into either a
// single-threaded or a multithreaded apartment.
constexpr wchar_t kThreadingModel[] = L"Both";

std::wstring GuidText(REFGUID guid) {
  wchar_t text[40];
  // 40 characters hold the 38-character braced GUID form and its terminating NUL.
  StringFromGUID2(guid, text, 40);
  return text;
}

std::wstring ClassKey() { return L"CLSID\\" + GuidText(ThisServer().class_id); }

// Writes the value `name` (nullptr: the key's default value) under
// HKEY_CLASSES_ROOT\subkey, creating the key.
HRESULT SetClassesValue(const std::wstring& subkey, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) {
    // REG_SZ data is sized in bytes including the terminating NUL: "Both" is 5 wide characters, 10
    // bytes.
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
    RegCloseKey(key);
  }
  // ERROR_SUCCESS maps to S_OK; a failure from either the create or the set comes back as its
  // Win32 code wrapped in an HRESULT.
  return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

HRESULT DeleteClassesTree(const std::wstring& subkey) {
  const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, subkey.c_str());
  // A key that is already gone counts as deleted, so unregistering twice still succeeds.
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK
                                                                   : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

// The DLL's path for InprocServer32: its short form when it holds a blank
// (and the volume has short names).
std::wstring ServerPathForRegistry() {
  const std::wstring path = ServerModulePath();
  if (path.find(L' ') == std::wstring::npos) return path;
  const DWORD length = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (length == 0) return path;
  std::wstring short_path(length, L'\0');
  const DWORD written = GetShortPathNameW(path.c_str(), short_path.data(), length);
  // The first call returned the size needed with the NUL, and this one returns the characters
  // written without it, so a result that is not below that size, or zero, keeps the long path.
  if (written == 0 || written >= length) return path;
  short_path.resize(written);
  return short_path;
}

std::wstring VersionText(const TLIBATTR& attributes) {
  return std::to_wstring(attributes.wMajorVerNum) + L"." + std::to_wstring(attributes.wMinorVerNum);
}

HRESULT WriteClassKeys(const ServerTypes& types) {
  const std::wstring class_key = ClassKey();
  // Each row is key, value name (empty for the key's default value) and data; the class key names
  // the ProgID and the ProgID key names the CLSID, so each resolves to the other.
  const std::wstring entries[][3] = {
      {class_key, L"", ThisServer().description},
      {class_key + L"\\InprocServer32", L"", ServerPathForRegistry()},
      {class_key + L"\\InprocServer32", L"ThreadingModel", kThreadingModel},
      {class_key + L"\\ProgID", L"", types.prog_id},
      {class_key + L"\\Version", L"", VersionText(types.attributes)},
      {class_key + L"\\TypeLib", L"", GuidText(types.attributes.guid)},
      {types.prog_id, L"", ThisServer().description},
      {types.prog_id + L"\\Clsid", L"", GuidText(ThisServer().class_id)},
  };
  // Writing stops at the first failure, and DllRegisterServer then removes whatever was written.
  for (const auto& [key, name, value] : entries) {
    const HRESULT hr = SetClassesValue(key, name.empty() ? nullptr : name.c_str(), value);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT Unregister(const ServerTypes& types) {
  // Every removal is attempted even after one fails, and the first failure is the one returned.
  HRESULT result = DeleteClassesTree(ClassKey());
  const HRESULT progid = DeleteClassesTree(types.prog_id);
  if (SUCCEEDED(result)) result = progid;
  // A type library that is not registered (any more) is not an error here.
  const TLIBATTR& a = types.attributes;
  BSTR registered_path = nullptr;
  // The lookup only decides whether to unregister; the path it returns is freed unused.
  if (SUCCEEDED(QueryPathOfRegTypeLib(a.guid, a.wMajorVerNum, a.wMinorVerNum, a.lcid, &registered_path))) {
    SysFreeString(registered_path);
    const HRESULT typelib = UnRegisterTypeLib(a.guid, a.wMajorVerNum, a.wMinorVerNum, a.lcid, a.syskind);
    if (SUCCEEDED(result)) result = typelib;
  }
  return result;
}

}  // namespace

}  // namespace dedi::com

extern "C" {

// A failed registration leaves nothing half-written behind.
STDAPI DllRegisterServer() {
  const dedi::com::ServerTypes* types = nullptr;
  HRESULT hr = dedi::com::GetServerTypes(&types);
  if (FAILED(hr)) return SELFREG_E_TYPELIB;
  std::wstring path = dedi::com::ServerModulePath();
  // The type library goes in before the class keys; if the class keys fail, Unregister removes
  // both the keys and the type library registered here.
  hr = RegisterTypeLib(types->library, path.data(), nullptr);
  if (FAILED(hr)) return SELFREG_E_TYPELIB;
  hr = dedi::com::WriteClassKeys(*types);
  if (FAILED(hr)) {
    dedi::com::Unregister(*types);
    return SELFREG_E_CLASS;
  }
  return S_OK;
}

STDAPI DllUnregisterServer() {
  const dedi::com::ServerTypes* types = nullptr;
  if (FAILED(dedi::com::GetServerTypes(&types))) return SELFREG_E_TYPELIB;
  // S_OK, or the first failure among the class key, ProgID and type library removals.
  return dedi::com::Unregister(*types);
}

}  // extern "C"
