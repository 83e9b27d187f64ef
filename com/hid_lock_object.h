// SPDX-License-Identifier: Apache-2.0
// TclsHIDLock: the automation object behind clsHIDLock. Its COM identity
// (IDispatch over the type library, object safety ...) is the shared
// AutomationObject's; every member of _clsHIDLock forwards to the
// core entry point the native library exports under the same name. The
// object keeps no device state: registry, cursor, selection and error
// number are the process's, shared by all objects.
#pragma once

#include "XTarskHIDLock_h.h"
#include "automation_object.h"

namespace dedi::com {

// COM interfaces have no destructor in their virtual tables by design; the
// object deletes itself through its own (final) type.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class TclsHIDLock final : public AutomationObject<TclsHIDLock, _clsHIDLock> {
 public:
  using AutomationObject::AutomationObject;

  // _clsHIDLock, in virtual-table order
  HRESULT STDMETHODCALLTYPE Init() override;
  HRESULT STDMETHODCALLTYPE GetFirstDevice() override;
  HRESULT STDMETHODCALLTYPE GetNextDevice() override;
  HRESULT STDMETHODCALLTYPE GetDeviceCount(LONG* Value) override;
  HRESULT STDMETHODCALLTYPE SelectDevice(BSTR SerialNo) override;
  HRESULT STDMETHODCALLTYPE GetDeviceReady() override;
  HRESULT STDMETHODCALLTYPE GetDeviceStatus() override;
  HRESULT STDMETHODCALLTYPE GetSerial(BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE GetBriefSerial(BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE GetVersion(BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE GetMemorySize(LONG* Value) override;
  HRESULT STDMETHODCALLTYPE GetMemorySizeEx(BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE GetDataBlockStr(BSTR sVID, BSTR sPWD, LONG Start, LONG DataLen, BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE SetDataBlockStr(BSTR sVID, BSTR sPWD, LONG Start, LONG DataLen, BSTR DataBlockStr,
                                            BSTR defChar) override;
  HRESULT STDMETHODCALLTYPE GetDataChar(BSTR sVID, BSTR sPWD, LONG Index, BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE SetDataChar(BSTR sVID, BSTR sPWD, LONG Index, BSTR DataChar) override;
  HRESULT STDMETHODCALLTYPE GetDataByte(BSTR sVID, BSTR sPWD, LONG Address, unsigned char* Value) override;
  HRESULT STDMETHODCALLTYPE SetDataByte(BSTR sVID, BSTR sPWD, LONG Address, unsigned char DataByte) override;
  HRESULT STDMETHODCALLTYPE GetDataHEXBlock(BSTR sVID, BSTR sPWD, LONG Start, LONG DataLen, BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE SetDataHEXBlock(BSTR sVID, BSTR sPWD, LONG Start, LONG DataLen, BSTR DataHEXBlock) override;
  HRESULT STDMETHODCALLTYPE GetDecryption(BSTR sVID, BSTR sPWD, BSTR sCData, LONG Repetition, BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE GetEncryption(BSTR sVID, BSTR sPWD, BSTR sPData, LONG Repetition, BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE GetPID(BSTR sVID, BSTR sPWD, BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE Reserved324() override;
  HRESULT STDMETHODCALLTYPE Reserved325() override;
  HRESULT STDMETHODCALLTYPE Reserved326() override;
  HRESULT STDMETHODCALLTYPE Reserved327() override;
  HRESULT STDMETHODCALLTYPE SetSecret(BSTR CurrKey, BSTR NewKey) override;
  HRESULT STDMETHODCALLTYPE ClearSecret(BSTR CurrKey) override;
  HRESULT STDMETHODCALLTYPE ConvStringToDelimiteredString(BSTR strCnv, LONG ALen, BSTR DSep, BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE ConvDelimiteredStringToString(BSTR strDCnv, LONG ALen, BSTR DSep, BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE ConvStringToHEXString(BSTR strCnv, LONG ALen, BSTR HSep, BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE ConvHEXStringToString(BSTR strHCnv, LONG ALen, BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE ConvDelimiteredStringToHEXString(BSTR strDCnv, LONG ALen, BSTR DSep, BSTR HSep,
                                                             BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE ConvHEXStringToDelimiteredString(BSTR strHCnv, LONG ALen, BSTR DSep, BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE Finalize() override;
  HRESULT STDMETHODCALLTYPE get_ErrNo(LONG* Value) override;
  HRESULT STDMETHODCALLTYPE get_ErrDescr(BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE get_ErrDescrFA(BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE get_DeviceName(BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE get_DeviceVer(BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE get_DeviceSerial(BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE get_SelectedName(BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE get_SelectedVer(BSTR* Value) override;
  HRESULT STDMETHODCALLTYPE get_SelectedSerial(BSTR* Value) override;
};
#pragma GCC diagnostic pop

}  // namespace dedi::com
