// TclsHIDLock's COM identity: reference counting, the interfaces it hands
// out, IDispatch over the type library, error-info support, class info and
// the object-safety options.
#include "hid_lock_object.h"

namespace dedi::com {

// Each live object holds one server reference, taken here and given back in the destructor, so the
// server stays loaded while any object exists.
TclsHIDLock::TclsHIDLock(const ServerTypes& types) : types_(types) { AddServerReference(); }

TclsHIDLock::~TclsHIDLock() { ReleaseServerReference(); }

HRESULT TclsHIDLock::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // IUnknown, IDispatch and _clsHIDLock all map to the same _clsHIDLock pointer, so every request
  // for IUnknown gives one identity.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, __uuidof(_clsHIDLock))) {
    *object = static_cast<_clsHIDLock*>(this);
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
  // Only a successful lookup adds a reference, which the caller owns.
  AddRef();
  return S_OK;
}

ULONG TclsHIDLock::AddRef() { return ++references_; }

ULONG TclsHIDLock::Release() {
  // The count is copied into left before delete, since the object and references_ are gone
  // afterwards.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT TclsHIDLock::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT TclsHIDLock::GetTypeInfo(UINT index, LCID /*locale*/, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  // The shared type info gets a reference for the caller, who releases it.
  types_.interface_info->AddRef();
  *info = types_.interface_info;
  return S_OK;
}

HRESULT TclsHIDLock::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID /*locale*/, DISPID* ids) {
  // IDispatch requires IID_NULL here; any other iid is refused before the type library is
  // consulted.
  if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  return DispGetIDsOfNames(types_.interface_info, names, count, ids);
}

HRESULT TclsHIDLock::Invoke(DISPID member, REFIID iid, LCID /*locale*/, WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* exception, UINT* argument_error) {
  if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  // DispInvoke calls through the _clsHIDLock vtable as described by the type info, so members run
  // with their declared parameters.
  return DispInvoke(static_cast<_clsHIDLock*>(this), types_.interface_info, member, flags, params, result, exception,
                    argument_error);
}

HRESULT TclsHIDLock::InterfaceSupportsErrorInfo(REFIID iid) {
  return IsEqualIID(iid, __uuidof(_clsHIDLock)) ? S_OK : S_FALSE;
}

HRESULT TclsHIDLock::GetClassInfo(ITypeInfo** info) {
  if (!info) return E_POINTER;
  types_.class_info->AddRef();
  *info = types_.class_info;
  return S_OK;
}

namespace {

constexpr DWORD kSupportedSafety = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;

// Whether the object implements `iid`: the QueryInterface result.
HRESULT Implements(IUnknown* self, REFIID iid) {
  IUnknown* asked = nullptr;
  const HRESULT hr = self->QueryInterface(iid, reinterpret_cast<void**>(&asked));
  // The reference QueryInterface took is dropped at once, so probing leaves the count unchanged.
  if (SUCCEEDED(hr)) asked->Release();
  return hr;
}

}  // namespace

HRESULT TclsHIDLock::GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) {
  if (!supported || !enabled) return E_POINTER;
  const HRESULT hr = Implements(static_cast<_clsHIDLock*>(this), iid);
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
HRESULT TclsHIDLock::SetInterfaceSafetyOptions(REFIID iid, DWORD option_set_mask, DWORD enabled_options) {
  const HRESULT hr = Implements(static_cast<_clsHIDLock*>(this), iid);
  if (FAILED(hr)) return hr;
  // Example: mask 0x3 with enabled 0x1 stores 0x1; bits outside the mask are cleared, not kept
  // from before.
  FObjectSafetyFlags = option_set_mask & enabled_options;
  return S_OK;
}

}  // namespace dedi::com
