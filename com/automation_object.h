// SPDX-License-Identifier: Apache-2.0
// The COM identity every automation class of these servers shares:
// reference counting, the interfaces it hands out, IDispatch over the type
// library, error-info support, class info and the object-safety options.
// `Object` is the class itself (it is deleted through its own type, COM
// interfaces having no virtual destructor); `Dual` its dual interface.
#pragma once

#include <windows.h>
#include <objsafe.h>
#include <ocidl.h>

#include <atomic>
#include <new>

#include "server_module.h"

namespace dedi::com {

// Whether `self` implements `iid`: the QueryInterface result.
HRESULT Implements(IUnknown* self, REFIID iid);

inline constexpr DWORD kSupportedSafety = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <typename Object, typename Dual>
class AutomationObject : public Dual, public ISupportErrorInfo, public IProvideClassInfo, public IObjectSafety {
 public:
  explicit AutomationObject(const ServerTypes& types) : types_(types) { AddServerReference(); }
  AutomationObject(const AutomationObject&) = delete;
  AutomationObject& operator=(const AutomationObject&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, types_.interface_id)) {
      *object = static_cast<Dual*>(this);
    } else if (IsEqualIID(iid, IID_ISupportErrorInfo)) {
      *object = static_cast<ISupportErrorInfo*>(this);
    } else if (IsEqualIID(iid, IID_IProvideClassInfo)) {
      *object = static_cast<IProvideClassInfo*>(this);
    } else if (IsEqualIID(iid, IID_IObjectSafety)) {
      *object = static_cast<IObjectSafety*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete static_cast<Object*>(this);
    return left;
  }

  // IDispatch, from the type library
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID /*locale*/, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    types_.interface_info->AddRef();
    *info = types_.interface_info;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID /*locale*/,
                                          DISPID* ids) override {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    return DispGetIDsOfNames(types_.interface_info, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID /*locale*/, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argument_error) override {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    return DispInvoke(static_cast<Dual*>(this), types_.interface_info, member, flags, params, result, exception,
                      argument_error);
  }

  // ISupportErrorInfo
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
    return IsEqualIID(iid, types_.interface_id) ? S_OK : S_FALSE;
  }

  // IProvideClassInfo
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
    if (!info) return E_POINTER;
    types_.class_info->AddRef();
    *info = types_.class_info;
    return S_OK;
  }

  // IObjectSafety
  HRESULT STDMETHODCALLTYPE GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override {
    if (!supported || !enabled) return E_POINTER;
    const HRESULT hr = Implements(static_cast<Dual*>(this), iid);
    if (FAILED(hr)) {
      *supported = 0;
      *enabled = 0;
      return hr;
    }
    *supported = kSupportedSafety;
    *enabled = FObjectSafetyFlags.load() & kSupportedSafety;
    return S_OK;
  }
  // Any bits are accepted and kept; they are only reported back.
  HRESULT STDMETHODCALLTYPE SetInterfaceSafetyOptions(REFIID iid, DWORD option_set_mask,
                                                      DWORD enabled_options) override {
    const HRESULT hr = Implements(static_cast<Dual*>(this), iid);
    if (FAILED(hr)) return hr;
    FObjectSafetyFlags = option_set_mask & enabled_options;
    return S_OK;
  }

 protected:
  ~AutomationObject() { ReleaseServerReference(); }

  const ServerTypes& types_;

 private:
  std::atomic<ULONG> references_{1};
  // Safety options last enabled by the host; only reported back.
  std::atomic<DWORD> FObjectSafetyFlags{0};
};
#pragma GCC diagnostic pop

// A new `Object`, asked for `iid`; its own reference goes once the caller
// holds one (or none).
template <typename Object>
HRESULT CreateAutomationObject(const ServerTypes& types, REFIID iid, void** object) {
  auto* created = new (std::nothrow) Object(types);
  if (!created) return E_OUTOFMEMORY;
  const HRESULT hr = created->QueryInterface(iid, object);
  created->Release();
  return hr;
}

}  // namespace dedi::com
