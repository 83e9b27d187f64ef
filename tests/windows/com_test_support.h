// SPDX-License-Identifier: Apache-2.0
// Small helpers for the COM client tests: an owned BSTR, registry reads and
// late-bound calls through IDispatch.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace dedi::wintest {

inline std::u16string U16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

// The text of a BSTR someone else owns; NULL is the empty text.
inline std::u16string Bstr16(BSTR value) {
  std::u16string t;
  for (UINT i = 0; i < SysStringLen(value); ++i) t.push_back(static_cast<char16_t>(value[i]));
  return t;
}

// A BSTR the test owns; empty() tells NULL from a string.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const wchar_t* text) : value_(SysAllocString(text)) {}
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;

  BSTR get() const { return value_; }
  BSTR* out() {
    SysFreeString(value_);
    value_ = nullptr;
    return &value_;
  }
  bool is_null() const { return value_ == nullptr; }
  std::u16string text() const { return Bstr16(value_); }

 private:
  BSTR value_ = nullptr;
};

// The default (name = nullptr) or named string value under HKEY_CLASSES_ROOT.
struct RegistryText {
  bool found = false;
  std::wstring value;
};

inline RegistryText ReadClassesValue(const std::wstring& subkey, const wchar_t* name) {
  RegistryText result;
  wchar_t buffer[1024];
  DWORD bytes = sizeof buffer;
  if (RegGetValueW(HKEY_CLASSES_ROOT, subkey.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) == ERROR_SUCCESS) {
    result.found = true;
    result.value = buffer;
  }
  return result;
}

inline bool ClassesKeyExists(const std::wstring& subkey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

inline std::wstring GuidText(REFGUID guid) {
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}

// A late-bound call by name with positional arguments given first to last.
struct LateBoundResult {
  HRESULT hr = E_FAIL;
  VARIANT value{};
  EXCEPINFO exception{};
  ~LateBoundResult() {
    VariantClear(&value);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
  }
};

inline DISPID DispIdOf(IDispatch* object, const wchar_t* name) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return DISPID_UNKNOWN;
  return id;
}

// Calls `name` with `arguments` (first argument first), which it takes over
// and clears.
inline void CallByName(IDispatch* object, const wchar_t* name, WORD flags, std::vector<VARIANT> arguments,
                       LateBoundResult& result) {
  const DISPID id = DispIdOf(object, name);
  std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());  // IDispatch wants the last first
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  UINT argument_error = 0;
  result.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result.value, &result.exception,
                             &argument_error);
  for (VARIANT& v : arguments) VariantClear(&v);
}

inline VARIANT StringArgument(const wchar_t* text) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = SysAllocString(text);
  return v;
}

inline VARIANT LongArgument(LONG value) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_I4;
  V_I4(&v) = value;
  return v;
}

}  // namespace dedi::wintest
